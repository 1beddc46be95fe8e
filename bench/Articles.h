// The benchmarks' article rows: row i has the same codes, number, price and
// tax group in every benchmark; only its name is the benchmark's own.
#pragma once

#include <string>

#include "platform/DataSet.h"

namespace bench {

inline std::string CodeOf(int i) {
  const std::string n = std::to_string(i);
  return std::string(13 - n.size(), '0') + n;
}

inline std::string BarcodeOf(int i) {
  const std::string n = std::to_string(i);
  return "860" + std::string(10 - n.size(), '0') + n;
}

inline double PriceOf(int i) { return i * 0.5 + 89.9; }

inline void AppendArticle(platform::DataSet& t, int i, const std::string& name) {
  t.Append();
  t.FieldByName("KSIFRA").SetAsString(CodeOf(i));
  t.FieldByName("SIFRA").SetAsInteger(i);
  t.FieldByName("BARKOD").SetAsString(BarcodeOf(i));
  t.FieldByName("NAZIV").SetAsString(name);
  t.FieldByName("CENA").SetAsFloat(PriceOf(i));
  t.FieldByName("PORESKA_GRUPA").SetAsInteger(i % 9);
  t.Post();
}

}  // namespace bench
