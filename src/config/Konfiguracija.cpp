/*
 * Moves the bridge's settings between the stored record, the window's controls and the running
 * session. Fields() gathers the controls into one Settings value for the checks and for
 * StoreSettings, while the session is loaded from the table, so a changed control reaches it only
 * once Sacuvaj has stored it. Device choices travel apart from that value: ports_ holds them until
 * they are stored, and ShowPorts redraws both port lists from it. OK runs check, store, session
 * and link in that order, and a failure at one step keeps the later ones from running.
 */
#include "config/Konfiguracija.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/MainForm.h"
#include "core/Models.h"

using platform::ControlKind;

TFrmKonf::TFrmKonf(Env& env, TForm1& form1)
    : TForm(env.host, "FrmKonf"),
      edtIP(this, ControlKind::Edit, "edtIP"),
      rbIP(this, ControlKind::RadioButton, "rbIP", "TCP/IP"),
      rbCOM(this, ControlKind::RadioButton, "rbCOM", "COM PORT"),
      CBPort(this, ControlKind::ComboBox, "CBPort"),
      CBUredjaj(this, ControlKind::ComboBox, "CBUredjaj"),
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
      LblIP(this, ControlKind::Label, "LblIP", "IP adresa"),
      LblPort(this, ControlKind::Label, "LblPort", "Komunikacioni port "),
      LblUredjaj(this, ControlKind::Label, "LblUredjaj", "Uredjaj za izabrani port"),
      LblModel(this, ControlKind::Label, "LblModel", "Model"),
      LblBroj(this, ControlKind::Label, "LblBroj", "IBFM"),
      LblBon(this, ControlKind::Label, "LblBon", "Putanja za bonove"),
      LblKomanda(this, ControlKind::Label, "LblKomanda", "Putanja za komande"),
      LblGreska(this, ControlKind::Label, "LblGreska", "Putanja za greske"),
      LblArhiva(this, ControlKind::Label, "LblArhiva", "Putanja za ahivu"),
      LblDuzina(this, ControlKind::Label, "LblDuzina", "Duzina za naziv "),
      LblBrisanje(this, ControlKind::Label, "LblBrisanje", "Brisanje racuna"),
      env_(env),
      form1_(form1) {
  SetCaption("Podesavanje parametara");
  SetSize(357, 474);

  // Four folder rows across the whole width, then two columns; the port
  // and its device across the whole width, as device names are long.
  LblBon.SetBounds(8, 8, 200, 14);
  EdtTraceBon.SetBounds(8, 22, 333, 21);
  LblKomanda.SetBounds(8, 46, 200, 14);
  EdtTraceToCam.SetBounds(8, 60, 333, 21);
  LblGreska.SetBounds(8, 84, 200, 14);
  EdtTraceFromCam.SetBounds(8, 98, 333, 21);
  LblArhiva.SetBounds(8, 122, 200, 14);
  EdtTraceArh.SetBounds(8, 136, 333, 21);

  // The two columns share the edges of the wide rows: the right one starts at 181 and is 160 wide,
  // so it ends at 341, as do the fields at 8 with width 333.
  LblModel.SetBounds(8, 164, 160, 14);
  CBModel.SetBounds(8, 178, 160, 21);
  LblBroj.SetBounds(181, 164, 160, 14);
  EdtBroj.SetBounds(181, 178, 160, 21);

  LblPort.SetBounds(8, 206, 200, 14);
  CBPort.SetBounds(8, 220, 333, 21);
  LblUredjaj.SetBounds(8, 248, 200, 14);
  CBUredjaj.SetBounds(8, 262, 333, 21);

  LblBrisanje.SetBounds(8, 290, 160, 14);
  CBIsprazniBonFolder.SetBounds(8, 304, 160, 21);
  LblDuzina.SetBounds(181, 290, 160, 14);
  EdtDuzina.SetBounds(181, 304, 49, 21);

  rbCOM.SetBounds(8, 348, 85, 17);
  rbIP.SetBounds(96, 348, 70, 17);
  LblIP.SetBounds(181, 332, 160, 14);
  edtIP.SetBounds(181, 346, 160, 21);
  cbTray.SetBounds(8, 378, 120, 17);  // its text stands left of the box
  cbZaokruzi.SetBounds(181, 378, 80, 17);

  BitBtn1.SetBounds(94, 410, 75, 25);
  BitBtn2.SetBounds(188, 410, 75, 25);

  // Both buttons are given the same group, since the code elsewhere selects COM by checking rbCOM
  // alone and never unchecks rbIP itself.
  rbIP.SetRadioGroup({&rbIP, &rbCOM});
  rbCOM.SetRadioGroup({&rbIP, &rbCOM});
  edtIP.SetText("0.0.0.0");
  CBPort.SetItemIndex(0);
  ShowPorts();
  // The order of the items is the stored numbering less one: model 3 is item 2, "Quadrel(Novi)".
  // Inserting an item anywhere but at the end would change the meaning of records already stored.
  CBModel.SetItems({"Tessaro", "Quadrel", "Quadrel(Novi)", "Lumora", "Miravel"});
  CBModel.SetItemIndex(0);
  CBIsprazniBonFolder.SetItems({"NE", "DA", "DA, SA UPOZORENJEM"});
  CBIsprazniBonFolder.SetItemIndex(0);

  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BitBtn2.OnClick = [this] { BitBtn2Click(); };
  rbIP.OnClick = [this] { rbIPClick(); };
  CBModel.OnChange = [this] { CBModelChange(); };
  cbZaokruzi.OnClick = [this] { cbZaokruziClick(); };
  CBPort.OnChange = [this] { CBPortChange(); };
  CBUredjaj.OnChange = [this] { CBUredjajChange(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this] { FormClose(); };
}

// List positions count from 0 and stored numbers from 1, hence the additions: the first port in
// the list gives port 1. The texts are taken as typed, so the result may still be refused by
// CheckSettings.
Settings TFrmKonf::Fields() const {
  Settings s;
  s.bon = EdtTraceBon.Text();
  s.komanda = EdtTraceToCam.Text();
  s.greska = EdtTraceFromCam.Text();
  s.arhiva = EdtTraceArh.Text();
  s.duzina = EdtDuzina.Text();
  s.ibfm = EdtBroj.Text();
  s.ip = edtIP.Text();
  s.port = CBPort.ItemIndex() + 1;
  s.model = CBModel.ItemIndex() + 1;
  s.tcp = rbIP.Checked();
  s.rounding = cbZaokruzi.Checked();
  s.tray = cbTray.Checked();
  s.emptying = CBIsprazniBonFolder.ItemIndex() + 1;
  return s;
}

void TFrmKonf::Refuse(const Refusal& r) { form1_.windows->ShowMessage(MessageMode::AsLeft, r.title, r.text); }

void TFrmKonf::UcitajSlog() {
  platform::DataSet& t = form1_.SetKonfiguracija;
  t.First();
  auto intOf = [&](const char* name) { return t.FieldByName(name).AsInteger(); };
  auto textOf = [&](const char* name) { return t.FieldByName(name).AsString(); };

  EdtTraceBon.SetText(textOf("Bon"));
  EdtTraceToCam.SetText(textOf("Komanda"));
  EdtTraceFromCam.SetText(textOf("Greska"));
  EdtTraceArh.SetText(textOf("Arhiva"));
  EdtDuzina.SetText(textOf("Duzina"));

  // A stored value outside a field's range leaves that field as it was.
  const int port = intOf("Port");
  if (port >= 1 && port <= 8) CBPort.SetItemIndex(port - 1);
  const int model = intOf("Model");
  if (model >= 1 && model <= 5) CBModel.SetItemIndex(model - 1);
  const int link = intOf("Konekcija");
  // Two separate tests, so that a stored link of neither kind leaves both buttons as they were.
  if (link == 0) rbCOM.SetChecked(true);
  if (link == 1) rbIP.SetChecked(true);
  const int rounding = intOf("Zaokruzi");
  if (rounding == 0 || rounding == 1) cbZaokruzi.SetChecked(rounding == 1);
  // Follows the model shown in the list, so it has to come after CBModel is set. When the stored
  // model was out of range, that is the model selected before.
  cbZaokruzi.SetEnabled(Model(CBModel.ItemIndex() + 1).rounding);
  const int tray = intOf("Tray");
  if (tray == 0 || tray == 1) cbTray.SetChecked(tray == 1);
  const int emptying = intOf("IsprazniBonFolder");
  if (emptying >= 1 && emptying <= 3) CBIsprazniBonFolder.SetItemIndex(emptying - 1);
  EdtBroj.SetText(textOf("IBFM"));
  edtIP.SetText(textOf("IP"));
  // Reading the map again drops device choices that were not stored. ShowPorts must follow, and it
  // needs the port selected above to show the right device.
  ports_ = ReadPorts(env_);
  ShowPorts();

  // Reads the table itself and not the controls filled above.
  SettingsIntoSession(form1_);
}

// Rebuilds both lists from ports_ and present_ without changing either. The chosen port is
// remembered first, because the items are replaced, and no selection counts as the first port.
void TFrmKonf::ShowPorts() {
  const int chosen = CBPort.ItemIndex() < 0 ? 0 : CBPort.ItemIndex();
  std::vector<std::string> items;
  for (int n = 1; n <= platform::kMappedPorts; ++n) items.push_back(PortItem(n, ports_));
  CBPort.SetItems(items);
  CBPort.SetItemIndex(chosen);

  const int n = chosen + 1;
  // Paths are indexed from 0 and ports from 1: item 2 is COM3 with paths[2]. An empty path means
  // that the map names no device, so the default one is shown.
  const std::string own = ports_.paths[chosen].empty() ? platform::DefaultDevicePath(n) : ports_.paths[chosen];
  std::vector<std::string> devices = present_;
  auto at = std::find(devices.begin(), devices.end(), own);
  // The port's own device is put in front when it is not present, so that the selection still
  // shows it: with A and B present and C mapped, the list is C, A, B and the index 0. The
  // insertion goes into a copy, so present_ keeps only what was found. The iterator is taken anew
  // because inserting invalidates the old one.
  if (at == devices.end()) at = devices.insert(devices.begin(), own);
  const int index = static_cast<int>(at - devices.begin());
  CBUredjaj.SetItems(devices);
  CBUredjaj.SetItemIndex(index);
}

void TFrmKonf::CBPortChange() { ShowPorts(); }

// The choice is kept in ports_ only, until Sacuvaj writes it. Redrawing renews the text of the
// port's item and drops the former device from the list if it was there only as the port's own.
void TFrmKonf::CBUredjajChange() {
  const int port = CBPort.ItemIndex();
  const int device = CBUredjaj.ItemIndex();
  if (port < 0 || device < 0 || device >= static_cast<int>(CBUredjaj.Items().size())) return;
  ports_.paths[port] = CBUredjaj.Items()[device];
  ShowPorts();
}

void TFrmKonf::FormShow() {
  // An adapter plugged in since the window was last open is offered too.
  present_ = platform::PresentSerialDevices(env_.fs, deviceRoots);
  ShowPorts();
}

bool TFrmKonf::Proveri() {
  const std::optional<Refusal> refusal = CheckSettings(Fields());
  if (refusal) Refuse(*refusal);
  return !refusal;
}

void TFrmKonf::Sacuvaj() {
  // The record goes first: if storing it throws, the port map file and nameLength stay untouched.
  StoreSettings(form1_.SetKonfiguracija, Fields(), env_.WorkFile(kConfigFile));
  StorePorts(env_, ports_);
  form1_.nameLength = form1_.SetKonfiguracija.FieldByName("Duzina").AsInteger();
}

void TFrmKonf::BitBtn1Click() {
  if (!Proveri()) return;
  Sacuvaj();

  // Must come after Sacuvaj, as it reads the table, and before a link is opened, as it sets the
  // port name and the host address.
  SettingsIntoSession(form1_);

  if (rbCOM.Checked()) {
    // An opening error ends the handler; the error display shows its text.
    form1_.OpenSerial();
    if (!form1_.ComPort.Connected()) {
      // The settings are already stored and in the session here. Returning skips Close, so the
      // window stays open for another choice.
      Refuse({"Greska", "Port nije otvoren! Proverite kablove."});
      return;
    }
  }
  if (rbIP.Checked()) {
    try {
      form1_.OtvoriTcp(true);
    } catch (const std::runtime_error&) {
      // Only errors derived from std::runtime_error end in this dialog; others leave the handler.
      Refuse({"GRESKA", "Problem u uspostavljanju konekcije! Proverite kablove"});
      return;
    }
  }
  form1_.windows->ConfigurationApplied();
  form1_.BtnStart.SetEnabled(true);
  form1_.BitBtn1.SetEnabled(true);
  form1_.BtnIzvestaji.SetEnabled(true);
  Close();
}

void TFrmKonf::BitBtn2Click() {
  // What was typed stays in the fields: they are the live configuration.
  Close();
}

void TFrmKonf::rbIPClick() {
  // Fields() already sees rbIP as checked here, so the check judges the new choice, and a refusal
  // falls back to the serial port.
  if (const std::optional<Refusal> r = TcpRefusal(Fields())) {
    Refuse(*r);
    rbCOM.SetChecked(true);
  }
}

void TFrmKonf::CBModelChange() {
  // The rules only switch things off: a model without TCP/IP moves the link to COM, and going back
  // to one that has it does not restore the earlier choice. The same holds for rounding.
  Settings s = Fields();
  ApplyModelRules(s);
  if (!s.tcp) rbCOM.SetChecked(true);
  cbZaokruzi.SetChecked(s.rounding);
  cbZaokruzi.SetEnabled(Model(s.model).rounding);
}

void TFrmKonf::cbZaokruziClick() {
  // Only a ticked box can be refused, so clearing it below cannot lead to a second refusal.
  if (const std::optional<Refusal> r = RoundingRefusal(Fields())) {
    Refuse(*r);
    cbZaokruzi.SetChecked(false);
  }
}

void TFrmKonf::FormClose() {}
