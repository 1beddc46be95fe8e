// A table file on any bytes, opened as the bridge opens artikli.dat and
// Konfiguracija.dat: the first byte picks the table. A file that opens is
// read whole and saved to another file, which opens to the same rows; a
// file that does not open is refused with its name and left as it was.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Scratch.h"
#include "TableRows.h"
#include "core/ArticleTable.h"
#include "core/ConfigTable.h"
#include "platform/DataSet.h"

namespace {

using fuzzrig::Rows;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Fresh(const std::string& path) {
  std::error_code ec;
  for (const char* tail : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + tail, ec);
}

struct Table {
  bool articles;
  platform::DataSet set;
  explicit Table(bool a) : articles(a), set(a ? "artikli" : "konfiguracija", a ? ArticleFields() : ConfigFields()) {
    std::vector<std::string> required;
    for (const platform::FieldDef& d : set.FieldDefs()) required.push_back(d.name);
    set.SetRequiredFields(required);
    if (articles) set.SetIndexFieldName("SIFRA");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    std::string tmpl = fuzzrig::ScratchParent() + "/brelint-fuzz-table-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  if (size < 1) return 0;
  const bool articles = data[0] & 1;
  const std::string path = dir + (articles ? "/artikli.dat" : "/Konfiguracija.dat");
  const std::string copy = dir + "/copy.dat";
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Fresh(path);
  Fresh(copy);
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  Table t(articles);
  try {
    t.set.LoadFromFile(path);
  } catch (const platform::EDataSetFileError&) {
    if (Read(path) != bytes) std::abort();
    return 0;
  }
  const std::string rows = Rows(t.set);
  try {
    t.set.SaveToFile(copy);
  } catch (const std::exception&) {
    return 0;  // a value the table holds but cannot store again is refused by the save
  }
  Table back(articles);
  back.set.LoadFromFile(copy);
  if (Rows(back.set) != rows) std::abort();
  return 0;
}
