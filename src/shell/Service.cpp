/*
 * Keeps the bridge running with no operator at the window. Attempt looks for a cause that prevents
 * a start, starts the bridge if there is none, and otherwise prints the cause and either quits or
 * leaves the retry timer on. A bridge that stops by itself sets the restart timer, which leads
 * back to Attempt.
 */
#include "shell/Service.h"

#include <exception>

#include "shell/App.h"

// Five seconds give an interval of 5000 ms. Zero gives 1 ms, so that even an immediate restart
// comes from the timer; a negative value also gives 1, but then the timer is not enabled.
HeadlessService::HeadlessService(Application& app, ServiceOptions options,
                                 std::function<void(const std::string&)> print, std::function<void(int)> quit)
    : app_(app),
      options_(options),
      print_(std::move(print)),
      quit_(std::move(quit)),
      retry_(app.env.loop, kRetryMs),
      restart_(app.env.loop, options.restartAfterSeconds > 0 ? options.restartAfterSeconds * 1000 : 1) {
  app_.activity.onLine = print_;
  retry_.OnTimer = [this] { Attempt(); };
  restart_.OnTimer = [this] {
    // Makes the timer fire once. It is switched off before the attempt, so that a stop during the
    // attempt can set it again.
    restart_.SetEnabled(false);
    Attempt();
  };
  app_.activity.onStoppedByItself = [this](const std::string&) {
    if (options_.restartAfterSeconds < 0) return;
    // Started again from the timer: the stop is still being handled.
    restart_.SetEnabled(true);
  };
}

// The stop callback holds this, and the activity belongs to the application, so it must not keep
// the callback after the service is gone.
HeadlessService::~HeadlessService() {
  app_.activity.onLine = nullptr;
  app_.activity.onStoppedByItself = nullptr;
}

void HeadlessService::Begin() {
  if (app_.Form1.running) return;
  Attempt();
}

// Returns the first obstacle found, or an empty text. It does more than look: a closed link is
// opened and stays open for the start that follows.
std::string HeadlessService::Cause() {
  TForm1& f = app_.Form1;
  if (f.LinkIsSerial() && !f.ComPort.Connected()) {
    // The exception is dropped because the text returned is the one the activity keeps for a
    // failed opening.
    try {
      f.OpenSerial();
    } catch (const std::exception&) {
    }
    if (!f.ComPort.Connected()) return app_.activity.LinkCause();
  }
  if (f.LinkIsTcp() && !f.Client.Connected()) {
    try {
      f.OtvoriTcp(false);
    } catch (const std::exception&) {
      return app_.activity.LinkCause();
    }
  }
  const struct {
    const char* what;
    std::string path;
  } folders[] = {{"za racune", f.ReceiptFolder()},
                 {"za komande", f.CommandFolder()},
                 {"za greske", f.ErrorFolder()},
                 {"arhive", f.ArchiveFolder()}};
  platform::FileSystem& fs = app_.env.fs;
  for (const auto& folder : folders) {
    const std::string name = std::string("folder ") + folder.what;
    if (folder.path.empty()) return name + " nije podesen";
    if (!fs.DirectoryExists(folder.path)) return name + " ne postoji: " + folder.path;
    // A hidden name: the poll passes over it. Made as a new file, so that
    // nothing is written through a link planted under that name; a probe
    // a crash left behind goes first.
    const std::string probe = platform::JoinPath(folder.path, ".brelint-proba");
    if (fs.FileExists(probe) || fs.IsLink(probe)) fs.DeleteFile(probe);
    if (!fs.CreateNewFile(probe, ""))
      return "u " + name + " nije moguce pisati: " + folder.path + " (" + fs.LastError() + ")";
    fs.DeleteFile(probe);
  }
  return {};
}

void HeadlessService::Attempt() {
  TForm1& f = app_.Form1;
  if (f.running) {
    retry_.SetEnabled(false);
    return;
  }
  std::string cause = Cause();
  if (cause.empty()) {
    // The startup load stops short of these when the link fails.
    f.ModelLayout();
    f.Podesi();
    app_.windows.Start();
    // Start can return without having started, after a message only. The flag decides, and the
    // last message becomes the cause.
    if (f.running) {
      retry_.SetEnabled(false);
      lastCause_.clear();
      return;
    }
    cause = "Start odbijen: " + app_.activity.LastSaid();
  }
  // A cause is printed when it changes, not at each retry. A successful start clears it, so the
  // same cause is printed again after a later stop.
  if (cause != lastCause_) {
    lastCause_ = cause;
    print_("STATUS cannot-start " + cause);
  }
  if (options_.once) {
    quit_(1);
    return;
  }
  retry_.SetEnabled(true);
}
