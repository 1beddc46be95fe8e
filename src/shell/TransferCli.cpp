#include "shell/TransferCli.h"

#include "shell/App.h"

namespace {

// The printer's log-in must be answered before its article work starts;
// it waits under the answer timer like every frame, this only bounds it.
constexpr int64_t kLoginMs = 15000;

}  // namespace

std::optional<TransferVerb> ArticlesVerb(const std::string& word) {
  if (word == "pull") return TransferVerb::Pull;
  if (word == "push") return TransferVerb::Push;
  if (word == "push-all") return TransferVerb::PushAll;
  if (word == "clear-device") return TransferVerb::ClearDevice;
  if (word == "clock-sync") return TransferVerb::ClockSync;
  return std::nullopt;
}

TransferCommand::TransferCommand(Application& app, TransferVerb verb, const std::vector<std::string>& messages,
                                 std::function<void(const std::string&)> progress)
    : app_(app), verb_(verb), messages_(messages), progress_(std::move(progress)), watch_(app.env.loop, 10) {
  watch_.OnTimer = [this] { Check(); };
}

TransferCommand::~TransferCommand() {
  if (subscription_ >= 0) app_.frmArt.Unsubscribe(subscription_);
}

void TransferCommand::Start(std::function<void(const Result&)> done) {
  done_ = std::move(done);
  TForm1& f = app_.Form1;
  // The program's start without the Start that would take files from the
  // folders: the configuration into the windows and the session, the link
  // opened (a link that does not open shows the instructions window).
  f.started = true;
  if (!f.StartupLoad()) return End(1, messages_.empty() ? "Veza sa uredjajem nije otvorena!" : messages_.back());
  if (verb_ == TransferVerb::ClockSync && f.modelIndex != 4)
    return End(1, "Sinhronizacija vremena postoji samo kod stampaca Lumora!");
  if (!f.LinkIsSerial() && !f.LinkIsTcp()) return End(1, "Nije izabrana veza sa uredjajem!");

  subscription_ = app_.frmArt.Subscribe([this](platform::TForm&, platform::TControl* changed) {
    if (changed == &app_.frmArt.LblCount && progress_) progress_(app_.frmArt.LblCount.Caption());
  });
  // As the main window's article button and the window's activation do:
  // answers belong to the article window, and the printer's operator logs in.
  f.receipt.receiptContext = false;
  app_.frmArt.FormActivate();
  loginStartedMs_ = f.env.loop.NowMs();
  watch_.SetEnabled(true);
  Check();
}

void TransferCommand::Press() {
  pressed_ = true;
  TfrmArt& w = app_.frmArt;
  switch (verb_) {
    case TransferVerb::Pull:
      w.BtnKasaRead.Click();
      break;
    case TransferVerb::Push:
      w.BtnKasaWrite.Click();
      break;
    case TransferVerb::PushAll:
      w.BtnKWriteAll.Click();
      break;
    case TransferVerb::ClearDevice:
      w.BtnKEmpty.Click();
      break;
    case TransferVerb::ClockSync:
      w.BtnSync.Click();
      break;
  }
}

void TransferCommand::Check() {
  if (ended_) return;
  TForm1& f = app_.Form1;
  const ArticleLoopState& l = f.articleLoop;
  const bool loop = l.readAllRunning || l.WriteLoopRunning() || l.emptyCheckPending;
  if (!pressed_) {
    if (f.modelIndex == 4 && !f.operatorLoggedIn) {
      // The log-in was refused, went unanswered, or takes too long.
      if (!messages_.empty()) return End(1, messages_.back());
      if (!f.TimerKasa.Enabled() || f.env.loop.NowMs() - loginStartedMs_ > kLoginMs)
        return End(1, "Doslo je do greske u komunikaciji!");
      return;
    }
    Press();
  }
  // The loop has ended when its buttons are back, no loop flag is left and
  // no frame waits for its answer (the last clearing of an emptying is sent
  // without waiting; its answer is let in before the port closes).
  const bool buttonsBack = app_.frmArt.BtnKasaRead.Enabled();
  if (!buttonsBack || loop || f.TimerKasa.Enabled()) return;
  if (!messages_.empty()) return End(1, messages_.back());
  End(0, "");
}

void TransferCommand::Interrupt() { End(1, "Prekinuto."); }

void TransferCommand::End(int exitCode, const std::string& message) {
  if (ended_) return;
  ended_ = true;
  watch_.SetEnabled(false);
  // The table as closing the window leaves it.
  app_.frmArt.FormClose();
  if (done_) done_({exitCode, message});
}
