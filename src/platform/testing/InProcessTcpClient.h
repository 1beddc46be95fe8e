// A TCP client of the fiscal printer for tests that run the printer's
// link without the reader thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/testing/TestDevices.h"

namespace platform::testing {

// A TCP client whose bytes need no reader thread: Deliver() hands each byte
// at once, on the calling (loop) thread, to onByte, as the printer's reader
// hands each byte to the loop thread (see tests/support/TcpFeed.h, which
// wires it to the bridge).
//
// ReadByte never returns a byte: a reader thread started on it (TForm1::
// OtvoriTcp starts one) waits there until the connection ends, and the
// bytes reach the bridge through onByte alone.
class InProcessTcpClient : public TcpClientDouble {
 public:
  int ReadByte() override;
  // Bytes from the printer, handed to onByte one at a time, in order.
  // Nothing arrives without a connection, nor after the printer closed its
  // end. Bytes delivered while onByte runs (a device answering from
  // onWrite) queue behind those still waiting and are handed over after
  // the byte being handled returns, as they wait in the socket while the
  // reader is busy.
  void Deliver(const std::string& bytes);
  // Hands over bytes held back while readsOn said no.
  void Pump();
  // Readers blocked in ReadByte now.
  int ReadersWaiting() const;

  std::function<void(uint8_t)> onByte;
  // Asked before each byte; false keeps the bytes waiting (as the reader
  // does not read while the TCP link is not the chosen one) until Pump().
  std::function<bool()> readsOn;

 private:
  bool pumping_ = false;
  int readersWaiting_ = 0;
};

}  // namespace platform::testing
