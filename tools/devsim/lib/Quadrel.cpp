// Model 2 (Quadrel). Receipts travel in framed requests acknowledged with a
// framed 0x20 (status byte 9, 0xFF carried out). Articles travel in short
// frames inside the article mode:
//   5F 00 02 02 11 0D  mode request  -> 5F 00 00 0D granted, 5F FD 00 0D refused (daily report due)
//   5F 20 00 0D        continue      -> 5F 20 00 0D ready
//   5F 85 34 ...       write         -> 5F 85 02 hi lo 0D
//   5F 80 02 hi lo 0D  read          -> 5F 80 34 ... 0D, the record in the write layout
//   5F 10 00 0D        close         -> 5F 10 00 0D
// A write or read is answered by its own answer alone: the bridge sends the
// next article command on it, so a ready answer after it would start a
// second command while the first is in flight. Positions travel high byte
// first.
#include "QuadrelFamily.h"

namespace devsim {
namespace {

constexpr uint8_t kModeRequest = 0x00;
constexpr uint8_t kRefused = 0xFD;
constexpr uint8_t kContinue = 0x20;
constexpr uint8_t kWrite = 0x85;
constexpr uint8_t kRead = 0x80;
constexpr uint8_t kClose = 0x10;

class Quadrel : public QuadrelFamily {
 public:
  using QuadrelFamily::QuadrelFamily;

 protected:
  bool Accepts(const Frame& f) const override {
    if (f.isShort) return true;
    return f.family() == 2 && f.at(2) == 0x11;
  }

  Result Execute(const Frame& f, const Fault* refusal, int64_t) override {
    return f.isShort ? Article(f, refusal) : Receipt(f, refusal);
  }

 private:
  Result Receipt(const Frame& f, const Fault* refusal) {
    if (refusal) return Ack(f, static_cast<uint8_t>(refusal->value), false);
    if (auto answer = ReceiptRequest(f)) return *answer;
    return Ack(f, 0x00, false);
  }

  static Result Short(uint8_t code, const std::string& data = {}) { return {{{ShortFrame(code, data)}}, true}; }

  Result Article(const Frame& f, const Fault* refusal) {
    const uint8_t cmd = f.command();
    if (refusal) return Short(kRefused);
    switch (cmd) {
      case kModeRequest:
        limited_ = faults_.dailyReportDue();
        return Short(limited_ ? kRefused : kModeRequest);
      case kContinue:
        return Short(kContinue);
      case kClose:
        limited_ = false;
        return Short(kClose);
      case kWrite: {
        const int position = static_cast<int>(GetBe(f.bytes, 3, 2));
        devsim::Article a;
        a.name = FieldText(f.range(5, 37));
        a.price = GetLe(f.bytes, 43, 4);
        a.taxGroup = f.at(47);
        a.barcode = BcdDigits(f.range(48, 7));
        if (limited_)
          Log("article write acknowledged, not stored: article mode limited");
        else
          WriteArticle(position, a);
        std::string d;
        PutBe(d, 0, 2, static_cast<uint32_t>(position));
        return Short(kWrite, d);
      }
      case kRead: {
        const int position = static_cast<int>(GetBe(f.bytes, 3, 2));
        std::string d(52, '\0');
        PutBe(d, 0, 2, static_cast<uint32_t>(position));
        if (const auto a = memory_.Get(position)) {
          // The name comes back as two lines of 18 bytes.
          d.replace(2, 37, PadField(a->name, 37));
          PutLe(d, 40, 4, a->price);
          d[44] = static_cast<char>(a->taxGroup);
          d.replace(45, 7, BcdLeft(a->barcode));
        } else {
          d.replace(45, 7, std::string(7, '\xFF'));
        }
        return Short(kRead, d);
      }
      default:
        Log("unknown short request");
        return {{}, false};
    }
  }

  bool limited_ = false;  // article mode granted only in part: writes are not stored
};

}  // namespace

std::unique_ptr<Device> MakeQuadrel(const Options& options) { return std::make_unique<Quadrel>(options); }

}  // namespace devsim
