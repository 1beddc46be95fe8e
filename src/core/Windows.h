// What the bridge's work needs of its windows, and nothing more: questions
// and messages in the message dialog, the state the main window and the
// article window show, and the live configuration the configuration
// window's fields hold. The windows implement it (shell/); tests record it.
// Parsing, checking, sending and answering code reaches the windows only
// through here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// How the message dialog shows a message.
enum class MessageMode {
  Plain,   // "U redu" and "Otkaz"
  OkOnly,  // "OK"
  AsLeft,  // whatever mode the dialog's previous user left
};

// Which article buttons a change concerns.
enum class ArticleButtons {
  Article,     // the nine article buttons, with the default cursor
  AllAndSync,  // the nine and the printer's clock button
};

// The configuration window's fields, read at the moment of use.
struct LiveSettings {
  bool serialLink = false;
  bool tcpLink = false;
  std::string receiptFolder;
  std::string commandFolder;
  std::string errorFolder;
  std::string archiveFolder;
  // The name length as typed, not yet checked.
  std::string nameLength;
  // Model 1: amounts rounded by the device rather than checked exactly.
  bool rounding = false;
  // What Start does with files found in the receipt folder: 0 nothing,
  // 1 delete them, 2 delete them when the operator confirms.
  int receiptFolderMode = 0;
};

// How a file taken from the receipt or the command folder ended.
enum class FileResult {
  Archived,         // in today's archive folder: done as the file asked
  Rejected,         // in the error folder with its description
  SilenceGivenUp,   // the device fell silent and the file was not carried out as confirmed
  OperatorGivenUp,  // the operator chose "Zaustavi" on the device's silence
  // Left in its input folder:
  SetAside,  // it could not be read or moved, and is no longer taken
  NotMoved,  // its move failed and the bridge stopped
};

struct FileEnd {
  std::string name;  // as it was in its folder
  FileResult result = FileResult::Archived;
  // Where it went: today's archive folder, or the error folder, and its
  // name there; left in its input folder, no name.
  bool inArchive = true;
  std::string place;
  // In the error folder: the first line of its description. Left in its
  // input folder: why.
  std::string description;
  // The device's receipt number the archive name carries; -1 for none.
  int64_t receiptNumber = -1;
};

class Windows {
 public:
  virtual ~Windows();

  // The error-choice dialog: 1 "Nastavi", 2 "Zaustavi", 3 "Ponovi", or 0
  // when it was closed without a choice (a late device answer closed it).
  virtual int AskChoice(const std::string& title, const std::string& text) = 0;
  // Captions of the three choices, left to right, for the next questions.
  virtual void SetChoiceCaptions(const std::string& left, const std::string& middle, const std::string& right) = 0;
  // A message, shown modally until the operator closes it.
  virtual void ShowMessage(MessageMode mode, const std::string& title, const std::string& text) = 0;
  // A question in the plain mode: true after "U redu".
  virtual bool AskConfirm(const std::string& title, const std::string& text) = 0;
  virtual bool DialogShowing() const = 0;
  virtual void CloseDialog() = 0;

  virtual void EnableArticleButtons(ArticleButtons which) = 0;
  virtual void DisableArticleButtons() = 0;
  // The article window's counter of positions done.
  virtual void SetArticleCounter(const std::string& text) = 0;

  // The main window in the stopped state: Start shown, the windows' buttons
  // enabled.
  virtual void ShowStopped() = 0;
  // The main window once a file is done with and the next may be taken:
  // Start enabled, and the article window's button disabled unless
  // articleButtonToo is false.
  virtual void ShowReady(bool articleButtonToo = true) = 0;

  // Closes the reports window or the article window when it is on screen;
  // false when it was not.
  virtual bool CloseReportsWindow() = 0;
  virtual bool CloseArticleWindow() = 0;
  // Start, as its button does.
  virtual void Start() = 0;
  // A new configuration is in force: the main window's layout for its
  // model, the tray setting.
  virtual void ConfigurationApplied() = 0;

  virtual LiveSettings Live() const = 0;
  // The link choice alone, as the TCP reader asks it for every byte.
  virtual bool TcpChosen() const = 0;
  virtual bool SerialChosen() const = 0;

  // Runs show now, or, while the message dialog is still on screen because
  // an answer has just closed it from inside its own modal loop, as soon as
  // the loop has left it: one dialog cannot be shown over itself.
  virtual void WhenDialogFree(std::function<void()> show) = 0;

  // What the operator is shown of the bridge's work: the file taken into
  // work and how it ended, the device link as it was opened or why it
  // could not be, a device that has been silent for one answer period, and
  // every answer that came.
  virtual void FileTaken(const std::string& name) = 0;
  virtual void FileEnded(const FileEnd& end) = 0;
  // where: "COM1 = /dev/ttyUSB0" or "192.168.1.50:1024".
  virtual void LinkOpened(const std::string& where) = 0;
  virtual void LinkFailed(const std::string& where, const std::string& error) = 0;
  virtual void WaitingForDevice(const std::string& file) = 0;
  virtual void DeviceAnswered() = 0;
};

// No windows at all, as on the command line: nothing is shown, a question
// counts as closed without a choice, a confirmation as "Otkaz", and there
// is no link, folder or option chosen; nobody is told of the work.
class NoWindows : public Windows {
 public:
  int AskChoice(const std::string&, const std::string&) override { return 0; }
  void SetChoiceCaptions(const std::string&, const std::string&, const std::string&) override {}
  void ShowMessage(MessageMode, const std::string&, const std::string&) override {}
  bool AskConfirm(const std::string&, const std::string&) override { return false; }
  bool DialogShowing() const override { return false; }
  void CloseDialog() override {}
  void EnableArticleButtons(ArticleButtons) override {}
  void DisableArticleButtons() override {}
  void SetArticleCounter(const std::string&) override {}
  void ShowStopped() override {}
  void ShowReady(bool) override {}
  bool CloseReportsWindow() override { return false; }
  bool CloseArticleWindow() override { return false; }
  void Start() override {}
  void ConfigurationApplied() override {}
  LiveSettings Live() const override { return {}; }
  bool TcpChosen() const override { return false; }
  bool SerialChosen() const override { return false; }
  void WhenDialogFree(std::function<void()> show) override { show(); }
  void FileTaken(const std::string&) override {}
  void FileEnded(const FileEnd&) override {}
  void LinkOpened(const std::string&) override {}
  void LinkFailed(const std::string&, const std::string&) override {}
  void WaitingForDevice(const std::string&) override {}
  void DeviceAnswered() override {}
};
