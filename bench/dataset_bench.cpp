// The table's costs at 10 and at 60,000 article rows: load, a save of the
// whole table, a save after one changed row, and a search by key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/DataSet.h"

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

// The article table's fields, with a key wide enough for 60,000 rows.
std::unique_ptr<DataSet> Articles(int rows) {
  auto t = std::make_unique<DataSet>("setArtikli", std::vector<FieldDef>{
                                                       {"KSIFRA", FieldType::String, 20},
                                                       {"SIFRA", FieldType::Int32},
                                                       {"BARKOD", FieldType::String, 13},
                                                       {"NAZIV", FieldType::String, 36},
                                                       {"CENA", FieldType::Float},
                                                       {"PORESKA_GRUPA", FieldType::Int16, 0, false, 0.0, 8.0},
                                                   });
  t->SetIndexFieldName("SIFRA");
  for (int i = 1; i <= rows; ++i) {
    t->Append();
    const std::string n = std::to_string(i);
    t->FieldByName("KSIFRA").SetAsString(std::string(13 - n.size(), '0') + n);
    t->FieldByName("SIFRA").SetAsInteger(i);
    t->FieldByName("BARKOD").SetAsString("860" + std::string(10 - n.size(), '0') + n);
    t->FieldByName("NAZIV").SetAsString("\xC0\xD0\xD2\xC8\xCA\xC0\xCB " + n);  // АРТИКАЛ n
    t->FieldByName("CENA").SetAsFloat(i * 0.5 + 89.9);
    t->FieldByName("PORESKA_GRUPA").SetAsInteger(i % 9);
    t->Post();
  }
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

}  // namespace

BENCHMARK(BM_Load)->Arg(10)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWhole)->Arg(10)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneChangedRow)->Arg(10)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKey)->Arg(10)->Arg(60000);
