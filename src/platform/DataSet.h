// The table component: an in-memory table with named, typed fields, an
// optional index, a current-record cursor, and a file it is saved to and
// loaded from. The file is a SQLite database; a save writes only the rows
// changed since the last save or load, in one transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Devices.h"

namespace platform {

// A text that is not a valid value for a field, a required field left empty
// at post time, or a value outside a field's range. Ends the calling handler.
class EConvertError : public Error {
 public:
  using Error::Error;
};
// A file that cannot be read or written, or is not such a table.
class EDataSetFileError : public Error {
 public:
  using Error::Error;
};

enum class FieldType { String, Int16, Int32, Float };

struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;           // characters, for strings
  bool required = false;  // must hold a value when posted
  std::optional<double> minValue, maxValue;
};

class DataSet;

// Access to one field of the current record.
class Field {
 public:
  const std::string& FieldName() const;
  // The field's place among the table's fields, as ShownText takes it.
  int Index() const { return index_; }
  FieldType DataType() const;
  bool IsNull() const;
  // The field's text form: integers in decimal, floats in the shortest text
  // of at most 15 significant digits with the system's decimal separator,
  // strings as stored; empty for no value.
  std::string AsString() const;
  // Writes through the text form. An empty text clears the field; a text
  // that is not a number raises EConvertError for a numeric field; a string
  // longer than the field's size is cut to it.
  void SetAsString(const std::string& text);
  int32_t AsInteger() const;  // 0 for no value
  void SetAsInteger(int64_t v);
  double AsFloat() const;  // 0 for no value
  void SetAsFloat(double v);
  void Clear();

 private:
  friend class DataSet;
  Field(DataSet* ds, int index) : ds_(ds), index_(index) {}
  DataSet* ds_;
  int index_;
};

class DataSet {
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  DataSet(std::string tableName, std::vector<FieldDef> defs);
  ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const std::vector<FieldDef>& FieldDefs() const;

  // Keeps posted records in ascending order of an integer field (no values
  // first); walks and FindKey go by it. Empty name: insertion order.
  void SetIndexFieldName(const std::string& name);

  // Fields a file must hold to be this table's: LoadFromFile refuses a
  // table file of another kind as it refuses one that is no table at all,
  // and the file is never overwritten while it is there.
  void SetRequiredFields(std::vector<std::string> names);

  // Replaces the whole content with the file's. A file that is not such a
  // table raises EDataSetFileError naming the file; the table is then left
  // as it was and the file is never overwritten by a later SaveToFile.
  void LoadFromFile(const std::string& path);
  // Writes the table to the file (a record in edit mode is posted first).
  // Only rows changed since the last save to or load from the same file are
  // written; one transaction, so the file holds the old or the new rows.
  void SaveToFile(const std::string& path);
  // Makes the saves so far survive a power cut. A save into the file this
  // table is in step with is whole once it returns (a killed process
  // leaves the old rows or the new ones) but reaches the disk itself only
  // here, at a checkpoint, or when the table lets go of the file. Raises
  // EDataSetFileError when the disk refuses.
  void SyncSaves();
  // Changes not yet saved.
  bool Modified() const;
  // The file last loaded or saved, for the save at the end of the program.
  const std::string& FileName() const;
  // What the last successful SaveToFile did to the file: rows inserted or
  // replaced, rows removed, and whether it wrote the whole table anew.
  struct SaveReport {
    int64_t written = 0;
    int64_t removed = 0;
    bool whole = false;
  };
  const SaveReport& LastSave() const;

  // Cursor and records.
  State GetState() const;
  int RecordCount() const;
  int RecNo() const;  // 1-based position of the current record, 0 when empty
  bool IsEmpty() const;
  bool Eof() const;  // true after moving past the last record, or when empty
  bool Bof() const;  // true after moving before the first record, or when empty
  void First();
  void Next();
  void Prior();
  void Last();
  void MoveBy(int distance);
  void SetRecNo(int recNo);

  // Adds a record at the end (Append) or before the current one (Insert) and
  // puts it in edit mode; it takes its place in index order when posted.
  void Append();
  void Insert();
  // Puts the current record in edit mode; on an empty table adds a record.
  void Edit();
  // Stores the record in edit mode; moving the cursor or saving also posts.
  // A required field without a value raises EConvertError (the record stays
  // in edit mode).
  void Post();
  void Cancel();
  void Delete();
  // Removes every record.
  void EmptyDataSet();
  // Closes the table and creates it again, empty, with the same fields.
  void Recreate();

  // Positions on the record whose index field equals key; on failure the
  // cursor does not move.
  bool FindKey(int64_t key);

  // Record numbers, in table order, of the records whose text in any of the
  // given string fields, with the spaces at both ends removed, equals text
  // (letter case counting). A field without a value holds no text, unless
  // noValueIsEmpty makes it count as an empty one. The cursor does not move.
  // Each field gets a lookup index on first use that follows every change
  // of the table, so the cost does not grow with the number of records.
  std::vector<int> LocateTrimmed(const std::vector<std::string>& fields, const std::string& text,
                                 bool noValueIsEmpty = false);
  // Brings near what LocateTrimmed of each of the texts will read (its
  // lookup index slots, then the records it finds, their values and their
  // texts), asking for all texts at once in each step: a run of lookups
  // that follows, such as the item lines of a receipt, then finds them in
  // the cache instead of waiting on the memory line after line. Changes
  // nothing the table shows: the cursor, the records and their order stay.
  void PrefetchTrimmed(const std::vector<std::string>& fields, const std::vector<std::string_view>& texts);

  // Fields of the current record; names compared without regard to case.
  // An unknown name raises EConvertError.
  Field FieldByName(const std::string& name);
  std::optional<Field> FindField(const std::string& name);
  Field Fields(int index);
  int FieldCount() const;

  // Raised after every change of content or cursor, for grids.
  int Subscribe(std::function<void()> listener);
  void Unsubscribe(int id);

  // The rows as a grid shows them: the records in table order, with the
  // record being inserted at its place among them. Read without moving the
  // cursor; the record in edit or insert mode shows its edit buffer.
  int ShownCount() const;
  // The row of the current record (or of the one being inserted); -1 when
  // there is no row.
  int ShownCurrent() const;
  // A field's text form (as Field::AsString) in a shown row.
  std::string ShownText(int row, int field) const;
  // What a change did to the shown rows, so that a grid can repaint only
  // what changed. Rows count from 0 in the shown rows.
  struct Change {
    enum Kind {
      Reset,     // anything may have changed
      Cursor,    // only the cursor or the end flags moved
      Values,    // the values (or the edit state) of row changed
      Inserted,  // a row was added at row
      Removed,   // the row at row went
      Moved,     // the row at row went and its record now stands at to
    };
    Kind kind = Reset;
    int row = 0;
    int to = 0;
  };
  // Raised with every change, as Subscribe's listeners are.
  int SubscribeChanges(std::function<void(const Change&)> listener);

  // Saves every table that holds unsaved changes to its file, as the
  // program does when it ends. Errors are reported to the handler given.
  static void SaveAllModified(const std::function<void(const std::string&)>& onError);

  struct Impl;

 private:
  friend class Field;
  std::unique_ptr<Impl> impl_;
};

// Shortest decimal text of a double with at most 15 significant digits and
// the system decimal separator, as the table writes floats ("89.9", "1").
std::string FloatToStr(double v);
// Reads a decimal number with either separator; nothing when it is not one.
std::optional<double> StrToFloat(const std::string& text);
// Reads a whole number (optional sign, digits, blanks around); nothing when
// it is not one or does not fit 64 bits.
std::optional<int64_t> StrToInt(const std::string& text);
// The system's decimal separator (from the locale).
char DecimalSeparator();

}  // namespace platform
