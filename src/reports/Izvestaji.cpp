#include "reports/Izvestaji.h"

#include <limits>
#include <optional>

#include "core/MainForm.h"
#include "core/Windows.h"
#include "platform/DataSet.h"

using platform::ControlKind;

namespace {

// Report kinds of the printer's report command.
constexpr int kDaily = 0;
constexpr int kState = 1;
constexpr int kPeriodic = 2;
constexpr int kArticles = 3;
constexpr int kDepartments = 4;
constexpr int kCashiers = 5;

constexpr int32_t kLastArticle = 60000;
constexpr int32_t kLastDepartment = 16;
constexpr int32_t kLastCashier = 64;

// A whole number as the edit holds it, blanks around it allowed; nothing
// when it is not one or does not fit 32 bits, as the printer's parameter
// does not.
std::optional<int32_t> WholeNumber(const std::string& text) {
  const std::optional<int64_t> n = platform::StrToInt(text);
  if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*n);
}

}  // namespace

// The window as the main window opens it: caption, size and the places of
// its buttons and edits.
TfrmIzvestaji::TfrmIzvestaji(Env& env, TForm1& form1)
    : TForm(env.host, "frmIzvestaji"),
      BtnDnevni(this, ControlKind::Button, "BtnDnevni", "DNEVNI IZVESTAJ"),
      BtnPresekStanja(this, ControlKind::Button, "BtnPresekStanja", "PRESEK STANJA"),
      BtnPeriodicni(this, ControlKind::Button, "BtnPeriodicni", "PERIODICNI IZVESTAJ"),
      BtnArtikliFlash(this, ControlKind::Button, "BtnArtikliFlash", "IZVESTAJ PO ARTIKLIMA"),
      BtnArtikliBezPon(this, ControlKind::Button, "BtnArtikliBezPon", "IZVESTAJ ARTIKLI BEZ PON"),
      BtnOdeljenja(this, ControlKind::Button, "BtnOdeljenja", "IZVESTAJ PO ODELJENJIMA"),
      BtnOperateri(this, ControlKind::Button, "BtnOperateri", "IZVESTAJ PO KASIRIMA"),
      EdtOd(this, ControlKind::Edit, "EdtOd"),
      EdtDo(this, ControlKind::Edit, "EdtDo"),
      env_(env),
      form1_(form1) {
  SetCaption("Izvestaji");
  SetSize(321, 369);

  // Upper panel (321 x 113): the two reports without parameters.
  constexpr int kLeft = (321 - 177) / 2;
  BtnDnevni.SetBounds(kLeft, 24, 177, 25);
  BtnPresekStanja.SetBounds(kLeft, 64, 177, 25);
  // Lower panel (321 x 233 from 113): "OD" and "DO" side by side, then the
  // five reports that take them.
  EdtOd.SetBounds(kLeft, 145, 80, 21);
  EdtDo.SetBounds(kLeft + 97, 145, 80, 21);
  BtnPeriodicni.SetBounds(kLeft, 180, 177, 25);
  BtnArtikliFlash.SetBounds(kLeft, 212, 177, 25);
  BtnArtikliBezPon.SetBounds(kLeft, 244, 177, 25);
  BtnOdeljenja.SetBounds(kLeft, 276, 177, 25);
  BtnOperateri.SetBounds(kLeft, 308, 177, 25);

  OnActivate = [this] { FormActivate(); };
  BtnDnevni.OnClick = [this] { BtnDnevniClick(); };
  BtnPresekStanja.OnClick = [this] { BtnPresekStanjaClick(); };
  BtnPeriodicni.OnClick = [this] { BtnPeriodicniClick(); };
  BtnArtikliFlash.OnClick = [this] { BtnArtikliFlashClick(); };
  BtnArtikliBezPon.OnClick = [this] { BtnArtikliBezPonClick(); };
  BtnOdeljenja.OnClick = [this] { BtnOdeljenjaClick(); };
  BtnOperateri.OnClick = [this] { BtnOperateriClick(); };
}

void TfrmIzvestaji::FormActivate() {
  (void)env_;
  // The printer prints reports only for a logged-in operator; its answer
  // sets operatorLoggedIn.
  if (!form1_.operatorLoggedIn) form1_.PrijavaOperatera();
}

// The printer's answers carry the report on from here: its confirmation
// makes the bridge wait and ask for the status, and the status in state 1
// ends it.
void TfrmIzvestaji::BtnDnevniClick() {
  form1_.command.reportActive = true;
  form1_.Izvestaj(kDaily, "0", "0");
}

void TfrmIzvestaji::BtnPresekStanjaClick() {
  form1_.command.reportActive = true;
  form1_.Izvestaj(kState, "0", "0");
}

void TfrmIzvestaji::BtnPeriodicniClick() {
  if (EdtOd.Text().empty() || EdtDo.Text().empty()) {
    Refuse("Morate uneti pocetni i krajnji datum!");
    return;
  }
  // The dates are read by the report command, which refuses one it cannot
  // read; the report counts as begun from here.
  form1_.command.reportActive = true;
  form1_.Izvestaj(kPeriodic, EdtOd.Text(), EdtDo.Text());
}

void TfrmIzvestaji::BtnArtikliFlashClick() {
  // The printer's article totals are cleared once the report is through.
  RangeReport(kArticles, "Morate uneti pocetni i krajnji broj artikla!", kLastArticle, true);
}

void TfrmIzvestaji::BtnArtikliBezPonClick() {
  RangeReport(kArticles, "Morate uneti pocetni i krajnji broj artikla!", kLastArticle, false);
}

void TfrmIzvestaji::BtnOdeljenjaClick() {
  RangeReport(kDepartments, "Morate uneti pocetni i krajnji broj odeljenja!", kLastDepartment, false);
}

void TfrmIzvestaji::BtnOperateriClick() {
  RangeReport(kCashiers, "Morate uneti pocetni i krajnji broj kasira!", kLastCashier, false);
}

void TfrmIzvestaji::RangeReport(int kind, const char* emptyText, int32_t upper, bool clearTotals) {
  if (EdtOd.Text().empty() || EdtDo.Text().empty()) {
    Refuse(emptyText);
    return;
  }
  const std::optional<int32_t> from = WholeNumber(EdtOd.Text());
  const std::optional<int32_t> to = WholeNumber(EdtDo.Text());
  if (!from || !to) {
    Refuse("Losa vrednost ulaznog parametra!");
    return;
  }
  if (*from < 1 || *from > upper || *to < 1 || *to > upper) {
    Refuse("Vrednost parametra mora biti izmedju 1 i " + std::to_string(upper) + "!");
    return;
  }
  // The two are not compared: a "from" above the "to" goes to the printer
  // as it is. What is sent is what the edits then show.
  form1_.command.reportActive = true;
  EdtOd.SetText(std::to_string(*from));
  EdtDo.SetText(std::to_string(*to));
  if (clearTotals) form1_.command.clearTotalsAfterReport = true;
  form1_.Izvestaj(kind, EdtOd.Text(), EdtDo.Text());
}

void TfrmIzvestaji::Refuse(const std::string& text) { form1_.windows->ShowMessage(MessageMode::Plain, "Greska", text); }
