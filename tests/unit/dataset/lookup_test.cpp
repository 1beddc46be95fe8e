// Looking records up by a trimmed text, and what a grid is told of each
// change: both must stay true to the table through every kind of change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataSet.h"

using namespace platform;

namespace {

std::vector<FieldDef> Defs() {
  return {
      {"KSIFRA", FieldType::String, 20},
      {"SIFRA", FieldType::Int32},
      {"BARKOD", FieldType::String, 13},
      {"NAZIV", FieldType::String, 36},
  };
}

// The lookup as a walk from the first record would answer it.
std::vector<int> Walk(DataSet& t, const std::string& text, bool noValueIsEmpty) {
  auto trim = [](const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
  };
  std::vector<int> out;
  const int saved = t.RecNo();
  for (t.First(); !t.Eof(); t.Next()) {
    for (const char* name : {"KSIFRA", "BARKOD"}) {
      const Field f = t.FieldByName(name);
      if ((f.IsNull() ? noValueIsEmpty : true) && trim(f.AsString()) == text) {
        out.push_back(t.RecNo());
        break;
      }
    }
  }
  t.SetRecNo(saved);
  return out;
}

void Add(DataSet& t, int sifra, const std::string& code, const std::string& barcode) {
  t.Append();
  t.FieldByName("SIFRA").SetAsInteger(sifra);
  t.FieldByName("KSIFRA").SetAsString(code);
  t.FieldByName("BARKOD").SetAsString(barcode);
  t.FieldByName("NAZIV").SetAsString("n" + std::to_string(sifra));
  t.Post();
}

}  // namespace

TEST(DataSetLookup, FindsWhatAWalkFindsThroughInsertsEditsDeletesAndLoads) {
  DataSet t("setArtikli", Defs());
  t.SetIndexFieldName("SIFRA");
  // Few codes, so that many records share one; blanks around some of them;
  // one longer than a bar code, as a point-of-sale code may be.
  const std::vector<std::string> codes = {
      "", " ", "111", " 111", "111  ", "222", "0000000000000", "33 3", "12345678901234567", " 12345678901234567"};
  std::mt19937 rng(5);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const std::string file = std::filesystem::temp_directory_path() / ("brelint-lookup-" + std::to_string(getpid()));

  for (int step = 0; step < 3000; ++step) {
    const size_t what = pick(10);
    if (what < 4 || t.IsEmpty()) {
      Add(t, static_cast<int>(pick(50)), codes[pick(codes.size())], codes[pick(codes.size())]);
    } else if (what < 7) {
      // A code, a bar code or the key (which moves the record) changes.
      t.SetRecNo(static_cast<int>(pick(static_cast<size_t>(t.RecordCount()))) + 1);
      t.Edit();
      const char* field = what == 4 ? "KSIFRA" : what == 5 ? "BARKOD" : "SIFRA";
      if (what == 6)
        t.FieldByName(field).SetAsInteger(static_cast<int>(pick(50)));
      else
        t.FieldByName(field).SetAsString(codes[pick(codes.size())]);
      t.Post();
    } else if (what < 9) {
      t.SetRecNo(static_cast<int>(pick(static_cast<size_t>(t.RecordCount()))) + 1);
      t.Delete();
    } else if (step % 7 == 0) {
      t.SaveToFile(file);
      t.LoadFromFile(file);
    } else if (step % 11 == 0) {
      t.EmptyDataSet();
    }
    for (const std::string& text :
         {std::string("111"), std::string("222"), std::string("0000000000000"), std::string("33 3"), std::string(""),
          std::string(" 111"), std::string("12345678901234567")}) {
      for (const bool noValueIsEmpty : {false, true}) {
        const int before = t.RecNo();
        ASSERT_EQ(t.LocateTrimmed({"KSIFRA", "BARKOD"}, text, noValueIsEmpty), Walk(t, text, noValueIsEmpty))
            << "step " << step << " text '" << text << "'";
        ASSERT_EQ(t.RecNo(), before) << "the lookup leaves the cursor";
      }
    }
  }
  std::filesystem::remove(file);
  EXPECT_THROW(t.LocateTrimmed({"SIFRA"}, "1"), Error) << "only text fields";
  EXPECT_THROW(t.LocateTrimmed({"NIJEDNO"}, "1"), EConvertError);
}

// Bringing a receipt's articles near before its lines are looked up changes
// nothing the table shows or tells, whether it comes before the lookup
// indexes exist or after, and the lookups after it find what a walk finds,
// also once the table has changed again.
TEST(DataSetLookup, PrefetchChangesNothingTheTableShows) {
  const std::vector<std::string> texts = {"111",           "111", "222", "", " ", " 111", "nema", "12345678901234567",
                                          "0000000000000", "860"};
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  auto shown = [](const DataSet& t) {
    std::vector<std::string> rows;
    for (int r = 0; r < t.ShownCount(); ++r)
      for (int c = 0; c < 4; ++c) rows.push_back(t.ShownText(r, c));
    return rows;
  };
  for (const bool lookedUpFirst : {false, true}) {
    DataSet t("setArtikli", Defs());
    t.SetIndexFieldName("SIFRA");
    t.PrefetchTrimmed({"KSIFRA", "BARKOD"}, views);  // on an empty table
    // Shared codes, a code that is another row's bar code, blanks, a long
    // code, a row without any code.
    Add(t, 5, "111", "222");
    Add(t, 2, " 111 ", "");
    Add(t, 9, "222", "111");
    Add(t, 7, "", "   ");
    Add(t, 1, "12345678901234567", "0000000000000");
    t.Append();
    t.FieldByName("SIFRA").SetAsInteger(4);
    t.Post();
    if (lookedUpFirst) t.LocateTrimmed({"KSIFRA", "BARKOD"}, "111");
    t.SetRecNo(3);
    const std::vector<std::string> before = shown(t);
    const bool modified = t.Modified();
    int told = 0;
    t.Subscribe([&told] { ++told; });
    t.PrefetchTrimmed({"KSIFRA", "BARKOD"}, views);
    EXPECT_EQ(shown(t), before);
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.Modified(), modified);
    EXPECT_EQ(told, 0) << "nothing to tell a grid";
    for (int round = 0; round < 2; ++round) {
      for (const std::string& text : texts)
        for (const bool noValueIsEmpty : {false, true})
          EXPECT_EQ(t.LocateTrimmed({"KSIFRA", "BARKOD"}, text, noValueIsEmpty), Walk(t, text, noValueIsEmpty))
              << "text '" << text << "' round " << round;
      // The indexes the prefetch may have built follow the changes.
      t.SetRecNo(1);
      t.Edit();
      t.FieldByName("BARKOD").SetAsString("111");
      t.Post();
      t.PrefetchTrimmed({"KSIFRA", "BARKOD"}, views);
    }
    EXPECT_THROW(t.PrefetchTrimmed({"SIFRA"}, views), Error) << "only text fields";
    EXPECT_THROW(t.PrefetchTrimmed({"NIJEDNO"}, views), EConvertError);
  }
}

// A model of the shown rows kept only from the changes reported must equal
// the table's shown rows after every step.
TEST(DataSetViews, ReportedChangesKeepACopyOfTheShownRowsTrue) {
  DataSet t("setArtikli", Defs());
  t.SetIndexFieldName("SIFRA");
  std::vector<std::string> copy;
  auto row = [&](int r) { return t.ShownText(r, 1) + "|" + t.ShownText(r, 3); };
  auto all = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < t.ShownCount(); ++r) out.push_back(row(r));
    return out;
  };
  int resets = 0;
  t.SubscribeChanges([&](const DataSet::Change& c) {
    switch (c.kind) {
      case DataSet::Change::Reset:
        ++resets;
        copy = all();
        break;
      case DataSet::Change::Cursor:
        break;
      case DataSet::Change::Values:
        copy.at(static_cast<size_t>(c.row)) = row(c.row);
        break;
      case DataSet::Change::Inserted:
        copy.insert(copy.begin() + c.row, row(c.row));
        break;
      case DataSet::Change::Removed:
        copy.erase(copy.begin() + c.row);
        break;
      case DataSet::Change::Moved:
        copy.erase(copy.begin() + c.row);
        copy.insert(copy.begin() + c.to, row(c.to));
        break;
    }
  });
  std::mt19937 rng(9);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int step = 0; step < 2000; ++step) {
    const int what = pick(9);
    if (what == 0) {
      t.Append();
    } else if (what == 1 && !t.IsEmpty()) {
      t.SetRecNo(pick(t.RecordCount()) + 1);
      t.Insert();
    } else if (what == 2 && !t.IsEmpty()) {
      t.SetRecNo(pick(t.RecordCount()) + 1);
    } else if (what == 3) {
      t.Edit();
    } else if (what == 4 && t.GetState() != DataSet::State::Browse) {
      t.FieldByName(pick(2) ? "SIFRA" : "NAZIV").SetAsString(std::to_string(pick(30)));
    } else if (what == 5) {
      t.Post();
    } else if (what == 6) {
      t.Cancel();
    } else if (what == 7 && !t.IsEmpty() && t.GetState() == DataSet::State::Browse) {
      t.Delete();
    } else if (what == 8 && step % 50 == 0) {
      t.EmptyDataSet();
    }
    ASSERT_EQ(copy, all()) << "step " << step;
    ASSERT_EQ(t.ShownCurrent(), t.IsEmpty() && t.GetState() != DataSet::State::Insert ? -1 : t.RecNo() - 1);
  }
  EXPECT_LE(resets, 2000 / 9 / 50 + 5) << "a reset only where the table was emptied";
}

// A listener may come or go while a change is being told: one removed then
// hears nothing more (its owner may be gone), one added hears the next one.
TEST(DataSetViews, ListenersAddedOrRemovedWhileAChangeIsToldAreTakenAsTheyAre) {
  DataSet t("setArtikli", Defs());
  std::vector<std::string> heard;
  int second = 0, added = 0;
  const int first = t.SubscribeChanges([&](const DataSet::Change&) {
    heard.push_back("first");
    if (second) {
      t.Unsubscribe(second);
      second = 0;
      added = t.SubscribeChanges([&](const DataSet::Change&) { heard.push_back("added"); });
    }
  });
  second = t.SubscribeChanges([&](const DataSet::Change&) { heard.push_back("second"); });
  Add(t, 1, "1", "");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "second"), 0) << "removed before its turn";
  EXPECT_EQ(heard.front(), "first");
  EXPECT_GT(std::count(heard.begin(), heard.end(), "added"), 0) << "added in time for the next change";
  heard.clear();
  t.Edit();
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "added"}));
  t.Cancel();
  t.Unsubscribe(first);
  t.Unsubscribe(added);
  heard.clear();
  Add(t, 2, "2", "");
  EXPECT_TRUE(heard.empty()) << "nobody is left listening";
}
