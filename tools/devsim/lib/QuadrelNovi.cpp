// Model 3 (Quadrel(Novi)): framed answers only. The opening (also the
// article window's opening with its fixed sequence byte), receipt lines, the
// end of the receipt and article writes are acknowledged with 0x20, status
// byte 9: 0xFF carried out, 0x00 refused. An article read (0x14) is answered
// with 0x16, the record in the layout of the write request (0x15): the name
// in two lines of 18 bytes, the price as whole units and hundredths.
#include "QuadrelFamily.h"

namespace devsim {
namespace {

constexpr uint8_t kReadAnswer = 0x16;

class QuadrelNovi : public QuadrelFamily {
 public:
  using QuadrelFamily::QuadrelFamily;

 protected:
  bool Accepts(const Frame& f) const override { return !f.isShort && f.family() == 2 && f.at(2) == 0x11; }

  Result Execute(const Frame& f, const Fault* refusal, int64_t) override {
    if (refusal) return Ack(f, static_cast<uint8_t>(refusal->value), false);
    if (auto answer = ReceiptRequest(f)) return *answer;
    switch (f.command()) {
      case 0x15: {
        const int position = static_cast<int>(GetLe(f.bytes, 9, 2));
        Article a;
        a.name = FieldText(f.range(11, 18)) + FieldText(f.range(30, 18));
        a.taxGroup = f.at(50);
        const int64_t price = Amount(GetLe(f.bytes, 51, 4), f.at(55));
        a.price = static_cast<uint32_t>(price);
        a.barcode = BcdDigits(f.range(56, 7));
        const bool ok = WriteArticle(position, a);
        return Ack(f, ok ? 0xFF : 0x00, ok);
      }
      case 0x14:
        return {{{ReadAnswer(f)}}, true};
      default:
        return Ack(f, 0x00, false);
    }
  }

 private:
  std::string ReadAnswer(const Frame& f) const {
    const int position = static_cast<int>(GetLe(f.bytes, 9, 2));
    std::string p(54, '\0');  // payload: frame offset - 9
    PutLe(p, 0, 2, static_cast<uint32_t>(position));
    if (const auto a = memory_.Get(position)) {
      p.replace(2, 18, PadField(a->name, 18));
      p.replace(21, 18, PadField(a->name.size() > 18 ? a->name.substr(18) : std::string(), 18));
      p[41] = static_cast<char>(a->taxGroup);
      PutLe(p, 42, 4, a->price / 100);
      p[46] = static_cast<char>(a->price % 100);
      p.replace(47, 7, BcdLeft(a->barcode));
    } else {
      p.replace(47, 7, std::string(7, '\xFF'));
    }
    return LongAnswer(f, kReadAnswer, p);
  }
};

}  // namespace

std::unique_ptr<Device> MakeQuadrelNovi(const Options& options) { return std::make_unique<QuadrelNovi>(options); }

}  // namespace devsim
