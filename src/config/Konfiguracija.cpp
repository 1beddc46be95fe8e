#include "config/Konfiguracija.h"

#include <stdexcept>

#include "core/MainForm.h"

using platform::ControlKind;

TFrmKonf::TFrmKonf(Env& env, TForm1& form1)
    : TForm(env.host, "FrmKonf"),
      edtIP(this, ControlKind::Edit, "edtIP"),
      rbIP(this, ControlKind::RadioButton, "rbIP", "TCP/IP"),
      rbCOM(this, ControlKind::RadioButton, "rbCOM", "COM PORT"),
      CBPort(this, ControlKind::ComboBox, "CBPort"),
      CBModel(this, ControlKind::ComboBox, "CBModel"),
      cbZaokruzi(this, ControlKind::CheckBox, "cbZaokruzi", "Zaokruzi"),
      EdtBroj(this, ControlKind::Edit, "EdtBroj"),
      EdtTraceBon(this, ControlKind::Edit, "EdtTraceBon"),
      EdtTraceToCam(this, ControlKind::Edit, "EdtTraceToCam"),
      EdtTraceFromCam(this, ControlKind::Edit, "EdtTraceFromCam"),
      EdtTraceArh(this, ControlKind::Edit, "EdtTraceArh"),
      EdtDuzina(this, ControlKind::Edit, "EdtDuzina"),
      cbTray(this, ControlKind::CheckBox, "cbTray", "Sistemska paleta"),
      CBIsprazniBonFolder(this, ControlKind::ComboBox, "CBIsprazniBonFolder"),
      BitBtn1(this, ControlKind::Button, "BitBtn1", "OK"),
      BitBtn2(this, ControlKind::Button, "BitBtn2", "OTKAZ"),
      env_(env),
      form1_(form1) {
  rbIP.SetRadioGroup({&rbIP, &rbCOM});
  rbCOM.SetRadioGroup({&rbIP, &rbCOM});
  edtIP.SetText("0.0.0.0");
  CBPort.SetItems({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"});
  CBPort.SetItemIndex(0);
  CBModel.SetItems({"Tessaro", "Quadrel", "Quadrel(Novi)", "Lumora", "Miravel"});
  CBModel.SetItemIndex(0);
  CBIsprazniBonFolder.SetItems({"NE", "DA", "DA, SA UPOZORENJEM"});
  CBIsprazniBonFolder.SetItemIndex(0);
  (void)env_;
  (void)form1_;
}

void TFrmKonf::BitBtn1Click() { throw std::logic_error("BitBtn1Click is not built yet"); }
void TFrmKonf::BitBtn2Click() { throw std::logic_error("BitBtn2Click is not built yet"); }
void TFrmKonf::rbIPClick() { throw std::logic_error("rbIPClick is not built yet"); }
void TFrmKonf::CBModelChange() { throw std::logic_error("CBModelChange is not built yet"); }
void TFrmKonf::cbZaokruziClick() { throw std::logic_error("cbZaokruziClick is not built yet"); }
void TFrmKonf::FormClose() {}
