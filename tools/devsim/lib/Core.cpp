/*
 * Runs the request cycle the simulated devices share. Received bytes are cut into frames, checked,
 * matched against the faults and given to the model's Execute; its answers become timed chunks in
 * a queue that the caller empties by time. No clock is read: time comes in as a parameter, so
 * calls should pass times that do not go back. The last long frame and its answers are kept so
 * that a re-send is not carried out twice. The cash register part adds receipt rules on top of the
 * journal and the article memory.
 */
#include "Core.h"

#include <algorithm>
#include <cstdio>

namespace devsim {

Device::~Device() = default;

std::unique_ptr<Device> Device::Create(const Options& options) {
  switch (options.model) {
    case 1:
    case 5:
      return MakeTessaroMiravel(options);
    case 2:
      return MakeQuadrel(options);
    case 3:
      return MakeQuadrelNovi(options);
    case 4:
      return MakeLumora(options);
    default:
      return nullptr;
  }
}

std::string FieldText(const std::string& field) { return field.substr(0, field.find('\0')); }

std::string PadField(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

// Both parts carry the sign: -1.50 arrives as units 0xFFFFFFFF and hundredths 0xCE, giving -100 -
// 50 = -150.
int64_t Amount(uint32_t units, uint8_t hundredths) {
  return static_cast<int64_t>(static_cast<int32_t>(units)) * 100 + static_cast<int8_t>(hundredths);
}

namespace {

std::string Hex(const std::string& bytes, size_t limit = 24) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    std::snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", static_cast<uint8_t>(bytes[i]));
    out += buf;
  }
  if (bytes.size() > limit) out += " ...";
  return out;
}

// Stray bytes that never look like the start of a frame.
std::string GarbageBytes(size_t count) {
  std::string g;
  // Three bytes come out as 00 41 42; the letters run from A to Z and start over, so neither 0xAA
  // nor '_' can occur.
  for (size_t i = 0; i < count; ++i) g += static_cast<char>(i == 0 ? 0x00 : 0x41 + (i - 1) % 26);
  return g;
}

// Days since 1970-01-01. Years are counted from March, which puts the leap day last and lets one
// formula give the month lengths. For 1970-01-01 the year becomes 1969, the day of the year 306,
// and the result 0.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

DateTime CivilFromSeconds(int64_t s) {
  int64_t days = s / 86400;
  int64_t rest = s % 86400;
  // Division rounds toward zero, so times before 1970 need a step down: -1 second becomes 86399
  // seconds of day -1, which is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  DateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, hence the added one.
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace

Core::Core(const Options& options)
    : opt_(options),
      memory_(MemoryFor(options.model)),
      factory_(FactoryBcd(options.factoryNumber)),
      nextReceipt_(options.firstReceiptNumber) {}

void Core::Log(const std::string& text) const {
  if (opt_.onLog) opt_.onLog(text);
}

DateTime Core::ClockAt(int64_t nowMs) const {
  const DateTime& z = opt_.clockAtZero;
  const int64_t base = DaysFromCivil(z.year, z.month, z.day) * 86400 + z.hour * 3600 + z.minute * 60 + z.second;
  // Rounds down for negative times too: -1 ms is second -1, not 0.
  const int64_t secs = nowMs >= 0 ? nowMs / 1000 : -((-nowMs + 999) / 1000);
  return CivilFromSeconds(base + secs);
}

// Ask once for each write, since a not-stored fault may be set for a number of writes.
bool Core::StoreAllowed() {
  if (faults_.TakeNotStored()) {
    Log("article write acknowledged, not stored (fault)");
    return false;
  }
  if (faults_.dailyReportDue()) {
    Log("article write acknowledged, not stored: daily report due");
    return false;
  }
  return true;
}

std::string Core::LongAnswer(const Frame& request, uint8_t code, const std::string& payload) const {
  Bcd3 factory = factory_;
  // When any factory number is accepted, the answer repeats the request's own, so the sender sees
  // the number it used.
  if (opt_.anyFactoryNumber) factory = {request.at(3), request.at(4), request.at(5)};
  return LongFrame(request.family(), request.at(2), factory, request.sequence(), code, payload);
}

void Core::Receive(const std::string& bytes, int64_t nowMs) {
  // The pause counts only while part of a frame is held; otherwise its remains would be joined to
  // the next request.
  if (reader_.Partial() && nowMs - lastRxMs_ > opt_.interByteTimeoutMs) {
    Log("partial request dropped after a pause");
    reader_.Reset();
  }
  lastRxMs_ = nowMs;
  reader_.Push(bytes);
  // One delivery may hold several requests, or only complete one begun earlier.
  while (auto frame = reader_.Next()) {
    const std::string skipped = reader_.TakeSkipped();
    if (!skipped.empty()) Log("skipped stray bytes: " + Hex(skipped));
    Handle(*frame, nowMs);
  }
  // Stray bytes with no frame after them would otherwise go unlogged until a later delivery.
  const std::string skipped = reader_.TakeSkipped();
  if (!skipped.empty()) Log("skipped stray bytes: " + Hex(skipped));
}

void Core::Handle(const Frame& request, int64_t nowMs) {
  if (!Accepts(request)) {
    Log("ignored, not for this model: " + Hex(request.bytes));
    return;
  }
  if (!request.isShort && opt_.checkFrames) {
    if (!request.checkBytesOk()) {
      Log("ignored, wrong check bytes: " + Hex(request.bytes));
      return;
    }
    if (!opt_.anyFactoryNumber && request.range(3, 3) != std::string(factory_.begin(), factory_.end())) {
      Log("ignored, factory number " + Hex(request.range(3, 3)) + " is not this device's " +
          Hex(std::string(factory_.begin(), factory_.end())) + ": " + Hex(request.bytes));
      return;
    }
  }

  // Asked after the checks, so an ignored frame never reaches the faults.
  const Faults::Hit hit = faults_.Match(request.command());
  if (hit.outcome && hit.outcome->kind == FaultKind::NoAnswer) {
    Log("no answer (fault): " + Hex(request.bytes));
    return;
  }
  if (hit.outcome && hit.outcome->kind == FaultKind::Drop) {
    Log("connection dropped (fault): " + Hex(request.bytes));
    Push({nowMs, "", true});
    return;
  }

  // The whole frame must match, sequence byte included. A request that was refused left no answers
  // behind, so sending it again carries it out anew, and an outcome fault also bypasses the
  // repeat.
  if (!request.isShort && request.bytes == lastFrame_ && !lastAnswers_.empty() && !hit.outcome) {
    Log("repeated request answered again: " + Hex(request.bytes));
    std::vector<Answer> again;
    for (const Answer& a : lastAnswers_)
      if (!a.notice) again.push_back(a);
    Schedule(again, hit, nowMs);
    return;
  }

  // Silence and drops have returned above; any outcome left is for the model to word as a refusal.
  const Fault* refusal = hit.outcome ? &*hit.outcome : nullptr;
  if (refusal) Log("refused (fault): " + Hex(request.bytes));
  Result result = Execute(request, refusal, nowMs);
  if (result.answers.empty()) Log("no answer to: " + Hex(request.bytes));
  // Short requests leave the record alone, so a long frame can still be repeated after one.
  if (!request.isShort) {
    lastFrame_ = request.bytes;
    lastAnswers_.clear();
    if (result.carriedOut) lastAnswers_ = result.answers;
  }
  Schedule(result.answers, hit, nowMs);
}

int64_t Core::LineMs(size_t bytes) const {
  if (!opt_.paced) return 0;
  // Ten bit times a byte at 57600 baud.
  return static_cast<int64_t>((bytes * 10000 + 57599) / 57600);
}

// Lays the answers end to end on a time line. Shaping faults alter the chunks: delays and garbage
// counts add up, while the last split or bytewise fault wins. Without pacing, line and thinking
// time are zero, but fault delays and the ready notice's pause still apply.
void Core::Schedule(const std::vector<Answer>& answers, const Faults::Hit& hit, int64_t nowMs) {
  const int think = opt_.paced ? opt_.thinkMs : 0;
  int64_t start = opt_.paced ? std::max(nowMs, lineFreeAt_) : nowMs;
  bool badCheck = false;
  const Fault* split = nullptr;
  size_t garbage = 0;
  for (const Fault& f : hit.shaping) {
    if (f.kind == FaultKind::Late) start += f.value;
    if (f.kind == FaultKind::BadCheck) badCheck = true;
    if (f.kind == FaultKind::Split || f.kind == FaultKind::Bytewise) split = &f;
    if (f.kind == FaultKind::Garbage) garbage += f.value;
  }
  // No answer leaves the line's free time as it was.
  if (answers.empty()) return;
  // One byte a piece: a split into pieces of one as long as the answer.
  Fault bytewise;
  if (split && split->kind == FaultKind::Bytewise) {
    size_t longest = 0;
    for (const Answer& a : answers) longest = std::max(longest, a.bytes.size());
    bytewise = *split;
    bytewise.pieces.assign(longest, 1);
    split = &bytewise;
  }

  int64_t end = start;
  bool first = true;
  for (const Answer& a : answers) {
    if (a.notice) {
      Push({end + opt_.readyNoticeMs + think + LineMs(a.bytes.size()), a.bytes});
      end += opt_.readyNoticeMs + think + LineMs(a.bytes.size());
      continue;
    }
    std::string bytes = a.bytes;
    // Only long frames have check bytes. Changing both by xor makes each one wrong, while length
    // and carriage return stay intact, so the frame is still recognised.
    if (badCheck && bytes.size() >= 12 && static_cast<uint8_t>(bytes[0]) == 0xAA) {
      bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] ^ 0x55);
      bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x55);
    }
    int64_t t = end + think;
    if (first && garbage > 0) {
      const std::string g = GarbageBytes(garbage);
      t += LineMs(g.size());
      Push({t, g});
      // Gives the answer a later due time than the garbage before it.
      t += 1;
    }
    first = false;
    if (split) {
      size_t at = 0;
      // With a 15-byte answer, sizes 4,4 and a gap of 50 ms, an unpaced split sends 4 bytes at 0,
      // 4 at 50 and the remaining 7 at 100. Sizes below 1 count as 1, so every round makes
      // progress.
      for (int size : split->pieces) {
        if (at >= bytes.size()) break;
        const std::string piece = bytes.substr(at, static_cast<size_t>(std::max(size, 1)));
        at += piece.size();
        t += LineMs(piece.size());
        Push({t, piece});
        t += split->value;
      }
      if (at < bytes.size()) {
        t += LineMs(bytes.size() - at);
        Push({t, bytes.substr(at)});
      }
    } else {
      t += LineMs(bytes.size());
      Push({t, bytes});
    }
    end = t;
  }
  // Only paced time counts, from the moment the line is free for the answer:
  // a request taken while an answer is still going out adds no time twice.
  if (opt_.paced) busyMs_ += end - std::max(nowMs, lineFreeAt_);
  lineFreeAt_ = end;
}

// Inserts behind chunks with the same due time. Unpaced answers often share one, and their bytes
// must leave in the order they were pushed.
void Core::Push(Chunk chunk) {
  auto it = std::upper_bound(queue_.begin(), queue_.end(), chunk.atMs,
                             [](int64_t at, const Chunk& c) { return at < c.atMs; });
  queue_.insert(it, std::move(chunk));
}

std::vector<Chunk> Core::Take(int64_t nowMs) {
  std::vector<Chunk> due;
  // The queue is sorted, so the due chunks are a prefix and can be moved out in one piece.
  size_t n = 0;
  while (n < queue_.size() && queue_[n].atMs <= nowMs) ++n;
  due.assign(std::make_move_iterator(queue_.begin()),
             std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(n)));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
  return due;
}

int64_t Core::NextDue() const { return queue_.empty() ? -1 : queue_.front().atMs; }

// Forgetting the last frame matters: the same bytes on a new connection are a new request.
// Journal, articles, faults and busy time outlive the connection.
void Core::Disconnected() {
  reader_.Reset();
  queue_.clear();
  lineFreeAt_ = 0;
  lastFrame_.clear();
  lastAnswers_.clear();
}

// ------------------------------------------------------------ cash registers

void CashRegister::OpenReceipt(int header, int year, int month, int day, int hour, int minute) {
  if (journal_.Current() && !journal_.Current()->items.empty()) {
    Log("receipt with lines still open: cancelled by the new opening");
    journal_.EndReceipt(JournalReceipt::End::Cancelled, 0);
  }
  JournalReceipt r;
  r.header = header;
  r.year = year;
  r.month = month;
  r.day = day;
  r.hour = hour;
  r.minute = minute;
  journal_.OpenReceipt(r);
}

// Nothing can be sold once a payment is in. Name, price, tax group and code are copied into the
// line, so a later article write does not change what was sold.
CashRegister::Refusal CashRegister::Sell(int article, uint32_t quantity, bool voided) {
  if (!ReceiptOpen() || !journal_.Current()->payments.empty()) return Refusal::NoReceipt;
  if (quantity == 0) return Refusal::OutOfRange;
  const auto stored = memory_.Get(article);
  if (!stored) return Refusal::UnknownArticle;
  JournalItem item;
  item.article = static_cast<uint16_t>(article);
  item.quantity = quantity;
  item.voided = voided;
  item.name = stored->name;
  item.price = stored->price;
  item.taxGroup = stored->taxGroup;
  item.code = stored->barcode;
  journal_.AddItem(item);
  return Refusal::None;
}

CashRegister::Refusal CashRegister::Pay(int type, int64_t amount) {
  if (!ReceiptOpen()) return Refusal::NoReceipt;
  if (type < 0 || type > 2) return Refusal::OutOfRange;
  journal_.AddPayment({type, amount});
  return Refusal::None;
}

uint32_t CashRegister::CloseReceipt() {
  if (!ReceiptOpen()) return 0;
  // Taken only once a receipt is known to be open, so a failed close uses up no number.
  const uint32_t number = TakeReceiptNumber();
  journal_.EndReceipt(JournalReceipt::End::Closed, number);
  return number;
}

// False means only that the position is out of range. A write held back by a fault still returns
// true, because the device acknowledges it.
bool CashRegister::WriteArticle(int position, const Article& article) {
  if (!memory_.InRange(position)) return false;
  if (!StoreAllowed()) return true;
  if (article.name.empty())
    memory_.Erase(position);
  else
    memory_.Set(position, article);
  return true;
}

}  // namespace devsim
