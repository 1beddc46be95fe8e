// The table's file: round trip, incremental saves, files that are not
// tables, and saves cut off by a killed process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/DataSet.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class TableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brelint-dataset-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<FieldDef> ArticleDefs() {
  return {
      {"KSIFRA", FieldType::String, 20},
      {"SIFRA", FieldType::Int16},
      {"NAZIV", FieldType::String, 255, true},
      {"CENA", FieldType::Float},
      {"PORESKA_GRUPA", FieldType::Int16, 0, false, 0.0, 8.0},
  };
}

void AddArticle(DataSet& t, int sifra, const std::string& naziv, double cena = 1) {
  t.Append();
  t.FieldByName("SIFRA").SetAsInteger(sifra);
  t.FieldByName("NAZIV").SetAsString(naziv);
  t.FieldByName("CENA").SetAsFloat(cena);
  t.Post();
}

// Every record as one line, in walking order.
std::vector<std::string> Dump(DataSet& t) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) {
    std::string line;
    for (int i = 0; i < t.FieldCount(); ++i) {
      Field f = t.Fields(i);
      line += (f.IsNull() ? std::string("<null>") : f.AsString()) + "|";
    }
    out.push_back(line);
  }
  return out;
}

void SetName(DataSet& t, int sifra, const std::string& naziv) {
  ASSERT_TRUE(t.FindKey(sifra));
  t.Edit();
  t.FieldByName("NAZIV").SetAsString(naziv);
  t.Post();
}

}  // namespace

TEST_F(TableFiles, RoundTripKeepsBytesBlanksOrderAndTheFileOwnDefinitions) {
  std::string allBytes;
  for (int b = 1; b <= 255; ++b) allBytes += static_cast<char>(b);
  const std::string cyrillic = "\xD2\xC5\xD1\xD2 \xC0\xD0\xD2\xC8\xCA\xC0\xCB  ";  // trailing blanks stay

  DataSet t("setArtikli", ArticleDefs());
  AddArticle(t, 30, allBytes, 89.9);
  AddArticle(t, -5, cyrillic, 0.1);
  t.First();
  t.Insert();  // without an index the file keeps this place too
  t.FieldByName("NAZIV").SetAsString("inserted");
  t.FieldByName("PORESKA_GRUPA").SetAsInteger(8);
  t.Post();
  const auto before = Dump(t);
  const std::string file = Path("artikli.dat");
  t.SaveToFile(file);
  EXPECT_FALSE(t.Modified());
  EXPECT_EQ(t.FileName(), file);

  // The loading table was made with other fields; it takes the file's.
  DataSet u("other", {{"X", FieldType::Int32}});
  u.LoadFromFile(file);
  ASSERT_EQ(u.FieldCount(), 5);
  const auto defs = ArticleDefs();
  for (size_t i = 0; i < 5; ++i) {
    const FieldDef &a = defs[i], &b = u.FieldDefs()[i];
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(b.size, a.size);
    EXPECT_EQ(b.required, a.required);
    EXPECT_EQ(b.minValue, a.minValue);
    EXPECT_EQ(b.maxValue, a.maxValue);
  }
  EXPECT_EQ(Dump(u), before);
  u.SetRecNo(2);
  EXPECT_EQ(u.FieldByName("NAZIV").AsString(), allBytes);
  EXPECT_THROW(u.FieldByName("PORESKA_GRUPA").SetAsInteger(9), Error);  // Browse: and the range came along
  u.Edit();
  EXPECT_THROW(u.FieldByName("PORESKA_GRUPA").SetAsInteger(9), EConvertError);
  u.Cancel();

  u.SetIndexFieldName("SIFRA");
  u.LoadFromFile(file);  // loads into index order
  u.First();
  EXPECT_TRUE(u.FieldByName("SIFRA").IsNull());
  u.Next();
  EXPECT_EQ(u.FieldByName("NAZIV").AsString(), cyrillic);
  EXPECT_FALSE(u.Modified());

  // A handle to a field that the next file lacks refuses instead of
  // reading past the fields.
  DataSet one("one", {{"X", FieldType::Int32}});
  one.Append();
  one.Fields(0).SetAsInteger(1);
  one.Post();
  one.SaveToFile(Path("one.dat"));
  Field last = u.Fields(4);
  u.LoadFromFile(Path("one.dat"));
  EXPECT_THROW(last.AsString(), Error);
  EXPECT_EQ(u.Fields(0).AsInteger(), 1);
}

TEST_F(TableFiles, ASaveWritesOnlyTheRowsChangedSinceTheFileWasLastInStep) {
  DataSet t("setArtikli", ArticleDefs());
  t.SetIndexFieldName("SIFRA");
  for (int i = 1; i <= 1000; ++i) AddArticle(t, i, "n" + std::to_string(i));
  const std::string file = Path("artikli.dat");
  t.SaveToFile(file);
  EXPECT_TRUE(t.LastSave().whole);
  EXPECT_EQ(t.LastSave().written, 1000);

  struct Step {
    const char* what;
    std::function<void()> change;
    int64_t written, removed;
  };
  const std::vector<Step> steps = {
      {"one edit", [&] { SetName(t, 500, "changed"); }, 1, 0},
      {"nothing", [] {}, 0, 0},
      {"a delete and an append",
       [&] {
         ASSERT_TRUE(t.FindKey(7));
         t.Delete();
         AddArticle(t, 2000, "new");
       },
       1, 1},
      {"a key change",
       [&] {
         ASSERT_TRUE(t.FindKey(3));
         t.Edit();
         t.FieldByName("SIFRA").SetAsInteger(3000);
         t.Post();
       },
       1, 0},
      {"a record appended then deleted",
       [&] {
         AddArticle(t, 4000, "gone");
         t.Delete();
       },
       0, 0},
  };
  for (const Step& s : steps) {
    s.change();
    t.SaveToFile(file);
    EXPECT_FALSE(t.LastSave().whole) << s.what;
    EXPECT_EQ(t.LastSave().written, s.written) << s.what;
    EXPECT_EQ(t.LastSave().removed, s.removed) << s.what;
    DataSet u("check", ArticleDefs());
    u.SetIndexFieldName("SIFRA");
    u.LoadFromFile(file);
    EXPECT_EQ(Dump(u), Dump(t)) << s.what;
  }

  t.EmptyDataSet();
  AddArticle(t, 1, "only");
  t.SaveToFile(file);
  EXPECT_EQ(t.LastSave().removed, 1000);
  EXPECT_EQ(t.LastSave().written, 1);

  t.SaveToFile(Path("copy.dat"));  // another file gets everything
  EXPECT_TRUE(t.LastSave().whole);
  EXPECT_EQ(t.FileName(), Path("copy.dat"));
  SetName(t, 1, "x");
  t.SaveToFile(file);  // the last file is now copy.dat
  EXPECT_TRUE(t.LastSave().whole);
}

TEST_F(TableFiles, AFileChangedOrRemovedBehindTheTableIsWrittenWhole) {
  const std::string file = Path("artikli.dat");
  DataSet a("a", ArticleDefs());
  a.SetIndexFieldName("SIFRA");
  for (int i = 1; i <= 3; ++i) AddArticle(a, i, "a" + std::to_string(i));
  a.SaveToFile(file);

  DataSet b("b", ArticleDefs());
  b.SetIndexFieldName("SIFRA");
  b.LoadFromFile(file);
  b.FindKey(1);
  b.Delete();
  b.SaveToFile(file);

  // Writing only a's one change would leave b's delete in the file.
  SetName(a, 2, "a2 changed");
  a.SaveToFile(file);
  EXPECT_TRUE(a.LastSave().whole);
  b.LoadFromFile(file);
  EXPECT_EQ(Dump(b), Dump(a));

  fs::remove(file);
  SetName(a, 3, "a3 changed");
  a.SaveToFile(file);
  EXPECT_TRUE(a.LastSave().whole);
  b.LoadFromFile(file);
  EXPECT_EQ(Dump(b), Dump(a));
}

// A table that has saved into its file more than once keeps the file open
// and its statements prepared; a change made to the file behind it must
// still be seen at the next save.
TEST_F(TableFiles, AFileChangedBehindATableThatKeepsItOpenIsWrittenWhole) {
  const std::string file = Path("artikli.dat");
  struct Case {
    const char* what;
    std::function<void()> behind;
  };
  const std::vector<Case> cases = {
      {"another table saves into it",
       [&] {
         DataSet b("b", ArticleDefs());
         b.SetIndexFieldName("SIFRA");
         b.LoadFromFile(file);
         SetName(b, 1, "b1");
         b.SaveToFile(file);
       }},
      {"another program moves its generation on",
       [&] {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db, "UPDATE dataset_info SET generation = generation + 1", nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       }},
      {"it is removed", [&] { fs::remove(file); }},
  };
  for (const Case& c : cases) {
    DataSet a("a", ArticleDefs());
    a.SetIndexFieldName("SIFRA");
    for (int i = 1; i <= 3; ++i) AddArticle(a, i, "a" + std::to_string(i));
    a.SaveToFile(file);
    for (int i = 1; i <= 2; ++i) {
      SetName(a, 2, "a2 save " + std::to_string(i));
      a.SaveToFile(file);
      EXPECT_FALSE(a.LastSave().whole) << c.what;
    }
    c.behind();
    SetName(a, 3, "a3 changed");
    a.SaveToFile(file);
    EXPECT_TRUE(a.LastSave().whole) << c.what;
    // In step again: the next save goes back to writing its one change.
    SetName(a, 2, "a2 after");
    a.SaveToFile(file);
    EXPECT_FALSE(a.LastSave().whole) << c.what;
    DataSet check("check", ArticleDefs());
    check.SetIndexFieldName("SIFRA");
    check.LoadFromFile(file);
    EXPECT_EQ(Dump(check), Dump(a)) << c.what;
  }
}

TEST_F(TableFiles, AFileThatIsNotATableIsRefusedNamedAndNeverOverwritten) {
  // A real table to cut short.
  DataSet big("setArtikli", ArticleDefs());
  for (int i = 1; i <= 300; ++i) AddArticle(big, i, std::string(100, 'n'));
  big.SaveToFile(Path("real.dat"));
  const std::string real = ReadBytes(Path("real.dat"));

  // Another program's SQLite file.
  const std::string foreign = Path("foreign.dat");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE customers(name TEXT); INSERT INTO customers VALUES('x');", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  struct Case {
    const char* name;
    std::string bytes;  // written unless empty and the file exists already
  };
  const std::vector<Case> cases = {
      {"garbage.dat", std::string(3000, '\x5A')},
      {"empty.dat", ""},
      {"truncated.dat", real.substr(0, real.size() / 2)},
      {"header-only.dat", real.substr(0, 100)},
      {"foreign.dat", ""},
  };
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    if (!fs::exists(path)) WriteBytes(path, c.bytes);
    const std::string content = ReadBytes(path);

    DataSet t("setArtikli", ArticleDefs());
    AddArticle(t, 1, "keep");
    try {
      t.LoadFromFile(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EDataSetFileError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(Dump(t).size(), 1u) << c.name;
    EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "keep");
    EXPECT_EQ(t.FieldCount(), 5);

    try {
      t.SaveToFile(path);
      ADD_FAILURE() << c.name << " overwritten";
    } catch (const EDataSetFileError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // A table that never tried to load it must not overwrite it either.
    DataSet other("other", ArticleDefs());
    EXPECT_THROW(other.SaveToFile(path), EDataSetFileError) << c.name;
    EXPECT_EQ(ReadBytes(path), content) << c.name;
  }

  DataSet t("t", ArticleDefs());
  EXPECT_THROW(t.LoadFromFile(Path("missing.dat")), EDataSetFileError);
}

TEST_F(TableFiles, SaveAllModifiedSavesChangedTablesWithAFileAndReportsRefusals) {
  const std::string fileA = Path("a.dat"), fileB = Path("b.dat"), fileD = Path("d.dat");
  DataSet a("a", ArticleDefs()), b("b", ArticleDefs()), c("c", ArticleDefs()), d("d", ArticleDefs());
  AddArticle(a, 1, "a");
  a.SaveToFile(fileA);
  AddArticle(b, 1, "b");
  b.SaveToFile(fileB);
  AddArticle(d, 1, "d");
  d.SaveToFile(fileD);
  AddArticle(c, 1, "c");  // no file: stays unsaved

  AddArticle(a, 2, "a2");
  a.Append();  // typed but not posted: the end of the program posts it
  a.FieldByName("NAZIV").SetAsString("a3");
  const auto bTime = fs::last_write_time(fileB);

  // d's file is spoiled behind its back; the reload fails and the table
  // keeps its rows and its file name, but must not write over the file.
  WriteBytes(fileD, "not a table");
  EXPECT_THROW(d.LoadFromFile(fileD), EDataSetFileError);
  AddArticle(d, 2, "d2");

  std::vector<std::string> errors;
  DataSet::SaveAllModified([&](const std::string& m) { errors.push_back(m); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(fileD), std::string::npos);
  EXPECT_EQ(ReadBytes(fileD), "not a table");
  EXPECT_FALSE(a.Modified());
  EXPECT_TRUE(c.Modified());
  EXPECT_EQ(fs::last_write_time(fileB), bTime);
  DataSet check("check", {});
  check.LoadFromFile(fileA);
  EXPECT_EQ(check.RecordCount(), 3);
}

// A table large enough to be read in stretches side by side loads as one
// read would: the same rows in the same order, under the same ids (an edit
// then saves one row, a new record takes an id of its own), and a damaged
// row deep in it refuses the file with the message of the first damage.
TEST_F(TableFiles, ALargeTableLoadsAsSavedAndADamagedRowDeepInItRefusesIt) {
  constexpr int kRows = 24000;
  const std::string file = Path("large.dat");
  DataSet t("setArtikli", ArticleDefs());
  for (int i = 0; i < kRows; ++i) {
    // Every hundredth record goes in before the one at its place, and
    // neighbours trade keys: neither the order without an index nor the
    // one by SIFRA is the order of the ids.
    if (i % 100 == 50) {
      t.SetRecNo(i / 2);
      t.Insert();
    } else {
      t.Append();
    }
    t.FieldByName("KSIFRA").SetAsString(std::to_string(i));
    t.FieldByName("SIFRA").SetAsInteger((i ^ 1) - 12000);
    t.FieldByName("NAZIV").SetAsString("n" + std::to_string(i));
    if (i % 3) t.FieldByName("CENA").SetAsFloat(i * 0.25);
    t.FieldByName("PORESKA_GRUPA").SetAsInteger(i % 9);
    t.Post();
  }
  for (int i = 0; i < 200; ++i) {  // holes among the ids
    t.SetRecNo(1 + i * 100);
    t.Delete();
  }
  t.SaveToFile(file);
  for (const char* index : {"", "SIFRA"}) {
    t.SetIndexFieldName(index);
    DataSet u("check", ArticleDefs());
    u.SetIndexFieldName(index);
    u.LoadFromFile(file);
    ASSERT_EQ(Dump(u), Dump(t)) << index;
  }
  DataSet u("check", ArticleDefs());
  u.LoadFromFile(file);
  u.SetRecNo(777);
  u.Edit();
  u.FieldByName("NAZIV").SetAsString("edited");
  u.Post();
  AddArticle(u, 15000, "added");
  u.SaveToFile(file);
  EXPECT_FALSE(u.LastSave().whole);
  EXPECT_EQ(u.LastSave().written, 2);
  DataSet v("again", ArticleDefs());
  v.LoadFromFile(file);
  EXPECT_EQ(Dump(v), Dump(u));

  // Rows damaged behind the table's back: each change goes to the first
  // row from an id on (the ids run up to about kRows, with holes).
  struct Damage {
    std::vector<std::pair<const char*, int>> changes;
    const char* why;
  };
  const std::vector<Damage> damages = {
      {{{"f0 = 5", 22000}}, "a text field holds a number"},
      {{{"f4 = 9", 15000}}, "9 is not a valid value for field 'PORESKA_GRUPA'. The allowed range is 0 to 8"},
      {{{"ord = 'x'", 23500}}, "a row is damaged"},
      // Two damaged rows far apart: the one with the lower id counts.
      {{{"f1 = 1.5", 11000}, {"f0 = 5", 23500}}, "an integer field holds something else"},
      {{{"f2 = zeroblob(300)", 23500}, {"f3 = 'x'", 3}}, "a number field holds something else"},
  };
  const std::string saved = ReadBytes(file);
  for (const Damage& d : damages) {
    const std::string damaged = Path("damaged.dat");
    WriteBytes(damaged, saved);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(damaged.c_str(), &db), SQLITE_OK);
    for (const auto& [change, from] : d.changes) {
      const std::string sql = std::string("UPDATE dataset_rows SET ") + change +
                              " WHERE id = (SELECT min(id) FROM dataset_rows WHERE id >= " + std::to_string(from) + ")";
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
      ASSERT_EQ(sqlite3_changes(db), 1) << sql;
    }
    sqlite3_close(db);

    DataSet keeper("setArtikli", ArticleDefs());
    AddArticle(keeper, 1, "keep");
    try {
      keeper.LoadFromFile(damaged);
      ADD_FAILURE() << d.why << ": loaded";
    } catch (const EDataSetFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "File \"" + damaged + "\" is not a valid table file (" + std::string(d.why) + ")");
    }
    EXPECT_EQ(keeper.RecordCount(), 1) << d.why;
    EXPECT_THROW(keeper.SaveToFile(damaged), EDataSetFileError) << d.why;
    fs::remove(damaged);
  }
}

// A child process rewrites every row of a big table and adds or removes a
// block of rows, saving in a loop, and is killed at a random moment. The
// file must then open and hold one complete save: every row with the same
// mark, and the row count that belongs to it.
TEST_F(TableFiles, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewRows) {
  constexpr int kBase = 3000, kBlock = 500;
  const std::vector<FieldDef> defs = {
      {"N", FieldType::Int32}, {"MARK", FieldType::Int32}, {"TEXT", FieldType::String, 40}};
  std::mt19937 rng(std::random_device{}());
  int interrupted = 0;

  for (const bool whole : {false, true}) {
    const std::string file = Path(whole ? "whole.dat" : "incremental.dat");
    const std::string other = file + ".other";
    DataSet t("crash", defs);
    for (int n = 0; n < kBase; ++n) {
      t.Append();
      t.FieldByName("N").SetAsInteger(n);
      t.FieldByName("MARK").SetAsInteger(0);
      t.FieldByName("TEXT").SetAsString("\xC0\xC1\xC2 row " + std::to_string(n) + "  ");
      t.Post();
    }
    t.SaveToFile(file);

    for (int round = 0; round < 5; ++round) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        // The round may start from a save that held the extra block: every
        // save of this child then holds the base rows, or the base rows and
        // one block.
        for (t.Last(); t.RecordCount() > kBase;) t.Delete();
        for (int i = 1; i < 100000; ++i) {
          for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName("MARK").SetAsInteger(i);
          }
          if (i % 2) {
            for (int k = 0; k < kBlock; ++k) {
              t.Append();
              t.FieldByName("N").SetAsInteger(kBase + k);
              t.FieldByName("MARK").SetAsInteger(i);
              t.Post();
            }
          } else {
            for (t.Last(); t.RecordCount() > kBase;) t.Delete();
          }
          if (i == 1 && write(ready[1], "r", 1) != 1) _exit(2);
          // Whole saves: the table alternates between two files, so that
          // every save goes to another file than the last one.
          t.SaveToFile(whole && i % 2 ? other : file);
        }
        _exit(0);
      }
      close(ready[1]);
      char c = 0;
      ASSERT_EQ(read(ready[0], &c, 1), 1);
      close(ready[0]);
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 120000)(rng)));
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
      if (fs::exists(file + "-journal") || fs::exists(file + "-new")) ++interrupted;

      DataSet u("check", {});
      ASSERT_NO_THROW(u.LoadFromFile(file)) << (whole ? "whole" : "incremental") << " round " << round;
      u.First();
      const int mark = u.FieldByName("MARK").AsInteger();
      int count = 0;
      bool same = true;
      for (; !u.Eof(); u.Next(), ++count) same = same && u.FieldByName("MARK").AsInteger() == mark;
      EXPECT_TRUE(same) << "rows of different saves, round " << round;
      EXPECT_EQ(count, kBase + (mark % 2 ? kBlock : 0)) << "mark " << mark;
      // A kill before the journal was complete leaves one with a blank
      // header, which no opener plays back; a complete one is played back
      // by the load above and removed.
      if (fs::exists(file + "-journal")) {
        EXPECT_NE(ReadBytes(file + "-journal").substr(0, 8), std::string("\xD9\xD5\x05\xF9\x20\xA1\x63\xD7", 8));
      }

      // The recovered file takes further saves, and the next round starts
      // from what it holds.
      t.LoadFromFile(file);
      t.First();
      t.Edit();
      t.FieldByName("TEXT").SetAsString("after");
      t.SaveToFile(file);
      u.LoadFromFile(file);
      EXPECT_EQ(u.FieldByName("TEXT").AsString(), "after");
    }
  }
  // Not asserted: it depends on timing. A run that never cut a save short
  // proves little, so say how many did.
  std::cout << "[          ] saves cut short: " << interrupted << " of 10\n";
}
