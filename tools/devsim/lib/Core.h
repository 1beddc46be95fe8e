// What every simulated device shares: framing of the requests, the checks a
// device makes before it acts, faults, pacing of the answers on the line and
// the receipt bookkeeping of the cash registers.
#pragma once

#include "devsim/Codec.h"
#include "devsim/Device.h"

namespace devsim {

class Core : public Device {
 public:
  explicit Core(const Options& options);

  void Receive(const std::string& bytes, int64_t nowMs) override;
  std::vector<Chunk> Take(int64_t nowMs) override;
  int64_t NextDue() const override;
  int64_t BusyMs() const override { return busyMs_; }
  Journal& journal() override { return journal_; }
  ArticleMemory& articles() override { return memory_; }
  Faults& faults() override { return faults_; }
  void Disconnected() override;
  const Options& options() const override { return opt_; }
  Options& options() override { return opt_; }

 protected:
  struct Answer {
    std::string bytes;
    // The fiscal printer's own status report after a document: it follows
    // the answer after a pause and takes no faults.
    bool notice = false;
  };
  struct Result {
    std::vector<Answer> answers;
    // The request was carried out: an identical frame (a re-send after a
    // lost answer) is answered again without being carried out twice.
    bool carriedOut = false;
  };

  // Header bytes 1 and 2 (long frames) or the command (short frames) this
  // model takes.
  virtual bool Accepts(const Frame& request) const = 0;
  // Carries out one request. refusal is the Negative, PrinterError or
  // Refusal fault the request met, or null.
  virtual Result Execute(const Frame& request, const Fault* refusal, int64_t nowMs) = 0;

  // A long answer carrying the request's header bytes and sequence byte.
  std::string LongAnswer(const Frame& request, uint8_t code, const std::string& payload) const;
  DateTime ClockAt(int64_t nowMs) const;
  void Log(const std::string& text) const;
  // Whether an article write may change the memory (faults may say no).
  bool StoreAllowed();
  uint32_t TakeReceiptNumber() { return nextReceipt_++; }
  uint32_t LastReceiptNumber() const { return nextReceipt_ - 1; }

  Options opt_;
  Journal journal_;
  ArticleMemory memory_;
  Faults faults_;
  Bcd3 factory_;

 private:
  void Handle(const Frame& request, int64_t nowMs);
  void Schedule(const std::vector<Answer>& answers, const Faults::Hit& hit, int64_t nowMs);
  void Push(Chunk chunk);
  int64_t LineMs(size_t bytes) const;

  uint32_t nextReceipt_;
  FrameReader reader_;
  int64_t lastRxMs_ = 0;
  std::vector<Chunk> queue_;  // by due time
  int64_t lineFreeAt_ = 0;
  int64_t busyMs_ = 0;  // see BusyMs
  std::string lastFrame_;
  std::vector<Answer> lastAnswers_;
};

// The cash registers (models 1, 2, 3 and 5): one receipt at a time, sold
// from the article memory.
class CashRegister : public Core {
 public:
  using Core::Core;

 protected:
  enum class Refusal { None, NoReceipt, UnknownArticle, OutOfRange };

  // An opening while a receipt with lines is open cancels that receipt; an
  // opening of an empty receipt replaces its header.
  void OpenReceipt(int header, int year, int month, int day, int hour, int minute);
  Refusal Sell(int article, uint32_t quantity, bool voided);
  Refusal Pay(int type, int64_t amount);
  // Closes the open receipt and returns its number (0 when none was open).
  uint32_t CloseReceipt();
  bool ReceiptOpen() { return journal_.Current() != nullptr; }
  // Stores an article write unless the device refuses changes; an empty
  // name clears the position.
  bool WriteArticle(int position, const Article& article);
};

std::unique_ptr<Device> MakeTessaroMiravel(const Options& options);
std::unique_ptr<Device> MakeQuadrel(const Options& options);
std::unique_ptr<Device> MakeQuadrelNovi(const Options& options);
std::unique_ptr<Device> MakeLumora(const Options& options);

// Name bytes of a fixed field: up to the first 0x00.
std::string FieldText(const std::string& field);
// A text into a fixed field, cut or padded with 0x00.
std::string PadField(const std::string& text, size_t width);
// Two's complement amounts of whole units and hundredths, in hundredths.
int64_t Amount(uint32_t units, uint8_t hundredths);

}  // namespace devsim
