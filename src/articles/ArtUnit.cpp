#include "articles/ArtUnit.h"

#include <stdexcept>

#include "core/MainForm.h"

using platform::ControlKind;

TfrmArt::TfrmArt(Env& env, TForm1& form1)
    : TForm(env.host, "frmArt"),
      setArtikli("setArtikli",
                 {
                     {"KSIFRA", platform::FieldType::String, 20},
                     {"SIFRA", platform::FieldType::Int16},
                     {"BARKOD", platform::FieldType::String, 13},
                     {"NAZIV", platform::FieldType::String, 36},
                     {"CENA", platform::FieldType::Float},
                     {"PORESKA_GRUPA", platform::FieldType::Int16, 0, false, 0.0, 8.0},
                 }),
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
  SetSize(646, 487);
  (void)env_;
  (void)form1_;
}

void TfrmArt::FormActivate() {}
void TfrmArt::BtnPromeniClick() { throw std::logic_error("BtnPromeniClick is not built yet"); }
void TfrmArt::BtnPonistiClick() { throw std::logic_error("BtnPonistiClick is not built yet"); }
void TfrmArt::BtnWriteClick() { throw std::logic_error("BtnWriteClick is not built yet"); }
void TfrmArt::FormClose() {}
void TfrmArt::DBGrid1ColExit(const std::string&) {}
void TfrmArt::BtnFileWriteClick() { throw std::logic_error("BtnFileWriteClick is not built yet"); }
void TfrmArt::BtnFileReadClick() { throw std::logic_error("BtnFileReadClick is not built yet"); }
void TfrmArt::EnableArticleButtons() {}
void TfrmArt::EnableAllArticleButtons() {}
void TfrmArt::DisableAllArticleButtons() {}
