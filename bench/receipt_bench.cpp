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
#include <string>
#include <thread>
#include <vector>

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

void BM_Receipt(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const bool known = state.range(2) != 0;
  const std::vector<e2e::Item> items = Items(count);
  double ratio = 0, bridgeMs = 0, deviceMs = 0;
  for (auto _ : state) {
    e2e::TempDir dir;
    e2e::MakeFolders(dir);
    std::string output;
    if (e2e::RunToEnd(BRELINT_BIN, e2e::ConfigSet(dir, model, {"Konekcija=0"}), dir.path, &output) != 0) {
      state.SkipWithError(("config set: " + output).c_str());
      return;
    }
    std::vector<std::string> deviceArgs{"--model", std::to_string(model), "--pty", "--factory", "123456", "--busy"};
    if (known) {
      std::string articles, script;
      for (int i = 0; i < count; ++i) {
        const e2e::Item& it = items[static_cast<size_t>(i)];
        articles += e2e::ArticleLine(model, i + 1, it);
        script += "article " + std::to_string(i + 1) + " price=" + std::to_string(it.price) + " tax=2 code=" + it.code +
                  " name=" + it.name + "\n";
      }
      e2e::WriteFile(dir / "articles.txt", articles);
      e2e::WriteFile(dir / "device.script", script);
      if (e2e::RunToEnd(BRELINT_BIN, {"articles", "import", dir / "articles.txt"}, dir.path, &output) != 0) {
        state.SkipWithError(("articles import: " + output).c_str());
        return;
      }
      deviceArgs.insert(deviceArgs.end(), {"--script", dir / "device.script"});
    }
    e2e::Child device(DEVSIM_BIN, deviceArgs, dir.path);
    const auto pty = device.WaitForLine("PTY ", 10000);
    if (!pty) {
      state.SkipWithError("the device did not start");
      return;
    }
    e2e::Child bridge(BRELINT_BIN, {"--headless"}, dir.path,
                      {"BRELINT_COM1=" + device.Lines()[*pty].substr(4), "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
    if (!bridge.WaitForLine("STATUS started", 20000)) {
      state.SkipWithError("the bridge did not start");
      return;
    }
    const int64_t busy0 = BusyWhenQuiet(device);
    const std::string day = dir / ("Arhiva/" + e2e::Today());

    // WriteFile renames the file into place: the clock starts just before.
    const auto t0 = Clock::now();
    e2e::WriteFile(dir / "Bon/00001.bon", e2e::Receipt(items));
    bool archived = false;
    while (!archived && Clock::now() - t0 < std::chrono::minutes(5)) {
      std::error_code ec;
      if (e2e::stdfs::is_directory(day, ec) && !e2e::stdfs::is_empty(day, ec) &&
          !e2e::stdfs::exists(dir / "Bon/00001.bon", ec))
        archived = true;
      else if (!e2e::stdfs::is_empty(dir / "IzKase", ec))
        break;
      else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto t1 = Clock::now();
    if (!archived) {
      state.SkipWithError(("the receipt was not archived:\n" + bridge.Output()).c_str());
      return;
    }
    bridgeMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    deviceMs = static_cast<double>(BusyWhenQuiet(device) - busy0 + PausesMs(model, count));
    ratio = bridgeMs / deviceMs;
    state.SetIterationTime(bridgeMs / 1000);
  }
  state.counters["device_ms"] = deviceMs;
  state.counters["ratio"] = ratio;
}

}  // namespace

// model, items, known (1) or new (0)
BENCHMARK(BM_Receipt)
    ->ArgsProduct({{1, 3, 5, 4}, {1, 50, 253}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
