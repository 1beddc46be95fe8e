// The windows as the bridge's work sees them: the message dialog, the main
// window's and the article window's buttons, and the configuration
// window's fields as the live configuration.
#pragma once

#include <functional>
#include <vector>

#include "core/Windows.h"
#include "platform/Loop.h"

class TForm1;
class TDialog;
class TfrmArt;
class TFrmKonf;
class TfrmIzvestaji;
class TUputstvo;
class Activity;

class ShellWindows : public Windows {
 public:
  ShellWindows(TForm1& form1, TDialog& dialog, TfrmArt& art, TFrmKonf& konf, TfrmIzvestaji& reports,
               TUputstvo& uputstvo, Activity& activity);

  int AskChoice(const std::string& title, const std::string& text) override;
  void SetChoiceCaptions(const std::string& left, const std::string& middle, const std::string& right) override;
  void ShowMessage(MessageMode mode, const std::string& title, const std::string& text) override;
  bool AskConfirm(const std::string& title, const std::string& text) override;
  bool DialogShowing() const override;
  void CloseDialog() override;
  void EnableArticleButtons(ArticleButtons which) override;
  void DisableArticleButtons() override;
  void SetArticleCounter(const std::string& text) override;
  void ShowStopped() override;
  void ShowReady(bool articleButtonToo = true) override;
  bool CloseReportsWindow() override;
  bool CloseArticleWindow() override;
  void Start() override;
  void ConfigurationApplied() override;
  LiveSettings Live() const override;
  bool TcpChosen() const override;
  bool SerialChosen() const override;
  void WhenDialogFree(std::function<void()> show) override;
  void FileTaken(const std::string& name) override;
  void FileEnded(const FileEnd& end) override;
  void LinkOpened(const std::string& where) override;
  void LinkFailed(const std::string& where, const std::string& error) override;
  void WaitingForDevice(const std::string& file) override;
  void DeviceAnswered() override;

 private:
  TForm1& form1_;
  TDialog& dialog_;
  TfrmArt& art_;
  TFrmKonf& konf_;
  TfrmIzvestaji& reports_;
  TUputstvo& uputstvo_;
  Activity& activity_;
  // Questions an answer could not put while the message dialog it had just
  // closed was still on screen; dialogFree_ looks every 10 ms whether it
  // has gone.
  std::vector<std::function<void()>> afterDialog_;
  platform::Timer dialogFree_;
};
