// The article text file on any bytes, read as `brelint articles import`
// reads it, for a model and a name length the first byte picks. A text that
// is refused whole leaves the table as it was; a text read in writes back
// (or is refused row by row with its reason), and what it writes reads
// back to the same rows (as the layout keeps them: names cut to their
// column, codes zero-padded) and to the same text.
#include <cstdlib>
#include <string>

#include "TableRows.h"
#include "articles/ArticleFile.h"
#include "core/ArticleTable.h"
#include "platform/DataSet.h"

namespace {

using fuzzrig::Rows;

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The rows as the file's layout gives them back: names trimmed and cut to
// their column, codes zero-padded to their thirteen places; a row without
// a number is not written.
std::string LaidOut(platform::DataSet& t, size_t nameLength) {
  auto code = [&](const char* field) {
    const std::string c = Trim(t.FieldByName(field).AsString());
    return c.size() < 13 ? std::string(13 - c.size(), '0') + c : c;
  };
  std::string out;
  for (t.First(); !t.Eof(); t.Next()) {
    if (t.FieldByName("SIFRA").AsString().empty()) continue;
    out += t.FieldByName("SIFRA").AsString() + '\x1f' + code("KSIFRA") + '\x1f' + code("BARKOD") + '\x1f' +
           Trim(Trim(t.FieldByName("NAZIV").AsString()).substr(0, nameLength)) + '\x1f' +
           t.FieldByName("CENA").AsString() + '\x1f' + t.FieldByName("PORESKA_GRUPA").AsString() + '\n';
  }
  return out;
}

void Stock(platform::DataSet& t) {
  t.EmptyDataSet();
  AppendInitialArticle(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::DataSet table("artikli", ArticleFields());
  static platform::DataSet again("artikli", ArticleFields());
  static bool indexed = [] {
    table.SetIndexFieldName("SIFRA");
    again.SetIndexFieldName("SIFRA");
    return true;
  }();
  (void)indexed;
  if (size < 1) return 0;
  const int model = 1 + data[0] % 5;
  const std::string nameLength = std::to_string(1 + (data[0] / 5) % 36);
  const ArticleLineLayout layout = ArticleLayout(model, nameLength);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Stock(table);
  const std::string before = Rows(table);
  int lineNo = 0;
  try {
    ReadArticleFileText(table, text, layout, lineNo);
  } catch (const std::exception&) {
    // Refused whole: nothing changed.
    if (lineNo == 0 && Rows(table) != before) std::abort();
    return 0;
  }
  std::string written;
  try {
    written = ArticleFileText(table, layout);
  } catch (const std::exception&) {
    return 0;  // a row that would not come back is refused by name
  }
  if (written.empty()) return 0;
  Stock(again);
  int againLine = 0;
  try {
    ReadArticleFileText(again, written, layout, againLine);
  } catch (const std::exception&) {
    std::abort();  // export wrote what import refuses
  }
  const size_t n = static_cast<size_t>(layout.nameLength);
  if (LaidOut(again, n) != LaidOut(table, n)) std::abort();
  if (ArticleFileText(again, layout) != written) std::abort();
  return 0;
}
