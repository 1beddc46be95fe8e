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

#include "support/TestBridge.h"

namespace bridge_test {

namespace stdfs = std::filesystem;

struct BridgeFixture : ::testing::Test, testsupport::TestBridge {
  void SetUp() override {
    ASSERT_TRUE(MakeRoot("brelint-config"));
    ErrorsToHost();
  }

  void TearDown() override { Dismantle(); }

  void Build() { CreateApp(); }

  TFrmKonf& konf() { return app->FrmKonf; }
  TfrmArt& art() { return app->frmArt; }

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
};

}  // namespace bridge_test
