#include "core/ArticleTable.h"

std::vector<platform::FieldDef> ArticleFields() {
  return {
      {"KSIFRA", platform::FieldType::String, 20},
      {"SIFRA", platform::FieldType::Int16},
      {"BARKOD", platform::FieldType::String, 13},
      {"NAZIV", platform::FieldType::String, 36},
      {"CENA", platform::FieldType::Float},
      {"PORESKA_GRUPA", platform::FieldType::Int16, 0, false, 0.0, 8.0},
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
