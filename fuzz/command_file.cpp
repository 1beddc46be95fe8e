// Command files with any content: the first byte picks the command (every
// one that reads its file), the rest is the file. The poll takes it on the
// fiscal printer, which accepts them all; whatever the parameters, the file
// either goes to the error folder or its frame goes out with the file still
// in hand, never both and never neither.
#include <cstdlib>
#include <filesystem>

#include "Scratch.h"
#include "support/TestBridge.h"

namespace {

const char* const kNames[] = {"PD1.sys", "PD2.sys", "FT.sys", "PI.sys", "AI.sys", "AIB.sys", "OI.sys", "KI.sys"};

struct Rig {
  testsupport::TestBridge b;
  Rig() {
    setenv("BRELINT_DATE_FORMAT", "%d.%m.%Y", 1);
    fuzzrig::Assemble(b, "brelint-fuzz-command");
    b.EnterDevice(4);
    b.f().OpenSerial();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  if (size < 1) return 0;
  testsupport::TestBridge& b = rig.b;
  TForm1& f = b.f();
  const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  b.Write(b.komanda + "/" + name, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  f.command = CommandState{};
  f.link = LinkState{};
  f.running = 1;
  f.errorText.clear();
  b.port.writes.clear();
  try {
    f.TimerTimer();
  } catch (const std::exception&) {
    std::abort();
  }
  std::error_code ec;
  const bool refused = !std::filesystem::is_empty(b.greska, ec);
  const bool archived = !std::filesystem::is_empty(b.arhiva, ec);
  const bool inHand = b.Exists(b.komanda + "/" + name);
  const bool sent = !b.port.writes.empty();
  // One end and one only: refused into the error folder, its frame out with
  // the file still in hand, or (an empty free text) filed as printed unsent.
  const int ends = (refused && !inHand && !sent) + (sent && inHand && !refused && !archived) +
                   (archived && !inHand && !sent && !refused);
  if (ends != 1) std::abort();
  f.Timer.SetEnabled(false);
  f.TimerKasa.SetEnabled(false);
  f.journal.Clear();
  b.host.shown.clear();
  b.errors.clear();
  for (const std::string& d : {b.komanda, b.greska, b.arhiva}) {
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directory(d, ec);
  }
  return 0;
}
