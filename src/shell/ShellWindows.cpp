/*
 * Carries out the bridge's requests on the real windows: it asks and reports through the one
 * message dialog, sets buttons in the main and article windows, and reads the configuration
 * window's controls as they stand. Messages and the answers to them also go to activity_, as do
 * file and link events. The dialog's mode flags and captions persist between uses, so each
 * question has to select its mode before showing it. A question that arrives while the dialog is
 * still on screen waits in afterDialog_ until the timer dialogFree_ finds it gone.
 */
#include "shell/ShellWindows.h"

#include "articles/ArtUnit.h"
#include "config/Konfiguracija.h"
#include "core/MainForm.h"
#include "reports/Izvestaji.h"
#include "shell/Activity.h"
#include "shell/UputstvoUnit.h"
#include "shell/dialogunit.h"

ShellWindows::ShellWindows(TForm1& form1, TDialog& dialog, TfrmArt& art, TFrmKonf& konf, TfrmIzvestaji& reports,
                           TUputstvo& uputstvo, Activity& activity)
    : form1_(form1),
      dialog_(dialog),
      art_(art),
      konf_(konf),
      reports_(reports),
      uputstvo_(uputstvo),
      activity_(activity),
      dialogFree_(form1.env.loop, 10) {}

// Prikazi returns only once the dialog has closed, so the question is recorded together with its
// answer. FormShow resets confirmed to 0, so a close without a button is recorded as Button2 and
// returns false.
bool ShellWindows::AskConfirm(const std::string& title, const std::string& text) {
  dialog_.SetModes(false, false);
  dialog_.Prikazi(title, text);
  activity_.Said(title, text, dialog_.confirmed == 1 ? dialog_.Button1.Caption() : dialog_.Button2.Caption());
  return dialog_.confirmed == 1;
}

namespace {

// A window already closing is not closed twice: the answer to the status
// request of the Start the first close ran may come before the window is
// off the screen, and running Start again would stop the bridge.
bool CloseIfShowing(platform::TForm& form) {
  if (!form.Showing() || form.CloseRequested()) return false;
  form.Close();
  return true;
}

}  // namespace

// True only when this call did the closing; false when the window was hidden or already on its way
// out.
bool ShellWindows::CloseReportsWindow() { return CloseIfShowing(reports_); }

bool ShellWindows::CloseArticleWindow() { return CloseIfShowing(art_); }

void ShellWindows::Start() { form1_.BtnStartClick(); }

// The same two steps, in the same order, that end a successful StartupLoad.
void ShellWindows::ConfigurationApplied() {
  form1_.ModelLayout();
  form1_.Podesi();
}

int ShellWindows::AskChoice(const std::string& title, const std::string& text) {
  const int choice = dialog_.AskChoice(title, text);
  // The array follows the numbering of TDialog::AskChoice: choice 3 takes buttons[2], which is
  // BtnRepeat. A choice of 0, a close without a button, has no caption and is recorded with an
  // empty answer.
  const platform::TControl* buttons[] = {&dialog_.BtnErrOk, &dialog_.BtnErrStop, &dialog_.BtnRepeat};
  activity_.Said(title, text, choice >= 1 && choice <= 3 ? buttons[choice - 1]->Caption() : std::string());
  return choice;
}

void ShellWindows::SetChoiceCaptions(const std::string& left, const std::string& middle, const std::string& right) {
  dialog_.SetChoiceCaptions(left, middle, right);
}

// Recorded before the modal call, unlike a question, because there is no answer to wait for.
// AsLeft keeps the flags of the previous use; the other modes always clear the error-choice flag.
void ShellWindows::ShowMessage(MessageMode mode, const std::string& title, const std::string& text) {
  if (mode != MessageMode::AsLeft) dialog_.SetModes(false, mode == MessageMode::OkOnly);
  activity_.Said(title, text, "");
  dialog_.Prikazi(title, text);
}

bool ShellWindows::DialogShowing() const { return dialog_.Showing(); }

void ShellWindows::CloseDialog() { dialog_.Close(); }

void ShellWindows::EnableArticleButtons(ArticleButtons which) {
  if (which == ArticleButtons::AllAndSync)
    art_.EnableAllArticleButtons();
  else
    art_.EnableArticleButtons();
}

void ShellWindows::DisableArticleButtons() { art_.DisableAllArticleButtons(); }

void ShellWindows::SetArticleCounter(const std::string& text) { art_.LblCount.SetCaption(text); }

void ShellWindows::ShowStopped() {
  TForm1& f = form1_;
  f.BtnStart.SetVisible(true);
  f.BtnStart1.SetVisible(false);
  f.BtnStart.SetEnabled(true);
  f.BitBtn1.SetEnabled(true);
  f.BtnKonfig.SetEnabled(true);
  // Shown on the printer only; enabled whatever the model, so that a change
  // of model finds it ready.
  f.BtnIzvestaji.SetEnabled(true);
}

void ShellWindows::ShowReady(bool articleButtonToo) {
  form1_.BtnStart.SetEnabled(true);
  if (articleButtonToo) form1_.BitBtn1.SetEnabled(false);
}

bool ShellWindows::TcpChosen() const { return konf_.rbIP.Checked(); }
bool ShellWindows::SerialChosen() const { return konf_.rbCOM.Checked(); }

// Read from the controls on each call, so an edit counts as soon as it is in the window. The name
// length is handed over as text, not converted here.
LiveSettings ShellWindows::Live() const {
  LiveSettings s;
  s.serialLink = konf_.rbCOM.Checked();
  s.tcpLink = konf_.rbIP.Checked();
  s.receiptFolder = konf_.EdtTraceBon.Text();
  s.commandFolder = konf_.EdtTraceToCam.Text();
  s.errorFolder = konf_.EdtTraceFromCam.Text();
  s.archiveFolder = konf_.EdtTraceArh.Text();
  s.nameLength = konf_.EdtDuzina.Text();
  s.rounding = konf_.cbZaokruzi.Checked();
  s.receiptFolderMode = konf_.CBIsprazniBonFolder.ItemIndex();
  return s;
}

// Runs show at once, inside this call, when the dialog is off screen; otherwise show is queued and
// runs later from the timer.
void ShellWindows::WhenDialogFree(std::function<void()> show) {
  if (!dialog_.Showing()) {
    show();
    return;
  }
  // Asked from a timer rather than from posted work: the loop that runs
  // inside the closing dialog must be able to leave it first.
  afterDialog_.push_back(std::move(show));
  dialogFree_.OnTimer = [this] {
    if (dialog_.Showing()) return;
    // Switched off before the queue runs, because a requeued entry switches the timer on again and
    // a later switch-off would strand it.
    dialogFree_.SetEnabled(false);
    std::vector<std::function<void()>> pending;
    // Emptied by a swap, since an entry may itself show the dialog or queue more work, and the
    // vector being walked must not change. With A and B pending, B is put back in afterDialog_ if
    // the dialog is showing again when its turn comes.
    pending.swap(afterDialog_);
    for (auto& next : pending) WhenDialogFree(std::move(next));
  };
  dialogFree_.SetEnabled(true);
}

void ShellWindows::FileTaken(const std::string& name) { activity_.FileTaken(name); }

void ShellWindows::FileEnded(const FileEnd& end) { activity_.FileEnded(end); }

// Clears the cause left by an earlier failure, so the instructions window does not show it for a
// link that is now open.
void ShellWindows::LinkOpened(const std::string& where) {
  uputstvo_.Uzrok.SetCaption("");
  activity_.LinkOpened(where);
}

void ShellWindows::LinkFailed(const std::string& where, const std::string& error) {
  activity_.LinkFailed(where, error);
  // Under the instructions' own text, in case they come up for it.
  uputstvo_.Uzrok.SetCaption("Uzrok: " + activity_.LinkCause());
}

void ShellWindows::WaitingForDevice(const std::string& file) { activity_.Waiting(file); }

void ShellWindows::DeviceAnswered() { activity_.Answered(); }
