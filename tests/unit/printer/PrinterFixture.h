// The whole bridge in process against the simulated fiscal printer (model
// 4) on the serial link and the virtual clock, and a small encoder for the
// printer's answers the simulator is not made to give.
#pragma once

#include <string>
#include <vector>

#include "unit/cashregister/ReceiptFixture.h"

namespace printer_test {

using cashregister_test::Bytes;
using cashregister_test::Item;
using cashregister_test::ReceiptFile;
using cashregister_test::Row;

// A long answer of the printer with its 16 payload bytes: result, state,
// error word (high byte first), command code, article number, and the
// receipt number, whose high byte is also a sale answer's article flags.
inline std::string PrinterAnswer(uint8_t kind, bool ok, uint8_t state, uint32_t error, uint8_t code,
                                 uint16_t article = 0, uint32_t number = 0) {
  std::string p(16, '\0');
  p[0] = static_cast<char>(ok ? 0xFF : 0x00);
  p[1] = static_cast<char>(state);
  for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<char>(error >> (24 - 8 * i));
  p[6] = static_cast<char>(code);
  p[7] = static_cast<char>(article);
  p[8] = static_cast<char>(article >> 8);
  for (int i = 0; i < 4; ++i) p[12 + i] = static_cast<char>(number >> (8 * i));
  return cashregister_test::LongAnswer(kind, p, 4, 0x01);
}

inline std::string Status(uint8_t state, uint32_t number = 0) {
  return PrinterAnswer(0x23, true, state, 0, 13, 0, number);
}

inline const char* const kButton[] = {"", "BtnErrOk", "BtnErrStop", "BtnRepeat"};
inline const std::string kSaleOpis = "\r\nGreska prilikom prodaje artikla!\r\n";

struct PrinterFixture : cashregister_test::ReceiptFixture {
  // Model 4 with the simulator; Start pressed, and the printer's status
  // answer has started the poll.
  void StartPrinter(const std::vector<Row>& rows, devsim::Options options = {}) {
    Start(4, rows, options);
    Run(100);
    ASSERT_TRUE(f().Timer.Enabled());
  }

  // Model 4 with the simulator silent: the test answers by hand. Start is
  // pressed, its status request waits for an answer.
  void StartByHand(const std::vector<Row>& rows) {
    Start(4, rows, {}, false);
    sim->muted = true;
    f().BtnStartClick();
    ASSERT_EQ(f().running, 1);
  }

  void Answer(const std::string& frame) { port.Deliver(frame); }

  // Stopped on screen: Start shown and reachable, no poll.
  void ExpectStopped() {
    EXPECT_EQ(f().running, 0);
    EXPECT_FALSE(f().Timer.Enabled());
    EXPECT_TRUE(f().BtnStart.Visible());
    EXPECT_TRUE(f().BtnStart.Enabled());
    EXPECT_FALSE(f().BtnStart1.Visible());
  }
};

}  // namespace printer_test
