// Simulated fiscal devices: the five models the bridge drives, seen from the
// device's side of the line. A device is fed the bytes the bridge wrote and
// hands back its answers as chunks due at given times, so that it can run in
// process against a virtual clock or behind a pseudo-terminal or TCP port.
//
// Every device keeps a journal of what it printed and an article memory, and
// misbehaves on command (Faults).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace devsim {

// ---------------------------------------------------------------- journal

struct JournalItem {
  uint16_t article = 0;
  uint32_t quantity = 0;  // thousandths
  bool voided = false;
  // The article as the device sold it: from its article memory on the cash
  // registers, from the sale frame itself on the fiscal printer.
  std::string name;   // device bytes
  int64_t price = 0;  // hundredths
  int taxGroup = 0;
  std::string code;  // barcode digits
};

struct JournalPayment {
  int type = 0;        // 0 cash, 1 cheque, 2 card
  int64_t amount = 0;  // hundredths
};

struct JournalReceipt {
  enum class End { Open, Closed, Cancelled };
  int header = 0;  // header number (the operator on the fiscal printer)
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::vector<JournalItem> items;
  std::vector<JournalPayment> payments;
  uint32_t number = 0;  // receipt number, set when closed
  End end = End::Open;
};

struct JournalReport {
  int kind = 0;
  uint32_t first = 0, last = 0;
};

struct JournalFreeText {
  std::vector<std::string> lines;
  bool ended = false;
};

struct JournalDrawer {};

struct JournalDisplay {
  int mode = 0;
  std::string text;
};

using JournalDocument = std::variant<JournalReceipt, JournalReport, JournalFreeText, JournalDrawer, JournalDisplay>;

// What the device printed (and showed), in order. A receipt appears once it
// holds an item or a payment or has ended: an opening that is replaced by the
// next opening before anything is sold never reaches the paper.
class Journal {
 public:
  const std::vector<JournalDocument>& documents() const { return docs_; }
  std::vector<JournalReceipt> Receipts() const;
  std::vector<JournalReport> Reports() const;
  std::vector<JournalFreeText> FreeTexts() const;

  // One line per event, in the order the device printed them:
  //   RECEIPT OPEN header=3 date=2024-03-15 time=09:41
  //   SALE article=7 qty=1.000 price=120.50 tax=2 code=123 name="SOK"
  //   VOID article=7 qty=1.000 price=120.50 tax=2 code=123 name="SOK"
  //   PAYMENT type=0 amount=150.75
  //   RECEIPT CLOSED number=300          or   RECEIPT CANCELLED
  //   REPORT kind=0 first=0 last=0
  //   FREETEXT BEGIN / FREETEXT LINE "text" / FREETEXT END
  //   DRAWER OPEN
  //   DISPLAY mode=0 text="text"
  // Texts go through EscapeText.
  std::vector<std::string> Lines() const;
  std::string Text() const;  // Lines() joined, each ended by '\n'

  void Clear();

  // Called after every change (the program rewrites its journal file).
  std::function<void()> onChange;

  // Used by the devices.
  JournalReceipt& OpenReceipt(const JournalReceipt& header);  // the pending receipt
  JournalReceipt* Current();                                  // open receipt, or null
  void AddItem(const JournalItem& item);
  void AddPayment(const JournalPayment& payment);
  void EndReceipt(JournalReceipt::End end, uint32_t number);
  void Add(JournalDocument doc);
  JournalFreeText* CurrentFreeText();
  void AddFreeTextLine(const std::string& line);
  void EndFreeText();

 private:
  void Publish();  // moves a pending receipt with content onto the paper
  void Changed();

  std::vector<JournalDocument> docs_;
  std::optional<JournalReceipt> pending_;  // opened, nothing on it yet
  int openIndex_ = -1;                     // the open receipt on paper
};

// Printable ASCII stays, '"' and '\' and every other byte become \xNN.
std::string EscapeText(const std::string& bytes);

// --------------------------------------------------------- article memory

struct Article {
  std::string name;     // device bytes; models 1 and 5: the device character set as sent
  std::string barcode;  // digits
  int taxGroup = 0;
  uint32_t price = 0;  // hundredths
  bool operator==(const Article&) const = default;
};

class ArticleMemory {
 public:
  ArticleMemory(int first, int last) : first_(first), last_(last) {}

  int first() const { return first_; }
  int last() const { return last_; }
  int capacity() const { return last_ - first_ + 1; }
  bool InRange(int position) const { return position >= first_ && position <= last_; }

  // False (and nothing stored) outside the positions of the model.
  bool Set(int position, const Article& article);
  void Erase(int position);
  void EraseRange(int from, int to);
  void Clear() { positions_.clear(); }
  std::optional<Article> Get(int position) const;
  size_t Count() const { return positions_.size(); }
  const std::map<int, Article>& all() const { return positions_; }
  // The first stored position at or after the given one, or -1.
  int NextStored(int from) const;

 private:
  int first_, last_;
  std::map<int, Article> positions_;
};

// ------------------------------------------------------------------ faults

constexpr int kAnyCommand = -1;
constexpr int kAlways = -1;

enum class FaultKind {
  NoAnswer,       // the request is dropped: not carried out, not answered
  Negative,       // refused: models 1/5 error kind (byte 10), models 2/3 status byte, model 4 error word
  PrinterError,   // model 4: refused with the given error word and printer state
  Refusal,        // model 4: a refusal notice 5F F5 with the reason byte instead of the answer
  Garbage,        // that many stray bytes before the answer
  Split,          // the answer in pieces with gaps
  Late,           // the answer only after a delay
  BadCheck,       // the answer's check bytes are wrong
  Drop,           // the TCP connection is dropped instead of answering
  NotStored,      // article writes acknowledged but not stored
  Bytewise,       // the answer one byte at a time, a gap apart
  NoReadyNotice,  // model 4: no status answer of its own after a document
};

// Reasons of the fiscal printer's refusal notice 5F F5 03 <command> 00 <reason> 0D.
constexpr int kNoticeBadParameter = 0x10;  // "Pogresan parametar"
constexpr int kNoticeClearing = 0x32;      // the article memory is being cleared
constexpr int kNoticeNotAble = 0x01;       // any other reason: the printer cannot do it now

struct Fault {
  FaultKind kind = FaultKind::NoAnswer;
  int command = kAnyCommand;  // request command byte (long frames byte 7, short frames byte 1)
  int times = 1;              // matching requests affected; kAlways for every one
  int skip = 0;               // matching requests let through before the fault starts
  uint32_t value = 0;         // error kind / status byte / error word / reason / byte count / delay ms / gap ms
  int state = -1;             // PrinterError: printer state; -1 keeps the current state
  std::vector<int> pieces;    // Split: sizes of the leading pieces; the rest is the last piece
};

class Faults {
 public:
  Faults& Add(const Fault& fault);
  Faults& NoAnswer(int command, int times = 1);
  Faults& Negative(int command, uint32_t code, int times = 1);
  Faults& PrinterError(int command, uint32_t errorWord, int state, int times = 1);
  Faults& Refusal(int command, int reason, int times = 1);
  Faults& Garbage(int command, int count, int times = 1);
  Faults& Split(int command, std::vector<int> pieces, int gapMs, int times = 1);
  Faults& Late(int command, int delayMs, int times = 1);
  Faults& BadCheck(int command, int times = 1);
  Faults& DropConnection(int command, int times = 1);
  Faults& NotStored(int times = kAlways);
  // Every byte of the answer its own piece, gapMs apart.
  Faults& SingleBytes(int command, int gapMs = 1, int times = 1);
  // Model 4: the next documents end without the printer's own ready report.
  Faults& NoReadyNotice(int times = 1);
  // The fault added last starts only after n matching requests.
  Faults& After(int n);

  // Model 4: the next status requests report this busy state, then the real one.
  Faults& PrinterBusy(int statusRequests, int state = 12);
  // Model 4: the printer is found in this state by the next request, as if
  // it had been left there: 0 ready, 1 after a report, 2 receipt open, 3
  // payment begun, 4 paid in full (a receipt is then open on the paper), 30
  // free text open, 31 free text with lines; any other state is a busy
  // printer that stays so, reports the state and refuses every other
  // request, until it is put in another state.
  Faults& PrinterState(int state);
  // Article changes are refused until a daily report: model 2 answers its
  // article-mode request with 0xFD, the other cash registers acknowledge
  // article writes without storing them.
  Faults& DailyReportDue(bool on = true);

  void Clear();
  const std::vector<Fault>& list() const { return faults_; }
  bool dailyReportDue() const { return dailyReportDue_; }

  // Used by the devices: the faults a request meets, each counted once.
  struct Hit {
    std::optional<Fault> outcome;  // NoAnswer, Negative, PrinterError, Refusal or Drop
    std::vector<Fault> shaping;    // Garbage, Split, Late, BadCheck
  };
  Hit Match(int command);
  bool TakeNotStored() { return TakeCounted(FaultKind::NotStored); }
  bool TakeNoReadyNotice() { return TakeCounted(FaultKind::NoReadyNotice); }
  int TakeBusyState();  // -1 when the printer is not made busy
  std::optional<int> TakePrinterState();

 private:
  bool Consume(Fault& fault);
  bool TakeCounted(FaultKind kind);

  std::vector<Fault> faults_;
  std::vector<std::pair<int, int>> busy_;  // state, requests left
  std::optional<int> printerState_;
  bool dailyReportDue_ = false;
};

// ------------------------------------------------------------------ device

struct Chunk {
  int64_t atMs;
  std::string bytes;
  // The program drops the TCP connection at this time (bytes is empty).
  bool dropConnection = false;
};

struct DateTime {
  int year = 2025, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct Options {
  int model = 1;
  std::string factoryNumber = "000000";
  bool paced = true;
  int thinkMs = 5;
  bool printerReadyNotice = true;
  uint32_t firstReceiptNumber = 1;
  // How long after the end of a document the fiscal printer reports ready.
  int readyNoticeMs = 200;
  // The fiscal printer prints a report this long, reporting reportBusyState
  // to status requests and refusing everything else, then state 1.
  int reportBusyMs = 1500;
  int reportBusyState = 12;
  // Clearing more than one article position keeps the article memory busy
  // this long: article requests get the refusal notice 0x32 meanwhile.
  int clearingMs = 0;
  // The device clock at time 0 of the caller's clock (the fiscal printer's
  // clock answer, its receipt headers).
  DateTime clockAtZero;
  // Frames with wrong check bytes or another device's factory number are
  // ignored, as the devices do; off, they are taken as they come.
  bool checkFrames = true;
  // Takes frames of any factory number and answers with the number each
  // frame carries (the program without --factory).
  bool anyFactoryNumber = false;
  // A partial request older than this is thrown away when new bytes arrive.
  int interByteTimeoutMs = 500;
  // Diagnostics: requests ignored, faults applied.
  std::function<void(const std::string&)> onLog;
};

class Device {
 public:
  static std::unique_ptr<Device> Create(const Options&);
  virtual ~Device();

  // Bytes the bridge wrote, at time nowMs (milliseconds of the caller's clock).
  virtual void Receive(const std::string& bytes, int64_t nowMs) = 0;
  // Answer bytes due by nowMs, in order (removed from the queue).
  virtual std::vector<Chunk> Take(int64_t nowMs) = 0;
  // Time of the next pending chunk, or -1.
  virtual int64_t NextDue() const = 0;
  // The device's own time so far, in ms of the caller's clock: thinking and
  // sending its answers at the paced line speed (0 unpaced). A benchmark
  // sets the bridge's time against it.
  virtual int64_t BusyMs() const = 0;
  virtual Journal& journal() = 0;         // what the device printed
  virtual ArticleMemory& articles() = 0;  // its article memory
  virtual Faults& faults() = 0;           // faults on command

  // The link went away (TCP connection closed): partial requests and
  // answers not yet sent are forgotten.
  virtual void Disconnected() = 0;
  virtual const Options& options() const = 0;
  // The printer's timings and its ready report may be changed while it runs
  // (scripts do); the rest is fixed when the device is made.
  virtual Options& options() = 0;
};

// Positions of a model's article memory: 0..3999, 1..3000, 1..3000, 1..60000, 0..11999.
ArticleMemory MemoryFor(int model);

}  // namespace devsim
