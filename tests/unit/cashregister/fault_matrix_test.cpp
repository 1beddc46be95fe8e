// Every fault the simulated devices can show, at every frame of a receipt,
// on every model, with each of the operator's three answers: each run must
// end with the receipt in exactly one place and the bridge in a state the
// operator can see (started with its poll going, or stopped on screen with
// the file still in the receipt folder), never started with the poll
// stopped, and within a bounded time. A watchdog ends the program when one
// run does not come back at all.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "ReceiptFixture.h"

namespace cashregister_test {
namespace {

const std::vector<Row> kTable = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2},
                                 {2, "8600000000024", "8600000000024", "MLEKO", 100.00, 2}};

// Two known articles and, where the model takes articles from the receipt,
// a new one that the check writes first.
std::string Receipt(int model) {
  std::vector<Item> items = {{5000, 1000, "HLEB", "8600000000017"}, {10000, 2000, "MLEKO", "8600000000024"}};
  if (model != 2) items.push_back({6000, 1000, "JOGURT", "8600000000048"});
  return ReceiptFile(items);
}

struct Fault {
  const char* name;
  std::vector<int> models;
  // Adds the fault for the request after the first `after` ones; false
  // when it does not depend on the frame (then only after 0 runs).
  std::function<void(devsim::Faults&, int after)> add;
  bool perFrame = true;
};

const std::vector<int> kAll = {1, 2, 3, 4, 5};

std::vector<Fault> Faults() {
  using devsim::kAlways;
  using devsim::kAnyCommand;
  return {
      {"silent once", kAll, [](devsim::Faults& f, int k) { f.NoAnswer(kAnyCommand).After(k); }},
      {"silent for good", kAll, [](devsim::Faults& f, int k) { f.NoAnswer(kAnyCommand, kAlways).After(k); }},
      {"refused", kAll, [](devsim::Faults& f, int k) { f.Negative(kAnyCommand, 0x02).After(k); }},
      {"printer error", {4}, [](devsim::Faults& f, int k) { f.PrinterError(kAnyCommand, 1u << 25, 2).After(k); }},
      {"refusal notice", {4}, [](devsim::Faults& f, int k) { f.Refusal(kAnyCommand, 0x10).After(k); }},
      {"garbage first", kAll, [](devsim::Faults& f, int k) { f.Garbage(kAnyCommand, 7).After(k); }},
      {"split", kAll,
       [](devsim::Faults& f, int k) {
         f.Split(kAnyCommand, {2, 5}, 40).After(k);
       }},
      {"late within the timer", kAll, [](devsim::Faults& f, int k) { f.Late(kAnyCommand, 2000).After(k); }},
      {"late past the timer", kAll, [](devsim::Faults& f, int k) { f.Late(kAnyCommand, 4500).After(k); }},
      {"bad check bytes", kAll, [](devsim::Faults& f, int k) { f.BadCheck(kAnyCommand).After(k); }},
      {"byte by byte", kAll, [](devsim::Faults& f, int k) { f.SingleBytes(kAnyCommand, 3).After(k); }},
      {"no ready report", {4}, [](devsim::Faults& f, int) { f.NoReadyNotice(); }, false},
      {"busy printer", {4}, [](devsim::Faults& f, int) { f.PrinterBusy(3); }, false},
      {"writes not stored", {1, 3, 5}, [](devsim::Faults& f, int) { f.NotStored(); }, false},
      {"daily report due", {1, 2, 3, 5}, [](devsim::Faults& f, int) { f.DailyReportDue(); }, false},
  };
}

// Ends the program when a run has not come back in time: a hang inside a
// handler never returns to the test.
class Watchdog {
 public:
  explicit Watchdog(int seconds) : seconds_(seconds), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Arm(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    what_ = what;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      if (!what_.empty() && std::chrono::steady_clock::now() > deadline_) {
        std::fprintf(stderr, "watchdog: %s did not end within %d s\n", what_.c_str(), seconds_);
        std::_Exit(3);
      }
      cv_.wait_for(lock, std::chrono::milliseconds(200));
    }
  }
  int seconds_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::string what_;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

class FaultMatrix : public ReceiptFixture, public ::testing::WithParamInterface<int> {
 protected:
  int model() const { return GetParam(); }

  void Begin(int choice) {
    for (const auto& d : {bon, greska, arhiva}) {
      stdfs::remove_all(d);
      stdfs::create_directory(d);
    }
    stdfs::remove(Path("prekid.txt"));
    stdfs::remove(Path("izdvojeni.txt"));
    host.shown.clear();
    host.Clear();
    // "Ponovi" against a device that stays silent asks again for ever, by
    // the operator's will: this operator tries three times, then goes on.
    host.policy.choice = choice == 3 ? 1 : choice;
    if (choice == 3) host.On("Greska!", "", "BtnRepeat", {}, 3);
    Start(model(), kTable);
    // The printer's status answer starts its poll.
    Run(100);
  }

  size_t Requests() const { return sim->sent.size(); }

  // Where 00017.bon is: the receipt folder, the archive, the error folder.
  int Places() const {
    int n = Exists(bon + "/00017.bon") ? 1 : 0;
    if (Exists(greska + "/00017.err")) ++n;
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(arhiva, ec); it != stdfs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && it->path().filename().string().rfind("00017.", 0) == 0) ++n;
    return n;
  }

  bool Visible() {
    if (f().running == 1) return f().Timer.Enabled() && !f().TimerKasa.Enabled();
    return !f().Timer.Enabled() && f().BtnStart.Visible() && !f().BtnStart1.Visible();
  }

  // An end state: started with the file gone from the receipt folder and
  // the poll going, or stopped on screen.
  bool Ended() {
    if (!Visible()) return false;
    return f().running == 0 || !Exists(bon + "/00017.bon");
  }

  // Runs until an end state that holds for three seconds, at most ten
  // minutes of the device's time. False: the bridge never settled.
  bool RunToEnd() {
    int held = 0;
    for (int s = 0; s < 600; ++s) {
      Run(1000);
      held = Ended() ? held + 1 : 0;
      if (held >= 3) return true;
    }
    return false;
  }

  std::string State() {
    std::string s = "running=" + std::to_string(f().running) + " poll=" + std::to_string(f().Timer.Enabled()) +
                    " answerTimer=" + std::to_string(f().TimerKasa.Enabled()) +
                    " Start shown=" + std::to_string(f().BtnStart.Visible()) +
                    " in receipt folder=" + std::to_string(Exists(bon + "/00017.bon")) +
                    " places=" + std::to_string(Places()) + "; requests:";
    for (size_t i = sim->sent.size() > 8 ? sim->sent.size() - 8 : 0; i < sim->sent.size(); ++i) {
      const std::string& w = sim->sent[i].bytes;
      char code[8];
      std::snprintf(code, sizeof code, " %02x",
                    w.size() > 7 && static_cast<uint8_t>(w[0]) == 0xAA ? static_cast<uint8_t>(w[7])
                                                                       : static_cast<uint8_t>(w.size() > 1 ? w[1] : 0));
      s += code;
    }
    s += "; shown:";
    const std::vector<std::string> shown = Shown();
    for (size_t i = shown.size() > 4 ? shown.size() - 4 : 0; i < shown.size(); ++i) s += " [" + shown[i] + "]";
    return s;
  }
};

TEST_P(FaultMatrix, EveryFaultAtEveryFrameEndsVisibly) {
  // The receipt's frames without a fault.
  Begin(1);
  const size_t before = Requests();
  Drop("00017.bon", Receipt(model()));
  ASSERT_TRUE(RunToEnd()) << State();
  ASSERT_TRUE(Exists(Archived(model() == 2 || model() == 3 ? "00017.bon" : "00017.1.bon"))) << State();
  const int frames = static_cast<int>(Requests() - before);
  ASSERT_GE(frames, 4);

  Watchdog watchdog(60);
  int runs = 0;
  for (const Fault& fault : Faults()) {
    if (std::find(fault.models.begin(), fault.models.end(), model()) == fault.models.end()) continue;
    for (int k = 0; k < (fault.perFrame ? frames : 1); ++k) {
      for (int choice = 1; choice <= 3; ++choice) {
        const std::string what = std::string(fault.name) + " at frame " + std::to_string(k) + ", choice " +
                                 std::to_string(choice) + ", model " + std::to_string(model());
        SCOPED_TRACE(what);
        watchdog.Arm(what);
        Begin(choice);
        fault.add(sim->faults(), k);
        Drop("00017.bon", Receipt(model()));
        const bool ended = RunToEnd();
        EXPECT_TRUE(ended) << "no end within ten minutes: " << State();
        EXPECT_EQ(Places(), 1) << State();
        EXPECT_LE(sim->journal().Receipts().size() == 0 ? 0 : [&] {
          int closed = 0;
          for (const auto& r : sim->journal().Receipts())
            if (r.end == devsim::JournalReceipt::End::Closed) ++closed;
          return closed;
        }(), 1) << "closed twice: " << State();
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
        errors.clear();
        ++runs;
        if (HasFailure()) return;
      }
    }
  }
  RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Models, FaultMatrix, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& i) { return "Model" + std::to_string(i.param); });

}  // namespace
}  // namespace cashregister_test
