// The whole bridge in process against the simulated cash register, on the
// virtual clock: receipt files go into the receipt folder, the poll takes
// them, and the device answers through the fake serial port.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devsim/Device.h"
#include "support/SimLink.h"
#include "support/TestBridge.h"

namespace cashregister_test {

namespace stdfs = std::filesystem;

// One row of the local article table, and the same article in the device.
struct Row {
  int sifra = 0;
  std::string ksifra;
  std::string barkod;
  std::string naziv;
  double cena = 0;
  int tax = 0;
};

// One item line of a receipt: price in hundredths, quantity in thousandths.
struct Item {
  long long price = 0;
  long long quantity = 1000;
  std::string name;
  std::string code;
  int tax = 2;
  bool voided = false;
};

inline std::string Right(long long v, size_t width) {
  std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}
inline std::string Left(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

// A receipt file for a name length of 33: one header line (or as many as
// given), the items, and one cash payment of their total.
inline std::string ReceiptFile(const std::vector<Item>& items, int headers = 1) {
  std::string out;
  for (int i = 0; i < headers; ++i)
    out +=
        "100"
        "01012025"
        "1230"
        "0000000"
        "07\r\n";
  long long total = 0;
  for (const Item& it : items) {
    out += "200" + Left(it.name, 33) + Right(it.price, 8) + Right(it.quantity, 8) + (it.voided ? "01" : "00") +
           Left(it.code, 13) + Right(it.tax, 2) + "\r\n";
    total += (it.voided ? -1 : 1) * it.price * it.quantity / 1000;
  }
  out += "300" + Right(total, 8) + Right(0, 2) + "\r\n";
  return out;
}

// A long answer frame of a cash register: family 1 header, the factory
// number 000123, check bytes over everything before them.
inline std::string LongAnswer(uint8_t code, const std::string& payload, uint8_t family = 1, uint8_t sequence = 0x0D) {
  std::string f = {'\xAA',
                   static_cast<char>(family),
                   '\x11',
                   '\x00',
                   '\x01',
                   '\x23',
                   static_cast<char>(sequence),
                   static_cast<char>(code),
                   static_cast<char>(payload.size())};
  f += payload;
  uint8_t sum = 0, x = 0;
  for (char c : f) {
    sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(c));
  }
  f += static_cast<char>(sum);
  f += static_cast<char>(x);
  f += '\x0D';
  return f;
}
inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The command byte of a long frame the bridge wrote; -1 for anything else.
inline int LongCommand(const std::string& w) {
  return w.size() >= 12 && static_cast<uint8_t>(w[0]) == 0xAA ? static_cast<uint8_t>(w[7]) : -1;
}

// Article numbers of a journal receipt's items, a voided one negative.
inline std::vector<int> Sold(const devsim::JournalReceipt& r) {
  std::vector<int> out;
  for (const auto& it : r.items) out.push_back(it.voided ? -it.article : it.article);
  return out;
}

// The article window's loops with the device, by the button of each.
enum class ArticleOp { Read, Write, WriteAll, Empty };

struct ReceiptFixture : ::testing::Test, testsupport::TestBridge {
  std::unique_ptr<testsupport::SimLink> sim;

  void SetUp() override {
    ASSERT_TRUE(MakeRoot("brelint-receipts"));
    MakeFolders();
    CaptureErrors();
  }

  void TearDown() override {
    sim.reset();
    Dismantle();
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  platform::DataSet& table() { return app->frmArt.setArtikli; }

  // A fresh bridge on the working directory, configured for the model on
  // the serial line, nothing started.
  void Configure(int model, int emptying = 0) {
    CreateApp();
    EnterFolders();
    EnterDevice(model, false, emptying);
  }

  // The bridge configured for the model, the local table and the device's
  // memory holding the same rows, and Start pressed.
  void Start(int model, const std::vector<Row>& rows, devsim::Options options = {}, bool pressStart = true) {
    sim.reset();
    app.reset();
    port.Close();
    port.writes.clear();
    Configure(model);
    f().link.frameSequence = 11;
    options.model = model;
    options.factoryNumber = "000123";
    sim = std::make_unique<testsupport::SimLink>(loop, port, options);
    Stock(rows);
    if (!pressStart) return;
    f().BtnStartClick();
    ASSERT_EQ(f().running, 1);
  }

  // Times at which requests of one command byte went out (long frames).
  std::vector<int64_t> SentAt(uint8_t command) const {
    std::vector<int64_t> out;
    for (const auto& w : sim->sent)
      if (LongCommand(w.bytes) == command) out.push_back(w.atMs);
    return out;
  }

  void Stock(const std::vector<Row>& rows) {
    platform::DataSet& t = table();
    t.EmptyDataSet();
    for (const Row& r : rows) {
      t.Append();
      t.FieldByName("SIFRA").SetAsInteger(r.sifra);
      t.FieldByName("KSIFRA").SetAsString(r.ksifra);
      t.FieldByName("BARKOD").SetAsString(r.barkod);
      t.FieldByName("NAZIV").SetAsString(r.naziv);
      t.FieldByName("CENA").SetAsFloat(r.cena);
      t.FieldByName("PORESKA_GRUPA").SetAsInteger(r.tax);
      t.Post();
    }
    t.SaveToFile(root + "/artikli.dat");
    sim->articles().Clear();
    for (const auto& [position, article] : LocalArticles()) sim->articles().Set(position, article);
  }

  // The local table as the device would hold it.
  std::map<int, devsim::Article> LocalArticles() {
    std::map<int, devsim::Article> out;
    platform::DataSet& t = table();
    for (t.First(); !t.Eof(); t.Next()) {
      devsim::Article a;
      const std::string name = t.FieldByName("NAZIV").AsString();
      a.name = f().modelIndex == 1 || f().modelIndex == 5 ? f().kodiraj(name) : name;
      for (char c : t.FieldByName("BARKOD").AsString())
        if (c >= '0' && c <= '9') a.barcode += c;
      a.taxGroup = t.FieldByName("PORESKA_GRUPA").AsInteger();
      a.price = static_cast<uint32_t>(std::llround(t.FieldByName("CENA").AsFloat() * 100));
      out[t.FieldByName("SIFRA").AsInteger()] = a;
    }
    return out;
  }

  // The table's rows, read back from artikli.dat as the next run would.
  std::vector<Row> SavedRows() {
    platform::DataSet copy("copy", table().FieldDefs());
    copy.SetIndexFieldName("SIFRA");
    copy.LoadFromFile(root + "/artikli.dat");
    return RowsOf(copy);
  }

  // A table's rows, in order.
  static std::vector<Row> RowsOf(platform::DataSet& t) {
    std::vector<Row> out;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back({t.FieldByName("SIFRA").AsInteger(), t.FieldByName("KSIFRA").AsString(),
                     t.FieldByName("BARKOD").AsString(), t.FieldByName("NAZIV").AsString(),
                     t.FieldByName("CENA").AsFloat(), t.FieldByName("PORESKA_GRUPA").AsInteger()});
    return out;
  }
  std::vector<Row> TableRows() { return RowsOf(table()); }

  // The bridge stopped and the article window open, as the operator uses it.
  void OpenArticleWindow(int model, const std::vector<Row>& rows, devsim::Options options = {}) {
    Start(model, rows, options, false);
    f().OpenSerial();
    f().receipt.receiptContext = false;
    app->frmArt.FormActivate();
  }

  void Press(ArticleOp op) {
    switch (op) {
      case ArticleOp::Read:
        app->frmArt.BtnKasaRead.Click();
        break;
      case ArticleOp::Write:
        app->frmArt.BtnKasaWrite.Click();
        break;
      case ArticleOp::WriteAll:
        app->frmArt.BtnKWriteAll.Click();
        break;
      case ArticleOp::Empty:
        app->frmArt.BtnKEmpty.Click();
        break;
    }
  }

  // Runs a second at a time until the window's loop has ended (ended()
  // says so) and nothing is in flight; a failure after limitMs.
  template <typename Ended>
  void RunLoopToEnd(Ended ended, int64_t limitMs) {
    for (int64_t t = 0; t < limitMs; t += 1000) {
      Run(1000);
      if (ended() && !f().TimerKasa.Enabled() && sim->device().NextDue() < 0) return;
    }
    ADD_FAILURE() << "the loop did not end";
  }

  void Drop(const std::string& name, const std::string& content) { Write(bon + "/" + name, content); }
  void Run(int64_t ms) { loop.Advance(ms); }

  // The day folder of the test clock's date.
  std::string Archived(const std::string& name) const { return arhiva + "/1-1-2025/" + name; }

  // Requests of one command byte that the bridge wrote (long frames), all
  // of them or those since the mark (an index into port.writes).
  int SentSince(size_t mark, uint8_t command) const {
    int n = 0;
    for (size_t i = mark; i < port.writes.size(); ++i)
      if (LongCommand(port.writes[i]) == command) ++n;
    return n;
  }
  int Sent(uint8_t command) const { return SentSince(0, command); }

  // Titles and texts of everything shown, from a mark on.
  std::vector<std::string> Shown(size_t from = 0) const { return MessagesSince(from); }
};

inline bool operator==(const Row& a, const Row& b) {
  return a.sifra == b.sifra && a.ksifra == b.ksifra && a.barkod == b.barkod && a.naziv == b.naziv && a.cena == b.cena &&
         a.tax == b.tax;
}
inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.sifra << ", '" << r.ksifra << "', '" << r.barkod << "', '" << r.naziv << "', " << r.cena << ", "
            << r.tax << "}";
}

}  // namespace cashregister_test

namespace devsim {
inline std::ostream& operator<<(std::ostream& os, const Article& a) {
  return os << "{'" << a.name << "', '" << a.barcode << "', " << a.taxGroup << ", " << a.price << "}";
}
}  // namespace devsim
