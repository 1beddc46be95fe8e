#include "core/ArticleLoop.h"

namespace articleloop {

namespace {

platform::DataSet& Table(TForm1& f) { return f.setArtikli; }

void PostPending(platform::DataSet& t) {
  if (t.GetState() == platform::DataSet::State::Edit || t.GetState() == platform::DataSet::State::Insert) t.Post();
}

}  // namespace

void First(TForm1& f) {
  PostPending(Table(f));
  f.articleLoop.row = 1;
}

bool AtEnd(TForm1& f) { return f.articleLoop.row > Table(f).RecordCount(); }

void Next(TForm1& f) {
  const int count = Table(f).RecordCount();
  if (f.articleLoop.row <= count) ++f.articleLoop.row;
}

bool Seat(TForm1& f) {
  platform::DataSet& t = Table(f);
  PostPending(t);
  const int count = t.RecordCount();
  if (count == 0) return false;
  const int at = f.articleLoop.row < 1 ? 1 : (f.articleLoop.row > count ? count : f.articleLoop.row);
  if (t.RecNo() != at) t.SetRecNo(at);
  return true;
}

int32_t Sifra(TForm1& f) { return Seat(f) ? Table(f).FieldByName("SIFRA").AsInteger() : 0; }

void DeleteCurrent(TForm1& f) {
  if (!Seat(f)) return;
  // The rows after it move up by one: the loop's number now names the next.
  Table(f).Delete();
}

void Append(TForm1& f, const Row& row) {
  platform::DataSet& t = Table(f);
  PostPending(t);
  t.Append();
  t.FieldByName("KSIFRA").SetAsString(row.ksifra);
  t.FieldByName("SIFRA").SetAsInteger(row.sifra);
  t.FieldByName("BARKOD").SetAsString(row.barkod);
  t.FieldByName("NAZIV").SetAsString(row.naziv);
  t.FieldByName("CENA").SetAsFloat(row.cena);
  t.FieldByName("PORESKA_GRUPA").SetAsInteger(row.poreskaGrupa);
  t.Post();
  // The posted row took its place by SIFRA; one sorted in at or before the
  // loop's row pushes that row down by one.
  if (t.RecNo() <= f.articleLoop.row) ++f.articleLoop.row;
}

}  // namespace articleloop
