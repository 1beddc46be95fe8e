// The article check of a receipt, run by the bridge in process as it runs it:
// a receipt of 253 item lines of known articles, at 10 rows (the lines
// repeat the ten articles) and at larger tables (the lines spread at random
// over the table, a new receipt every time). Reported per item line; the
// ratios are of the medians of five runs.
//
// A cash register checks the whole receipt in one go, line after line,
// before it opens the receipt; its memory holds at most 12,000 articles
// (model 5), 4,000 on model 1. The fiscal printer (model 4), whose table
// holds up to 60,000, checks one line per answer of the printer: here its
// answers are taken to have come already (the pause before a sale is over)
// and the receipt's record on disk, which its answers also write, is left
// out, so that what is measured is the check and the sale frame it sends.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "Articles.h"
#include "Ratios.h"
#include "core/MainForm.h"
#include "support/TestBridge.h"

namespace {

constexpr int kItems = 253;

using bench::BarcodeOf;
using bench::CodeOf;
using bench::PriceOf;

// Longer than a text kept inside its value, as most article names are.
std::string NameOf(int i) { return "ARTIKAL BROJ " + std::to_string(i); }

struct Bridge : testsupport::TestBridge {
  Bridge(int model, int rows) {
    if (!MakeRoot("brelint-check-bench")) std::abort();
    MakeFolders();
    CreateApp();
    EnterFolders();
    EnterDevice(model);
    port.Open();
    platform::DataSet& t = app->frmArt.setArtikli;
    t.EmptyDataSet();
    for (int i = 1; i <= rows; ++i) bench::AppendArticle(t, i, NameOf(i));
    t.First();
    // The lookup index, as the first receipt after the start builds it.
    t.LocateTrimmed({"KSIFRA", "BARKOD"}, "1");
  }
  ~Bridge() { Dismantle(); }

  // A receipt of known articles: a header, the item lines (half of them by
  // code, half by bar code) and a cash payment.
  void NewReceipt(int rows, std::mt19937& rng) {
    racun* lines = f().receipt.receiptLines;
    for (int i = 0; i < kReceiptLines; ++i) lines[i] = racun{};
    lines[0].tag = kTagHeader;
    lines[0].headerNumber = 7;
    double total = 0;
    for (int j = 1; j <= kItems; ++j) {
      const int a = rows == 10 ? (j - 1) % 10 + 1 : std::uniform_int_distribution<int>(1, rows)(rng);
      racun& l = lines[j];
      l.tag = kTagItem;
      l.code = l.deviceCode = j % 2 ? CodeOf(a) : BarcodeOf(a);
      l.name = NameOf(a);
      l.taxGroup = a % 9;
      l.price = PriceOf(a);
      l.quantity = 1;
      total += l.price;
    }
    lines[kItems + 1].tag = kTagPayment;
    lines[kItems + 1].paymentAmount = total;
    lines[kItems + 2].tag = kTagEnd;
    port.writes.clear();
  }
};

// args: model, rows
void BM_ReceiptCheck(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  Bridge bridge(model, rows);
  TForm1& f = bridge.f();
  std::mt19937 rng(1);
  for (auto _ : state) {
    state.PauseTiming();
    bridge.NewReceipt(rows, rng);
    state.ResumeTiming();
    if (model == 4) {
      for (int j = 1; j <= kItems; ++j) {
        f.receipt.answeredAtUs = bridge.loop.NowUs() - 1000000;
        f.Provera(j);
      }
    } else {
      // As the receipt start begins it: at the first item line.
      f.receipt.checkIndex = 1;
      f.Provera(1);
    }
  }
  const racun& last = f.receipt.receiptLines[kItems];
  if (last.articleNumber == 0 || f.receipt.articleNew || f.receipt.articleReplaced)
    state.SkipWithError("the check did not find the receipt's articles");
  state.counters["per_line"] = benchmark::Counter(static_cast<double>(state.iterations()) * kItems,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool kRatios = [] {
  bench::AddRatio({"article check per item line, 60,000 vs 10 rows (model 4)", "BM_ReceiptCheck/4/60000/repeats:5",
                   "BM_ReceiptCheck/4/10/repeats:5", 2});
  bench::AddRatio({"article check per item line, 6,000 vs 10 rows (model 4)", "BM_ReceiptCheck/4/6000/repeats:5",
                   "BM_ReceiptCheck/4/10/repeats:5", 2});
  bench::AddRatio({"whole-receipt check per item line, 11,999 vs 10 rows (model 5)",
                   "BM_ReceiptCheck/5/11999/repeats:5", "BM_ReceiptCheck/5/10/repeats:5", 2});
  bench::AddRatio({"whole-receipt check per item line, 6,000 vs 10 rows (model 5)", "BM_ReceiptCheck/5/6000/repeats:5",
                   "BM_ReceiptCheck/5/10/repeats:5", 2});
  return true;
}();

}  // namespace

BENCHMARK(BM_ReceiptCheck)
    ->Args({5, 10})
    ->Args({5, 6000})
    ->Args({5, 11999})
    ->Args({4, 10})
    ->Args({4, 6000})
    ->Args({4, 60000})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
