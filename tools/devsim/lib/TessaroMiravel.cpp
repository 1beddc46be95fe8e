// Models 1 (Tessaro) and 5 (Miravel): framed answers only. Receipt lines and
// the drawer are acknowledged with 0x1F, status byte 9 (0xFF refused, byte 10
// the error kind); the end marker (a cash payment of 0.00) closes the receipt
// and is followed by 0x1C with the receipt number. Articles are read with
// 0x73 and written with 0x74 in one 56-byte record layout.
#include "Core.h"

namespace devsim {
namespace {

constexpr uint8_t kAck = 0x1F;
constexpr uint8_t kClosed = 0x1C;
constexpr uint8_t kRead = 0x73;
constexpr uint8_t kWrite = 0x74;
constexpr uint8_t kOpen = 0x01;
constexpr uint8_t kDrawer = 0x29;
constexpr uint8_t kLeavePrinterMode = 0x1F;

// Error kinds of byte 10.
constexpr uint8_t kGeneral = 0x01;
constexpr uint8_t kOutOfRange = 0x02;
constexpr uint8_t kNotProgrammed = 0x04;

constexpr uint8_t kPositive = 0x00;
constexpr uint8_t kNegative = 0xFF;

class TessaroMiravel : public CashRegister {
 public:
  explicit TessaroMiravel(const Options& o)
      : CashRegister(o),
        sale_(o.model == 5 ? 0x05 : 0x0B),
        void_(o.model == 5 ? 0x06 : 0x0C),
        payment_(o.model == 5 ? 0x13 : 0x15) {}

 protected:
  bool Accepts(const Frame& f) const override {
    if (f.isShort) return false;
    // Model 5 leaves its fiscal printer mode on a frame that carries the
    // model index in place of the family byte.
    if (opt_.model == 5 && f.family() == 5 && f.command() == kLeavePrinterMode) return f.at(2) == 0x11;
    return f.family() == 1 && f.at(2) == 0x11;
  }

  Result Execute(const Frame& f, const Fault* refusal, int64_t) override {
    const uint8_t cmd = f.command();
    if (refusal) return Refuse(f, cmd == kWrite ? kWrite : kAck, static_cast<uint8_t>(refusal->value));

    if (cmd == kRead) return {{{ReadAnswer(f)}}, true};
    if (cmd == kWrite) {
      const int position = static_cast<int>(GetLe(f.bytes, 9, 2));
      Article a;
      const std::string name = f.range(11, 36);
      if (name.find_first_not_of('\xFF') != std::string::npos) a.name = FieldText(name);
      a.barcode = BcdDigits(f.range(48, 7));
      a.taxGroup = f.at(55);
      a.price = GetLe(f.bytes, 57, 4);
      const bool ok = WriteArticle(position, a);
      std::string p(4, '\0');
      p[0] = static_cast<char>(ok ? kPositive : kNegative);
      p[1] = static_cast<char>(ok ? 0 : kOutOfRange);
      PutLe(p, 2, 2, static_cast<uint32_t>(position));
      return {{{LongAnswer(f, kWrite, p)}}, true};
    }
    if (cmd == kOpen) {
      const uint32_t word = GetLe(f.bytes, 10, 2);
      const int y7 = static_cast<int>(word >> 9);
      // Seven bits of the year: 2000 to 2127.
      const int year = y7 >= 80 ? 1920 + y7 : 2048 + y7;
      OpenReceipt(f.at(9), year, static_cast<int>(word >> 5 & 0x0F), static_cast<int>(word & 0x1F), f.at(12), f.at(13));
      return Ack(f);
    }
    if (cmd == sale_ || cmd == void_) {
      const Refusal r = Sell(static_cast<int>(GetLe(f.bytes, 16, 2)), GetLe(f.bytes, 18, 4), cmd == void_);
      return r == Refusal::None ? Ack(f) : Refuse(f, kAck, Kind(r));
    }
    if (cmd == payment_) {
      const int type = f.at(9);
      const int64_t amount = Amount(GetLe(f.bytes, 11, 4), f.at(15));
      if (type == 0 && amount == 0) {
        // The end marker: the receipt is paid off and closed.
        if (!ReceiptOpen()) return Refuse(f, kAck, kGeneral);
        const uint32_t number = CloseReceipt();
        std::string p(6, '\0');
        PutBe(p, 2, 4, number);
        return {{{AckBytes(f)}, {LongAnswer(f, kClosed, p)}}, true};
      }
      const Refusal r = Pay(type, amount);
      return r == Refusal::None ? Ack(f) : Refuse(f, kAck, Kind(r));
    }
    if (cmd == kDrawer) {
      journal_.Add(JournalDrawer{});
      return Ack(f);
    }
    if (cmd == kLeavePrinterMode && f.family() == 5) {
      Log("fiscal printer mode left");
      return Ack(f);
    }
    return Refuse(f, kAck, kGeneral);
  }

 private:
  static uint8_t Kind(Refusal r) {
    switch (r) {
      case Refusal::UnknownArticle:
        return kNotProgrammed;
      case Refusal::OutOfRange:
        return kOutOfRange;
      default:
        return kGeneral;
    }
  }

  std::string AckBytes(const Frame& f) const { return LongAnswer(f, kAck, std::string(2, '\0')); }
  Result Ack(const Frame& f) const { return {{{AckBytes(f)}}, true}; }

  Result Refuse(const Frame& f, uint8_t code, uint8_t kind) const {
    std::string p(code == kWrite ? 4 : 2, '\0');
    p[0] = static_cast<char>(kNegative);
    p[1] = static_cast<char>(kind);
    if (code == kWrite) PutLe(p, 2, 2, GetLe(f.bytes, 9, 2));
    return {{{LongAnswer(f, code, p)}}, false};
  }

  std::string ReadAnswer(const Frame& f) const {
    const int position = static_cast<int>(GetLe(f.bytes, 9, 2));
    // The record has the layout of the write request.
    std::string p(56, '\0');
    PutLe(p, 0, 2, static_cast<uint32_t>(position));
    const auto a = memory_.Get(position);
    if (!a) {
      p.replace(2, 37, std::string(37, '\xFF'));
      p.replace(39, 7, std::string(7, '\xFF'));
    } else {
      p.replace(2, 36, PadField(a->name, 36));
      p[38] = '\xFF';
      p.replace(39, 7, BcdRight(a->barcode));
      p[46] = static_cast<char>(a->taxGroup);
      p[47] = 0x01;
      PutLe(p, 48, 4, a->price);
    }
    return LongAnswer(f, kRead, p);
  }

  const uint8_t sale_, void_, payment_;
};

}  // namespace

std::unique_ptr<Device> MakeTessaroMiravel(const Options& options) { return std::make_unique<TessaroMiravel>(options); }

}  // namespace devsim
