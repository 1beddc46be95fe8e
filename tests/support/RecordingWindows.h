// The window seam without windows: it records what the bridge's work asks
// and shows, answers questions from a queue, and holds the live settings a
// test gives it. With it the session runs on its own, no window built.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/Windows.h"

namespace testsupport {

class RecordingWindows : public Windows {
 public:
  // "title|text" of every question and message, in order, and the other
  // calls by name.
  std::vector<std::string> shown;
  std::vector<std::string> calls;
  // The choices AskChoice gives, in order; 0 (closed without one) when
  // none is left.
  std::deque<int> choices;
  bool confirm = true;
  LiveSettings live;

  int AskChoice(const std::string& title, const std::string& text) override {
    shown.push_back(title + "|" + text);
    if (choices.empty()) return 0;
    const int c = choices.front();
    choices.pop_front();
    return c;
  }
  void SetChoiceCaptions(const std::string& l, const std::string& m, const std::string& r) override {
    calls.push_back("captions " + l + "/" + m + "/" + r);
  }
  void ShowMessage(MessageMode, const std::string& title, const std::string& text) override {
    shown.push_back(title + "|" + text);
  }
  bool AskConfirm(const std::string& title, const std::string& text) override {
    shown.push_back(title + "|" + text);
    return confirm;
  }
  bool DialogShowing() const override { return false; }
  void CloseDialog() override { calls.push_back("close dialog"); }
  void EnableArticleButtons(ArticleButtons) override { calls.push_back("article buttons on"); }
  void DisableArticleButtons() override { calls.push_back("article buttons off"); }
  void SetArticleCounter(const std::string& text) override { calls.push_back("counter " + text); }
  void ShowStopped() override { calls.push_back("stopped"); }
  void ShowReady(bool) override { calls.push_back("ready"); }
  bool CloseReportsWindow() override { return false; }
  bool CloseArticleWindow() override { return false; }
  void Start() override { calls.push_back("start"); }
  void ConfigurationApplied() override { calls.push_back("configuration applied"); }
  LiveSettings Live() const override { return live; }
  bool TcpChosen() const override { return live.tcpLink; }
  bool SerialChosen() const override { return live.serialLink; }
  void WhenDialogFree(std::function<void()> show) override { show(); }
  void FileTaken(const std::string& name) override { calls.push_back("taken " + name); }
  void FileEnded(const FileEnd& end) override {
    static const char* kResult[] = {"archived", "rejected", "silence", "operator", "set-aside", "not-moved"};
    calls.push_back("ended " + end.name + " " + kResult[static_cast<int>(end.result)] + " " + end.place +
                    (end.description.empty() ? "" : " | " + end.description));
  }
  void LinkOpened(const std::string& where) override { calls.push_back("link open " + where); }
  void LinkFailed(const std::string& where, const std::string& error) override {
    calls.push_back("link failed " + where + ": " + error);
  }
  void WaitingForDevice(const std::string& file) override { calls.push_back("waiting " + file); }
  void DeviceAnswered() override { answers++; }
  // Answers recognised, counted rather than listed: a receipt has many.
  int answers = 0;
};

}  // namespace testsupport
