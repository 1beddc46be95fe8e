// The table's costs at 10 and at 60,000 article rows: load, a save of the
// whole table, a save after one changed row, and a search by key.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "Articles.h"
#include "Ratios.h"
#include "core/ArticleTable.h"
#include "platform/DataSet.h"

// Every sync of a file, counted on its way to the C library.
namespace {
int64_t syncs = 0;
int64_t commits = 0;
}  // namespace
extern "C" int fdatasync(int fd) {
  ++syncs;
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
  return real(fd);
}
extern "C" int fsync(int fd) {
  ++syncs;
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

using platform::DataSet;
using platform::FieldDef;
using platform::FieldType;

namespace {

class Dir {
 public:
  Dir() {
    char tmpl[] = "/tmp/brelint-dataset-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    path_ = tmpl;
  }
  ~Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The article table, filled with as many rows as the benchmark asks for.
std::unique_ptr<DataSet> Articles(int rows) {
  auto t = std::make_unique<DataSet>("setArtikli", ArticleFields());
  t->SetIndexFieldName("SIFRA");
  for (int i = 1; i <= rows; ++i)
    bench::AppendArticle(*t, i, "\xC0\xD0\xD2\xC8\xCA\xC0\xCB " + std::to_string(i));  // АРТИКАЛ n
  return t;
}

void BM_Load(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Dir dir;
  Articles(rows)->SaveToFile(dir.File("artikli.dat"));
  auto t = Articles(0);
  for (auto _ : state) t->LoadFromFile(dir.File("artikli.dat"));
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SaveWhole(benchmark::State& state) {
  Dir dir;
  auto t = Articles(static_cast<int>(state.range(0)));
  bool flip = false;
  // Two files in turn: each save goes to another file than the last one.
  for (auto _ : state) {
    flip = !flip;
    t->SaveToFile(dir.File(flip ? "a.dat" : "b.dat"));
  }
}

void BM_SaveOneChangedRow(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Dir dir;
  auto t = Articles(rows);
  t->SaveToFile(dir.File("artikli.dat"));
  std::mt19937 rng(1);
  int price = 0;
  for (auto _ : state) {
    t->FindKey(std::uniform_int_distribution<int>(1, rows)(rng));
    t->Edit();
    t->FieldByName("CENA").SetAsFloat(++price);
    t->SaveToFile(dir.File("artikli.dat"));
  }
  if (t->LastSave().whole || t->LastSave().written != 1) state.SkipWithError("the save was not incremental");
}

void BM_FindKey(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto t = Articles(rows);
  std::mt19937 rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(t->FindKey(std::uniform_int_distribution<int>(1, rows)(rng)));
}

// The article check per item line as it was: a walk from the first row,
// every row's codes read by name, copied and trimmed.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

using bench::CodeOf;

void BM_CheckByWalk(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto t = Articles(rows);
  std::mt19937 rng(1);
  for (auto _ : state) {
    const std::string code = CodeOf(std::uniform_int_distribution<int>(1, rows)(rng));
    for (t->First(); !t->Eof(); t->Next()) {
      bool holds = false;
      for (const char* field : {"KSIFRA", "BARKOD"}) {
        platform::Field f = t->FieldByName(field);
        if (!f.IsNull() && Trim(f.AsString()) == code) holds = true;
      }
      if (!holds) continue;
      benchmark::DoNotOptimize(Trim(t->FieldByName("NAZIV").AsString()));
      benchmark::DoNotOptimize(t->FieldByName("CENA").AsFloat());
      break;
    }
  }
}

// One lookup on its own, outside a receipt (as the article window's, say):
// the table's lookup index, then the row's fields. Nothing can be asked for
// ahead of it; a receipt's check is BM_ReceiptCheck.
void BM_CheckByIndex(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto t = Articles(rows);
  t->LocateTrimmed({"KSIFRA", "BARKOD"}, "");  // the index is built once, as by the first check
  t->LocateTrimmed({"KSIFRA", "BARKOD"}, "1");
  std::mt19937 rng(1);
  for (auto _ : state) {
    const std::string code = CodeOf(std::uniform_int_distribution<int>(1, rows)(rng));
    for (const int row : t->LocateTrimmed({"KSIFRA", "BARKOD"}, code)) {
      t->SetRecNo(row);
      benchmark::DoNotOptimize(Trim(t->FieldByName("NAZIV").AsString()));
      benchmark::DoNotOptimize(t->FieldByName("CENA").AsFloat());
      break;
    }
  }
}

// What the check's answer does to the file per article written: the row
// appended and saved, and the save the answer handler then asks for again.
void BM_SavePerArticleWrite(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Dir dir;
  auto t = Articles(rows);
  t->SaveToFile(dir.File("artikli.dat"));
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(
        db, [](void*) { return ++commits, 0; }, nullptr);
    return SQLITE_OK;
  }));
  int n = rows;
  const int64_t syncs0 = syncs, commits0 = commits;
  for (auto _ : state) {
    ++n;
    t->Append();
    t->FieldByName("KSIFRA").SetAsString(CodeOf(n));
    t->FieldByName("SIFRA").SetAsInteger(n);
    t->FieldByName("NAZIV").SetAsString("NOVI");
    t->Post();
    t->SaveToFile(dir.File("artikli.dat"));
    t->SaveToFile(dir.File("artikli.dat"));
  }
  sqlite3_reset_auto_extension();
  const double it = static_cast<double>(state.iterations());
  state.counters["syncs"] = static_cast<double>(syncs - syncs0) / it;
  state.counters["commits"] = static_cast<double>(commits - commits0) / it;
}

const bool kRatios = [] {
  bench::AddRatio(
      {"single lookup outside a receipt, 60,000 vs 10 rows", "BM_CheckByIndex/60000", "BM_CheckByIndex/10", 0});
  bench::AddRatio(
      {"single lookup outside a receipt, 6,000 vs 10 rows", "BM_CheckByIndex/6000", "BM_CheckByIndex/10", 0});
  bench::AddRatio({"article check walk (before), 60,000 vs 10 rows", "BM_CheckByWalk/60000", "BM_CheckByWalk/10", 0});
  bench::AddRatio({"check at 60,000 rows: walk vs index", "BM_CheckByWalk/60000", "BM_CheckByIndex/60000", 0});
  bench::AddRatio({"table load, 60,000 vs 6,000 rows", "BM_Load/60000", "BM_Load/6000", 11});
  return true;
}();

}  // namespace

BENCHMARK(BM_CheckByWalk)->Arg(10)->Arg(6000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckByIndex)->Arg(10)->Arg(6000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePerArticleWrite)->Arg(60000)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWhole)->Arg(10)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneChangedRow)->Arg(10)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKey)->Arg(10)->Arg(60000);
