// A full read and a full write of each device's article memory: the real
// `brelint articles pull` and `brelint articles push` against
// brelint-devsim paced at wire speed (57600 baud, ten bit times a byte),
// on a pseudo-terminal for the cash registers and over loopback TCP for the
// printer. The time per position is set against the wire floor of the
// position's two frames, and against what the simulated device itself
// takes: its answer at line speed (whole milliseconds) and 5 ms of thinking
// before each answer; the simulator does not pace the bridge's requests.
//
// The printer's memory runs to 60,000 numbers; the benchmark moves 2,000
// of them, which gives its time per position without twenty minutes a run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "Child.h"
#include "core/ArticleTable.h"
#include "e2e/support.h"
#include "platform/DataSet.h"

namespace {

using bench::Child;
using Clock = std::chrono::steady_clock;

enum Op { kRead, kWrite };

struct Device {
  int model;
  int first, last;              // the positions moved
  int skipped;                  // a position the loops pass over, or -1
  int readRequest, readAnswer;  // bytes of the frames of one position
  int writeRequest, writeAnswer;
};

// Frame sizes: models 1 and 5 read 0x73 (14) / 0x73 (68), write 0x74 (68) /
// 0x74 (16); model 2 short frames 5F 80 (6) / 5F 80 (56), 5F 85 (56) /
// 5F 85 (6); model 3 0x14 (14) / 0x16 (66), 0x15 (66) / 0x20 (14); model 4
// 5F 84 (4) / 5F 84 (53), 0x13 (60) / N = 16 (28).
const Device kDevices[] = {
    {1, 0, 3999, 704, 14, 68, 68, 16}, {2, 1, 3000, -1, 6, 56, 56, 6},    {3, 1, 3000, -1, 14, 66, 66, 14},
    {4, 1, 2000, -1, 4, 53, 60, 28},   {5, 0, 11999, -1, 14, 68, 68, 16},
};

constexpr double kByteMs = 10.0 / 57.6;  // ten bit times at 57600 baud
constexpr int kThinkMs = 5;

const Device& DeviceOf(int model) {
  for (const Device& d : kDevices)
    if (d.model == model) return d;
  std::abort();
}

int Positions(const Device& d) { return d.last - d.first + 1 - (d.skipped >= d.first ? 1 : 0); }

int Run(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env = {}) {
  Child c(argv, dir, env);
  return c.Wait(3'600'000);
}

std::string Name(int p) { return "ARTIKAL " + std::to_string(p); }

struct Setup {
  e2e::TempDir tmp;
  std::string dir = tmp.path;
  Setup(const Device& d, Op op) {
    e2e::MakeFolders(tmp);
    e2e::RunToEnd(BRELINT_BIN,
                  e2e::ConfigSet(tmp, d.model, {"Konekcija=" + std::string(d.model == 4 ? "1" : "0"), "IP=127.0.0.1"}),
                  dir);
    // The write moves a table with an article in every position; the read
    // finds the same in the device and starts from a table it empties.
    platform::DataSet t("setArtikli", ArticleFields());
    t.SetIndexFieldName("SIFRA");
    std::ofstream script(dir + "/memory.script");
    for (int p = d.first; p <= d.last; ++p) {
      if (p == d.skipped) continue;
      const std::string code = "860" + std::string(10 - std::to_string(p).size(), '0') + std::to_string(p);
      if (op == kRead) {
        script << "article " << p << " price=" << 8990 + p << " tax=" << p % 9 << " code=" << code
               << " name=" << Name(p) << "\n";
        if (p != d.first) continue;
      }
      t.Append();
      t.FieldByName("KSIFRA").SetAsString(code);
      t.FieldByName("SIFRA").SetAsInteger(p);
      t.FieldByName("BARKOD").SetAsString(code);
      t.FieldByName("NAZIV").SetAsString(Name(p));
      t.FieldByName("CENA").SetAsFloat((8990 + p) / 100.0);
      t.FieldByName("PORESKA_GRUPA").SetAsInteger(p % 9);
      t.Post();
    }
    t.SaveToFile(dir + "/artikli.dat");
  }
};

void BM_Transfer(benchmark::State& state) {
  const Device& d = DeviceOf(static_cast<int>(state.range(0)));
  const Op op = static_cast<Op>(state.range(1));
  const int positions = Positions(d);
  double ms = 0;
  for (auto _ : state) {
    const Setup s(d, op);
    std::vector<std::string> args{DEVSIM_BIN, "--model",  std::to_string(d.model), "--factory",
                                  "123456",   "--script", s.dir + "/memory.script"};
    if (d.model == 4) {
      args.insert(args.end(), {"--tcp", "0"});
    } else {
      args.push_back("--pty");
    }
    Child device(args, s.dir, {});
    const std::string where = device.WaitFor(d.model == 4 ? "TCP " : "PTY ", 10000);
    if (where.empty()) {
      state.SkipWithError("the device did not start");
      return;
    }
    const std::string link =
        d.model == 4 ? "BRELINT_TCP_PORT=" + where.substr(where.rfind(':') + 1) : "BRELINT_COM1=" + where.substr(4);
    const auto t0 = Clock::now();
    const int code = Run({BRELINT_BIN, "articles", op == kRead ? "pull" : "push"}, s.dir,
                         {link, "HOME=" + s.dir, "BRELINT_SET_CLOCK=0"});
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (code != 0) {
      state.SkipWithError("brelint articles ended with an error");
      return;
    }
    state.SetIterationTime(ms / 1000);
  }
  // The printer's read asks once more past its last article.
  const int frames = positions + (d.model == 4 && op == kRead ? 1 : 0);
  const int request = op == kRead ? d.readRequest : d.writeRequest;
  const int answer = op == kRead ? d.readAnswer : d.writeAnswer;
  const double wire = (request + answer) * kByteMs;
  const double device = kThinkMs + static_cast<double>((answer * 10000 + 57599) / 57600);
  const double per = ms / frames;
  state.counters["positions"] = frames;
  state.counters["ms_per_position"] = per;
  state.counters["wire_floor_ms"] = wire;
  state.counters["vs_wire"] = per / wire;
  state.counters["device_ms"] = device;
  state.counters["bridge_ms"] = per - device;
}

}  // namespace

// Arguments: model, 0 read (pull) / 1 write (push).
BENCHMARK(BM_Transfer)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {kRead, kWrite}})
    ->ArgNames({"model", "write"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
