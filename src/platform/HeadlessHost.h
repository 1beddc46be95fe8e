// The host without windows: every modal form and message box is printed on
// standard output as one line, in UTF-8,
//   DIALOG <title> | <text> -> <answer>
// and answered by policy.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Host.h"

namespace platform {

struct AnswerPolicy {
  int choice = 1;        // error-choice mode: 1 left, 2 middle, 3 right button
  bool confirm = false;  // confirmation boxes: "Da" when true
};

// The title and text a form shows: a message dialog's title line and body,
// a form's caption and the cause it names in a control "Uzrok", or else the
// form's caption and its memo lines.
void DescribeForm(const TForm& form, std::string& title, std::string& text);
// The button the policy presses on a form: "OK" when only that is offered,
// the chosen error-choice button, otherwise the form's first visible button
// ("U redu" in plain mode).
std::string PolicyButton(const TForm& form, const AnswerPolicy& policy);
// Folds line breaks into " / " so that a dialog prints as one line.
std::string OneLine(const std::string& text);

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(AnswerPolicy policy, std::FILE* out = stdout) : policy_(policy), out_(out) {}

  void RunModal(TForm& form) override;
  bool Confirm(const std::string& text) override;
  void Warning(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> SaveFileName(const std::string& suggested) override;
  std::optional<std::string> OpenFileName(const std::string& suggested, const std::string& filter) override;
  void Quit() override { quit_ = true; }
  bool QuitRequested() const { return quit_; }

 private:
  void Print(const std::string& title, const std::string& text, const std::string& answer);

  AnswerPolicy policy_;
  std::FILE* out_;
  bool quit_ = false;
};

}  // namespace platform
