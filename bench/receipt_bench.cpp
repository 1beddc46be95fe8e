// A receipt against the simulated device paced at 57600 baud, the real
// program headless: the bridge's wall time from the file's rename into the
// receipt folder to its arrival in the archive, over the device's own time
// in that span. The device's time is what brelint-devsim --busy reports
// (its thinking and its answers at the line's pace) plus the pauses the
// device's protocol prescribes before a line, which the bridge must wait
// out: 50 ms before every sale and payment line of a cash register (the
// end marker of models 1 and 5 is a payment), 300 ms before every sale on
// the fiscal printer. The articles are known (in the table and in the
// device's memory) or new (written to the device by the check first).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Ratios.h"
#include "e2e/support.h"

namespace {

using e2e::Clock;

constexpr int kCashRegisterPauseMs = 50;
constexpr int kPrinterSalePauseMs = 300;

std::vector<e2e::Item> Items(int count) {
  std::vector<e2e::Item> items;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    items.push_back({100 + i, "ARTIKAL " + n, "860" + std::string(10 - n.size(), '0') + n});
  }
  return items;
}

int PausesMs(int model, int items) {
  if (model == 4) return items * kPrinterSalePauseMs;
  const int payments = model == 1 || model == 5 ? 2 : 1;  // the payment, and the end marker on 1 and 5
  return (items + payments) * kCashRegisterPauseMs;
}

// The last BUSY figure the device has printed so far.
int64_t Busy(e2e::Child& device) {
  int64_t busy = 0;
  for (const std::string& line : device.Lines())
    if (line.rfind("BUSY ", 0) == 0) busy = std::atoll(line.c_str() + 5);
  return busy;
}

// Waits until the device has been quiet for a while: the start-up's frames
// are over and its BUSY figure stands.
int64_t BusyWhenQuiet(e2e::Child& device) {
  int64_t busy = Busy(device);
  for (int quiet = 0; quiet < 5;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t now = Busy(device);
    quiet = now == busy ? quiet + 1 : 0;
    busy = now;
  }
  return busy;
}

// A working directory configured for the model, the simulated device on a
// pseudo-terminal and the bridge started headless against it; with known
// articles, the table and the device's memory hold the items first.
struct Rig {
  e2e::TempDir dir;
  std::unique_ptr<e2e::Child> device, bridge;
  std::string day = dir / ("Arhiva/" + e2e::Today());

  // An empty text once the bridge has started; otherwise what went wrong.
  // More rows than items fill the table past the receipt's articles; with
  // windows the bridge runs with its windows up on the offscreen display.
  std::string Start(int model, const std::vector<e2e::Item>& items, bool known, bool paced, int rows = 0,
                    bool windows = false) {
    e2e::MakeFolders(dir);
    std::string output;
    if (e2e::RunToEnd(BRELINT_BIN, e2e::ConfigSet(dir, model, {"Konekcija=0"}), dir.path, &output) != 0)
      return "config set: " + output;
    std::vector<std::string> deviceArgs{"--model", std::to_string(model), "--pty", "--factory", "123456", "--busy"};
    if (!paced) deviceArgs.push_back("--no-pace");
    if (known) {
      std::string articles, script;
      for (size_t i = 0; i < items.size(); ++i) {
        const e2e::Item& it = items[i];
        const int number = static_cast<int>(i) + 1;
        articles += e2e::ArticleLine(model, number, it);
        script += "article " + std::to_string(number) + " price=" + std::to_string(it.price) +
                  " tax=2 code=" + it.code + " name=" + it.name + "\n";
      }
      for (int number = static_cast<int>(items.size()) + 1; number <= rows; ++number) {
        const std::string n = std::to_string(number);
        articles +=
            e2e::ArticleLine(model, number, {number, "OSTALO " + n, "870" + std::string(10 - n.size(), '0') + n});
      }
      e2e::WriteFile(dir / "articles.txt", articles);
      e2e::WriteFile(dir / "device.script", script);
      if (e2e::RunToEnd(BRELINT_BIN, {"articles", "import", dir / "articles.txt"}, dir.path, &output) != 0)
        return "articles import: " + output;
      deviceArgs.insert(deviceArgs.end(), {"--script", dir / "device.script"});
    }
    device = std::make_unique<e2e::Child>(DEVSIM_BIN, deviceArgs, dir.path);
    const auto pty = device->WaitForLine("PTY ", 10000);
    if (!pty) return "the device did not start";
    std::vector<std::string> env{"BRELINT_COM1=" + device->Lines()[*pty].substr(4), "BRELINT_SET_CLOCK=0",
                                 "HOME=" + dir.path};
    if (windows) env.push_back("QT_QPA_PLATFORM=offscreen");
    bridge = std::make_unique<e2e::Child>(
        BRELINT_BIN, windows ? std::vector<std::string>{} : std::vector<std::string>{"--headless"}, dir.path, env);
    if (!windows) return bridge->WaitForLine("STATUS started", 20000) ? "" : "the bridge did not start";
    // The windows print no status lines; the status file tells.
    for (const auto t0 = Clock::now(); Clock::now() - t0 < std::chrono::seconds(20);) {
      if (e2e::ReadFile(dir / "brelint.status").find("state running") != std::string::npos) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "the bridge did not start:\n" + bridge->Output();
  }

  // Drops the receipt into the receipt folder (WriteFile renames it into
  // place) and waits for it in the archive, which then holds that many
  // files (an archived receipt carries the device's receipt number in its
  // name): the milliseconds from just before the rename, or -1 when it
  // went to the error folder or took more than five minutes.
  double Send(const std::string& name, const std::vector<e2e::Item>& items, size_t archived = 1) {
    const auto t0 = Clock::now();
    e2e::WriteFile(dir / ("Bon/" + name), e2e::Receipt(items));
    while (Clock::now() - t0 < std::chrono::minutes(5)) {
      std::error_code ec;
      if (!e2e::stdfs::exists(dir / ("Bon/" + name), ec) && e2e::stdfs::is_directory(day, ec) &&
          static_cast<size_t>(std::distance(e2e::stdfs::directory_iterator(day, ec), {})) >= archived)
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (!e2e::stdfs::is_empty(dir / "IzKase", ec)) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
  }
};

void BM_Receipt(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const bool known = state.range(2) != 0;
  const std::vector<e2e::Item> items = Items(count);
  double ratio = 0, bridgeMs = 0, deviceMs = 0;
  for (auto _ : state) {
    Rig rig;
    const std::string failed = rig.Start(model, items, known, true);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
    const int64_t busy0 = BusyWhenQuiet(*rig.device);
    bridgeMs = rig.Send("00001.bon", items);
    if (bridgeMs < 0) {
      state.SkipWithError(("the receipt was not archived:\n" + rig.bridge->Output()).c_str());
      return;
    }
    deviceMs = static_cast<double>(BusyWhenQuiet(*rig.device) - busy0 + PausesMs(model, count));
    ratio = bridgeMs / deviceMs;
    state.SetIterationTime(bridgeMs / 1000);
  }
  state.counters["device_ms"] = deviceMs;
  state.counters["ratio"] = ratio;
}

// A receipt of ten known articles on the fiscal printer with 59,990 rows in
// the table, the bridge with its windows up (1) or headless (0): what the
// windows cost a receipt. Three receipts in one run of the bridge.
void BM_ReceiptWindows(benchmark::State& state) {
  // The most the printer's table takes before each file brings a warning
  // the operator must close.
  constexpr int kRows = 59990, kReceipts = 3;
  const std::vector<e2e::Item> items = Items(10);
  for (auto _ : state) {
    Rig rig;
    const std::string failed = rig.Start(4, items, true, true, kRows, state.range(0) != 0);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
    BusyWhenQuiet(*rig.device);
    double total = 0;
    for (int i = 1; i <= kReceipts; ++i) {
      const double ms = rig.Send("0000" + std::to_string(i) + ".bon", items, static_cast<size_t>(i));
      if (ms < 0) {
        state.SkipWithError(("the receipt was not archived:\n" + rig.bridge->Output()).c_str());
        return;
      }
      total += ms;
    }
    state.SetIterationTime(total / 1000);
  }
}

// Resident memory of a process, in megabytes.
double RssMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

// Many receipts in one run of the bridge, one after another, against the
// device unpaced (the bridge's own time and pauses): the mean time of the
// last tenth against the first tenth, and the resident memory after each.
// A bridge that grows with what it has handled (a list, a log, the archive
// folder it lists) shows up as a ratio above 1.
void BM_ManyReceipts(benchmark::State& state) {
  const int receipts = static_cast<int>(state.range(0));
  const int tenth = receipts / 10;
  const std::vector<e2e::Item> items = Items(1);
  for (auto _ : state) {
    Rig rig;
    const std::string failed = rig.Start(1, items, true, false);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
    double first = 0, last = 0, total = 0, rssFirst = 0;
    for (int i = 1; i <= receipts; ++i) {
      const std::string n = std::to_string(i);
      const double ms = rig.Send(std::string(5 - n.size(), '0') + n + ".bon", items, static_cast<size_t>(i));
      if (ms < 0) {
        state.SkipWithError(("receipt " + n + " was not archived:\n" + rig.bridge->Output()).c_str());
        return;
      }
      total += ms;
      if (i <= tenth) first += ms;
      if (i > receipts - tenth) last += ms;
      if (i == tenth) rssFirst = RssMb(rig.bridge->Pid());
    }
    const double rssLast = RssMb(rig.bridge->Pid());
    state.SetIterationTime(total / 1000);
    state.counters["first_ms"] = first / tenth;
    state.counters["last_ms"] = last / tenth;
    state.counters["time_last_vs_first"] = last / first;
    state.counters["rss_first_MB"] = rssFirst;
    state.counters["rss_last_MB"] = rssLast;
    state.counters["rss_last_vs_first"] = rssLast / rssFirst;
  }
}

const bool kRatios = [] {
  bench::AddRatio({"receipt at 59,990 rows, windows up vs headless", "BM_ReceiptWindows/1/iterations:1/manual_time",
                   "BM_ReceiptWindows/0/iterations:1/manual_time", 1.02});
  const std::string many = "BM_ManyReceipts/300/iterations:1/manual_time#";
  bench::AddRatio({"300 receipts, time of the last 30 vs the first 30", many + "last_ms", many + "first_ms", 1.1});
  bench::AddRatio({"300 receipts, memory after 300 vs after 30", many + "rss_last_MB", many + "rss_first_MB", 1.1});
  return true;
}();

}  // namespace

// model, items, known (1) or new (0)
BENCHMARK(BM_Receipt)
    ->ArgsProduct({{1, 3, 5, 4}, {1, 50, 253}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptWindows)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyReceipts)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
