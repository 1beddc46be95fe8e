// A table's rows as one text, every field of every row, for the targets
// that compare a table before and after a round trip.
#pragma once

#include <string>

#include "platform/DataSet.h"

namespace fuzzrig {

inline std::string Rows(platform::DataSet& t) {
  std::string out;
  for (t.First(); !t.Eof(); t.Next()) {
    for (const platform::FieldDef& d : t.FieldDefs()) out += t.FieldByName(d.name).AsString() + '\x1f';
    out += '\n';
  }
  return out;
}

}  // namespace fuzzrig
