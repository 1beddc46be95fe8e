// A host for tests: answers forms and message boxes by title and text, can
// act while a form is up (deliver device bytes, move time) to test re-entry,
// and keeps a log of everything it was shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/HeadlessHost.h"
#include "platform/Host.h"

namespace platform::testing {

struct Shown {
  std::string title;
  std::string text;
  std::string answer;  // caption of the button pressed, or "(closed)"
};

class ScriptedHost : public Host {
 public:
  struct Rule {
    std::string title;                   // part of the title ("" matches any)
    std::string text;                    // part of the text ("" matches any)
    std::string button;                  // control name to press; "" for the policy's choice
    std::function<void(TForm&)> during;  // runs while the form is up
    int times = -1;                      // how often the rule applies (-1: always)
  };

  // Adds a rule; rules are tried in the order given.
  void On(std::string title, std::string text, std::string button, std::function<void(TForm&)> during = {},
          int times = -1);
  void Clear();

  void RunModal(TForm& form) override;
  bool Confirm(const std::string& text) override;
  void Warning(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> SaveFileName(const std::string& suggested) override;
  std::optional<std::string> OpenFileName(const std::string& suggested, const std::string& filter) override;
  void OpenDocument(const std::string& path) override { opened.push_back(path); }
  void SetBusyCursor(bool busy) override { busyCursor = busy; }
  void ShowTrayIcon(TForm&, const std::string& tip) override {
    trayIcon = true;
    trayTip = tip;
  }
  void HideTrayIcon() override { trayIcon = false; }
  void HideMainWindow(TForm&) override { mainHidden = true; }
  void RestoreMainWindow(TForm&) override { mainHidden = false; }
  void Quit() override { quit = true; }

  AnswerPolicy policy;                  // used when no rule matches
  bool confirmAnswer = false;           // answer of confirmation boxes
  std::optional<std::string> savePath;  // answer of the save dialog
  std::optional<std::string> openPath;  // answer of the open dialog

  std::vector<Shown> shown;  // every form, message box and error, in order
  std::vector<std::string> opened;
  bool busyCursor = false;
  bool trayIcon = false;
  std::string trayTip;
  bool mainHidden = false;
  bool quit = false;

  // Texts of everything shown, for simple assertions.
  std::vector<std::string> Texts() const;

 private:
  std::vector<Rule> rules_;
};

}  // namespace platform::testing
