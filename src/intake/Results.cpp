#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::Prebaci(const std::string& fileName, bool fromReceiptFolder) {
  (void)fileName;
  (void)fromReceiptFolder;
  throw std::logic_error("Prebaci is not built yet");
}

void TForm1::PrebaciTessaro(const std::string& fileName, bool fromReceiptFolder, int64_t receiptNumber) {
  (void)fileName;
  (void)fromReceiptFolder;
  (void)receiptNumber;
  throw std::logic_error("PrebaciTessaro is not built yet");
}

void TForm1::PrebaciGreska(const std::string& fileName, bool fromReceiptFolder) {
  (void)fileName;
  (void)fromReceiptFolder;
  throw std::logic_error("PrebaciGreska is not built yet");
}

bool TForm1::IsEmpty(const std::string& folder) {
  (void)folder;
  throw std::logic_error("IsEmpty is not built yet");
}

void TForm1::ObrisiSadrzajBonFoldera(const std::string& folder) {
  (void)folder;
  throw std::logic_error("ObrisiSadrzajBonFoldera is not built yet");
}

void TForm1::IsprazniBonFolder() {
  throw std::logic_error("IsprazniBonFolder is not built yet");
}
