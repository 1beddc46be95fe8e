// The record of the file on the device, as a crash or a stranger may leave
// it: any bytes parse to a record or to none, and a record parsed is
// written back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<JournalRecord> r = FileJournal::Parse(text);
  if (!r) return 0;
  const std::optional<JournalRecord> again = FileJournal::Parse(FileJournal::Format(*r));
  if (!again || FileJournal::Format(*again) != FileJournal::Format(*r)) std::abort();
  return 0;
}
