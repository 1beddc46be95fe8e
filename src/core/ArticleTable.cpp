#include "core/ArticleTable.h"

#include <optional>

#include "platform/Devices.h"

std::vector<platform::FieldDef> ArticleFields() {
  return {
      {"KSIFRA", platform::FieldType::String, 20}, {"SIFRA", platform::FieldType::Int32},
      {"BARKOD", platform::FieldType::String, 13}, {"NAZIV", platform::FieldType::String, 36},
      {"CENA", platform::FieldType::Float},        {"PORESKA_GRUPA", platform::FieldType::Int16, 0, false, 0.0, 8.0},
  };
}

void AppendInitialArticle(platform::DataSet& t) {
  t.Append();
  t.FieldByName("KSIFRA").SetAsString("0000000000000");
  t.FieldByName("SIFRA").SetAsInteger(1);
  t.FieldByName("BARKOD").SetAsString("");
  t.FieldByName("NAZIV").SetAsString("TEST ARTIKAL");
  t.FieldByName("CENA").SetAsFloat(1);
  t.FieldByName("PORESKA_GRUPA").SetAsInteger(0);
  t.Post();
}

// A table saved while SIFRA was a 16-bit field brings that definition
// with it; its rows are moved into the current definitions, by way of a
// scratch file, so that the printer's article numbers above 32767 fit, and
// the table's file is rewritten with them at once: the table then belongs
// to its own file again, as every later save expects.
void WidenArticleNumber(platform::DataSet& t, platform::FileSystem& fs, const std::string& file) {
  if (t.FieldByName("SIFRA").DataType() != platform::FieldType::Int16) return;
  platform::DataSet wide("setArtikli", ArticleFields());
  for (t.First(); !t.Eof(); t.Next()) {
    wide.Append();
    for (const platform::FieldDef& d : ArticleFields()) {
      const std::optional<platform::Field> from = t.FindField(d.name);
      if (from && !from->IsNull()) wide.FieldByName(d.name).SetAsString(from->AsString());
    }
    wide.Post();
  }
  const std::string scratch = file + ".widen";
  wide.SaveToFile(scratch);
  t.LoadFromFile(scratch);
  fs.DeleteFile(scratch);
  try {
    t.SaveToFile(file);
  } catch (const platform::Error&) {
    // A file that cannot be written keeps its old form; the rows are here.
  }
}
