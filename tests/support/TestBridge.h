// The pieces every in-process test of the whole bridge is built from: a
// temporary working directory with the four bridge folders, the virtual
// loop, a host, the disk, the test clock and the in-process devices, the
// Env and the Application on them, and where the error display goes.
//
// A fixture derives from it (next to ::testing::Test) or holds one, calls
// MakeRoot and whichever of the set-up helpers it needs, and ends with
// Dismantle. The host and the TCP client are template parameters: the window
// tests run on the windowed host, the reader tests on a real TCP client.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DataSet.h"
#include "platform/FileSystem.h"
#include "platform/Loop.h"
#include "platform/VirtualLoop.h"
#include "platform/testing/ScriptedHost.h"
#include "platform/testing/TestDevices.h"
#include "shell/App.h"

namespace testsupport {

template <typename HostT = platform::testing::ScriptedHost, typename TcpT = platform::testing::FakeTcpClient>
struct BasicTestBridge {
  std::string root;                          // the working directory: Konfiguracija.dat, artikli.dat
  std::string bon, komanda, greska, arhiva;  // its receipt, command, error and archive folders
  platform::VirtualLoop loop;
  HostT host;
  platform::DiskFileSystem disk;
  platform::testing::TestClock clock{loop, {2025, 1, 1, 8, 0, 0, 0}};
  platform::testing::FakeSerialPort port;
  TcpT tcp;
  platform::testing::TestRandom rnd;
  std::unique_ptr<Env> env;
  std::unique_ptr<Application> app;
  std::vector<std::string> errors;  // what the error display showed, once CaptureErrors is on

  BasicTestBridge() = default;
  BasicTestBridge(const BasicTestBridge&) = delete;
  BasicTestBridge& operator=(const BasicTestBridge&) = delete;
  ~BasicTestBridge() { Dismantle(); }

  // A fresh working directory <parent>/<prefix>-XXXXXX, removed again by
  // Dismantle. False when it could not be made.
  bool MakeRoot(const std::string& prefix, const std::string& parent = "/tmp") {
    std::string tmpl = parent + "/" + prefix + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return false;
    root = tmpl;
    ownsRoot_ = true;
    bon = Path("Bon");
    komanda = Path("UKasu");
    greska = Path("IzKase");
    arhiva = Path("Arhiva");
    return true;
  }

  // The four folders inside the working directory.
  void MakeFolders() const {
    for (const auto& d : {bon, komanda, greska, arhiva}) std::filesystem::create_directory(d);
  }

  // The error display collected in `errors`, or passed on to the host.
  void CaptureErrors() {
    platform::SetErrorDisplay([this](const std::string& text) { errors.push_back(text); });
    displaySet_ = true;
  }
  void ErrorsToHost() {
    platform::SetErrorDisplay([this](const std::string& text) { host.ShowError(text); });
    displaySet_ = true;
  }

  // Creates the windows, as the program start does; the tables open their
  // files in the working directory.
  void CreateApp(platform::FileSystem& fs) {
    app.reset();
    env = std::make_unique<Env>(Env{loop, host, fs, clock, port, tcp, rnd, root});
    app = std::make_unique<Application>(*env);
  }
  void CreateApp() { CreateApp(disk); }

  // The configuration window pointed at the four folders.
  void EnterFolders() {
    TFrmKonf& k = app->FrmKonf;
    k.EdtTraceBon.SetText(bon);
    k.EdtTraceToCam.SetText(komanda);
    k.EdtTraceFromCam.SetText(greska);
    k.EdtTraceArh.SetText(arhiva);
  }

  // The configuration window as the tests fill it in: name length 33,
  // factory number 000123, the serial line or TCP, the model and the
  // emptying choice (0 "NE": the receipt folder is kept at Start, 1 "DA":
  // it is emptied); the bridge holds the model and the factory number alike.
  void EnterDevice(int model, bool tcp = false, int emptying = 0) {
    TFrmKonf& k = app->FrmKonf;
    k.EdtDuzina.SetText("33");
    k.EdtBroj.SetText("000123");
    if (tcp)
      k.rbIP.SetChecked(true);
    else
      k.rbCOM.SetChecked(true);
    k.CBModel.SetItemIndex(model - 1);
    k.CBIsprazniBonFolder.SetItemIndex(emptying);
    app->Form1.modelIndex = model;
    app->Form1.factoryNumber = "000123";
  }

  // The configuration table's record set to the four folders, a model, a
  // link (0 serial, 1 TCP) on the loopback address and the emptying choice,
  // as a stored configuration would hold them.
  void StoreRecord(int model, int link, int emptying) {
    platform::DataSet& t = app->Form1.SetKonfiguracija;
    t.First();
    t.Edit();
    t.FieldByName("Bon").SetAsString(bon);
    t.FieldByName("Komanda").SetAsString(komanda);
    t.FieldByName("Greska").SetAsString(greska);
    t.FieldByName("Arhiva").SetAsString(arhiva);
    t.FieldByName("Model").SetAsInteger(model);
    t.FieldByName("Konekcija").SetAsInteger(link);
    t.FieldByName("IP").SetAsString("127.0.0.1");
    t.FieldByName("IsprazniBonFolder").SetAsInteger(emptying);
    t.Post();
  }

  // The windows gone, the error display back to none, the working
  // directory removed. Safe to call more than once.
  void Dismantle() {
    app.reset();
    if (displaySet_) platform::SetErrorDisplay(nullptr);
    displaySet_ = false;
    if (ownsRoot_) {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    }
    ownsRoot_ = false;
  }

  TForm1& f() { return app->Form1; }

  // Title and text of the message dialogs and errors shown since the mark.
  std::vector<std::string> MessagesSince(size_t mark) const {
    std::vector<std::string> out;
    for (size_t i = mark; i < host.shown.size(); ++i) out.push_back(host.shown[i].title + "|" + host.shown[i].text);
    return out;
  }

  std::string Path(const std::string& name) const { return root + "/" + name; }
  static void Write(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

 private:
  bool ownsRoot_ = false;
  bool displaySet_ = false;
};

using TestBridge = BasicTestBridge<>;

}  // namespace testsupport
