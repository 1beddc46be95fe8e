// What the operator sees of the bridge's work, below the main window's
// buttons: the status line (stopped, running, waiting for the device), the
// device link and its last answer, the last files with how each ended, and
// today's totals. The same state goes into the status file that
// `brelint status` reads, and, headless, out as one line per event.
//
// It is kept in memory and rebuilt at the start from today's archive folder
// and the error folder, so that a restart does not empty the list.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "core/Windows.h"
#include "platform/Devices.h"

class TForm1;

class Activity {
 public:
  enum class State { Stopped, Running, Waiting };

  struct Entry {
    platform::DateTime time;
    std::string name;
    FileResult result = FileResult::Archived;
    bool inArchive = true;
    std::string place;
    std::string description;
    int64_t receiptNumber = -1;
  };

  static constexpr std::size_t kListed = 50;
  // One total per FileResult.
  static constexpr std::size_t kResults = 6;

  explicit Activity(TForm1& form);
  ~Activity();
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

  // ---- what the bridge reports through the window seam ----
  void FileTaken(const std::string& name);
  void FileEnded(const FileEnd& end);
  void LinkOpened(const std::string& where);
  void LinkFailed(const std::string& where, const std::string& error);
  void Waiting(const std::string& file);
  void Answered();
  // A question or message the operator was shown, with the answer given:
  // the bridge that stops itself stops for the last of them.
  void Said(const std::string& title, const std::string& text, const std::string& answer);

  // The operator pressed Stop: the stop that follows is no failure.
  void OperatorStops() { operatorStop_ = true; }

  // The list and totals again from today's folders; done once, at the
  // first event of the program or when asked.
  void Rebuild();

  // The status file kept up to date from now on (written whole each time).
  void KeepStatusFile(const std::string& path);

  // Headless: every event as one line (code page 1251, without the line
  // break), e.g. "FILE 00001.bon archived 00001.17.bon".
  std::function<void(const std::string& line)> onLine;
  // The bridge has stopped by itself, with the reason.
  std::function<void(const std::string& why)> onStoppedByItself;

  State state() const { return state_; }
  const std::deque<Entry>& Entries() const { return entries_; }
  // Today's totals by FileResult.
  const std::array<int, kResults>& Totals() const { return totals_; }
  // The cause of the last failed link opening; empty once it opened.
  const std::string& LinkCause() const { return linkCause_; }
  // The texts the main window shows.
  std::string StatusText() const;
  std::string LinkText() const;
  std::string TotalsText() const;
  static std::string EntryText(const Entry& e);
  // The last message shown, on one line.
  const std::string& LastSaid() const { return lastSaid_; }

  // The archive's folder for today, and the error folder.
  std::string TodayFolder() const;
  std::string ErrorFolder() const;

 private:
  void RunningChanged();
  void Add(Entry e);
  // The entries into the window's list, newest first.
  void ShowEntries();
  void Show();
  void WriteStatus();
  void Line(const std::string& text);
  void Today();

  TForm1& f_;
  State state_ = State::Stopped;
  bool everStarted_ = false;
  bool operatorStop_ = false;
  bool rebuilt_ = false;
  std::string file_;
  std::string link_;
  std::string linkCause_;
  bool answered_ = false;
  platform::DateTime lastAnswer_;
  std::string lastSaid_;
  std::deque<Entry> entries_;
  std::array<int, kResults> totals_{};
  std::string totalsDay_;
  std::string statusFile_;
  std::string shownStatus_;
  std::string lastLink_;
  int subscription_ = 0;
};
