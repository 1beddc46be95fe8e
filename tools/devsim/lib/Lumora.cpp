// Model 4 (Lumora), the fiscal printer. Every long request is answered by a
// long answer of 16 payload bytes:
//   9 result (0xFF carried out, 0x00 refused)   10 printer state
//   11-14 error word, most significant first     15 code of the request
//   16-17 article number (sales, voids, article writes)
//   21-24 last fiscal receipt number (status answers), 24 article flags (sales)
// Answer kinds (byte 7): 0x22 sales and voids, 0x23 status, 0x25 article
// writes and clearing, 0x20 everything else.
// Printer states: 0 ready, 1 ready after a report (until the next document),
// 2 receipt open, 3 payment begun, 4 paid in full, 30 free text open, 31 free
// text with lines; while it prints a report it is busy (12 unless told
// otherwise) for a while, and on command it is busy in any other state.
// A busy printer answers status requests with its busy state and refuses
// every other request.
// The printer keeps its articles by number: a sale of a number it does not
// hold creates the article, a sale under a number that holds another article
// (another name or tax group) creates it under a number the printer picks,
// and the answer tells which number and whether the article was created or
// its price changed.
// Short requests: 5F 60 clock, 5F 20 device information, 5F 82 read the
// first article at or after a number, 5F 84 read the next one; refused with
// the notice 5F F5.
#include <algorithm>

#include "Core.h"

namespace devsim {
namespace {

constexpr uint8_t kGeneral = 0x20;
constexpr uint8_t kSale = 0x22;
constexpr uint8_t kStatus = 0x23;
constexpr uint8_t kArticles = 0x25;

constexpr int kReady = 0;
constexpr int kAfterReport = 1;
constexpr int kReceipt = 2;
constexpr int kPaying = 3;
constexpr int kPaid = 4;
constexpr int kText = 30;
constexpr int kTextLines = 31;

// Error word bits.
constexpr uint32_t kBadCommand = 1u << 8;
constexpr uint32_t kUndefinedArticle = 1u << 10;
constexpr uint32_t kArticleNumber = 1u << 11;
constexpr uint32_t kZero = 1u << 12;
constexpr uint32_t kVoidNotFound = 1u << 18;
constexpr uint32_t kPaymentType = 1u << 22;
constexpr uint32_t kWrongState = 1u << 25;
constexpr uint32_t kBadParameter = 1u << 26;
constexpr uint32_t kTooManyArticles = 1u << 31;

// A day of the periodic report as the bridge sends it: yymmdd.
bool IsDay(uint32_t yymmdd) {
  const uint32_t month = yymmdd / 100 % 100;
  const uint32_t day = yymmdd % 100;
  return yymmdd <= 991231 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// What the printer accepts as a report: kinds 0 and 1 take no range, the
// others a range of days, articles, departments or operators.
bool ReportRangeOk(int kind, uint32_t first, uint32_t last) {
  switch (kind) {
    case 0:
    case 1:
      return true;
    case 2:
      return IsDay(first) && IsDay(last) && first <= last;
    case 3:
      return first >= 1 && last <= 60000 && first <= last;
    case 4:
      return first >= 1 && last <= 16 && first <= last;
    case 5:
      return first >= 1 && last <= 64 && first <= last;
    default:
      return false;
  }
}

class Lumora : public Core {
 public:
  using Core::Core;

 protected:
  bool Accepts(const Frame& f) const override { return f.isShort || (f.family() == 4 && f.at(2) == 0x01); }

  Result Execute(const Frame& f, const Fault* refusal, int64_t nowMs) override {
    now_ = nowMs;
    if (const auto forced = faults_.TakePrinterState()) EnterState(*forced);
    if (f.isShort) return ShortRequest(f, refusal, nowMs);
    const uint8_t cmd = f.command();
    if (refusal) {
      if (refusal->kind == FaultKind::Refusal) return Notice(cmd, static_cast<uint8_t>(refusal->value));
      const int state = refusal->kind == FaultKind::PrinterError && refusal->state >= 0 ? refusal->state : Shown();
      if (cmd == 0x0D) return Status(f, false, state, refusal->value);
      return Answer(f, KindOf(cmd), false, state, refusal->value);
    }
    if (cmd == 0x0D) {
      const int busy = faults_.TakeBusyState();
      return Status(f, true, busy >= 0 ? busy : Shown(), 0);
    }
    if (Busy()) return Refused(f, kWrongState);
    if (Clearing() && (cmd == 0x03 || cmd == 0x0F || cmd == 0x13)) return Notice(cmd, kNoticeClearing);
    switch (cmd) {
      case 0x01:  // operator log-in
        if (!Idle()) return Refused(f, kWrongState);
        operator_ = f.at(9);
        return Ok(f);
      case 0x03:
        return SaleRequest(f);
      case 0x04:
        return VoidRequest(f);
      case 0x09:
        return PaymentRequest(f);
      case 0x0B:
        if (!InReceipt()) return Refused(f, kWrongState);
        journal_.EndReceipt(JournalReceipt::End::Closed, TakeReceiptNumber());
        return DocumentEnd(f);
      case 0x0C:
        if (!InReceipt()) return Refused(f, kWrongState);
        journal_.EndReceipt(JournalReceipt::End::Cancelled, 0);
        return DocumentEnd(f);
      case 0x07:
        if (!Idle()) return Refused(f, kWrongState);
        journal_.Add(JournalFreeText{});
        state_ = kText;
        return Ok(f);
      case 0x05:
        if (!InFreeText()) return Refused(f, kWrongState);
        journal_.AddFreeTextLine(FieldText(f.range(10, 32)));
        state_ = kTextLines;
        return Ok(f);
      case 0x06:
        if (!InFreeText()) return Refused(f, kWrongState);
        journal_.EndFreeText();
        return DocumentEnd(f);
      case 0x08:
        return ReportRequest(f, nowMs);
      case 0x0F: {
        if (!Idle()) return Refused(f, kWrongState);
        const int first = static_cast<int>(GetLe(f.bytes, 9, 2));
        const int last = static_cast<int>(GetLe(f.bytes, 11, 2));
        if (first < 1 || last > 60000 || first > last) return Refused(f, kBadParameter);
        memory_.EraseRange(first, last);
        if (last > first && opt_.clearingMs > 0) clearingUntil_ = nowMs + opt_.clearingMs;
        return Answer(f, kArticles, true, Shown(), 0);
      }
      case 0x12:  // article totals cleared
        if (!Idle()) return Refused(f, kWrongState);
        return Ok(f);
      case 0x13:
        return ArticleWrite(f);
      case 0x15:
        journal_.Add(JournalDrawer{});
        return Ok(f);
      case 0x1D: {
        JournalDisplay d;
        d.mode = f.at(9);
        if (d.mode > 2) return Refused(f, kBadParameter);
        if (d.mode != 2) d.text = FieldText(f.range(10, 20));
        journal_.Add(d);
        return Ok(f);
      }
      default:
        return Refused(f, kBadCommand);
    }
  }

 private:
  bool InReceipt() const { return state_ == kReceipt || state_ == kPaying || state_ == kPaid; }
  bool InFreeText() const { return state_ == kText || state_ == kTextLines; }
  bool Idle() const { return state_ == kReady || state_ == kAfterReport; }
  bool Printing() const { return now_ < busyUntil_; }
  bool Busy() const { return stuck_ >= 0 || Printing(); }
  bool Clearing() const { return now_ < clearingUntil_; }
  // The state the printer reports.
  int Shown() const { return stuck_ >= 0 ? stuck_ : Printing() ? opt_.reportBusyState : state_; }

  static uint8_t KindOf(uint8_t cmd) {
    if (cmd == 0x03 || cmd == 0x04) return kSale;
    if (cmd == 0x0D) return kStatus;
    if (cmd == 0x13 || cmd == 0x0F) return kArticles;
    return kGeneral;
  }

  static std::string Payload(bool ok, int state, uint32_t error, uint8_t code) {
    std::string p(16, '\0');
    p[0] = static_cast<char>(ok ? 0xFF : 0x00);
    p[1] = static_cast<char>(state);
    PutBe(p, 2, 4, error);
    p[6] = static_cast<char>(code);
    return p;
  }

  Result Answer(const Frame& f, uint8_t kind, bool ok, int state, uint32_t error, uint16_t article = 0,
                uint8_t flags = 0) const {
    std::string p = Payload(ok, state, error, f.command());
    PutLe(p, 7, 2, article);
    p[15] = static_cast<char>(flags);
    return {{{LongAnswer(f, kind, p)}}, ok};
  }
  Result Ok(const Frame& f) const { return Answer(f, KindOf(f.command()), true, Shown(), 0); }
  Result Refused(const Frame& f, uint32_t error) const {
    Log("printer refuses the request, error word " + std::to_string(error));
    return Answer(f, KindOf(f.command()), false, Shown(), error);
  }

  // Status answers carry the number of the last fiscal receipt.
  std::string StatusBytes(const Frame& f, bool ok, int state, uint32_t error) const {
    std::string p = Payload(ok, state, error, 0x0D);
    PutLe(p, 12, 4, LastReceiptNumber());
    return LongAnswer(f, kStatus, p);
  }
  Result Status(const Frame& f, bool ok, int state, uint32_t error) const {
    return {{{StatusBytes(f, ok, state, error)}}, ok};
  }

  // The answer, and a little later the printer's own report that it is ready.
  Result DocumentEnd(const Frame& f) {
    state_ = kReady;
    Result r = Ok(f);
    if (!opt_.printerReadyNotice) return r;
    if (faults_.TakeNoReadyNotice()) {
      Log("no ready report after the document (fault)");
      return r;
    }
    r.answers.push_back({StatusBytes(f, true, kReady, 0), true});
    return r;
  }

  // The state the printer was left in: documents that state implies are
  // open on the paper.
  void EnterState(int state) {
    Log("printer put in state " + std::to_string(state));
    stuck_ = -1;
    busyUntil_ = 0;
    switch (state) {
      case kReady:
      case kAfterReport:
        break;
      case kReceipt:
      case kPaying:
      case kPaid:
        if (!InReceipt()) OpenReceipt();
        // Paying goes on until the amount is reached; paid in full has none left.
        if (state == kPaying && paid_ >= total_) total_ = paid_ + 1;
        if (state == kPaid) paid_ = std::max(paid_, total_);
        break;
      case kText:
      case kTextLines:
        if (!InFreeText()) journal_.Add(JournalFreeText{});
        break;
      default:
        stuck_ = state;
        return;
    }
    state_ = state;
  }

  void OpenReceipt() {
    const DateTime t = ClockAt(now_);
    JournalReceipt r;
    r.header = operator_;
    r.year = t.year;
    r.month = t.month;
    r.day = t.day;
    r.hour = t.hour;
    r.minute = t.minute;
    journal_.OpenReceipt(r);
    state_ = kReceipt;
    total_ = 0;
    paid_ = 0;
  }

  // A number for an article the printer has to create: the one after the
  // highest it holds, or the lowest free one once the top is taken; -1 when
  // the memory is full.
  int FreeNumber() const {
    const auto& all = memory_.all();
    if (all.empty()) return memory_.first();
    if (all.rbegin()->first < memory_.last()) return all.rbegin()->first + 1;
    for (int n = memory_.first(); n <= memory_.last(); ++n)
      if (!all.contains(n)) return n;
    return -1;
  }

  Result SaleRequest(const Frame& f) {
    if (!Idle() && state_ != kReceipt) return Refused(f, kWrongState);
    int number = static_cast<int>(GetLe(f.bytes, 9, 2));
    const uint32_t quantity = GetLe(f.bytes, 18, 4);
    const uint32_t price = GetLe(f.bytes, 55, 4);
    if (!memory_.InRange(number)) return Refused(f, kArticleNumber);
    if (quantity == 0 || price == 0) return Refused(f, kZero);

    devsim::Article sold;
    sold.name = FieldText(f.range(22, 32));
    sold.barcode = BcdDigits(f.range(11, 7));
    sold.taxGroup = f.at(59);
    sold.price = price;
    auto stored = memory_.Get(number);
    if (stored && (stored->name != sold.name || stored->taxGroup != sold.taxGroup)) {
      const int own = FreeNumber();
      if (own < 0) return Refused(f, kTooManyArticles);
      Log("article " + std::to_string(number) + " holds another article: created as " + std::to_string(own));
      number = own;
      stored.reset();
    }
    uint8_t flags = 0;
    if (!stored) {
      memory_.Set(number, sold);
      flags = 0x07;
    } else if (stored->price != price) {
      stored->price = price;
      memory_.Set(number, *stored);
      flags = 0x02;
    }
    if (state_ != kReceipt) OpenReceipt();
    journal_.AddItem({static_cast<uint16_t>(number), quantity, false, sold.name, price, sold.taxGroup, sold.barcode});
    total_ += static_cast<int64_t>(price) * quantity / 1000;
    return Answer(f, kSale, true, state_, 0, static_cast<uint16_t>(number), flags);
  }

  Result VoidRequest(const Frame& f) {
    if (state_ != kReceipt) return Refused(f, kWrongState);
    const int number = static_cast<int>(GetLe(f.bytes, 9, 2));
    const uint32_t quantity = GetLe(f.bytes, 18, 4);
    const auto stored = memory_.Get(number);
    if (!stored) return Refused(f, kUndefinedArticle);
    int64_t sold = 0;
    for (const auto& item : journal_.Current()->items)
      if (item.article == number) sold += item.voided ? -static_cast<int64_t>(item.quantity) : item.quantity;
    if (quantity == 0 || sold < quantity) return Refused(f, kVoidNotFound);
    const uint32_t price = GetLe(f.bytes, 22, 4);
    journal_.AddItem(
        {static_cast<uint16_t>(number), quantity, true, stored->name, price, stored->taxGroup, stored->barcode});
    total_ -= static_cast<int64_t>(price) * quantity / 1000;
    return Answer(f, kSale, true, state_, 0, static_cast<uint16_t>(number));
  }

  Result PaymentRequest(const Frame& f) {
    if (state_ != kReceipt && state_ != kPaying) return Refused(f, kWrongState);
    const int type = f.at(9);
    if (type > 2) return Refused(f, kPaymentType);
    const int64_t amount = Amount(GetLe(f.bytes, 10, 4), f.at(14));
    journal_.AddPayment({type, amount});
    paid_ += amount;
    state_ = paid_ >= total_ ? kPaid : kPaying;
    return Ok(f);
  }

  // The report is printed at once and keeps the printer busy for a while;
  // then it is ready after a report. A daily report lets article changes
  // through again.
  Result ReportRequest(const Frame& f, int64_t nowMs) {
    if (!Idle()) return Refused(f, kWrongState);
    const int kind = f.at(9);
    const uint32_t first = GetLe(f.bytes, 10, 4);
    const uint32_t last = GetLe(f.bytes, 14, 4);
    if (!ReportRangeOk(kind, first, last)) return Refused(f, kBadParameter);
    journal_.Add(JournalReport{kind, first, last});
    if (kind == 0) faults_.DailyReportDue(false);
    state_ = kAfterReport;
    busyUntil_ = nowMs + opt_.reportBusyMs;
    return Ok(f);
  }

  Result ArticleWrite(const Frame& f) {
    const int number = static_cast<int>(GetLe(f.bytes, 9, 2));
    if (!memory_.InRange(number)) return Refused(f, kArticleNumber);
    devsim::Article a;
    a.barcode = BcdDigits(f.range(11, 7));
    a.name = FieldText(f.range(18, 32));
    a.price = GetLe(f.bytes, 51, 4);
    a.taxGroup = f.at(55);
    if (StoreAllowed()) memory_.Set(number, a);
    return Answer(f, kArticles, true, Shown(), 0, static_cast<uint16_t>(number));
  }

  Result Notice(uint8_t cmd, uint8_t reason) const {
    Log("refusal notice, reason " + std::to_string(reason));
    std::string d(3, '\0');
    d[0] = static_cast<char>(cmd);
    d[2] = static_cast<char>(reason);
    return {{{ShortFrame(0xF5, d)}}, false};
  }

  std::string Record(int number) const {
    std::string d;
    if (number < 0) {
      d.assign(2, '\0');
      return ShortFrame(0x84, d);
    }
    // Offsets of the data: frame offset - 3.
    d.assign(49, '\0');
    const auto a = memory_.Get(number);
    PutLe(d, 0, 2, static_cast<uint32_t>(number));
    d.replace(2, 33, PadField(a->name, 32) + '\0');
    PutLe(d, 36, 4, a->price);
    d[41] = static_cast<char>(a->taxGroup);
    d.replace(42, 7, BcdRight(a->barcode));
    return ShortFrame(0x84, d);
  }

  Result ShortRequest(const Frame& f, const Fault* refusal, int64_t nowMs) {
    const uint8_t cmd = f.command();
    if (refusal) return Notice(cmd, static_cast<uint8_t>(refusal->value));
    if (Busy()) return Notice(cmd, kNoticeNotAble);
    if (Clearing() && (cmd == 0x82 || cmd == 0x84)) return Notice(cmd, kNoticeClearing);
    switch (cmd) {
      case 0x60: {
        const DateTime t = ClockAt(nowMs);
        std::string d(7, '\0');
        d[0] = static_cast<char>(t.second);
        d[1] = static_cast<char>(t.minute);
        d[2] = static_cast<char>(t.hour);
        d[3] = 0x03;
        d[4] = static_cast<char>(t.day);
        d[5] = static_cast<char>(t.month);
        d[6] = static_cast<char>(t.year - 1900);
        return {{{ShortFrame(0x60, d)}}, true};
      }
      case 0x20: {
        std::string d(factory_.begin(), factory_.end());
        d += '\x04';  // model
        d += '\x01';  // firmware 1.0
        d += '\0';
        return {{{ShortFrame(0x20, d)}}, true};
      }
      case 0x82: {
        const int from = static_cast<int>(GetLe(f.bytes, 3, 2));
        cursor_ = memory_.NextStored(std::max(from, 1));
        return {{{Record(cursor_)}}, true};
      }
      case 0x84: {
        cursor_ = cursor_ < 0 ? -1 : memory_.NextStored(cursor_ + 1);
        return {{{Record(cursor_)}}, true};
      }
      default:
        Log("unknown short request");
        return {{}, false};
    }
  }

  int state_ = kReady;
  int stuck_ = -1;             // busy on command in this state, -1 not
  int64_t busyUntil_ = 0;      // printing a report until then
  int64_t clearingUntil_ = 0;  // clearing the article memory until then
  int64_t now_ = 0;            // time of the request being carried out
  int operator_ = 1;
  int cursor_ = 0;  // the article last read; -1 past the last one
  int64_t total_ = 0, paid_ = 0;
};

}  // namespace

std::unique_ptr<Device> MakeLumora(const Options& options) { return std::make_unique<Lumora>(options); }

}  // namespace devsim
