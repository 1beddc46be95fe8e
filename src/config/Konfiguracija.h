// The configuration window. Its controls are the live configuration of the
// running bridge; the record behind it lives in Konfiguracija.dat.
#pragma once

#include "config/Settings.h"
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

  // Labels beside the fields.
  platform::TControl LblIP;
  platform::TControl LblPort;
  platform::TControl LblModel;
  platform::TControl LblBroj;
  platform::TControl LblBon;
  platform::TControl LblKomanda;
  platform::TControl LblGreska;
  platform::TControl LblArhiva;
  platform::TControl LblDuzina;
  platform::TControl LblBrisanje;

  // The stored record into the fields, and the factory number, port number,
  // model, host address and name length into the session; the serial port
  // gets its name when the stored number is 1 to 8. Opens nothing. A stored value outside a field's range
  // leaves that field as it was.
  void UcitajSlog();
  // The checks of OK, before anything is stored: shows the first refusal in
  // the message dialog and returns false.
  bool Proveri();
  // The fields into the record, posted and saved to Konfiguracija.dat; also
  // nameLength. A name length that is not a whole number raises the table's
  // conversion error and leaves the record and the file as they were.
  void Sacuvaj();

  void BitBtn1Click();
  void BitBtn2Click();
  void rbIPClick();
  void CBModelChange();
  void cbZaokruziClick();
  void FormClose();

 private:
  // The fields as they stand.
  Settings Fields() const;
  void Refuse(const Refusal& r);

  Env& env_;
  TForm1& form1_;
};
