#include "platform/DataSet.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <limits>
#include <list>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// The table lives in memory as a vector of records kept in index order. Each
// record carries a stable row id and an order number; the file holds one
// SQLite row per record under that id, so a save rewrites only the records
// changed since the file was last in step with memory. The file also holds
// the field definitions and a token with a generation count: a save goes
// incremental only when the file still carries the token and generation this
// table left in it, otherwise the whole table is written to a fresh file that
// then replaces the old one in a single rename.

namespace platform {

namespace {

using Value = std::variant<std::monostate, int64_t, double, std::string>;

struct Record {
  int64_t id = 0;
  // Position in the order without an index, and the tie-break among equal
  // keys with one. Appended records get numbers kOrdStep apart, so that a
  // record inserted between two others usually finds a number of its own.
  int64_t ord = 0;
  std::vector<Value> values;
  // The record's place among the rows, while the table's count of places
  // known (DataSet::Impl::placesKnown) reaches beyond it; -1 for a record
  // never counted.
  int place = -1;
};

constexpr int64_t kOrdStep = int64_t{1} << 20;
constexpr int64_t kFormat = 1;

// ---- Texts and numbers ------------------------------------------------

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

[[noreturn]] void NotInteger(const FieldDef& d, const std::string& text) {
  throw EConvertError(Quote(text) + " is not a valid integer value for field " + Quote(d.name));
}
[[noreturn]] void NotFloat(const FieldDef& d, const std::string& text) {
  throw EConvertError(Quote(text) + " is not a valid floating point value for field " + Quote(d.name));
}

// The integer range a field accepts: its type's, narrowed by its own limits.
std::pair<int64_t, int64_t> IntegerRange(const FieldDef& d) {
  int64_t lo = d.type == FieldType::Int16 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
  int64_t hi = d.type == FieldType::Int16 ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
  if (d.minValue && *d.minValue > static_cast<double>(lo)) lo = static_cast<int64_t>(std::ceil(*d.minValue));
  if (d.maxValue && *d.maxValue < static_cast<double>(hi)) hi = static_cast<int64_t>(std::floor(*d.maxValue));
  return {lo, hi};
}

int64_t CheckedInteger(const FieldDef& d, int64_t v) {
  const auto [lo, hi] = IntegerRange(d);
  if (v < lo || v > hi)
    throw EConvertError(std::to_string(v) + " is not a valid value for field " + Quote(d.name) +
                        ". The allowed range is " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

double CheckedFloat(const FieldDef& d, double v) {
  if (!std::isfinite(v)) NotFloat(d, FloatToStr(v));
  if ((d.minValue && v < *d.minValue) || (d.maxValue && v > *d.maxValue)) {
    const std::string lo = d.minValue ? FloatToStr(*d.minValue) : "-" + FloatToStr(std::numeric_limits<double>::max());
    const std::string hi = d.maxValue ? FloatToStr(*d.maxValue) : FloatToStr(std::numeric_limits<double>::max());
    throw EConvertError(FloatToStr(v) + " is not a valid value for field " + Quote(d.name) + ". The allowed range is " +
                        lo + " to " + hi);
  }
  return v;
}

std::string CutToSize(const FieldDef& d, std::string text) {
  if (d.size > 0 && text.size() > static_cast<size_t>(d.size)) text.resize(static_cast<size_t>(d.size));
  return text;
}

bool IsNumeric(FieldType t) { return t != FieldType::String; }

// ---- Process-wide lists -------------------------------------------------

std::mutex& ListsMutex() {
  static std::mutex m;
  return m;
}
std::set<DataSet*>& LiveTables() {
  static std::set<DataSet*> s;
  return s;
}
// Files that failed to load as tables: no save may overwrite them while they
// are there, so whatever they hold can still be rescued by hand.
std::set<std::string>& RefusedFiles() {
  static std::set<std::string> s;
  return s;
}

std::string FileKey(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  if (ec) p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void MarkRefused(const std::string& key) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  RefusedFiles().insert(key);
}
void ClearRefused(const std::string& key) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  RefusedFiles().erase(key);
}
// A refusal lasts while the file is there; a removed file protects nothing.
bool IsRefused(const std::string& key, const std::string& path) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  auto it = RefusedFiles().find(key);
  if (it == RefusedFiles().end()) return false;
  if (FileExists(path)) return true;
  RefusedFiles().erase(it);
  return false;
}

int64_t NewToken() {
  static std::mt19937_64 gen([] {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
           static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }());
  int64_t t = 0;
  while (t == 0) t = static_cast<int64_t>(gen() >> 1);
  return t;
}

// ---- SQLite -------------------------------------------------------------

class SqlError : public std::runtime_error {
 public:
  SqlError(int c, const std::string& m) : std::runtime_error(m), code(c) {}
  int code;
};

// A well-formed SQLite file that is not one of our tables.
[[noreturn]] void Foreign(const std::string& why) { throw SqlError(SQLITE_FORMAT, why); }

// Failures of access rather than of content: the file may be a good table
// that is merely locked or unreachable right now.
bool IsAccessProblem(int code) {
  switch (code & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

// SQLite's message, with the system's reason when a call of the system
// failed: "disk I/O error" alone does not tell a full disk.
std::string Message(sqlite3* h, const char* text) {
  std::string msg = text;
  const int rc = h ? sqlite3_extended_errcode(h) : SQLITE_OK;
  const int sys = h ? sqlite3_system_errno(h) : 0;
  if (sys != 0 && ((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_CANTOPEN))
    msg += std::string(": ") + std::strerror(sys);
  return msg;
}

// Kept out of line: the statements' hot paths stay small.
[[noreturn]] [[gnu::noinline, gnu::cold]] void ThrowStepError(sqlite3* db, int rc) {
  throw SqlError(rc, Message(db, sqlite3_errmsg(db)));
}

class Db {
 public:
  Db(const std::string& path, int flags) {
    // A name starting with "file:" would be taken as a URI with options.
    const std::string name = path.rfind("file:", 0) == 0 ? "./" + path : path;
    // A connection serves one table on one thread at a time: no lock
    // around every call into it, which a load of many rows would pay for
    // on every value it reads.
    const int rc = sqlite3_open_v2(name.c_str(), &h_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const std::string msg = h_ ? sqlite3_errmsg(h_) : sqlite3_errstr(rc);
      sqlite3_close_v2(h_);
      h_ = nullptr;
      throw SqlError(rc, msg);
    }
    // The file may come from anywhere: no functions with side effects from
    // its schema, no writes through its own schema.
    sqlite3_db_config(h_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_timeout(h_, 2000);
  }
  ~Db() {
    FinalizeKept();
    sqlite3_close_v2(h_);
  }
  // Closes without copying the write-ahead log into the file: for a file
  // that is no longer the one the log belongs to.
  void CloseWithoutCheckpoint() {
    FinalizeKept();
    sqlite3_db_config(h_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(h_);
    h_ = nullptr;
  }
  // A child process of a fork must not close its parent's connection, nor
  // finalize the statements that belong to it.
  void Abandon() {
    kept_.clear();
    h_ = nullptr;
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  sqlite3* get() const { return h_; }

  void Exec(const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(h_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      const std::string msg = Message(h_, err ? err : sqlite3_errstr(rc));
      sqlite3_free(err);
      throw SqlError(rc, msg);
    }
  }

  // The statement of a text prepared once for the life of the connection:
  // a connection kept open runs the same few statements on every save, and
  // parsing them again each time would cost more than running them.
  sqlite3_stmt* Kept(const std::string& sql) {
    auto it = kept_.find(sql);
    if (it != kept_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    const int rc =
        sqlite3_prepare_v3(h_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) throw SqlError(rc, Message(h_, sqlite3_errmsg(h_)));
    kept_.emplace(sql, st);
    return st;
  }

 private:
  void FinalizeKept() {
    for (auto& [sql, st] : kept_) sqlite3_finalize(st);
    kept_.clear();
  }

  sqlite3* h_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

class Stmt {
 public:
  Stmt(Db& db, const std::string& sql) : db_(db.get()) {
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s_, nullptr);
    if (rc != SQLITE_OK) throw SqlError(rc, Message(db_, sqlite3_errmsg(db_)));
  }
  // The connection's prepared statement of the text when keep is set, else
  // one of its own.
  Stmt(Db& db, const std::string& sql, bool keep) : db_(db.get()), owned_(!keep) {
    if (keep)
      s_ = db.Kept(sql);
    else
      *this = Stmt(db, sql);
  }
  ~Stmt() { Release(); }
  Stmt(Stmt&& o) noexcept : db_(o.db_), s_(std::exchange(o.s_, nullptr)), owned_(o.owned_) {}
  Stmt& operator=(Stmt&& o) noexcept {
    if (this != &o) {
      Release();
      db_ = o.db_;
      s_ = std::exchange(o.s_, nullptr);
      owned_ = o.owned_;
    }
    return *this;
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  sqlite3_stmt* get() const { return s_; }

  // True with a row to read, false when done.
  bool Step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    ThrowStepError(db_, rc);
  }
  void Run() {
    Step();
    sqlite3_reset(s_);
  }
  void Bind(int i, const Value& v) {
    int rc = SQLITE_OK;
    if (const auto* n = std::get_if<int64_t>(&v))
      rc = sqlite3_bind_int64(s_, i, *n);
    else if (const auto* d = std::get_if<double>(&v))
      rc = sqlite3_bind_double(s_, i, *d);
    else if (const auto* t = std::get_if<std::string>(&v))
      // Bytes, not text: code page 1251 goes in and comes out unchanged.
      rc = sqlite3_bind_blob64(s_, i, t->data(), t->size(), SQLITE_STATIC);
    else
      rc = sqlite3_bind_null(s_, i);
    if (rc != SQLITE_OK) throw SqlError(rc, sqlite3_errmsg(db_));
  }
  void Bind(int i, int64_t v) { Bind(i, Value{v}); }
  // A text that need not outlive the call.
  void BindCopy(int i, const std::string& t) {
    if (sqlite3_bind_blob64(s_, i, t.data(), t.size(), SQLITE_TRANSIENT) != SQLITE_OK)
      throw SqlError(sqlite3_errcode(db_), sqlite3_errmsg(db_));
  }

 private:
  // A kept statement goes back to the connection as if new: no read left
  // open, no binding to a text that is about to go.
  void Release() {
    if (!s_) return;
    if (owned_) {
      sqlite3_finalize(s_);
    } else {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
    s_ = nullptr;
  }

  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
  bool owned_ = true;
};

// Runs a statement without rows, such as BEGIN or COMMIT, kept on the
// connection or parsed for this once.
void Run(Db& db, const std::string& sql, bool keep) {
  if (!keep) return db.Exec(sql);
  Stmt(db, sql, true).Run();
}

int FieldTypeCode(FieldType t) {
  switch (t) {
    case FieldType::String:
      return 0;
    case FieldType::Int16:
      return 1;
    case FieldType::Int32:
      return 2;
    case FieldType::Float:
      return 3;
  }
  return 0;
}

std::string ColumnBytes(sqlite3_stmt* st, int col) {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
  const int n = sqlite3_column_bytes(st, col);
  return p && n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

std::string ValueColumns(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += ", f" + std::to_string(i);
  return s;
}

std::string Placeholders(size_t n) {
  std::string s = "?";
  for (size_t i = 1; i < n; ++i) s += ", ?";
  return s;
}

struct FileInfo {
  int64_t token = 0;
  int64_t generation = 0;
};

// Checks that the file holds exactly our three tables and reads its header
// row. The first read also rolls back a save that was cut off.
FileInfo ReadInfo(Db& db, bool keep = false) {
  std::set<std::string> names;
  {
    Stmt s(db, "SELECT type, name FROM sqlite_master", keep);
    while (s.Step()) {
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
      if (!type || !name || std::strcmp(type, "table") != 0) Foreign("the file holds other objects");
      names.insert(name);
    }
  }
  if (names != std::set<std::string>{"dataset_info", "dataset_fields", "dataset_rows"})
    Foreign("the file holds other tables");
  Stmt s(db, "SELECT format, token, generation FROM dataset_info", keep);
  if (!s.Step()) Foreign("the file has no header row");
  for (int i = 0; i < 3; ++i)
    if (sqlite3_column_type(s.get(), i) != SQLITE_INTEGER) Foreign("the header row is damaged");
  if (sqlite3_column_int64(s.get(), 0) != kFormat) Foreign("the file has an unknown format");
  FileInfo info{sqlite3_column_int64(s.get(), 1), sqlite3_column_int64(s.get(), 2)};
  if (s.Step()) Foreign("the file has more than one header row");
  return info;
}

// A copy cut short still opens, and may even read until the missing part.
void CheckLength(Db& db, const std::string& path, bool keep = false) {
  // With a write-ahead log the newest pages may still live in the log,
  // beyond the end of the file itself.
  struct stat wal {};
  if (::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 32) return;
  int64_t pages = 0, pageSize = 0;
  {
    Stmt s(db, "PRAGMA page_count", keep);
    if (s.Step()) pages = sqlite3_column_int64(s.get(), 0);
  }
  {
    Stmt s(db, "PRAGMA page_size", keep);
    if (s.Step()) pageSize = sqlite3_column_int64(s.get(), 0);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw SqlError(SQLITE_IOERR, std::strerror(errno));
  if (pages * pageSize > static_cast<int64_t>(st.st_size)) throw SqlError(SQLITE_CORRUPT, "the file is cut short");
}

std::vector<FieldDef> ReadDefs(Db& db) {
  std::vector<FieldDef> defs;
  Stmt s(db, "SELECT pos, name, type, size, required, min_value, max_value FROM dataset_fields ORDER BY pos");
  while (s.Step()) {
    sqlite3_stmt* st = s.get();
    for (int i : {0, 2, 3, 4})
      if (sqlite3_column_type(st, i) != SQLITE_INTEGER) Foreign("a field definition is damaged");
    if (sqlite3_column_int64(st, 0) != static_cast<int64_t>(defs.size()))
      Foreign("the field definitions are out of order");
    FieldDef d;
    const int nameType = sqlite3_column_type(st, 1);
    if (nameType != SQLITE_BLOB && nameType != SQLITE_TEXT) Foreign("a field has no name");
    d.name = ColumnBytes(st, 1);
    if (d.name.empty()) Foreign("a field has no name");
    switch (sqlite3_column_int64(st, 2)) {
      case 0:
        d.type = FieldType::String;
        break;
      case 1:
        d.type = FieldType::Int16;
        break;
      case 2:
        d.type = FieldType::Int32;
        break;
      case 3:
        d.type = FieldType::Float;
        break;
      default:
        Foreign("a field has an unknown type");
    }
    const int64_t size = sqlite3_column_int64(st, 3);
    if (size < 0 || size > 1 << 20) Foreign("a field has an impossible size");
    d.size = static_cast<int>(size);
    d.required = sqlite3_column_int64(st, 4) != 0;
    for (int i : {5, 6}) {
      const int t = sqlite3_column_type(st, i);
      if (t == SQLITE_NULL) continue;
      if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) Foreign("a field has a damaged range");
      (i == 5 ? d.minValue : d.maxValue) = sqlite3_column_double(st, i);
    }
    defs.push_back(std::move(d));
  }
  if (defs.empty()) Foreign("the file defines no fields");
  return defs;
}

// The key of the index field in a record's values, none without a value.
std::optional<double> KeyIn(const std::vector<Value>& v, int indexField) {
  const Value& x = v[static_cast<size_t>(indexField)];
  if (const auto* i = std::get_if<int64_t>(&x)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&x)) return *d;
  return std::nullopt;
}

// Index order: no value first, equal keys in the order they were posted.
// Without an index field (-1), the order of the order numbers.
bool InIndexOrder(int indexField, const Record& a, const Record& b) {
  if (indexField >= 0) {
    const auto ka = KeyIn(a.values, indexField), kb = KeyIn(b.values, indexField);
    if (ka < kb) return true;
    if (kb < ka) return false;
  }
  return a.ord < b.ord;
}

// What a load read: the rows in the order of their ids, whether that is
// already the table's order, and the numbers the table goes on from.
struct RowsRead {
  std::vector<std::unique_ptr<Record>> rows;
  bool inOrder = true;
  int64_t maxId = std::numeric_limits<int64_t>::min();
  int64_t maxOrd = 0;
};

// Decodes the rows a statement yields, holding each value to its field's
// definition: a file that breaks them is not taken in half. Each value is
// taken from the column's value object, not by a call per question about
// the column: the load reads every value of every row, and each column
// call checks the connection again. Whether the rows already stand in
// index order is seen here, while each row is fresh in the cache, rather
// than by a look through all of them afterwards.
void DecodeRows(Stmt& s, const std::vector<FieldDef>& defs, int indexField, RowsRead& out) {
  sqlite3_stmt* st = s.get();
  const Record* prev = nullptr;
  while (s.Step()) {
    sqlite3_value* id = sqlite3_column_value(st, 0);
    sqlite3_value* ord = sqlite3_column_value(st, 1);
    if (sqlite3_value_type(id) != SQLITE_INTEGER || sqlite3_value_type(ord) != SQLITE_INTEGER)
      Foreign("a row is damaged");
    auto r = std::make_unique<Record>();
    r->id = sqlite3_value_int64(id);
    r->ord = sqlite3_value_int64(ord);
    r->values.resize(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
      const FieldDef& d = defs[i];
      sqlite3_value* v = sqlite3_column_value(st, static_cast<int>(i) + 2);
      const int t = sqlite3_value_type(v);
      if (t == SQLITE_NULL) continue;
      try {
        switch (d.type) {
          case FieldType::String: {
            if (t != SQLITE_BLOB && t != SQLITE_TEXT) Foreign("a text field holds a number");
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            const int n = sqlite3_value_bytes(v);
            if (d.size > 0 && n > d.size) Foreign("a text is longer than its field");
            if (p && n > 0) r->values[i] = std::string(p, static_cast<size_t>(n));
            break;
          }
          case FieldType::Int16:
          case FieldType::Int32:
            if (t != SQLITE_INTEGER) Foreign("an integer field holds something else");
            r->values[i] = CheckedInteger(d, sqlite3_value_int64(v));
            break;
          case FieldType::Float:
            if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) Foreign("a number field holds something else");
            r->values[i] = CheckedFloat(d, sqlite3_value_double(v));
            break;
        }
      } catch (const EConvertError& e) {
        Foreign(e.what());
      }
    }
    if (prev && InIndexOrder(indexField, *r, *prev)) out.inOrder = false;
    out.maxId = std::max(out.maxId, r->id);
    out.maxOrd = std::max(out.maxOrd, r->ord);
    prev = r.get();
    out.rows.push_back(std::move(r));
  }
}

// A load's read transaction, on its own connection or a helper's: the rows
// are read straight from the mapped file, not copied page by page through
// read calls into a cache that a load reads only once.
void BeginReading(Db& db) {
  db.Exec("PRAGMA mmap_size=1073741824");
  db.Exec("BEGIN");
}

// The lowest and the highest id of the rows (0 and 0 for none). Asked
// apart: SQLite answers min or max alone from the end of the id tree, but
// both in one statement by a walk through every row.
std::pair<int64_t, int64_t> IdSpan(Db& db) {
  auto one = [&db](const char* sql) {
    Stmt s(db, sql);
    return s.Step() ? sqlite3_column_int64(s.get(), 0) : 0;
  };
  return {one("SELECT min(id) FROM dataset_rows"), one("SELECT max(id) FROM dataset_rows")};
}

// A large table is read in stretches of ids side by side, by the load's
// own connection and a few more on threads of their own: decoding the
// values and taking fresh memory for the records is most of a load, and it
// divides. There are more stretches than readers, each reader taking the
// next one left, so that a reader that started late (a connection takes a
// while to open) does not hold up the others. Small tables are read by the
// one connection; another one costs more than it saves there.
constexpr int64_t kSideBySideFrom = 20000;
constexpr int64_t kRowsPerStretch = 5000;
constexpr unsigned kMostReaders = 4;
constexpr unsigned kStretchesPerReader = 2;

std::string RowsSql(const std::vector<FieldDef>& defs, bool from, bool below) {
  std::string sql = "SELECT id, ord" + ValueColumns(defs.size()) + " FROM dataset_rows";
  if (from) sql += " WHERE id >= ?1";
  if (below) sql += from ? " AND id < ?2" : " WHERE id < ?2";
  return sql;
}

// The rows with ids in [from, below); no bound where it is absent.
void ReadStretch(Db& db, const std::vector<FieldDef>& defs, int indexField, std::optional<int64_t> from,
                 std::optional<int64_t> below, RowsRead& out) {
  Stmt s(db, RowsSql(defs, from.has_value(), below.has_value()));
  if (from) s.Bind(1, *from);
  if (below) s.Bind(2, *below);
  DecodeRows(s, defs, indexField, out);
}

struct Stretch {
  std::optional<int64_t> from, below;
  RowsRead read;
  std::optional<SqlError> refusal;  // a row this table does not take
  bool failed = false;              // anything else went wrong

  void Read(Db& db, const std::vector<FieldDef>& defs, int indexField) {
    try {
      ReadStretch(db, defs, indexField, from, below, read);
    } catch (const SqlError& e) {
      // Only the value checks' refusals are certain to be what a read in
      // one piece would meet; anything else is left to that read.
      if (e.code == SQLITE_FORMAT)
        refusal = e;
      else
        failed = true;
    } catch (...) {
      failed = true;
    }
  }
};

// The stretches and who takes which.
struct Stretches {
  std::vector<Stretch> parts;
  std::atomic<size_t> next{0};

  void ReadThrough(Db& db, const std::vector<FieldDef>& defs, int indexField) {
    for (size_t k; (k = next.fetch_add(1)) < parts.size();) parts[k].Read(db, defs, indexField);
  }

  // A reader with a connection of its own helps only if that connection
  // sees the file in the state the load's own connection reads it in:
  // another process may have saved in between, or the file may be locked
  // or gone now. Then it leaves the stretches to the others.
  void HelpRead(const std::string& path, const FileInfo& info, const std::vector<FieldDef>& defs, int indexField) {
    std::optional<Db> db;
    try {
      db.emplace(path, SQLITE_OPEN_READWRITE);
      BeginReading(*db);
      const FileInfo seen = ReadInfo(*db);
      if (seen.token != info.token || seen.generation != info.generation) return;
    } catch (...) {
      return;
    }
    ReadThrough(*db, defs, indexField);
    sqlite3_exec(db->get(), "COMMIT", nullptr, nullptr, nullptr);
  }
};

// Reads every row through db, inside its read transaction, in the order of
// the ids; a large table is read in stretches side by side (see above).
RowsRead ReadRows(Db& db, const std::string& path, const FileInfo& info, const std::vector<FieldDef>& defs,
                  int indexField) {
  RowsRead all;
  // The span of the ids, not their count: the count would read every page
  // of the table once more before the reading starts. Ids are handed out
  // one after another, so they are dense but for the rows removed; a table
  // emptied down to a few far apart is read side by side all the same,
  // which costs it the opening of the other connections.
  const auto [lo, hi] = IdSpan(db);
  // Counted without a sign, as ids may take up the whole range of them.
  const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
  const unsigned readers = std::min(kMostReaders, std::max(1u, std::thread::hardware_concurrency()));
  if (span < static_cast<uint64_t>(kSideBySideFrom) || readers < 2) {
    all.rows.reserve(static_cast<size_t>(span + 1));
    ReadStretch(db, defs, indexField, std::nullopt, std::nullopt, all);
    return all;
  }

  Stretches s;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(readers * kStretchesPerReader, span / kRowsPerStretch));
  s.parts.resize(count);
  const uint64_t step = span / count;
  for (size_t k = 1; k < count; ++k) {
    const auto bound = static_cast<int64_t>(static_cast<uint64_t>(lo) + step * k);
    s.parts[k - 1].below = bound;
    s.parts[k].from = bound;
  }
  // The last stretch also takes what the division left over. Ids far
  // apart would make a reservation by the span far too large.
  for (Stretch& p : s.parts)
    p.read.rows.reserve(static_cast<size_t>(std::min<uint64_t>(step + count, 4 * kRowsPerStretch)));

  std::vector<std::thread> helpers;
  helpers.reserve(readers - 1);
  for (unsigned k = 1; k < readers; ++k) {
    try {
      helpers.emplace_back([&] { s.HelpRead(path, info, defs, indexField); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the others read the rest
    }
  }
  s.ReadThrough(db, defs, indexField);
  for (std::thread& t : helpers) t.join();

  if (std::any_of(s.parts.begin(), s.parts.end(), [](const Stretch& p) { return p.failed; })) {
    // Read in one piece, as a small table is, in the state of the file the
    // load's own connection holds: that read meets whatever went wrong.
    ReadStretch(db, defs, indexField, std::nullopt, std::nullopt, all);
    return all;
  }
  // The first refusal in the order of the ids is the one a read in one
  // piece would have stopped at.
  for (const Stretch& p : s.parts)
    if (p.refusal) throw *p.refusal;

  size_t rows = 0;
  for (const Stretch& p : s.parts) rows += p.read.rows.size();
  all.rows.reserve(rows);
  const Record* last = nullptr;
  for (Stretch& p : s.parts) {
    RowsRead& r = p.read;
    if (r.rows.empty()) continue;
    all.inOrder = all.inOrder && r.inOrder && !(last && InIndexOrder(indexField, *r.rows.front(), *last));
    all.maxId = std::max(all.maxId, r.maxId);
    all.maxOrd = std::max(all.maxOrd, r.maxOrd);
    last = r.rows.back().get();
    std::move(r.rows.begin(), r.rows.end(), std::back_inserter(all.rows));
  }
  return all;
}

void SyncPath(const std::string& path, bool directory) {
  const int fd = ::open(path.c_str(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
  if (fd < 0) {
    if (directory) return;  // some file systems keep no directory to flush
    throw SqlError(SQLITE_IOERR, std::strerror(errno));
  }
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0 && !directory) throw SqlError(SQLITE_IOERR, std::strerror(err));
}

std::string NotATableText(const std::string& path, const std::string& why) {
  return "File \"" + path + "\" is not a valid table file (" + why + ")";
}
std::string NotOverwrittenText(const std::string& path) {
  return "File \"" + path + "\" is not a valid table file and is not overwritten";
}
std::string CannotSaveText(const std::string& path, const std::string& why) {
  return "Cannot save file \"" + path + "\" (" + why + ")";
}

// A value's text form, as Field::AsString gives it.
std::string ValueText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return FloatToStr(*d);
  return {};
}

// Spaces at both ends do not count when records are looked up by a text.
std::string_view TrimSpaces(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The records of one string field by their trimmed text. Only texts that
// are not empty once trimmed are kept: an empty code is rare, and indexing
// it would put every record without a bar code under one key. The slots
// lie in one array probed in order from the hash's slot, and a slot holds
// a short text itself (every code and bar code is short): a lookup in a
// large table then costs one miss of the cache for the slot, and none for
// a chain of nodes or for the record's text.
class TextIndex {
 public:
  explicit TextIndex(int field) : field_(field) {}
  int Field() const { return field_; }

  void Add(const Record* r) { Add(r, r->values); }
  void Add(const Record* r, const std::vector<Value>& values) {
    const std::string_view t = TextOf(values);
    if (t.empty()) return;
    if ((used_ + 1) * 2 > slots_.size()) Rehash(live_ + 1);
    Put(Slot::For(t, Hash(t), r));
  }
  void Remove(const Record* r, const std::vector<Value>& values) {
    const std::string_view t = TextOf(values);
    if (t.empty() || slots_.empty()) return;
    for (size_t i = Hash(t) & Mask(); slots_[i].record; i = (i + 1) & Mask()) {
      if (slots_[i].record == r) {
        slots_[i].record = Gone();
        --live_;
        return;
      }
    }
  }
  void Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    used_ = live_ = 0;
  }
  void Reserve(size_t n) {
    if ((used_ + n) * 2 > slots_.size()) Rehash(live_ + n);
  }

  static uint64_t Hash(std::string_view t) { return std::hash<std::string_view>()(t); }

  // Asks the memory for the slot where a lookup of the text with hash h
  // starts, so that the lookups of several fields, or of several texts,
  // wait for their slots together.
  void Prefetch(uint64_t h) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[h & Mask()]);
  }

  // Calls f(record, values) for each record indexed under the text (whose
  // hash is h), with the values the record had when it was indexed, so
  // that the caller can ask for both at once.
  template <typename F>
  void ForEach(std::string_view text, uint64_t h, F&& f) const {
    if (slots_.empty()) return;
    for (size_t i = h & Mask(); slots_[i].record; i = (i + 1) & Mask()) {
      const Slot& s = slots_[i];
      if (s.record == Gone() || !s.Holds(text, h, *this)) continue;
      f(s.record, s.values);
    }
  }

 private:
  struct alignas(32) Slot {
    static constexpr uint8_t kLong = 0xFF;  // the text is only in the record
    static constexpr size_t kShort = 15;
    const Record* record = nullptr;  // none: the end of a probe; Gone(): removed
    // Where the record's values were when it was indexed: a found record's
    // values are asked for together with the record itself.
    const Value* values = nullptr;
    uint8_t length = 0;
    // The text itself, or for a longer one the upper half of its hash.
    char text[kShort] = {};

    static Slot For(std::string_view t, uint64_t h, const Record* r) {
      Slot s;
      s.record = r;
      s.values = r->values.data();
      if (t.size() <= kShort) {
        s.length = static_cast<uint8_t>(t.size());
        std::memcpy(s.text, t.data(), t.size());
      } else {
        s.length = kLong;
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        std::memcpy(s.text, &tag, sizeof tag);
      }
      return s;
    }
    bool Holds(std::string_view t, uint64_t h, const TextIndex& x) const {
      if (length != kLong) return length == t.size() && std::memcmp(text, t.data(), t.size()) == 0;
      const uint32_t tag = static_cast<uint32_t>(h >> 32);
      return t.size() > kShort && std::memcmp(text, &tag, sizeof tag) == 0 && x.TextOf(record->values) == t;
    }
  };
  static_assert(sizeof(Slot) == 32);

  static const Record* Gone() {
    static const Record gone;
    return &gone;
  }
  size_t Mask() const { return slots_.size() - 1; }

  void Put(const Slot& slot, uint64_t h) {
    size_t i = h & Mask();
    while (slots_[i].record && slots_[i].record != Gone()) i = (i + 1) & Mask();
    if (!slots_[i].record) ++used_;
    slots_[i] = slot;
    ++live_;
  }
  void Put(const Slot& slot) { Put(slot, HashOf(slot)); }
  uint64_t HashOf(const Slot& s) const {
    return Hash(s.length == Slot::kLong ? TextOf(s.record->values) : std::string_view(s.text, s.length));
  }
  // At most half the slots in use, removed ones counted, so that a probe
  // stays short; a table grows into a new array twice its size.
  void Rehash(size_t entries) {
    size_t size = 16;
    while (size < entries * 2) size *= 2;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(size, Slot{});
    used_ = live_ = 0;
    for (const Slot& s : old)
      if (s.record && s.record != Gone()) Put(s);
  }

  std::string_view TextOf(const std::vector<Value>& values) const {
    const auto* s = std::get_if<std::string>(&values[static_cast<size_t>(field_)]);
    return s ? TrimSpaces(*s) : std::string_view();
  }

  int field_;
  std::vector<Slot> slots_;  // a power of two of them
  size_t used_ = 0, live_ = 0;
};

}  // namespace

// ---- The table ------------------------------------------------------------

struct DataSet::Impl {
  Impl(std::string name, std::vector<FieldDef> d) : tableName(std::move(name)), defs(std::move(d)) {}

  std::string tableName;
  std::vector<FieldDef> defs;
  std::vector<std::string> requiredFields;
  std::string indexName;
  int indexField = -1;

  std::vector<std::unique_ptr<Record>> rows;  // in index order
  // The rows before this one know their place; a row added, removed or
  // moved changes the places of the rows behind it, which are counted
  // again only when a lookup needs one. Every change of the row list
  // calls PlacesMoveFrom with the first row it touches.
  int placesKnown = 0;
  void PlacesMoveFrom(int row) { placesKnown = std::min(placesKnown, row); }
  int cur = 0;
  bool eof = true, bof = true;

  State state = State::Browse;
  std::vector<Value> buffer;  // the record in edit mode
  bool bufferModified = false;
  int insertPos = 0;

  // Changes since the file was last in step with memory.
  std::unordered_set<const Record*> dirty;
  std::vector<int64_t> removed;
  bool wiped = false;
  int64_t nextId = 1;
  int64_t nextOrd = kOrdStep;

  std::string file, fileKey;
  int64_t token = 0, generation = 0;
  SaveReport lastSave;

  // The connection kept open to the file between incremental saves, so
  // that a save is one commit into the write-ahead log and one sync of it,
  // without the checkpoint and the log's removal that closing costs. It
  // is used only while the path still names the file it was opened on, in
  // the process that opened it.
  std::unique_ptr<Db> kept;
  bool keptWal = false;
  bool unsynced = false;  // commits in the log since its last sync
  std::string keptKey, keptPath;
  pid_t keptPid = 0;
  dev_t keptDev = 0;
  ino_t keptIno = 0;
  // The header row as the kept connection last read or wrote it, and the
  // file's data version then. While no other connection has committed to
  // the file since (the version stands), the file holds what this one
  // left, and its tables and header need no reading again.
  std::optional<FileInfo> keptInfo;
  int64_t keptVersion = 0;

  ~Impl() { DropKept(); }

  bool KeptStillNames(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == keptDev && st.st_ino == keptIno;
  }

  // True when the path still names the file the kept connection is open
  // on, in the process that opened it. A save into that file then needs
  // no other look at it: the name it was opened under leads to it still,
  // and it is there.
  bool HoldsOpen(const std::string& path) const {
    return kept && path == keptPath && keptPid == ::getpid() && KeptStillNames(path);
  }

  void DropKept() {
    if (!kept) return;
    if (keptPid != ::getpid()) {
      kept->Abandon();
    } else if (!KeptStillNames(keptPath)) {
      // The log belongs to the file that was there; copying it into the one
      // there now would spoil that one.
      kept->CloseWithoutCheckpoint();
    }
    kept.reset();
    keptKey.clear();
    keptInfo.reset();
  }

  Db& KeptFor(const std::string& path, const std::string& key) {
    if (kept && (keptKey != key || keptPid != ::getpid() || !KeptStillNames(path))) DropKept();
    if (kept) return *kept;
    auto db = std::make_unique<Db>(path, SQLITE_OPEN_READWRITE);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw SqlError(SQLITE_CANTOPEN, std::strerror(errno));
    // A commit is whole once its pages are in the log: a killed process
    // leaves the old rows or the new ones. The log is not synced per
    // commit (the article check saves once per article written, on the
    // way to the next frame); SyncSaves syncs it once for all of them, and
    // every checkpoint does. Where the log cannot be had (no shared memory
    // on the file system), the rollback journal stays, with all its syncs.
    bool wal = false;
    {
      Stmt mode(*db, "PRAGMA journal_mode=WAL");
      if (mode.Step()) {
        const auto* m = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
        wal = m && std::strcmp(m, "wal") == 0;
      }
    }
    db->Exec(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    keptWal = wal;
    unsynced = false;
    keptInfo.reset();
    kept = std::move(db);
    keptKey = key;
    keptPath = path;
    keptPid = ::getpid();
    keptDev = st.st_dev;
    keptIno = st.st_ino;
    return *kept;
  }

  // A list, so that a listener added while the others are told of a change
  // moves none of them; one removed then is only marked, and dropped once
  // the telling is over. Nothing is copied per change: the grid hears of
  // every move of the cursor.
  struct Listener {
    int id = 0;
    std::function<void(const Change&)> f;
  };
  std::list<Listener> listeners;
  int nextListener = 1;
  int notifying = 0;
  bool listenersGone = false;

  // Lookup indexes of text fields, built on first use and kept in step with
  // every post and delete; a load or an emptying drops them.
  std::vector<TextIndex> textIndexes;
  bool textIndexesBuilt = false;

  int Count() const { return static_cast<int>(rows.size()); }

  // Those listening when the change is told hear of it; one added while
  // it is told hears of the next change, one removed hears no more.
  void Notify(Change c = {}) {
    if (listeners.empty()) return;
    struct Telling {
      Impl& m;
      explicit Telling(Impl& x) : m(x) { ++m.notifying; }
      ~Telling() {
        if (--m.notifying == 0 && m.listenersGone) {
          m.listeners.remove_if([](const Listener& l) { return l.id == 0; });
          m.listenersGone = false;
        }
      }
    } telling(*this);
    size_t left = listeners.size();
    for (auto it = listeners.begin(); left > 0 && it != listeners.end(); ++it, --left)
      if (it->id != 0) it->f(c);
  }
  static Change At(Change::Kind kind, int row, int to = 0) {
    Change c;
    c.kind = kind;
    c.row = row;
    c.to = to;
    return c;
  }

  void IndexAdd(const Record* r) {
    if (textIndexesBuilt)
      for (TextIndex& x : textIndexes) x.Add(r);
  }
  void IndexRemove(const Record* r, const std::vector<Value>& values) {
    if (textIndexesBuilt)
      for (TextIndex& x : textIndexes) x.Remove(r, values);
  }
  void DropTextIndexes() {
    for (TextIndex& x : textIndexes) x.Clear();
    textIndexesBuilt = false;
  }
  void Fill(TextIndex& x) const {
    x.Reserve(rows.size());
    for (const auto& r : rows) x.Add(r.get());
  }
  TextIndex& TextIndexOf(int field) {
    if (!textIndexesBuilt) {
      for (TextIndex& x : textIndexes) Fill(x);
      textIndexesBuilt = true;
    }
    for (TextIndex& x : textIndexes)
      if (x.Field() == field) return x;
    TextIndex& x = textIndexes.emplace_back(field);
    Fill(x);
    return x;
  }
  // The text fields named, for a lookup by text; a field that is not a text
  // raises Error, an unknown name EConvertError.
  std::vector<int> TextColumns(DataSet& ds, const std::vector<std::string>& fields) const {
    std::vector<int> columns;
    for (const std::string& name : fields) {
      const Field f = ds.FieldByName(name);
      if (f.DataType() != FieldType::String)
        throw Error(tableName + ": Field " + Quote(name) + " is not a text and cannot be looked up");
      columns.push_back(f.Index());
    }
    return columns;
  }
  // The lookup indexes of the columns; all are built before any is taken,
  // since building one may move the others.
  std::vector<const TextIndex*> TextIndexesOf(const std::vector<int>& columns) {
    for (int c : columns) TextIndexOf(c);
    std::vector<const TextIndex*> out;
    for (int c : columns) out.push_back(&TextIndexOf(c));
    return out;
  }

  // Every cache line of a record's values, which a found record's fields
  // are read from: a record's values span several lines.
  void PrefetchValues(const Value* values) const {
    const char* p = reinterpret_cast<const char*>(values);
    const char* end = reinterpret_cast<const char*>(values + defs.size());
    if (p == end) return;
    for (; p < end; p += 64) __builtin_prefetch(p);
    __builtin_prefetch(end - 1);  // the line the last value ends in, when they do not start on one
  }
  // What reading a found record's fields goes on to: its entry in the row
  // list (the cursor reaches the record through it) and the texts too long
  // to be held inside the values. Asked for together, once the record and
  // its values are at hand, rather than each when its field is read.
  // The records the indexes hold under a text, each asked for with its
  // values as it is found.
  void FoundNear(const std::vector<const TextIndex*>& indexes, std::string_view text, uint64_t h,
                 std::vector<const Record*>& records) const {
    for (const TextIndex* x : indexes)
      x->ForEach(text, h, [&](const Record* r, const Value* values) {
        __builtin_prefetch(r);
        PrefetchValues(values);
        records.push_back(r);
      });
  }
  void PrefetchHeld(const Record* r) const {
    if (r->place >= 0 && r->place < placesKnown) __builtin_prefetch(&rows[static_cast<size_t>(r->place)]);
    for (const Value& v : r->values) {
      const auto* s = std::get_if<std::string>(&v);
      if (!s || s->empty()) continue;
      const char* d = s->data();
      const auto* inside = reinterpret_cast<const char*>(s);
      if (d >= inside && d < inside + sizeof(std::string)) continue;
      __builtin_prefetch(d);
      __builtin_prefetch(d + s->size() - 1);
    }
  }

  // The position of a record, by the order the rows are kept in: its
  // place, counted again for the rows behind the last change first. A
  // place below placesKnown is right (see PlacesMoveFrom), so a lookup
  // does not have to look at the row list.
  int PositionOf(const Record* r) {
    if (r->place >= 0 && r->place < placesKnown) return r->place;
    for (int i = placesKnown; i < Count(); ++i) rows[static_cast<size_t>(i)]->place = i;
    placesKnown = Count();
    return r->place >= 0 && r->place < Count() && rows[static_cast<size_t>(r->place)].get() == r ? r->place : -1;
  }

  std::optional<double> KeyOf(const std::vector<Value>& v) const { return KeyIn(v, indexField); }

  bool Less(const Record& a, const Record& b) const { return InIndexOrder(indexField, a, b); }

  int PlaceOf(const Record& r) const {
    auto it = std::upper_bound(rows.begin(), rows.end(), r,
                               [this](const Record& x, const std::unique_ptr<Record>& y) { return Less(x, *y); });
    return static_cast<int>(it - rows.begin());
  }

  void Sort() {
    placesKnown = 0;
    const auto less = [this](const std::unique_ptr<Record>& a, const std::unique_ptr<Record>& b) {
      return Less(*a, *b);
    };
    // A file mostly holds its rows in the order they were added, which is
    // usually the index order already: one look through them is cheaper
    // than a sort.
    if (!std::is_sorted(rows.begin(), rows.end(), less)) std::stable_sort(rows.begin(), rows.end(), less);
  }

  // The index field of that name among the fields given, -1 for none.
  static int ResolveIndex(const std::vector<FieldDef>& defs, const std::string& name) {
    if (name.empty()) return -1;
    for (size_t i = 0; i < defs.size(); ++i)
      if (SameName(defs[i].name, name)) return IsNumeric(defs[i].type) ? static_cast<int>(i) : -1;
    return -1;
  }

  int64_t TakeOrd() {
    const int64_t o = nextOrd;
    nextOrd += kOrdStep;
    return o;
  }

  // An order number between the record at p and the one before it.
  int64_t OrdBefore(int p) {
    int64_t lo = 0, hi = 0;
    auto bounds = [&] {
      hi = rows[static_cast<size_t>(p)]->ord;
      lo = p > 0 ? rows[static_cast<size_t>(p) - 1]->ord : hi - 2 * kOrdStep;
    };
    bounds();
    if (hi - lo < 2) {
      // The gap is used up: spread the numbers again. Every record changes
      // in the file, which is rare enough to pay for once.
      for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->ord = static_cast<int64_t>(i + 1) * kOrdStep;
        dirty.insert(rows[i].get());
      }
      nextOrd = static_cast<int64_t>(rows.size() + 1) * kOrdStep;
      bounds();
    }
    return lo + (hi - lo) / 2;
  }

  // A field handle may outlive a load that brought fewer fields.
  const FieldDef& DefAt(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= defs.size())
      throw Error(tableName + ": field index " + std::to_string(i) + " out of range");
    return defs[static_cast<size_t>(i)];
  }

  const Value& Get(int i) const {
    static const Value kNull;
    DefAt(i);
    if (state != State::Browse) return buffer[static_cast<size_t>(i)];
    if (rows.empty()) return kNull;
    return rows[static_cast<size_t>(cur)]->values[static_cast<size_t>(i)];
  }

  void Set(int i, Value v) {
    DefAt(i);
    if (state == State::Browse) throw Error("Table " + Quote(tableName) + " is not in edit or insert mode");
    buffer[static_cast<size_t>(i)] = std::move(v);
    bufferModified = true;
    Notify(At(Change::Values, ShownCurrent()));
  }

  int ShownCurrent() const {
    if (state == State::Insert) return std::clamp(insertPos, 0, Count());
    return rows.empty() ? -1 : cur;
  }

  void BeginInsert(int pos) {
    insertPos = pos;
    buffer.assign(defs.size(), Value{});
    bufferModified = false;
    state = State::Insert;
    eof = bof = false;
    Notify(At(Change::Inserted, ShownCurrent()));
  }

  void Post() {
    if (state == State::Browse) return;
    for (size_t i = 0; i < defs.size(); ++i)
      if (defs[i].required && std::holds_alternative<std::monostate>(buffer[i]))
        throw EConvertError("Field " + Quote(defs[i].name) + " must have a value");
    Change change = At(Change::Values, cur);
    if (state == State::Edit) {
      Record* r = rows[static_cast<size_t>(cur)].get();
      const bool moves = indexField >= 0 && KeyOf(buffer) != KeyOf(r->values);
      IndexRemove(r, r->values);
      r->values = std::move(buffer);
      IndexAdd(r);
      dirty.insert(r);
      if (moves) {
        const int from = cur;
        // A changed key counts as posted anew: it goes after the records
        // that already hold that key.
        std::unique_ptr<Record> owned = std::move(rows[static_cast<size_t>(cur)]);
        rows.erase(rows.begin() + cur);
        owned->ord = TakeOrd();
        cur = PlaceOf(*owned);
        PlacesMoveFrom(std::min(from, cur));
        rows.insert(rows.begin() + cur, std::move(owned));
        change = At(Change::Moved, from, cur);
      }
    } else {
      auto r = std::make_unique<Record>();
      r->id = nextId++;
      r->values = std::move(buffer);
      const int pos = std::clamp(insertPos, 0, Count());
      r->ord = (indexField >= 0 || pos >= Count()) ? TakeOrd() : OrdBefore(pos);
      cur = PlaceOf(*r);
      dirty.insert(r.get());
      IndexAdd(r.get());
      PlacesMoveFrom(cur);
      rows.insert(rows.begin() + cur, std::move(r));
      change = At(Change::Moved, pos, cur);
    }
    buffer.clear();
    bufferModified = false;
    state = State::Browse;
    eof = bof = false;
    Notify(change);
  }

  void Cancel() {
    if (state == State::Browse) return;
    const Change change = state == State::Insert ? At(Change::Removed, ShownCurrent()) : At(Change::Values, cur);
    buffer.clear();
    bufferModified = false;
    state = State::Browse;
    eof = bof = rows.empty();
    Notify(change);
  }

  // Leaving a record posts what was typed into it; a record left untouched
  // is dropped, so an empty new row does not end up in the table.
  void CheckBrowse() {
    if (state == State::Browse) return;
    if (bufferModified)
      Post();
    else
      Cancel();
  }

  void MoveTo(int newCur, bool newEof, bool newBof) {
    if (rows.empty()) newCur = 0, newEof = newBof = true;
    if (newCur == cur && newEof == eof && newBof == bof) return;
    cur = newCur;
    eof = newEof;
    bof = newBof;
    Notify(At(Change::Cursor, cur));
  }

  void Clear() {
    if (!rows.empty()) wiped = true;
    if (wiped) removed.clear();
    rows.clear();
    placesKnown = 0;
    DropTextIndexes();
    dirty.clear();
    cur = 0;
    eof = bof = true;
  }

  void MarkInStep(const std::string& path, const std::string& key, int64_t tok, int64_t gen) {
    file = path;
    fileKey = key;
    token = tok;
    generation = gen;
    dirty.clear();
    removed.clear();
    wiped = false;
  }

  bool Modified() const {
    return wiped || !dirty.empty() || !removed.empty() || (state != State::Browse && bufferModified);
  }

  void InsertRowsInto(Db& db, const std::vector<const Record*>& list, bool keep = false) {
    Stmt ins(db,
             "INSERT OR REPLACE INTO dataset_rows(id, ord" + ValueColumns(defs.size()) + ") VALUES(" +
                 Placeholders(defs.size() + 2) + ")",
             keep);
    for (const Record* r : list) {
      ins.Bind(1, r->id);
      ins.Bind(2, r->ord);
      for (size_t i = 0; i < defs.size(); ++i) ins.Bind(static_cast<int>(i) + 3, r->values[i]);
      ins.Run();
    }
  }

  // Writes the changes into the file in one transaction. False when the file
  // is no longer the one this table left, so that it must be written whole.
  bool SaveChanges(const std::string& path, bool heldOpen) {
    bool checked = false;
    const bool nothing = !Modified();
    try {
      Db& db = heldOpen ? *kept : KeptFor(path, fileKey);
      // A save with nothing to write only reads: it must still find the
      // file as this table left it, or the file is written whole.
      Run(db, nothing ? "BEGIN" : "BEGIN IMMEDIATE", true);
      int64_t version = 0;
      {
        Stmt v(db, "PRAGMA data_version", true);
        if (v.Step()) version = sqlite3_column_int64(v.get(), 0);
      }
      const FileInfo info = keptInfo && version == keptVersion ? *keptInfo : ReadInfo(db, true);
      CheckLength(db, path, true);
      checked = true;
      keptInfo = info;
      keptVersion = version;
      const bool asLeft = info.token == token && info.generation == generation;
      if (!asLeft || nothing) {
        Run(db, "ROLLBACK", true);
        if (!asLeft) return false;
        lastSave = {0, 0, false};
        return true;
      }
      const int64_t start = sqlite3_total_changes64(db.get());
      if (wiped) {
        Run(db, "DELETE FROM dataset_rows", true);
      } else if (!removed.empty()) {
        Stmt del(db, "DELETE FROM dataset_rows WHERE id = ?", true);
        for (int64_t id : removed) {
          del.Bind(1, id);
          del.Run();
        }
      }
      const int64_t afterRemoval = sqlite3_total_changes64(db.get());
      std::vector<const Record*> list(dirty.begin(), dirty.end());
      std::sort(list.begin(), list.end(), [](const Record* a, const Record* b) { return a->id < b->id; });
      InsertRowsInto(db, list, true);
      const int64_t afterWrite = sqlite3_total_changes64(db.get());
      {
        Stmt gen(db, "UPDATE dataset_info SET generation = ?", true);
        gen.Bind(1, generation + 1);
        gen.Run();
      }
      Run(db, "COMMIT", true);
      keptInfo = FileInfo{token, generation + 1};
      unsynced = keptWal;
      lastSave = {afterWrite - afterRemoval, afterRemoval - start, false};
    } catch (const SqlError& e) {
      if (kept && sqlite3_get_autocommit(kept->get()) == 0)
        sqlite3_exec(kept->get(), "ROLLBACK", nullptr, nullptr, nullptr);
      DropKept();
      if (!checked && !IsAccessProblem(e.code)) {
        MarkRefused(FileKey(path));
        throw EDataSetFileError(NotOverwrittenText(path));
      }
      throw EDataSetFileError(CannotSaveText(path, e.what()));
    }
    MarkInStep(file, fileKey, token, generation + 1);
    return true;
  }

  // Only a missing file or one of our tables may be replaced.
  static void CheckReplaceable(const std::string& path, const std::string& key) {
    if (!FileExists(path)) return;
    // The rename would replace a write-protected file as easily as any.
    if (::access(path.c_str(), W_OK) != 0) throw EDataSetFileError(CannotSaveText(path, std::strerror(errno)));
    try {
      Db db(path, SQLITE_OPEN_READWRITE);
      db.Exec("BEGIN");
      ReadInfo(db);
      CheckLength(db, path);
      db.Exec("COMMIT");
    } catch (const SqlError& e) {
      if (IsAccessProblem(e.code)) throw EDataSetFileError(CannotSaveText(path, e.what()));
      MarkRefused(key);
      throw EDataSetFileError(NotOverwrittenText(path));
    }
  }

  // Builds the whole table in a file beside the target and renames it over
  // the target, so the target holds either its old content or the new one.
  void SaveWhole(const std::string& path, const std::string& key) {
    // Closing copies the log into the old file first; the rename below then
    // leaves no log behind that belongs to it.
    DropKept();
    CheckReplaceable(path, key);
    const std::string tmp = path + "-new";
    ::unlink(tmp.c_str());
    for (const char* extra : {"-journal", "-wal", "-shm"}) ::unlink((tmp + extra).c_str());
    const int64_t newToken = NewToken();
    try {
      {
        Db db(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Nobody opens the new file before the rename, so it needs no
        // journal; it is flushed once, as a whole, below.
        db.Exec("PRAGMA journal_mode=OFF");
        db.Exec("PRAGMA synchronous=OFF");
        db.Exec("BEGIN");
        db.Exec(
            "CREATE TABLE dataset_info(format INTEGER NOT NULL, name BLOB NOT NULL, token INTEGER NOT NULL, "
            "generation INTEGER NOT NULL)");
        db.Exec(
            "CREATE TABLE dataset_fields(pos INTEGER PRIMARY KEY, name BLOB NOT NULL, type INTEGER NOT NULL, "
            "size INTEGER NOT NULL, required INTEGER NOT NULL, min_value REAL, max_value REAL)");
        db.Exec("CREATE TABLE dataset_rows(id INTEGER PRIMARY KEY, ord INTEGER NOT NULL" + ValueColumns(defs.size()) +
                ")");
        {
          Stmt info(db, "INSERT INTO dataset_info VALUES(?, ?, ?, 1)");
          info.Bind(1, kFormat);
          info.BindCopy(2, tableName);
          info.Bind(3, newToken);
          info.Run();
        }
        {
          Stmt f(db, "INSERT INTO dataset_fields VALUES(?, ?, ?, ?, ?, ?, ?)");
          for (size_t i = 0; i < defs.size(); ++i) {
            const FieldDef& d = defs[i];
            f.Bind(1, static_cast<int64_t>(i));
            f.BindCopy(2, d.name);
            f.Bind(3, FieldTypeCode(d.type));
            f.Bind(4, d.size);
            f.Bind(5, d.required ? 1 : 0);
            f.Bind(6, d.minValue ? Value{*d.minValue} : Value{});
            f.Bind(7, d.maxValue ? Value{*d.maxValue} : Value{});
            f.Run();
          }
        }
        std::vector<const Record*> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(r.get());
        InsertRowsInto(db, list);
        db.Exec("COMMIT");
        // The file is born in write-ahead-log mode, so the first save into
        // it does not have to change the mode with a journal of its own.
        db.Exec("PRAGMA journal_mode=WAL");
      }
      SyncPath(tmp, false);
      // A journal or log left beside the target belongs to no save of the
      // new file; the next opener would play it back into it.
      ::unlink((path + "-journal").c_str());
      ::unlink((path + "-wal").c_str());
      ::unlink((path + "-shm").c_str());
      if (::rename(tmp.c_str(), path.c_str()) != 0) throw SqlError(SQLITE_CANTOPEN, std::strerror(errno));
      std::string dir = std::filesystem::path(path).parent_path().string();
      SyncPath(dir.empty() ? "." : dir, true);
    } catch (const SqlError& e) {
      ::unlink(tmp.c_str());
      throw EDataSetFileError(CannotSaveText(path, e.what()));
    }
    lastSave = {Count(), 0, true};
    MarkInStep(path, key, newToken, 1);
  }
};

// ---- Field ----------------------------------------------------------------

const std::string& Field::FieldName() const { return ds_->impl_->DefAt(index_).name; }
FieldType Field::DataType() const { return ds_->impl_->DefAt(index_).type; }
bool Field::IsNull() const { return std::holds_alternative<std::monostate>(ds_->impl_->Get(index_)); }

std::string Field::AsString() const { return ValueText(ds_->impl_->Get(index_)); }

void Field::SetAsString(const std::string& text) {
  DataSet::Impl& m = *ds_->impl_;
  const FieldDef& d = m.DefAt(index_);
  if (text.empty()) return m.Set(index_, Value{});
  switch (d.type) {
    case FieldType::String:
      return m.Set(index_, CutToSize(d, text));
    case FieldType::Int16:
    case FieldType::Int32: {
      const auto n = StrToInt(text);
      if (!n) NotInteger(d, text);
      return m.Set(index_, CheckedInteger(d, *n));
    }
    case FieldType::Float: {
      const auto f = StrToFloat(text);
      if (!f) NotFloat(d, text);
      return m.Set(index_, CheckedFloat(d, *f));
    }
  }
}

int32_t Field::AsInteger() const {
  const FieldDef& d = ds_->impl_->DefAt(index_);
  const Value& v = ds_->impl_->Get(index_);
  int64_t n = 0;
  if (const auto* i = std::get_if<int64_t>(&v)) {
    n = *i;
  } else if (const auto* f = std::get_if<double>(&v)) {
    if (!(std::fabs(*f) < 2147483648.0)) NotInteger(d, FloatToStr(*f));
    n = std::llround(*f);
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    const auto parsed = StrToInt(*s);
    if (!parsed) NotInteger(d, *s);
    n = *parsed;
  }
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    NotInteger(d, std::to_string(n));
  return static_cast<int32_t>(n);
}

void Field::SetAsInteger(int64_t v) {
  DataSet::Impl& m = *ds_->impl_;
  const FieldDef& d = m.DefAt(index_);
  switch (d.type) {
    case FieldType::String:
      return m.Set(index_, CutToSize(d, std::to_string(v)));
    case FieldType::Int16:
    case FieldType::Int32:
      return m.Set(index_, CheckedInteger(d, v));
    case FieldType::Float:
      return m.Set(index_, CheckedFloat(d, static_cast<double>(v)));
  }
}

double Field::AsFloat() const {
  const FieldDef& d = ds_->impl_->DefAt(index_);
  const Value& v = ds_->impl_->Get(index_);
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* f = std::get_if<double>(&v)) return *f;
  if (const auto* s = std::get_if<std::string>(&v)) {
    const auto parsed = StrToFloat(*s);
    if (!parsed) NotFloat(d, *s);
    return *parsed;
  }
  return 0;
}

void Field::SetAsFloat(double v) {
  DataSet::Impl& m = *ds_->impl_;
  const FieldDef& d = m.DefAt(index_);
  switch (d.type) {
    case FieldType::String:
      return m.Set(index_, CutToSize(d, FloatToStr(v)));
    case FieldType::Int16:
    case FieldType::Int32:
      if (!(std::fabs(v) < 9.0e18)) NotInteger(d, FloatToStr(v));
      return m.Set(index_, CheckedInteger(d, std::llround(v)));
    case FieldType::Float:
      return m.Set(index_, CheckedFloat(d, v));
  }
}

void Field::Clear() { ds_->impl_->Set(index_, Value{}); }

// ---- DataSet ----------------------------------------------------------------

DataSet::DataSet(std::string tableName, std::vector<FieldDef> defs)
    : impl_(std::make_unique<Impl>(std::move(tableName), std::move(defs))) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  LiveTables().insert(this);
}

DataSet::~DataSet() {
  std::lock_guard<std::mutex> lock(ListsMutex());
  LiveTables().erase(this);
}

const std::vector<FieldDef>& DataSet::FieldDefs() const { return impl_->defs; }

void DataSet::SetIndexFieldName(const std::string& name) {
  Impl& m = *impl_;
  m.CheckBrowse();
  int field = -1;
  if (!name.empty()) {
    auto f = FindField(name);
    if (!f) throw EConvertError(m.tableName + ": Field " + Quote(name) + " not found");
    if (!IsNumeric(f->DataType()))
      throw Error(m.tableName + ": Field " + Quote(name) + " is not a number and cannot be an index");
    field = f->index_;
  }
  const Record* current = m.rows.empty() ? nullptr : m.rows[static_cast<size_t>(m.cur)].get();
  m.indexName = name;
  m.indexField = field;
  m.Sort();
  for (int i = 0; i < m.Count(); ++i)
    if (m.rows[static_cast<size_t>(i)].get() == current) m.cur = i;
  m.Notify();
}

void DataSet::SetRequiredFields(std::vector<std::string> names) { impl_->requiredFields = std::move(names); }

void DataSet::LoadFromFile(const std::string& path) {
  Impl& m = *impl_;
  if (!FileExists(path)) throw EDataSetFileError("Cannot open file \"" + path + "\": the file does not exist");
  const std::string key = FileKey(path);
  FileInfo info;
  std::vector<FieldDef> defs;
  RowsRead read;
  try {
    // Opened for writing so that a save cut off by a crash is rolled back.
    Db db(path, SQLITE_OPEN_READWRITE);
    BeginReading(db);
    info = ReadInfo(db);
    CheckLength(db, path);
    defs = ReadDefs(db);
    for (const std::string& name : m.requiredFields) {
      const bool held = std::any_of(defs.begin(), defs.end(),
                                    [&](const FieldDef& d) { return strcasecmp(d.name.c_str(), name.c_str()) == 0; });
      if (!held) {
        MarkRefused(key);
        throw EDataSetFileError("File \"" + path + "\" holds another table (it has no field " + name +
                                ") and is not overwritten; once it is moved away a new one is written");
      }
    }
    read = ReadRows(db, path, info, defs, Impl::ResolveIndex(defs, m.indexName));
    db.Exec("COMMIT");
  } catch (const SqlError& e) {
    if (IsAccessProblem(e.code))
      throw EDataSetFileError("Cannot read file \"" + path + "\" (" + std::string(e.what()) + ")");
    MarkRefused(key);
    throw EDataSetFileError(NotATableText(path, e.what()));
  }
  ClearRefused(key);

  // Everything is read: only now does the table change.
  m.buffer.clear();
  m.bufferModified = false;
  m.state = State::Browse;
  m.defs = std::move(defs);
  m.rows = std::move(read.rows);
  m.DropTextIndexes();
  // A field index from before may now name another field, or none.
  m.textIndexes.clear();
  m.indexField = Impl::ResolveIndex(m.defs, m.indexName);
  if (read.inOrder)
    m.placesKnown = 0;
  else
    m.Sort();
  m.nextId = m.rows.empty() ? 1 : std::max<int64_t>(1, read.maxId + 1);
  m.nextOrd = m.rows.empty() ? kOrdStep : std::max(kOrdStep, read.maxOrd + kOrdStep);
  m.cur = 0;
  m.eof = m.bof = m.rows.empty();
  m.MarkInStep(path, key, info.token, info.generation);
  m.Notify();
}

void DataSet::SaveToFile(const std::string& path) {
  Impl& m = *impl_;
  m.CheckBrowse();
  const bool heldOpen = m.HoldsOpen(path);
  const std::string key = heldOpen ? m.keptKey : FileKey(path);
  if (IsRefused(key, path)) throw EDataSetFileError(NotOverwrittenText(path));
  if (!m.file.empty() && key == m.fileKey && (heldOpen || FileExists(path)) && m.SaveChanges(path, heldOpen)) return;
  m.SaveWhole(path, key);
}

void DataSet::SyncSaves() {
  Impl& m = *impl_;
  if (!m.kept || !m.unsynced) return;
  try {
    SyncPath(m.keptPath + "-wal", false);
  } catch (const SqlError& e) {
    throw EDataSetFileError(CannotSaveText(m.keptPath, e.what()));
  }
  m.unsynced = false;
}

bool DataSet::Modified() const { return impl_->Modified(); }
const std::string& DataSet::FileName() const { return impl_->file; }
const DataSet::SaveReport& DataSet::LastSave() const { return impl_->lastSave; }

DataSet::State DataSet::GetState() const { return impl_->state; }
int DataSet::RecordCount() const { return impl_->Count(); }

int DataSet::RecNo() const {
  const Impl& m = *impl_;
  if (m.state == State::Insert) return m.insertPos + 1;
  return m.rows.empty() ? 0 : m.cur + 1;
}

bool DataSet::IsEmpty() const { return impl_->rows.empty(); }
bool DataSet::Eof() const { return impl_->eof; }
bool DataSet::Bof() const { return impl_->bof; }

void DataSet::First() {
  impl_->CheckBrowse();
  impl_->MoveTo(0, false, false);
}

void DataSet::Next() {
  Impl& m = *impl_;
  m.CheckBrowse();
  if (m.cur + 1 < m.Count())
    m.MoveTo(m.cur + 1, false, false);
  else
    m.MoveTo(m.cur, true, false);
}

void DataSet::Prior() {
  Impl& m = *impl_;
  m.CheckBrowse();
  if (m.cur > 0)
    m.MoveTo(m.cur - 1, false, false);
  else
    m.MoveTo(0, false, true);
}

void DataSet::Last() {
  impl_->CheckBrowse();
  impl_->MoveTo(impl_->Count() - 1, false, false);
}

void DataSet::MoveBy(int distance) {
  Impl& m = *impl_;
  m.CheckBrowse();
  if (distance == 0) return;
  const int64_t target = static_cast<int64_t>(m.cur) + distance;
  if (target >= m.Count())
    m.MoveTo(m.Count() - 1, true, false);
  else if (target < 0)
    m.MoveTo(0, false, true);
  else
    m.MoveTo(static_cast<int>(target), false, false);
}

void DataSet::SetRecNo(int recNo) {
  Impl& m = *impl_;
  m.CheckBrowse();
  if (recNo >= 1 && recNo <= m.Count()) m.MoveTo(recNo - 1, false, false);
}

void DataSet::Append() {
  impl_->CheckBrowse();
  impl_->BeginInsert(impl_->Count());
}

void DataSet::Insert() {
  impl_->CheckBrowse();
  impl_->BeginInsert(impl_->rows.empty() ? 0 : impl_->cur);
}

void DataSet::Edit() {
  Impl& m = *impl_;
  if (m.state != State::Browse) return;
  if (m.rows.empty()) return m.BeginInsert(0);
  m.buffer = m.rows[static_cast<size_t>(m.cur)]->values;
  m.bufferModified = false;
  m.state = State::Edit;
  m.Notify(Impl::At(Change::Values, m.cur));
}

void DataSet::Post() { impl_->Post(); }
void DataSet::Cancel() { impl_->Cancel(); }

void DataSet::Delete() {
  Impl& m = *impl_;
  if (m.state == State::Insert) return m.Cancel();
  if (m.rows.empty()) throw Error("Table " + Quote(m.tableName) + " is empty: there is no record to delete");
  m.buffer.clear();
  m.bufferModified = false;
  m.state = State::Browse;
  const Record* r = m.rows[static_cast<size_t>(m.cur)].get();
  const int gone = m.cur;
  m.dirty.erase(r);
  m.IndexRemove(r, r->values);
  if (!m.wiped) m.removed.push_back(r->id);
  m.PlacesMoveFrom(m.cur);
  m.rows.erase(m.rows.begin() + m.cur);
  if (m.cur >= m.Count()) m.cur = std::max(0, m.Count() - 1);
  m.eof = m.bof = m.rows.empty();
  m.Notify(Impl::At(Change::Removed, gone));
}

void DataSet::EmptyDataSet() {
  Impl& m = *impl_;
  m.Cancel();
  m.Clear();
  m.Notify();
}

void DataSet::Recreate() {
  // The same fields and index, no records; the file is still the one the
  // table was last loaded from or saved to.
  EmptyDataSet();
}

bool DataSet::FindKey(int64_t key) {
  Impl& m = *impl_;
  m.CheckBrowse();
  if (m.indexField < 0) throw Error("Table " + Quote(m.tableName) + " has no index to search");
  const double k = static_cast<double>(key);
  auto it = std::lower_bound(m.rows.begin(), m.rows.end(), k, [&m](const std::unique_ptr<Record>& r, double want) {
    return m.KeyOf(r->values) < std::optional<double>(want);
  });
  if (it == m.rows.end() || m.KeyOf((*it)->values) != std::optional<double>(k)) return false;
  m.MoveTo(static_cast<int>(it - m.rows.begin()), false, false);
  return true;
}

Field DataSet::FieldByName(const std::string& name) {
  auto f = FindField(name);
  if (!f) throw EConvertError(impl_->tableName + ": Field " + Quote(name) + " not found");
  return *f;
}

std::optional<Field> DataSet::FindField(const std::string& name) {
  const auto& defs = impl_->defs;
  for (size_t i = 0; i < defs.size(); ++i)
    if (SameName(defs[i].name, name)) return Field(this, static_cast<int>(i));
  return std::nullopt;
}

Field DataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw Error(impl_->tableName + ": field index " + std::to_string(index) + " out of range");
  return Field(this, index);
}

int DataSet::FieldCount() const { return static_cast<int>(impl_->defs.size()); }

int DataSet::Subscribe(std::function<void()> listener) {
  return SubscribeChanges([listener = std::move(listener)](const Change&) { listener(); });
}

int DataSet::SubscribeChanges(std::function<void(const Change&)> listener) {
  const int id = impl_->nextListener++;
  impl_->listeners.push_back({id, std::move(listener)});
  return id;
}

int DataSet::ShownCount() const { return impl_->Count() + (impl_->state == State::Insert ? 1 : 0); }
int DataSet::ShownCurrent() const { return impl_->ShownCurrent(); }

std::string DataSet::ShownText(int row, int field) const {
  const Impl& m = *impl_;
  m.DefAt(field);
  const Value* v = nullptr;
  if (row == m.ShownCurrent() && m.state != State::Browse) {
    v = &m.buffer[static_cast<size_t>(field)];
  } else {
    const int i = m.state == State::Insert && row > m.ShownCurrent() ? row - 1 : row;
    if (i < 0 || i >= m.Count()) return {};
    v = &m.rows[static_cast<size_t>(i)]->values[static_cast<size_t>(field)];
  }
  return ValueText(*v);
}

std::vector<int> DataSet::LocateTrimmed(const std::vector<std::string>& fields, const std::string& text,
                                        bool noValueIsEmpty) {
  Impl& m = *impl_;
  const std::vector<int> columns = m.TextColumns(*this, fields);
  std::vector<int> found;
  if (TrimSpaces(text).size() != text.size() || text.empty()) {
    // No indexed text looks like this one: an empty text, or one with
    // spaces at its ends (which a trimmed text never equals).
    if (!text.empty()) return found;
    for (int i = 0; i < m.Count(); ++i) {
      for (int c : columns) {
        const Value& v = m.rows[static_cast<size_t>(i)]->values[static_cast<size_t>(c)];
        const auto* s = std::get_if<std::string>(&v);
        if (s ? TrimSpaces(*s).empty() : noValueIsEmpty) {
          found.push_back(i + 1);
          break;
        }
      }
    }
    return found;
  }
  std::vector<const Record*> records;
  const std::vector<const TextIndex*> indexes = m.TextIndexesOf(columns);
  const uint64_t h = TextIndex::Hash(text);
  for (const TextIndex* x : indexes) x->Prefetch(h);
  m.FoundNear(indexes, text, h, records);
  for (const Record* r : records) m.PrefetchHeld(r);
  std::sort(records.begin(), records.end(), [&m](const Record* a, const Record* b) { return m.Less(*a, *b); });
  records.erase(std::unique(records.begin(), records.end()), records.end());
  for (const Record* r : records) found.push_back(m.PositionOf(r) + 1);
  return found;
}

void DataSet::PrefetchTrimmed(const std::vector<std::string>& fields, const std::vector<std::string_view>& texts) {
  Impl& m = *impl_;
  const std::vector<int> columns = m.TextColumns(*this, fields);
  const std::vector<const TextIndex*> indexes = m.TextIndexesOf(columns);
  // Only the texts the lookup indexes answer: an empty text or one with
  // spaces at its ends is looked up by a walk, or finds nothing.
  std::vector<std::pair<std::string_view, uint64_t>> keys;
  keys.reserve(texts.size());
  for (const std::string_view text : texts)
    if (!text.empty() && TrimSpaces(text).size() == text.size()) keys.emplace_back(text, TextIndex::Hash(text));
  // Each step asks for what the one before it has brought for every text,
  // so that the memory serves all texts together at every step.
  for (const auto& [text, h] : keys)
    for (const TextIndex* x : indexes) x->Prefetch(h);
  std::vector<const Record*> records;
  for (const auto& [text, h] : keys) m.FoundNear(indexes, text, h, records);
  for (const Record* r : records) m.PrefetchHeld(r);
}

void DataSet::Unsubscribe(int id) {
  Impl& m = *impl_;
  if (id == 0) return;
  if (m.notifying == 0) {
    m.listeners.remove_if([id](const Impl::Listener& l) { return l.id == id; });
    return;
  }
  for (Impl::Listener& l : m.listeners)
    if (l.id == id) {
      l.id = 0;
      m.listenersGone = true;
    }
}

void DataSet::SaveAllModified(const std::function<void(const std::string&)>& onError) {
  std::vector<DataSet*> tables;
  {
    std::lock_guard<std::mutex> lock(ListsMutex());
    tables.assign(LiveTables().begin(), LiveTables().end());
  }
  for (DataSet* t : tables) {
    if (!t->Modified() || t->FileName().empty()) continue;
    const std::string file = t->FileName();
    try {
      t->SaveToFile(file);
    } catch (const std::exception& e) {
      if (onError) onError(e.what());
    }
  }
}

// ---- Number texts -----------------------------------------------------------

std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";  // also for -0
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // "1.5e-07" reads better as "1.5E-7".
  const size_t e = s.find('e');
  if (e != std::string::npos) {
    const int exponent = std::stoi(s.substr(e + 1));
    s = s.substr(0, e) + "E" + std::to_string(exponent);
  }
  const char sep = DecimalSeparator();
  if (sep != '.') std::replace(s.begin(), s.end(), '.', sep);
  return s;
}

std::optional<double> StrToFloat(const std::string& text) {
  std::string s = TrimBlanks(text);
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.erase(0, 1);
  // Shape check: sign, digits with at most one separator, optional exponent.
  size_t i = 0;
  if (!plus && i < s.size() && s[i] == '-') ++i;
  size_t digits = 0, separators = 0;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' || s[i] == ',') {
      if (++separators > 1) return std::nullopt;
      s[i] = '.';
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i)
      if (!IsDigit(s[i])) return std::nullopt;
  }
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> StrToInt(const std::string& text) {
  std::string s = TrimBlanks(text);
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.erase(0, 1);
  if (s.empty() || (plus && s[0] == '-')) return std::nullopt;
  int64_t v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

char DecimalSeparator() {
  const std::lconv* lc = std::localeconv();
  if (lc && lc->decimal_point && lc->decimal_point[0]) return lc->decimal_point[0];
  return '.';
}

}  // namespace platform
