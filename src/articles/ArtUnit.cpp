#include "articles/ArtUnit.h"

#include <stdexcept>

#include "core/MainForm.h"

using platform::ControlKind;

namespace {

constexpr std::size_t kCodeWidth = 13;

std::string ArticleFile(const Env& env) { return env.WorkFile("artikli.dat"); }

void AppendInitialRow(platform::DataSet& t) {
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
void WidenArticleNumber(platform::DataSet& t, Env& env, const std::string& file) {
  if (t.FieldByName("SIFRA").DataType() != platform::FieldType::Int16) return;
  platform::DataSet wide("setArtikli", TfrmArt::Fields());
  for (t.First(); !t.Eof(); t.Next()) {
    wide.Append();
    for (const platform::FieldDef& d : TfrmArt::Fields()) {
      const std::optional<platform::Field> from = t.FindField(d.name);
      if (from && !from->IsNull()) wide.FieldByName(d.name).SetAsString(from->AsString());
    }
    wide.Post();
  }
  const std::string scratch = env.WorkFile("artikli.dat.widen");
  wide.SaveToFile(scratch);
  t.LoadFromFile(scratch);
  env.fs.DeleteFile(scratch);
  try {
    t.SaveToFile(file);
  } catch (const platform::Error&) {
    // A file that cannot be written keeps its old form; the rows are here.
  }
}

}  // namespace

std::vector<platform::FieldDef> TfrmArt::Fields() {
  return {
      {"KSIFRA", platform::FieldType::String, 20},
      {"SIFRA", platform::FieldType::Int32},
      {"BARKOD", platform::FieldType::String, 13},
      {"NAZIV", platform::FieldType::String, 36},
      {"CENA", platform::FieldType::Float},
      {"PORESKA_GRUPA", platform::FieldType::Int16, 0, false, 0.0, 8.0},
  };
}

TfrmArt::TfrmArt(Env& env, TForm1& form1)
    : TForm(env.host, "frmArt"),
      setArtikli("setArtikli", Fields()),
      DBGrid1(this, ControlKind::Grid, "DBGrid1"),
      DBNavigator1(this, ControlKind::Navigator, "DBNavigator1"),
      BtnPromeni(this, ControlKind::Button, "BtnPromeni", "OK"),
      BtnPonisti(this, ControlKind::Button, "BtnPonisti", "Otkaz"),
      BtnWrite(this, ControlKind::Button, "BtnWrite", "Upis"),
      BtnKasaRead(this, ControlKind::Button, "BtnKasaRead", "Citanje iz kase"),
      BtnKasaWrite(this, ControlKind::Button, "BtnKasaWrite", "Upis iz grida"),
      BtnKWriteAll(this, ControlKind::Button, "BtnKWriteAll", "Upis svih artikala"),
      BtnKEmpty(this, ControlKind::Button, "BtnKEmpty", "Isprazni kasu"),
      BtnSync(this, ControlKind::Button, "BtnSync", "Sinhronizacija"),
      BtnFileWrite(this, ControlKind::Button, "BtnFileWrite", "Upis u fajl"),
      BtnFileRead(this, ControlKind::Button, "BtnFileRead", "Citanje iz fajla"),
      LblCount(this, ControlKind::Label, "LblCount"),
      env_(env),
      form1_(form1) {
  SetCaption("Artikli");
  SetSize(646, 487);
  DBGrid1.SetBounds(4, 4, 633, 348);
  DBNavigator1.SetBounds(4, 358, 160, 25);
  BtnPromeni.SetBounds(4, 390, 100, 25);
  BtnPonisti.SetBounds(110, 390, 100, 25);
  BtnWrite.SetBounds(216, 390, 100, 25);
  BtnFileWrite.SetBounds(322, 390, 100, 25);
  BtnFileRead.SetBounds(428, 390, 100, 25);
  BtnKasaRead.SetBounds(4, 420, 100, 25);
  BtnKasaWrite.SetBounds(110, 420, 100, 25);
  BtnKWriteAll.SetBounds(216, 420, 100, 25);
  BtnKEmpty.SetBounds(322, 420, 100, 25);
  BtnSync.SetBounds(428, 420, 100, 25);
  LblCount.SetBounds(540, 424, 94, 16);

  setArtikli.SetIndexFieldName("SIFRA");
  const std::string file = ArticleFile(env_);
  bool loaded = false;
  if (env_.fs.FileExists(file)) {
    try {
      setArtikli.LoadFromFile(file);
      WidenArticleNumber(setArtikli, env_, file);
      loaded = true;
    } catch (const platform::EDataSetFileError& e) {
      // The window still opens; the table never overwrites a file it could
      // not read, so the stored articles are not lost.
      env_.host.ShowError(e.what());
    }
  }
  if (!loaded) AppendInitialRow(setArtikli);

  OnActivate = [this] { FormActivate(); };
  OnClose = [this] { FormClose(); };
  BtnPromeni.OnClick = [this] { BtnPromeniClick(); };
  BtnPonisti.OnClick = [this] { BtnPonistiClick(); };
  BtnWrite.OnClick = [this] { BtnWriteClick(); };
  BtnFileWrite.OnClick = [this] { BtnFileWriteClick(); };
  BtnFileRead.OnClick = [this] { BtnFileReadClick(); };
  BtnKasaRead.OnClick = [this] { BtnKasaReadClick(); };
  BtnKasaWrite.OnClick = [this] { BtnKasaWriteClick(); };
  BtnKWriteAll.OnClick = [this] { BtnKWriteAllClick(); };
  BtnKEmpty.OnClick = [this] { BtnKEmptyClick(); };
  BtnSync.OnClick = [this] { BtnSyncClick(); };
}

void TfrmArt::FormActivate() {
  form1_.articleLoop.articleWindowClosed = false;
  EnableArticleButtons();
  writeTableRunning = false;
  writeAllRunning = false;
  emptyingRunning = false;
  readAllRunning = false;
  emptyCheckPending = false;
  if (form1_.modelIndex == 4) {
    BtnSync.SetEnabled(true);
    // The printer takes article work only from a logged-in operator; its
    // answer sets operatorLoggedIn.
    if (!form1_.operatorLoggedIn) form1_.PrijavaOperatera();
  }
}

void TfrmArt::BtnPromeniClick() { Close(); }

void TfrmArt::BtnPonistiClick() {
  const std::string file = ArticleFile(env_);
  if (!env_.fs.FileExists(file)) return;
  try {
    setArtikli.LoadFromFile(file);
  } catch (const platform::Error&) {
    return;  // the edits stay, and so does the window
  }
  Close();
}

void TfrmArt::BtnWriteClick() {
  setArtikli.SaveToFile(ArticleFile(env_));
  // The keyboard focus goes back to the grid; the window follows DBGrid1.
}

void TfrmArt::FormClose() {
  form1_.articleLoop.articleWindowClosed = true;
  setArtikli.SaveToFile(ArticleFile(env_));
}

void TfrmArt::DBGrid1ColExit(const std::string& columnName) {
  if (columnName != "KSIFRA") return;
  // Leaving the column of an empty grid must not make up a row.
  if (setArtikli.GetState() == platform::DataSet::State::Browse && setArtikli.IsEmpty()) return;
  setArtikli.Edit();
  platform::Field code = setArtikli.FieldByName("KSIFRA");
  const std::string text = code.AsString();
  code.SetAsString(text.size() < kCodeWidth ? std::string(kCodeWidth - text.size(), '0') + text : text);
}

void TfrmArt::EnableArticleButtons() {
  for (platform::TControl* b : {&BtnPromeni, &BtnPonisti, &BtnWrite, &BtnKasaRead, &BtnKasaWrite, &BtnKWriteAll,
                                &BtnKEmpty, &BtnFileWrite, &BtnFileRead})
    b->SetEnabled(true);
  env_.host.SetBusyCursor(false);
}

void TfrmArt::EnableAllArticleButtons() {
  EnableArticleButtons();
  BtnSync.SetEnabled(true);
}

void TfrmArt::DisableAllArticleButtons() {
  for (platform::TControl* b : {&BtnPromeni, &BtnPonisti, &BtnWrite, &BtnKasaRead, &BtnKasaWrite, &BtnKWriteAll,
                                &BtnKEmpty, &BtnFileWrite, &BtnFileRead, &BtnSync})
    b->SetEnabled(false);
}
