/*
 * Runs the article window, where the operator edits the article table and moves it to and from
 * disk and text files. The constructor wires form and button events to handlers; showing the
 * window marks it as opening, and the activation that follows resets the shared state in
 * form1_.articleLoop and switches the buttons on. Edits stay in setArtikli until Upis or closing
 * the window saves them to the work file, which Otkaz reads back. Button state doubles as the sign
 * that a device operation is running, so enabling and disabling must stay paired with those
 * operations.
 */
#include "articles/ArtUnit.h"

#include <stdexcept>

#include "articles/ArticleFile.h"
#include "core/ArticleTable.h"
#include "core/MainForm.h"
#include "platform/Cp1251.h"

using platform::ControlKind;

namespace {

// Places of an article code: DBGrid1ColExit pads KSIFRA to this width, and the article text file
// pads its codes to the same thirteen.
constexpr std::size_t kCodeWidth = 13;

std::string ArticleFile(const Env& env) { return env.WorkFile(kArticleFile); }

}  // namespace

TfrmArt::TfrmArt(Env& env, TForm1& form1)
    : TForm(env.host, "frmArt"),
      setArtikli(form1.setArtikli),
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
  // Buttons are 100 wide with a gap of 6, so the columns start at 4, 110, 216, 322 and 428 in both
  // rows.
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

  // Must be set before the first activation: FormActivate would otherwise take a newly shown
  // window whose buttons are still off for one with an operation running, and skip its setup.
  OnShow = [this] { opening_ = true; };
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
  // The window becomes active again when a message shown over it closes.
  // While one of its device operations runs (its buttons are off), that
  // must leave the operation alone: clearing the loop flags would turn the
  // rest of the loop into another operation (model 2's limited mode goes
  // on after its message), and the buttons back would let a second one
  // start beside it.
  const bool reactivated = Showing() && !opening_;
  opening_ = false;
  // BtnKasaRead stands for the whole group here, so whatever marks an operation as running has to
  // switch this button off too.
  if (reactivated && !BtnKasaRead.Enabled()) return;
  form1_.articleLoop.articleWindowClosed = false;
  EnableArticleButtons();
  form1_.articleLoop.writeTableRunning = false;
  form1_.articleLoop.writeAllRunning = false;
  form1_.articleLoop.emptyingRunning = false;
  form1_.articleLoop.readAllRunning = false;
  form1_.articleLoop.emptyCheckPending = false;
  // BtnSync is enabled here for model 4 alone, because EnableArticleButtons leaves it as it was.
  if (form1_.modelIndex == 4) {
    BtnSync.SetEnabled(true);
    // The printer takes article work only from a logged-in operator; its
    // answer sets operatorLoggedIn.
    if (!form1_.operatorLoggedIn) form1_.PrijavaOperatera();
  }
}

// Saves nothing itself: closing raises OnClose, and FormClose writes the table.
void TfrmArt::BtnPromeniClick() { Close(); }

// Goes back to the last saved table, which may be one that Upis wrote while this window was open.
// With no file to go back to, the window stays open. The load has to come before Close, since
// FormClose saves whatever the table then holds.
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
  // What the operator saved by hand is on the disk when the click is over.
  setArtikli.SaveToFile(ArticleFile(env_));
  setArtikli.SyncSaves();
  // The keyboard focus goes back to the grid; the window follows DBGrid1.
}

void TfrmArt::FormClose() {
  // Set before the save, so the flag stands even if saving throws.
  form1_.articleLoop.articleWindowClosed = true;
  setArtikli.SaveToFile(ArticleFile(env_));
  setArtikli.SyncSaves();
}

void TfrmArt::DBGrid1ColExit(const std::string& columnName) {
  if (columnName != "KSIFRA") return;
  // Leaving the column of an empty grid must not make up a row.
  if (setArtikli.GetState() == platform::DataSet::State::Browse && setArtikli.IsEmpty()) return;
  // A row still being inserted gets past the check above even in an empty table, and its code is
  // padded too. The change is not posted here.
  setArtikli.Edit();
  platform::Field code = setArtikli.FieldByName("KSIFRA");
  const std::string text = code.AsString();
  // "17" becomes "0000000000017" and an empty code becomes thirteen zeros; a code of thirteen
  // characters or more is kept uncut.
  code.SetAsString(text.size() < kCodeWidth ? std::string(kCodeWidth - text.size(), '0') + text : text);
}

void TfrmArt::GridValueRefused(const std::string& fieldName, const std::string& text) {
  std::string message;
  if (fieldName == "PORESKA_GRUPA")
    message = "Poreska grupa mora biti broj od 0 do 8!";
  else if (fieldName == "SIFRA")
    message = "Sifra artikla mora biti ceo broj!";
  else if (fieldName == "CENA")
    message = "Cena mora biti broj!";
  else
    message = "Neispravna vrednost: " + text;
  form1_.windows->ShowMessage(MessageMode::OkOnly, "Greska!", message);
}

// Also ends the busy cursor, which DisableAllArticleButtons does not touch.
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

void TfrmArt::BtnFileWriteClick() {
  const std::optional<std::string> path = env_.host.SaveFileName("ARTBON_" + form1_.factoryNumber + ".TXT");
  if (!path) return;
  const ArticleLineLayout layout = ArticleLayout(form1_.modelIndex, form1_.Live().nameLength);
  // The text is built before the file is written, so a row that ArticleFileText refuses throws
  // with the chosen file untouched.
  if (!env_.fs.WriteFile(*path, ArticleFileText(setArtikli, layout)))
    throw platform::Error("Cannot create file \"" + *path + "\"");
  form1_.windows->ShowMessage(MessageMode::AsLeft, platform::Utf8ToCp1251("Порука"),
                              platform::Utf8ToCp1251("Завршен упис података.."));
}

void TfrmArt::BtnFileReadClick() {
  const std::optional<std::string> path = env_.host.OpenFileName("ARTBON_" + form1_.factoryNumber + ".TXT",
                                                                 "Sve datoteke (*.*)|*.*|TXT datoteke (*.txt)|*.txt");
  if (!path) return;
  const ArticleLineLayout layout = ArticleLayout(form1_.modelIndex, form1_.Live().nameLength);
  const std::optional<std::string> text = env_.fs.ReadFile(*path);
  if (!text) throw platform::Error("Cannot open file \"" + *path + "\"");
  int lineNo = 0;
  // If this throws with lineNo still 0, the text was refused whole and the table is unchanged. The
  // rows read reach the work file at the next save or on closing.
  ReadArticleFileText(setArtikli, *text, layout, lineNo);
}
