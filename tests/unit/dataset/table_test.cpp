// The table in memory: index order, cursor, fields and their conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/DataSet.h"

using namespace platform;

namespace {

// Members after the name are type, text size, required, lowest and highest value. NAZIV is the
// only required field, so a record posted without it is refused. PORESKA_GRUPA takes 0 to 8 only,
// while SIFRA has no limits of its own and gets those of a 16-bit integer.
std::vector<FieldDef> ArticleDefs() {
  return {
      {"KSIFRA", FieldType::String, 20}, {"SIFRA", FieldType::Int16},
      {"BARKOD", FieldType::String, 13}, {"NAZIV", FieldType::String, 36, true},
      {"CENA", FieldType::Float},        {"PORESKA_GRUPA", FieldType::Int16, 0, false, 0.0, 8.0},
  };
}

// Appends a row; an empty key text leaves SIFRA without a value.
void AddRow(DataSet& t, const std::string& sifra, const std::string& naziv) {
  t.Append();
  t.FieldByName("SIFRA").SetAsString(sifra);
  // NAZIV is required, so without this line Post would throw.
  t.FieldByName("NAZIV").SetAsString(naziv);
  t.Post();
}

// Walks with the table's own cursor and does not put it back: afterwards the table stands on its
// last record with Eof set. A test that needs another record must move there again after calling
// this.
std::vector<std::string> Names(DataSet& t) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("NAZIV").AsString());
  return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(NumberTexts, FloatToStrIsTheShortestTextOfAtMost15Digits) {
  // At 17 digits 0.1 + 0.2 is 0.30000000000000004; rounded to 15 it becomes 0.3. Negative zero
  // loses its sign, and exponents are written with a capital E and no plus.
  const std::vector<std::pair<double, std::string>> cases = {
      {89.9, "89.9"},   {1, "1"},    {12.5, "12.5"}, {0.1, "0.1"},       {0.1 + 0.2, "0.3"},
      {-3.25, "-3.25"}, {-0.0, "0"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {123456789012.34, "123456789012.34"},
  };
  for (const auto& [v, text] : cases) {
    EXPECT_EQ(FloatToStr(v), text) << v;
    // Compared with the number the text stands for, not with v: "0.3" reads back as 0.3, which is
    // not the same double as 0.1 + 0.2.
    EXPECT_EQ(StrToFloat(text), std::stod(text)) << text;  // reads its own texts back
  }
}

TEST(NumberTexts, ReadersAcceptBothSeparatorsAndRefuseWhatIsNotANumber) {
  EXPECT_EQ(StrToFloat("12,5"), 12.5);
  EXPECT_EQ(StrToFloat(" 89.9 "), 89.9);
  EXPECT_EQ(StrToFloat("+2"), 2.0);
  EXPECT_EQ(StrToFloat("-.5"), -0.5);
  // A comma and a point may not both appear, an exponent needs digits, and 1e400 is beyond the
  // range of a double. The words inf and nan are refused although the standard library's own
  // readers take them.
  for (const char* bad : {"", " ", "1.2.3", "1,2.3", "abc", "12a", "+-1", "inf", "nan", "1E", "1e400", "."})
    EXPECT_FALSE(StrToFloat(bad).has_value()) << bad;

  EXPECT_EQ(StrToInt("  -42 "), -42);
  EXPECT_EQ(StrToInt("+7"), 7);
  // The largest 64-bit value must still be read; the twenty nines below overflow and must give no
  // value rather than a clipped one.
  EXPECT_EQ(StrToInt("9223372036854775807"), INT64_MAX);
  for (const char* bad : {"", "4.0", "12a", "+-3", "- 3", "99999999999999999999", "0x10"})
    EXPECT_FALSE(StrToInt(bad).has_value()) << bad;
}

TEST(DataSetIndex, PostedRecordsTakeTheirKeyPlaceNullsFirstEqualKeysInPostingOrder) {
  DataSet t("setArtikli", ArticleDefs());
  t.SetIndexFieldName("SIFRA");
  AddRow(t, "5", "e");
  AddRow(t, "3", "c1");
  AddRow(t, "", "none");
  AddRow(t, "3", "c2");
  AddRow(t, "1", "a");
  // Keys in order are none, 1, 3, 3, 5; c1 stands before c2 because it was posted first.
  EXPECT_EQ(Names(t), (V{"none", "a", "c1", "c2", "e"}));

  // A record whose key is edited moves, and behind the records already
  // holding its new key; the cursor goes with it.
  ASSERT_TRUE(t.FindKey(1));
  t.Edit();
  t.FieldByName("SIFRA").SetAsInteger(3);
  t.Post();
  // Record "a" stood second with key 1. With key 3 it goes behind c1 and c2, which makes it the
  // fourth.
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "a");
  EXPECT_EQ(Names(t), (V{"none", "c1", "c2", "a", "e"}));

  // Insert puts the new record before the current one only until it is
  // posted; then it goes to its key place.
  t.First();
  t.Insert();
  t.FieldByName("SIFRA").SetAsInteger(9);
  t.FieldByName("NAZIV").SetAsString("z");
  t.Post();
  EXPECT_EQ(Names(t), (V{"none", "c1", "c2", "a", "e", "z"}));
}

TEST(DataSetIndex, FindKeyHitsTheFirstEqualKeyAndLeavesTheCursorOnAMiss) {
  DataSet t("setArtikli", ArticleDefs());
  t.SetIndexFieldName("sifra");
  for (const char* k : {"10", "20", "20", "30"}) AddRow(t, k, std::string("n") + k);
  // Starts from the last record, so that a miss which moved the cursor would show in RecNo.
  t.Last();
  // 25 falls between two keys and -1 before the first, so both a gap and an end of the index are
  // tried.
  EXPECT_FALSE(t.FindKey(25));
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_FALSE(t.FindKey(-1));
  EXPECT_EQ(t.RecNo(), 4);
  ASSERT_TRUE(t.FindKey(20));
  EXPECT_EQ(t.RecNo(), 2);
  ASSERT_TRUE(t.FindKey(10));
  EXPECT_EQ(t.RecNo(), 1);

  DataSet plain("plain", ArticleDefs());
  // Without an index there is no key to search by, and that is an error, not a plain miss.
  EXPECT_THROW(plain.FindKey(1), Error);
}

TEST(DataSetIndex, ChangingTheIndexResortsAndKeepsTheCurrentRecord) {
  DataSet t("t", ArticleDefs());
  AddRow(t, "3", "first");
  AddRow(t, "1", "second");
  AddRow(t, "2", "third");
  EXPECT_EQ(Names(t), (V{"first", "second", "third"}));
  t.SetRecNo(3);
  t.SetIndexFieldName("SIFRA");
  EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "third");
  // The current record has key 2 among 3, 1 and 2, so sorting moves it from place 3 to place 2 and
  // RecNo follows the record, not the place.
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(Names(t), (V{"second", "third", "first"}));
  t.SetIndexFieldName("");
  // The order in which rows were added must survive the sorting, since it is shown again here.
  EXPECT_EQ(Names(t), (V{"first", "second", "third"}));
  EXPECT_THROW(t.SetIndexFieldName("NEMA"), EConvertError);
}

TEST(DataSetFields, ConversionErrorsNameFieldAndValueAndLeaveTheValue) {
  DataSet t("setArtikli", ArticleDefs());
  // The setters work only on a record being edited. This one is never posted, so its missing NAZIV
  // does not matter.
  t.Append();
  t.FieldByName("SIFRA").SetAsInteger(7);
  t.FieldByName("CENA").SetAsFloat(2.5);
  t.FieldByName("PORESKA_GRUPA").SetAsInteger(3);
  struct Case {
    const char* field;
    std::string text;
    std::string message;
  };
  // Text that cannot be read is quoted in the message; a number that was read but lies outside the
  // range is shown bare, with the limits.
  const std::vector<Case> cases = {
      {"SIFRA", "12a", "'12a' is not a valid integer value for field 'SIFRA'"},
      {"SIFRA", "1.5", "'1.5' is not a valid integer value for field 'SIFRA'"},
      {"SIFRA", "40000", "40000 is not a valid value for field 'SIFRA'. The allowed range is -32768 to 32767"},
      {"PORESKA_GRUPA", "9", "9 is not a valid value for field 'PORESKA_GRUPA'. The allowed range is 0 to 8"},
      {"PORESKA_GRUPA", "-1", "-1 is not a valid value for field 'PORESKA_GRUPA'. The allowed range is 0 to 8"},
      {"CENA", "1,2.3", "'1,2.3' is not a valid floating point value for field 'CENA'"},
  };
  for (const Case& c : cases) {
    Field f = t.FieldByName(c.field);
    const std::string before = f.AsString();
    try {
      f.SetAsString(c.text);
      // Reached only if the setter accepted the text; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << c.field << " took " << c.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(f.AsString(), before) << c.field;
  }
  // One above the 16-bit maximum: the integer setter checks the range just as the text setter
  // does.
  EXPECT_THROW(t.FieldByName("SIFRA").SetAsInteger(32768), EConvertError);
  EXPECT_THROW(t.FieldByName("CENA").SetAsFloat(NAN), EConvertError);
  // The upper limit itself is allowed.
  EXPECT_NO_THROW(t.FieldByName("PORESKA_GRUPA").SetAsString("8"));

  // Reading a text field as a number converts its text, or refuses it.
  t.FieldByName("BARKOD").SetAsString("0042");
  EXPECT_EQ(t.FieldByName("BARKOD").AsInteger(), 42);
  t.FieldByName("KSIFRA").SetAsString("x1");
  EXPECT_THROW(t.FieldByName("KSIFRA").AsFloat(), EConvertError);
}

TEST(DataSetFields, NamesIgnoreCaseTextsAreCutAndEmptyTextClears) {
  DataSet t("setArtikli", ArticleDefs());
  t.Append();
  // KSIFRA holds 20 characters, so the last five of 25 are dropped without an error.
  t.FieldByName("Ksifra").SetAsString(std::string(25, '7'));
  EXPECT_EQ(t.FieldByName("KSIFRA").AsString(), std::string(20, '7'));
  EXPECT_EQ(t.FieldByName("ksifra").FieldName(), "KSIFRA");
  EXPECT_THROW(t.FieldByName("NEMA"), EConvertError);
  EXPECT_FALSE(t.FindField("NEMA").has_value());

  Field cena = t.FieldByName("CENA");
  cena.SetAsString("12,5");
  EXPECT_EQ(cena.AsFloat(), 12.5);
  EXPECT_EQ(cena.AsString(), "12.5");
  // Halves round away from zero here: cutting off would give 12, and so would rounding to the even
  // neighbour.
  EXPECT_EQ(cena.AsInteger(), 13);
  cena.SetAsString("");
  EXPECT_TRUE(cena.IsNull());
  EXPECT_EQ(cena.AsString(), "");
  EXPECT_EQ(cena.AsFloat(), 0);

  t.Cancel();
  EXPECT_THROW(t.FieldByName("CENA").SetAsFloat(1), Error);  // not in edit mode
}

TEST(DataSetEditing, RequiredFieldsAreCheckedAtPostAndTheRecordStaysInEditMode) {
  DataSet t("setArtikli", ArticleDefs());
  t.Append();
  t.FieldByName("SIFRA").SetAsInteger(1);
  try {
    t.Post();
    ADD_FAILURE() << "posted without NAZIV";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "Field 'NAZIV' must have a value");
  }
  EXPECT_EQ(t.GetState(), DataSet::State::Insert);
  // A record still being inserted is not counted until Post succeeds.
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_THROW(t.Next(), EConvertError);  // leaving posts, and that is refused too
  EXPECT_EQ(t.FieldByName("SIFRA").AsInteger(), 1);
  t.FieldByName("NAZIV").SetAsString("x");
  t.Post();
  EXPECT_EQ(t.GetState(), DataSet::State::Browse);
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST(DataSetEditing, LeavingARecordPostsWhatWasTypedAndDropsAnUntouchedNewRow) {
  DataSet t("setArtikli", ArticleDefs());
  t.Edit();  // an empty table gets a record
  EXPECT_EQ(t.GetState(), DataSet::State::Insert);
  t.FieldByName("NAZIV").SetAsString("a");
  t.Append();  // posts "a"
  t.FieldByName("NAZIV").SetAsString("b");
  t.First();  // posts "b"
  EXPECT_EQ(t.RecordCount(), 2);

  t.Append();
  t.Last();  // nothing typed: no record
  EXPECT_EQ(t.RecordCount(), 2);

  t.Edit();
  t.FieldByName("NAZIV").SetAsString("B");
  t.Cancel();
  EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "b");
  t.Edit();
  t.FieldByName("NAZIV").SetAsString("B");
  // Moving away posts the edit first, so "B" stays, unlike the cancelled one above.
  t.Prior();
  EXPECT_EQ(Names(t), (V{"a", "B"}));
}

TEST(DataSetCursor, WalksDeletesAndInsertsKeepTheCursorSensible) {
  DataSet t("t", ArticleDefs());
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_TRUE(t.FieldByName("NAZIV").IsNull());  // no record: no values
  EXPECT_THROW(t.Delete(), Error);

  for (const char* n : {"a", "b", "c"}) AddRow(t, "1", n);
  t.First();
  EXPECT_FALSE(t.Eof());
  // Bof is set by trying to go before the first record; the cursor itself stays on it.
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 1);
  t.Last();
  // Standing on the last record is not yet Eof. Only a Next from there sets it, which lets a loop
  // on Eof visit the last row too.
  EXPECT_FALSE(t.Eof());
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "c");
  // Five back from record 3 would be -2; the move stops at the first record.
  t.MoveBy(-5);
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 1);

  // Without an index Insert places the record before the current one.
  t.SetRecNo(2);
  t.Insert();
  t.FieldByName("NAZIV").SetAsString("ab");
  t.Post();
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(Names(t), (V{"a", "ab", "b", "c"}));

  t.SetRecNo(2);
  t.Delete();
  // After a delete the cursor takes the following record, or the preceding one when the last was
  // deleted, as "c" is below.
  EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "b");
  t.Last();
  t.Delete();
  EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "b");
  EXPECT_EQ(t.RecordCount(), 2);

  // Deleting until empty ends the usual walk.
  t.First();
  while (!t.Eof()) t.Delete();
  EXPECT_TRUE(t.IsEmpty());
}

TEST(DataSetCursor, ManyInsertsAtOnePlaceKeepTheirOrder) {
  // Each insert before the same record halves the room between two order
  // numbers; the table must renumber instead of running out.
  DataSet t("t", ArticleDefs());
  AddRow(t, "1", "first");
  AddRow(t, "1", "last");
  std::vector<std::string> expected = {"first"};
  for (int i = 0; i < 60; ++i) {
    // Record i + 2 is always "last": at i = 0 it is the second, and each insert pushes it one
    // further. Every new row thus lands between the previous one and "last".
    t.SetRecNo(i + 2);
    t.Insert();
    t.FieldByName("NAZIV").SetAsString("n" + std::to_string(i));
    t.Post();
    expected.push_back("n" + std::to_string(i));
  }
  expected.push_back("last");
  EXPECT_EQ(Names(t), expected);
}

TEST(DataSetViews, ListenersHearChangesOfContentAndCursorUntilTheyLeave) {
  DataSet t("t", ArticleDefs());
  int heard = 0;
  const int id = t.Subscribe([&] { ++heard; });
  AddRow(t, "1", "a");
  AddRow(t, "2", "b");
  const int afterAdding = heard;
  // Only growth is checked, since how many calls one change makes is not fixed by this test.
  EXPECT_GT(afterAdding, 0);
  // Adding left the cursor on "b", so this is a real move.
  t.First();
  EXPECT_GT(heard, afterAdding);
  const int afterMove = heard;
  t.First();  // already there: nothing changed
  EXPECT_EQ(heard, afterMove);
  t.EmptyDataSet();
  EXPECT_GT(heard, afterMove);
  t.Unsubscribe(id);
  const int before = heard;
  AddRow(t, "3", "c");
  EXPECT_EQ(heard, before);
}

TEST(DataSetEditing, EmptyAndRecreateRemoveEveryRecordAndKeepTheFields) {
  DataSet t("setArtikli", ArticleDefs());
  t.SetIndexFieldName("SIFRA");
  AddRow(t, "2", "b");
  AddRow(t, "1", "a");
  t.EmptyDataSet();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.Eof());
  AddRow(t, "5", "e");
  t.Recreate();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.FieldCount(), 6);
  AddRow(t, "2", "b");
  AddRow(t, "1", "a");
  EXPECT_EQ(Names(t), (V{"a", "b"}));  // the index stays
}
