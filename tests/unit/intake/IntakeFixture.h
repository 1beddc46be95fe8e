// The whole bridge on a temporary folder tree, driven through its poll timer
// and the receipt and command folders, as the point-of-sale application
// drives it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestBridge.h"

namespace intake_test {

namespace stdfs = std::filesystem;

// Receipt lines in their fixed columns, for a name length of 33.
inline std::string Right(long long v, size_t width) {
  std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}
inline std::string Left(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}
inline std::string Header(const std::string& date = "01012025", const std::string& time = "1230",
                          const std::string& number = "07") {
  return "100" + date + time + "0000000" + number;
}
inline std::string Item(long long price, long long quantity, const std::string& kind = "00",
                        const std::string& name = "Hleb beli", const std::string& code = "8600000000017", int tax = 2,
                        bool widePrice = false) {
  return "200" + Left(name, 33) + Right(price, widePrice ? 9 : 8) + Right(quantity, 8) + kind + Left(code, 13) +
         Right(tax, 2);
}
inline std::string Pay(long long amount, int type, bool wide = false) {
  return "300" + Right(amount, wide ? 11 : 8) + Right(type, 2);
}
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

struct IntakeFixture : ::testing::Test, testsupport::TestBridge {
  platform::FileSystem* fsUsed = &disk;

  void SetUp() override {
    ASSERT_TRUE(MakeRoot("brelint-intake"));
    MakeFolders();
    Build();
  }

  // Builds the bridge on the file system given (the disk by default).
  void Build() {
    CreateApp(*fsUsed);
    EnterFolders();
    TFrmKonf& k = app->FrmKonf;
    k.EdtDuzina.SetText("33");
    k.EdtBroj.SetText("000123");
    k.rbCOM.SetChecked(true);
    k.cbZaokruzi.SetChecked(false);
    k.CBIsprazniBonFolder.SetItemIndex(0);
    app->Form1.nameLength = 33;
    SetModel(1);
    port.Open();
  }

  void TearDown() override { Dismantle(); }

  void SetModel(int model) {
    f().modelIndex = model;
    app->FrmKonf.CBModel.SetItemIndex(model - 1);
  }

  // The messages of a description file, after its first (empty) line.
  std::vector<std::string> Opis(const std::string& name) {
    const std::string path = greska + "/" + name;
    if (!Exists(path)) return {"(no " + name + ")"};
    std::string text = Read(path);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    if (lines.empty() || !lines.front().empty()) return {"(first line not empty)"};
    lines.erase(lines.begin());
    return lines;
  }

  // Files of the error folder, sorted.
  std::vector<std::string> ErrorFolder() {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(greska)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Runs the parser on a receipt file of this content, as the poll does
  // once it has taken the file. The receipt start that follows a valid
  // receipt is another piece of the bridge; whatever it does is not looked
  // at here.
  void Parse(const std::string& content, const std::string& name = "00017.bon") {
    Write(bon + "/" + name, content);
    f().receipt.bonFileName = name;
    try {
      f().Obrada();
    } catch (const std::exception&) {
    }
  }

  // Starts the poll of a started bridge and lets it tick once.
  void Tick() {
    f().running = 1;
    f().Timer.SetEnabled(true);
    loop.Advance(30);
  }
};

}  // namespace intake_test
