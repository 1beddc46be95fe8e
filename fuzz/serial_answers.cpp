// The serial receive path of every model on any bytes: the first byte picks
// the model (the fiscal printer on its serial link among them), the second
// what is in flight (a receipt in hand, the article window's loops, a
// command, a report, a printer that closed the receipt); the rest arrives
// one byte per received-characters event, as a slow line delivers it.
#include "AnswerRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzrig::AnswerRig<testsupport::TestBridge> rig(false);
  if (size < 2) return 0;
  testsupport::TestBridge& b = rig.b;
  if (!b.port.Connected()) b.f().OpenSerial();
  rig.Enter(data[0], data[1], false);
  for (size_t i = 2; i < size && b.port.Connected(); ++i) {
    try {
      b.port.Deliver(std::string(1, static_cast<char>(data[i])));
    } catch (const std::exception&) {
    }
  }
  rig.Settle();
  return 0;
}
