// The fiscal printer's TCP link in process, without the reader thread: the
// bridge on an InProcessTcpClient, every byte the printer sends handed to
// the form on the loop thread as the reader's hand-over hands it.
//
//   struct PrinterTest : ::testing::Test,
//                        testsupport::BasicTestBridge<platform::testing::ScriptedHost,
//                                                     platform::testing::InProcessTcpClient> {
//     void SetUp() override {
//       ... MakeRoot, CreateApp, model 4, the TCP link chosen ...
//       tcp.SetHost("127.0.0.1");
//       tcp.Connect(3000);                       // or f().OtvoriTcp(false), then ParkReader
//       testsupport::ReadInProcess(tcp, f());
//     }
//   };
//   // the bridge's frame is in tcp.writes; the printer answers:
//   tcp.Deliver(answer);                         // RECEIVED has run for every byte
//
// A device that answers from tcp.onWrite may Deliver there: the answer is
// handled after the byte being handled, never inside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/MainForm.h"
#include "platform/Loop.h"
#include "platform/VirtualLoop.h"
#include "platform/testing/InProcessTcpClient.h"

namespace testsupport {

// What the printer's reader (printer/ClientThread.cpp, Execute) runs on the
// loop thread for each byte it has read: the byte appended to the receive
// buffer, a buffer that does not begin with a start byte (AA or 5F)
// dropped, the handling (the form's RECEIVED unless given; a fault in it is
// shown and ends only this byte's handling), answerPending cleared.
inline void HandOverTcpByte(TForm1& form, uint8_t b, const std::function<void()>& received = {}) {
  platform::RunHandler([&] {
    form.AppendRx(b);
    if (form.link.rxBuffer[0] != 0xAA && form.link.rxBuffer[0] != 0x5F) form.ResetRx();
    if (received)
      platform::RunHandler(received);
    else
      platform::RunHandler([&form] { form.RECEIVED(); });
    form.link.answerPending = false;
  });
}

// Reads the in-process client into the form as a reader started on its
// connection does: answerPending cleared at the start, then every byte
// delivered goes through HandOverTcpByte, while the TCP link is the chosen
// one; bytes that arrive while it is not wait for tcp.Pump().
inline void ReadInProcess(platform::testing::InProcessTcpClient& tcp, TForm1& form,
                          std::function<void()> received = {}) {
  form.link.answerPending = false;
  tcp.readsOn = [&form] { return form.LinkIsTcp(); };
  tcp.onByte = [&form, received = std::move(received)](uint8_t b) { HandOverTcpByte(form, b, received); };
}

// After the bridge's own connect (TForm1::OtvoriTcp: Start, the reports
// button, the configuration's OK) on an in-process client: runs the first
// hand-over of the reader thread it started and waits (real time, up to
// timeoutMs) until that reader is parked in ReadByte. From there it touches
// the form no more; when the connection ends it ends without a hand-over.
// False when it never got there (the TCP link is not the chosen one, or
// the connect failed).
inline bool ParkReader(platform::VirtualLoop& loop, platform::testing::InProcessTcpClient& tcp, int timeoutMs = 2000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (tcp.ReadersWaiting() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    loop.WaitForWork(10);
  }
  return true;
}

}  // namespace testsupport
