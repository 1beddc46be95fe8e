// The real program, headless, against the simulated Tessaro on a
// pseudo-terminal: time from the start to "STATUS started", the resident
// memory then, and the processor time it takes while idle with empty
// folders, at 10 and at 60,000 article rows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Articles.h"
#include "Child.h"
#include "Ratios.h"
#include "core/ArticleTable.h"
#include "e2e/support.h"
#include "platform/DataSet.h"

namespace {

namespace stdfs = std::filesystem;
using bench::Child;
using Clock = std::chrono::steady_clock;

// Nanoseconds on a processor, all threads of the process.
int64_t CpuNs(pid_t pid) {
  int64_t total = 0;
  for (const auto& t : stdfs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(t.path() / "schedstat");
    int64_t ns = 0;
    in >> ns;
    total += ns;
  }
  return total;
}

int64_t StatusField(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  int64_t total = 0;
  while (std::getline(in, line))
    if (line.rfind(name, 0) == 0) total += std::atoll(line.c_str() + name.size());
  return total;
}

int64_t Wakeups(pid_t pid) {
  int64_t total = 0;
  for (const auto& t : stdfs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
    total += StatusField(static_cast<pid_t>(std::atoi(t.path().filename().c_str())), "voluntary_ctxt_switches:");
  return total;
}

// A working directory with the four folders, the configuration for the
// Tessaro on COM1 and an article table of the given size, in the form the
// program keeps it (a 32-bit SIFRA, numbered as the articles were added):
// a table of the old 16-bit form would be rewritten by the first start, a
// migration done once, not what every start costs.
struct Setup {
  e2e::TempDir tmp;
  std::string dir = tmp.path;
  explicit Setup(int rows) {
    e2e::MakeFolders(tmp);
    e2e::RunToEnd(BRELINT_BIN, e2e::ConfigSet(tmp, 1), dir);
    platform::DataSet t("setArtikli", ArticleFields());
    t.SetIndexFieldName("SIFRA");
    for (int i = 1; i <= rows; ++i) bench::AppendArticle(t, i, "ARTIKAL " + std::to_string(i));
    t.SaveToFile(dir + "/artikli.dat");
  }
};

struct Running {
  Child device;
  Child bridge;
  bool started = false;
  Running(const Setup& s, double* startMs)
      : device({DEVSIM_BIN, "--model", "1", "--pty", "--no-pace"}, s.dir, {}), bridge(Start(s, device)) {
    const auto t0 = Clock::now();
    started = !bridge.WaitFor("STATUS started", 10000).empty();
    if (startMs) *startMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  static Child Start(const Setup& s, Child& device) {
    const std::string line = device.WaitFor("PTY ", 5000);
    return Child({BRELINT_BIN, "--headless"}, s.dir,
                 {"BRELINT_COM1=" + line.substr(4), "BRELINT_SET_CLOCK=0", "HOME=" + s.dir});
  }
};

// Start-up: the child is started just before the clock starts; the time
// until it prints STATUS started.
void BM_StartUp(benchmark::State& state) {
  const Setup setup(static_cast<int>(state.range(0)));
  double rss = 0;
  for (auto _ : state) {
    double ms = 0;
    Running r(setup, &ms);
    if (!r.started) {
      state.SkipWithError("the bridge did not start");
      return;
    }
    state.SetIterationTime(ms / 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rss = static_cast<double>(StatusField(r.bridge.pid, "VmRSS:")) / 1024;
  }
  state.counters["RSS_MB"] = rss;
}

// Idle: started, empty folders, for a fixed time.
void BM_Idle(benchmark::State& state) {
  const Setup setup(10);
  constexpr int kSeconds = 60;
  for (auto _ : state) {
    Running r(setup, nullptr);
    if (!r.started) {
      state.SkipWithError("the bridge did not start");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int64_t cpu0 = CpuNs(r.bridge.pid), wake0 = Wakeups(r.bridge.pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = static_cast<double>(CpuNs(r.bridge.pid) - cpu0) / 1e9;
    state.SetIterationTime(cpu);
    state.counters["core_percent"] = 100 * cpu / wall;
    state.counters["wakeups_per_s"] = static_cast<double>(Wakeups(r.bridge.pid) - wake0) / wall;
  }
}

const bool kRatios = [] {
  bench::AddRatio({"start-up, 60,000 vs 10 rows", "BM_StartUp/60000/iterations:5/manual_time",
                   "BM_StartUp/10/iterations:5/manual_time", 0});
  return true;
}();

}  // namespace

BENCHMARK(BM_StartUp)->Arg(10)->Arg(60000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
