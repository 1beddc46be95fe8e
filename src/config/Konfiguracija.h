// The configuration window. Its controls are the live configuration of the
// running bridge; the record behind it lives in Konfiguracija.dat.
#pragma once

#include <string>
#include <vector>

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
  platform::TControl CBPort;     // "COM1 = /dev/ttyS0" ...: each port with its device
  platform::TControl CBUredjaj;  // the devices present, for the port chosen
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
  platform::TControl LblUredjaj;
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
  // gets its name when the stored number is 1 to 8. The port map is read
  // again. Opens nothing. A stored value outside a field's range leaves
  // that field as it was.
  void UcitajSlog();
  // The checks of OK, before anything is stored: shows the first refusal in
  // the message dialog and returns false.
  bool Proveri();
  // The fields into the record, posted and saved to Konfiguracija.dat, and
  // the port map into its file; also nameLength. A name length that is not a whole number raises the table's
  // conversion error and leaves the record and the file as they were.
  void Sacuvaj();

  void BitBtn1Click();
  void BitBtn2Click();
  void rbIPClick();
  void CBModelChange();
  void cbZaokruziClick();
  void CBPortChange();
  void CBUredjajChange();
  void FormShow();
  void FormClose();

  // The port map as the window holds it until OK stores it.
  const platform::PortMap& Ports() const { return ports_; }
  // Where the device list looks for serial devices.
  platform::DeviceRoots deviceRoots;

 private:
  // The fields as they stand.
  Settings Fields() const;
  void Refuse(const Refusal& r);
  // The port list's texts from the map, the device list from the devices
  // present (and the port's own device when it is not among them), with
  // the chosen port's device selected.
  void ShowPorts();

  Env& env_;
  TForm1& form1_;
  platform::PortMap ports_;
  std::vector<std::string> present_;
};
