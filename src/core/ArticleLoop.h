// The article loops' own walk through the local table. A loop keeps its
// place in articleLoop.row, apart from the table's cursor, which the grid
// moves when the operator clicks a row; every step puts the cursor back on
// the loop's row before it reads or changes it.
//
// row counts records from 1 in the table's order (by SIFRA). One past the
// last record is the end of the table: as with a table cursor that has
// been moved past its last record, the last record then stays the current
// one, so that reading a field at the end reads the last row.
#pragma once

#include <cstdint>
#include <string>

#include "core/MainForm.h"

namespace articleloop {

// One article row to add to the table.
struct Row {
  int32_t sifra = 0;
  std::string ksifra;
  std::string barkod;
  std::string naziv;
  double cena = 0;
  int32_t poreskaGrupa = 0;
};

// The first row (the end at once when the table is empty). A row in edit
// is posted first.
void First(TForm1& f);
// Past the last row.
bool AtEnd(TForm1& f);
// The next row; from the last row, the end (the last row stays current).
void Next(TForm1& f);
// The table's cursor on the loop's current row; false when the table is
// empty.
bool Seat(TForm1& f);
// SIFRA of the current row; 0 when the table is empty.
int32_t Sifra(TForm1& f);
// The current row is deleted; the loop then stands on the row after it.
void DeleteCurrent(TForm1& f);
// Adds a row where its SIFRA sorts it; the loop stays on the row it was on.
void Append(TForm1& f, const Row& row);

}  // namespace articleloop
