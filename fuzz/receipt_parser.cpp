// The receipt parser on any bytes: the file the poll takes goes through
// Obrada, which rejects it into the error folder or starts the receipt on a
// device that never answers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TestBridge.h"

namespace {

struct Bridge {
  testsupport::TestBridge b;
  Bridge() {
    b.MakeRoot("brelint-fuzz");
    b.MakeFolders();
    b.CaptureErrors();
    b.CreateApp();
    b.EnterFolders();
    b.app->FrmKonf.EdtDuzina.SetText("33");
    b.app->FrmKonf.CBModel.SetItemIndex(0);
    b.f().modelIndex = 1;
    b.f().nameLength = 33;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bridge bridge;
  testsupport::TestBridge& b = bridge.b;
  for (const std::string& d : {b.bon, b.greska}) {
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directory(d, ec);
  }
  b.Write(b.bon + "/00017.bon", std::string(reinterpret_cast<const char*>(data), size));
  b.f().receipt.bonFileName = "00017.bon";
  b.f().receipt.receiptInProgress = false;
  b.f().errorText.clear();
  try {
    b.f().Obrada();
  } catch (const std::exception&) {
  }
  b.f().TimerKasa.SetEnabled(false);
  b.f().journal.Clear();
  b.host.shown.clear();
  b.errors.clear();
  return 0;
}
