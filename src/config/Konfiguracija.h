// The configuration window. Its controls are the live configuration of the
// running bridge; the record behind it lives in Konfiguracija.dat.
#pragma once

#include "core/Env.h"
#include "platform/Controls.h"

class TForm1;

class TFrmKonf : public platform::TForm {
 public:
  TFrmKonf(Env& env, TForm1& form1);

  platform::TControl edtIP;
  platform::TControl rbIP;
  platform::TControl rbCOM;
  platform::TControl CBPort;
  platform::TControl CBModel;
  platform::TControl cbZaokruzi;
  platform::TControl EdtBroj;
  platform::TControl EdtTraceBon;
  platform::TControl EdtTraceToCam;
  platform::TControl EdtTraceFromCam;
  platform::TControl EdtTraceArh;
  platform::TControl EdtDuzina;
  platform::TControl cbTray;
  platform::TControl CBIsprazniBonFolder;
  platform::TControl BitBtn1;  // "OK"
  platform::TControl BitBtn2;  // "OTKAZ"

  void BitBtn1Click();
  void BitBtn2Click();
  void rbIPClick();
  void CBModelChange();
  void cbZaokruziClick();
  void FormClose();

 private:
  Env& env_;
  TForm1& form1_;
};
