// What models 2 and 3 share: the framed receipt requests, each acknowledged
// with 0x20, status byte 9: 0xFF carried out, 0x00 refused.
#pragma once

#include <optional>
#include <string>

#include "Core.h"

namespace devsim {

class QuadrelFamily : public CashRegister {
 public:
  using CashRegister::CashRegister;

 protected:
  static constexpr uint8_t kAck = 0x20;

  // The answer to a receipt request (opening, sale or void, payment, end of
  // the receipt), or none when the command is not one of them.
  std::optional<Result> ReceiptRequest(const Frame& f) {
    switch (f.command()) {
      case 0x01: {
        const int low = f.at(29);
        // The low byte of the year: 2000 to 2255.
        OpenReceipt(f.at(9), low >= 0xD0 ? 0x700 + low : 0x800 + low, f.at(30), f.at(31), f.at(32), f.at(33));
        return Ack(f, 0xFF, true);
      }
      case 0x03:
      case 0x04: {
        const auto r = Sell(static_cast<int>(GetLe(f.bytes, 9, 2)), GetLe(f.bytes, 18, 4), f.command() == 0x04);
        return Ack(f, r == Refusal::None ? 0xFF : 0x00, r == Refusal::None);
      }
      case 0x09: {
        const auto r = Pay(f.at(9), Amount(GetLe(f.bytes, 53, 4), f.at(57)));
        return Ack(f, r == Refusal::None ? 0xFF : 0x00, r == Refusal::None);
      }
      case 0x0B:
        if (!ReceiptOpen()) return Ack(f, 0x00, false);
        CloseReceipt();
        return Ack(f, 0xFF, true);
      default:
        return std::nullopt;
    }
  }

  Result Ack(const Frame& f, uint8_t status, bool carriedOut) const {
    std::string p(2, '\0');
    p[0] = static_cast<char>(status);
    return {{{LongAnswer(f, kAck, p)}}, carriedOut};
  }
};

}  // namespace devsim
