// The article grid's cost to the bridge at 60,000 rows: the table operations
// of a receipt, headless and with the windows up (offscreen), and a long
// transfer into the table with the article window showing it. While the
// bridge is started (and so takes receipts) the article window cannot be
// opened: its grid is there, following the table, but hidden; the receipt
// is measured that way, and also with the article window shown. After every
// receipt, and every hundred rows of the transfer, the loop runs, as it does
// between two device answers, so that the grid's work and repaints count.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "Articles.h"
#include "Ratios.h"
#include "gui/ArtView.h"
#include "gui/QtHost.h"
#include "gui/Views.h"
#include "gui/Windows.h"
#include "support/TestBridge.h"

namespace {

void EnsureApplication() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "brelint_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // lives as long as the process
  }();
  (void)app;
}

using bench::CodeOf;

void AppendArticle(platform::DataSet& t, int i) { bench::AppendArticle(t, i, "ARTIKAL " + std::to_string(i)); }

// The application object comes before the host that needs it.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

enum Windows { kHeadless, kWindowsUp, kArticleWindowShown };

// The bridge in process with its session's article table, and with the
// windows when asked for.
struct Bridge : ApplicationFirst, testsupport::BasicTestBridge<gui::QtHost> {
  std::unique_ptr<gui::Windows> windows;

  Bridge(int rows, int64_t mode) {
    if (!MakeRoot("brelint-grid-bench")) std::abort();
    MakeFolders();
    CreateApp();
    platform::DataSet& t = Table();
    t.EmptyDataSet();
    for (int i = 1; i <= rows; ++i) AppendArticle(t, i);
    t.First();
    if (mode != kHeadless) {
      windows = std::make_unique<gui::Windows>(*app, host);
      windows->Main().show();
      if (mode == kArticleWindowShown) windows->Articles().show();
    }
    Turn();
  }
  ~Bridge() {
    windows.reset();
    Dismantle();
  }
  platform::DataSet& Table() { return app->frmArt.setArtikli; }
  // One turn of the loop: posted work, repaints.
  static void Turn() { QCoreApplication::processEvents(); }
};

// What the check does for a receipt of ten item lines, nine of them known
// articles and one a new article written to the table (its save to the file
// costs the same with or without the windows and is left out).
void BM_ReceiptTableOps(benchmark::State& state) {
  constexpr int kRows = 60000;
  Bridge bridge(kRows, state.range(0));
  platform::DataSet& t = bridge.Table();
  t.LocateTrimmed({"KSIFRA", "BARKOD"}, "1");  // the lookup index, as the first check builds it
  std::mt19937 rng(1);
  int next = kRows;
  for (auto _ : state) {
    for (int line = 0; line < 10; ++line) {
      t.Last();
      benchmark::DoNotOptimize(t.FieldByName("SIFRA").AsInteger());
      if (line == 9) {
        AppendArticle(t, ++next);
        continue;
      }
      const std::string code = CodeOf(std::uniform_int_distribution<int>(1, kRows)(rng));
      for (const int row : t.LocateTrimmed({"KSIFRA", "BARKOD"}, code)) {
        t.SetRecNo(row);
        benchmark::DoNotOptimize(t.FieldByName("NAZIV").AsString());
        benchmark::DoNotOptimize(t.FieldByName("PORESKA_GRUPA").AsInteger());
        benchmark::DoNotOptimize(t.FieldByName("CENA").AsFloat());
        break;
      }
    }
    Bridge::Turn();
  }
}

// 60,000 articles read from the device into an empty table; the loop turns
// after every hundred rows. The longest turn is what the operator waits for
// the window to answer.
void BM_Transfer(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(1));
  Bridge bridge(0, state.range(0));
  platform::DataSet& t = bridge.Table();
  double longest = 0;
  for (auto _ : state) {
    t.EmptyDataSet();
    Bridge::Turn();
    for (int i = 1; i <= rows; ++i) {
      AppendArticle(t, i);
      if (i % 100 == 0) {
        const auto t0 = std::chrono::steady_clock::now();
        Bridge::Turn();
        longest =
            std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
    }
    Bridge::Turn();
  }
  state.counters["longest_turn_ms"] = longest;
}

const bool kRatios = [] {
  // The same code runs either way; what moves this figure is where the
  // rows lie in memory beside the windows'. The receipt with its windows
  // up, end to end, is BM_ReceiptWindows.
  bench::AddRatio({"receipt's table operations alone, windows up vs headless", "BM_ReceiptTableOps/1/repeats:5",
                   "BM_ReceiptTableOps/0/repeats:5", 0});
  bench::AddRatio({"the same, article window shown vs headless", "BM_ReceiptTableOps/2/repeats:5",
                   "BM_ReceiptTableOps/0/repeats:5", 0});
  bench::AddRatio({"transfer of 60,000 rows, article window shown vs headless", "BM_Transfer/2/60000/iterations:1",
                   "BM_Transfer/0/60000/iterations:1", 0});
  return true;
}();

}  // namespace

BENCHMARK(BM_ReceiptTableOps)
    ->Arg(kHeadless)
    ->Arg(kWindowsUp)
    ->Arg(kArticleWindowShown)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transfer)
    ->Args({kHeadless, 60000})
    ->Args({kArticleWindowShown, 60000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
