// The fiscal printer's answers over TCP on any bytes, handed to the form one
// byte at a time as its reader does: the first byte is ignored (the model is
// the printer), the second picks what is in flight.
#include "AnswerRig.h"
#include "platform/testing/InProcessTcpClient.h"
#include "support/TcpFeed.h"

using PrinterBridge =
    testsupport::BasicTestBridge<platform::testing::ScriptedHost, platform::testing::InProcessTcpClient>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzrig::AnswerRig<PrinterBridge> rig(true);
  if (size < 2) return 0;
  PrinterBridge& b = rig.b;
  rig.Enter(data[0], data[1], true);
  if (!b.tcp.Connected()) {
    b.f().hostAddress = "127.0.0.1";
    b.tcp.SetHost("127.0.0.1");
    b.tcp.Connect(3000);
    testsupport::ReadInProcess(b.tcp, b.f());
  }
  b.tcp.Deliver(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
  rig.Settle();
  return 0;
}
