// Nothing printed twice, nothing lost: a receipt the device printed but the
// bridge could not file, a run that ended between the two, a refused
// article write of the check, and the paths that stop the poll.
#include <sys/stat.h>

#include "ReceiptFixture.h"
#include "core/Journal.h"

namespace cashregister_test {
namespace {

const std::vector<Row> kHleb = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};
const std::string kSale = ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}});

struct Reliability : ReceiptFixture {
  // A new run of the bridge on the same working directory and the same
  // device, as after the process was killed: the session is gone, the
  // files and the device's journal are not.
  void NewRun(int model) {
    app.reset();
    port.Close();
    Configure(model);
  }
  size_t Closed() const {
    size_t n = 0;
    for (const auto& r : sim->journal().Receipts())
      if (r.end == devsim::JournalReceipt::End::Closed) ++n;
    return n;
  }
  std::string Record() { return Path(kJournalFile); }
};

// The device closes the receipt, and the archive takes nothing: the bridge
// stops, says which folder and why, and keeps the file and its record.
// The next run (the state a kill between the close and the move leaves as
// well) asks before anything is sent; the file is printed again only when
// that is the choice.
TEST_F(Reliability, APrintedReceiptThatCouldNotBeFiledIsNeverPrintedAgainUnasked) {
  struct Case {
    int model;
    int choice;  // the operator's button, or 0: headless, no question
    int policy;
    size_t printed;
    std::string where;  // where 00017.bon ends
  } cases[] = {
      {1, 2, 0, 1, "arhiva:00017.0.bon"}, {5, 3, 0, 1, "greske"},
      {1, 1, 0, 2, "arhiva:00017.2.bon"}, {5, 0, 3, 1, "greske"},
      {1, 0, 2, 1, "arhiva:00017.0.bon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " choice " + std::to_string(c.choice) + " policy " +
                 std::to_string(c.policy));
    for (const auto& d : {bon, greska, arhiva}) {
      stdfs::remove_all(d);
      stdfs::create_directory(d);
    }
    Start(c.model, kHleb);
    // The day folder cannot be made: a file stands where it would be.
    Write(arhiva + "/1-1-2025", "");
    Drop("00017.bon", kSale);
    Run(3000);
    ASSERT_EQ(Closed(), 1u);
    EXPECT_EQ(f().running, 0);
    EXPECT_TRUE(Exists(bon + "/00017.bon"));
    ASSERT_TRUE(Exists(Record()));
    EXPECT_NE(Read(Record()).find("kraj=1"), std::string::npos) << Read(Record());
    ASSERT_FALSE(Shown().empty());
    EXPECT_NE(Shown().back().find("nije moguce premestiti u folder " + arhiva), std::string::npos) << Shown().back();

    // The folder is put right and the bridge started again.
    stdfs::remove(arhiva + "/1-1-2025");
    NewRun(c.model);
    f().interruptedPolicy = c.policy;
    host.policy.choice = c.choice;
    const size_t mark = host.shown.size();
    f().BtnStartClick();
    ASSERT_EQ(f().running, 1);
    ASSERT_EQ(Shown(mark).size(), 1u);
    EXPECT_EQ(Shown(mark)[0].rfind("Prekinut rad|Rad je prekinut dok je uredjaj radio na fajlu 00017.bon.", 0), 0u)
        << Shown(mark)[0];
    Run(3000);
    EXPECT_EQ(Closed(), c.printed);
    EXPECT_FALSE(Exists(bon + "/00017.bon"));
    EXPECT_FALSE(Exists(Record()));
    if (c.where == "greske") {
      EXPECT_EQ(Read(greska + "/00017.err"), kSale);
      EXPECT_NE(Read(greska + "/00017.opis").find("Proverite na uredjaju da li je odstampan."), std::string::npos);
    } else {
      EXPECT_EQ(Read(Archived(c.where.substr(7))), kSale);
    }
  }
}

// A record is left for a file that never reached a frame that prints (the
// check's writes only), and for a file that has gone: the next Start has
// nothing to ask.
TEST_F(Reliability, ARecordWithNothingPrintedOrNoFileAsksNothing) {
  Start(1, kHleb, {}, false);
  for (bool sent : {false, true}) {
    Drop("00017.bon", kSale);
    JournalRecord r;
    ASSERT_TRUE(f().journal.Begin(bon, "00017.bon", true, 1));
    if (sent) {
      ASSERT_TRUE(f().journal.Sent());
      stdfs::remove(bon + "/00017.bon");
    }
    NewRun(1);
    const size_t mark = host.shown.size();
    f().BtnStartClick();
    EXPECT_EQ(f().running, 1);
    EXPECT_EQ(Shown(mark), std::vector<std::string>{});
    EXPECT_FALSE(Exists(Record()));
    f().Stop();
    for (const auto& e : stdfs::directory_iterator(bon)) stdfs::remove(e.path());
  }
}

// Model 5's memory ends at position 11999. A table with gaps in its
// numbers reaches 12000 before it has 12000 rows: the write there is not
// sent. A write the device refuses all the same (here by a fault) enters
// nothing into the table and goes to the operator's choice; the rules'
// path took the refusal as an acceptance and wrote the next article on.
TEST_F(Reliability, AnArticleWriteModel5RefusesNeverEntersTheTable) {
  Start(5, {{11999, "8600000000017", "8600000000017", "HLEB", 50.00, 2}});
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(1000);
  EXPECT_EQ(Sent(0x74), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{"GRESKA|Napunili ste bazu artikala. Uraditi praznjenje kase!"});
  EXPECT_EQ(f().running, 0);

  stdfs::remove(bon + "/00017.bon");
  host.shown.clear();
  Start(5, kHleb);
  sim->faults().Negative(0x74, 0x02);
  host.policy.choice = 1;  // "Nastavi"
  Drop("00018.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}, {7000, 1000, "KAFA", "8600000000055"}}));
  Run(3000);
  EXPECT_EQ(Sent(0x74), 1) << "no write after the refused one";
  EXPECT_EQ(SavedRows(), (std::vector<Row>{kHleb[0]}));
  EXPECT_EQ(sim->journal().Receipts().size(), 0u);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown()[0],
            "Greska!|Kolicina ili iznos je izvan dozvoljenog opsega.Izaberite neku opciju za nastavak rada.");
  EXPECT_TRUE(Exists(greska + "/00018.err"));
  EXPECT_EQ(f().running, 1);
}

}  // namespace
}  // namespace cashregister_test
