// The whole bridge in process on a temporary working directory, with the
// scripted host and the in-process devices. Shared by the configuration,
// article and result file tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Loop.h"
#include "platform/VirtualLoop.h"
#include "platform/testing/ScriptedHost.h"
#include "platform/testing/TestDevices.h"
#include "shell/App.h"

namespace bridge_test {

namespace stdfs = std::filesystem;

struct BridgeFixture : ::testing::Test {
  std::string root;  // the working directory: Konfiguracija.dat, artikli.dat
  platform::VirtualLoop loop;
  platform::testing::ScriptedHost host;
  platform::DiskFileSystem disk;
  platform::testing::TestClock clock{loop, {2025, 1, 1, 8, 0, 0, 0}};
  platform::testing::FakeSerialPort port;
  platform::testing::FakeTcpClient tcp;
  platform::testing::TestRandom rnd;
  std::unique_ptr<Env> env;
  std::unique_ptr<Application> app;

  void SetUp() override {
    char tmpl[] = "/tmp/brelint-config-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    platform::SetErrorDisplay([this](const std::string& text) { host.ShowError(text); });
  }

  void TearDown() override {
    app.reset();
    platform::SetErrorDisplay(nullptr);
    std::error_code ec;
    stdfs::remove_all(root, ec);
  }

  // Creates the windows, as the program start does; the tables open their
  // files in the working directory.
  void Build() {
    app.reset();
    env = std::make_unique<Env>(Env{loop, host, disk, clock, port, tcp, rnd, root});
    app = std::make_unique<Application>(*env);
  }

  TForm1& f() { return app->Form1; }
  TFrmKonf& konf() { return app->FrmKonf; }
  TfrmArt& art() { return app->frmArt; }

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
  static bool Exists(const std::string& path) { return stdfs::exists(path); }

  // Shows a window modally and runs what the operator does while it is up.
  // Returns whether the window closed itself; if not, the rule closes it
  // with the given button.
  bool WhileShown(platform::TForm& form, const std::string& closeButton, const std::function<void()>& act) {
    bool closed = false;
    host.On(
        form.Caption(), "", closeButton,
        [&](platform::TForm& shown) {
          act();
          closed = shown.CloseRequested();
        },
        1);
    form.ShowModal();
    return closed;
  }

  // Title and text of the message dialogs and errors shown since the mark.
  std::vector<std::string> MessagesSince(size_t mark) const {
    std::vector<std::string> out;
    for (size_t i = mark; i < host.shown.size(); ++i) out.push_back(host.shown[i].title + "|" + host.shown[i].text);
    return out;
  }
};

}  // namespace bridge_test
