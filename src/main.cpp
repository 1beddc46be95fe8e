// brelint: the bridge between the point-of-sale application and the fiscal
// device. Windows when a display is present; --headless without them.
//
//   brelint                     the windows
//   brelint --headless [--choice=1|2|3] [--confirm=yes|no] [--interrupted=print|archive|error]
//                      [--trace] [--trace-file=PATH] [--once] [--restart-after=SECONDS]
//   brelint status              what the bridge of this directory does
//   brelint config ...          the stored configuration (see ConfigCli.h)
//   brelint articles ...        the article table and its text file
//   brelint report ...          a report of the fiscal printer (see ReportOrder.h)
//   brelint articles [--trace] pull|push|push-all|clear-device
//   brelint clock-sync [--trace]
//                               the article window's device loops (see TransferCli.h)
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "articles/ArticlesCli.h"
#include "config/ConfigCli.h"
#include "config/OfflineApp.h"
#include "gui/QtHost.h"
#include "gui/Views.h"
#include "gui/Windows.h"
#include "platform/Cp1251.h"
#include "platform/HeadlessHost.h"
#include "platform/System.h"
#include "platform/TcpClientPosix.h"
#include "platform/Tracing.h"
#include "platform/qt/QtLoop.h"
#include "platform/qt/QtSerialPort.h"
#include "reports/ReportOrder.h"
#include "shell/App.h"
#include "shell/Service.h"
#include "shell/StatusCli.h"
#include "shell/TransferCli.h"

namespace {

constexpr const char* kUsage =
    "Upotreba: brelint [--trace] [--trace-file=PUTANJA]\n"
    "          brelint --headless [--choice=1|2|3] [--confirm=yes|no] [--interrupted=print|archive|error]\n"
    "                             [--trace] [--trace-file=PUTANJA] [--once] [--restart-after=SEKUNDE]\n"
    "          brelint status\n"
    "          brelint config get [POLJE...] | brelint config set POLJE=VREDNOST...\n"
    "          brelint articles export FAJL | brelint articles import FAJL\n"
    "          brelint report [--trace] daily | state | periodic OD DO | articles OD DO\n"
    "                         | articles-no-reset OD DO | departments OD DO | cashiers OD DO\n"
    "          brelint articles [--trace] pull | push | push-all | clear-device\n"
    "          brelint clock-sync [--trace]\n"
    "          brelint --version | brelint --help";

struct Options {
  bool headless = false;
  bool trace = false;
  std::string traceFile;
  platform::AnswerPolicy policy;
  ServiceOptions service;
  // What Start does with a file the last run left on the device: 1 print
  // it again, 2 archive it, 3 (never printing) the error folder.
  int interrupted = 3;
  // Hidden: takes a picture of every window into this folder and ends.
  std::string screenshots;
};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool Seconds(const std::string& text, int& out) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(text);
  return true;
}

// The first argument that is not understood; empty when all are.
std::string ParseOptions(const std::vector<std::string>& args, Options& o) {
  for (const std::string& a : args) {
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (StartsWith(a, "--trace-file=") && a.size() > 13) {
      o.traceFile = a.substr(13);
    } else if (a == "--choice=1" || a == "--choice=2" || a == "--choice=3") {
      o.policy.choice = a.back() - '0';
    } else if (a == "--interrupted=print" || a == "--interrupted=archive" || a == "--interrupted=error") {
      o.interrupted = a == "--interrupted=print" ? 1 : a == "--interrupted=archive" ? 2 : 3;
    } else if (a == "--confirm=yes" || a == "--confirm=no") {
      o.policy.confirm = a == "--confirm=yes";
    } else if (a == "--once") {
      o.service.once = true;
    } else if (StartsWith(a, "--restart-after=") && Seconds(a.substr(16), o.service.restartAfterSeconds)) {
    } else if (StartsWith(a, "--screenshot=") && a.size() > 13) {
      o.screenshots = a.substr(13);
    } else {
      return a;
    }
  }
  return {};
}

// Prints one headless line in UTF-8.
void PrintLine(const std::string& line) { PrintUtf8Line(stdout, line); }

// SIGTERM and SIGINT end the program as closing the main window does. The
// handler only writes to a pipe; the loop reads it and closes.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(signalPipe[1], &byte, 1);
  errno = saved;
}

class SignalClose {
 public:
  explicit SignalClose(std::function<void()> close) : close_(std::move(close)) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char buffer[16];
      while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
      }
      close_();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
  }
  ~SignalClose() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    notifier_.reset();
    for (int& fd : signalPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  std::function<void()> close_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Closes the main window as the operator would. When the window is not up,
// or a second signal comes while the first close still asks its question,
// the program ends all the same.
void CloseProgram(Application& app, platform::Host& host, const std::function<bool()>& quitRequested) {
  if (!quitRequested()) app.Form1.Close();
  host.Quit();
}

// The real links, with hex dumps of every byte on standard error and into
// the rotating trace file when asked for. BRELINT_TRACE_FILE_LIMIT sets the
// file's size limit in bytes (tests use a small one).
struct Devices {
  explicit Devices(const Options& o) {
    if (o.trace) sinks.Add(std::make_unique<platform::StreamTrace>(stderr));
    if (!o.traceFile.empty()) {
      std::int64_t limit = platform::RotatingTraceFile::kDefaultLimit;
      if (const char* v = std::getenv("BRELINT_TRACE_FILE_LIMIT"); v && std::atoll(v) > 0) limit = std::atoll(v);
      sinks.Add(std::make_unique<platform::RotatingTraceFile>(o.traceFile, limit));
    }
    if (!sinks.Empty()) {
      tracedSerial = std::make_unique<platform::TracingSerialPort>(serial, sinks);
      tracedTcp = std::make_unique<platform::TracingTcpClient>(tcp, sinks);
    }
  }
  platform::SerialPort& Serial() { return tracedSerial ? *tracedSerial : static_cast<platform::SerialPort&>(serial); }
  platform::TcpClient& Tcp() { return tracedTcp ? *tracedTcp : static_cast<platform::TcpClient&>(tcp); }

  platform::QtSerialPort serial;
  platform::PosixTcpClient tcp;
  platform::TraceFanout sinks;
  std::unique_ptr<platform::TracingSerialPort> tracedSerial;
  std::unique_ptr<platform::TracingTcpClient> tracedTcp;
};

// The real computer under the bridge: Qt's loop, the disk, the clock, the
// random generator and the device links. Made once the Qt application is.
struct Computer {
  explicit Computer(const Options& o) : devices(o) {}

  // The bridge's view of it, with the host that shows its windows; an error
  // that ends a handler goes to that host's error display.
  Env EnvFor(platform::Host& host) {
    platform::SetErrorDisplay([&host](const std::string& text) { host.ShowError(text); });
    return Env{loop,
               host,
               fs,
               clock,
               devices.Serial(),
               devices.Tcp(),
               random,
               "",
               QCoreApplication::applicationDirPath().toStdString()};
  }

  platform::QtLoop loop;
  platform::DiskFileSystem fs;
  platform::ComputerClock clock;
  platform::SystemRandom random;
  Devices devices;
};

// The end of the program: the tables with unsaved changes are saved and the
// tray icon goes.
int Finish(Application& app) {
  app.Shutdown();
  app.Form1.FormDestroy();
  platform::SetErrorDisplay(nullptr);
  return 0;
}

// ---- Headless ----------------------------------------------------------------

// The headless host, ending the Qt loop when the main window closes.
class HeadlessQtHost : public platform::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void Quit() override {
    HeadlessHost::Quit();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
};

int RunHeadless(int argc, char** argv, const Options& o) {
  QCoreApplication qapp(argc, argv);
  Computer computer(o);
  HeadlessQtHost host(o.policy);
  Application app(computer.EnvFor(host));
  app.Form1.interruptedPolicy = o.interrupted;
  // Headless mode has no window to look at: every event is a line.
  HeadlessService service(app, o.service, PrintLine, [](int code) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
  });
  app.activity.KeepStatusFile(app.env.WorkFile(kStatusFile));
  SignalClose onSignal([&] { CloseProgram(app, host, [&] { return host.QuitRequested(); }); });
  app.Run();
  service.Begin();
  const int code = qapp.exec();
  Finish(app);
  return code;
}

// ---- Reports from the command line --------------------------------------------

// The headless host that also keeps what it showed, for the exit code.
class KeepingHeadlessHost : public HeadlessQtHost {
 public:
  using HeadlessQtHost::HeadlessQtHost;
  void RunModal(platform::TForm& form) override {
    std::string title, text;
    platform::DescribeForm(form, title, text);
    messages.push_back(platform::OneLine(text.empty() ? title : text));
    HeadlessQtHost::RunModal(form);
  }
  bool Confirm(const std::string& text) override {
    messages.push_back(text);
    return HeadlessQtHost::Confirm(text);
  }
  void Warning(const std::string& text) override {
    messages.push_back(text);
    HeadlessQtHost::Warning(text);
  }
  void ShowError(const std::string& text) override {
    messages.push_back(text);
    HeadlessQtHost::ShowError(text);
  }
  std::vector<std::string> messages;
};

// The headless host for one report: the reports window, when the main
// window opens it, is worked as the operator would work it for the order,
// and every message shown is kept for the exit.
class ReportHost : public KeepingHeadlessHost {
 public:
  ReportHost(const platform::AnswerPolicy& policy, std::function<void(platform::TForm&)> reportsWindow)
      : KeepingHeadlessHost(policy), reportsWindow_(std::move(reportsWindow)) {}

  void Watch(const platform::TForm& reports) { reports_ = &reports; }
  const std::vector<std::string>& Messages() const { return messages; }

  void RunModal(platform::TForm& form) override {
    if (&form == reports_) {
      reportsWindow_(form);
      if (!form.CloseRequested()) form.Close();
      return;
    }
    KeepingHeadlessHost::RunModal(form);
  }

 private:
  std::function<void(platform::TForm&)> reportsWindow_;
  const platform::TForm* reports_ = nullptr;
};

// brelint report: the start-up load of the working directory without its
// Start, the reports window opened as its main window button opens it, and
// the order's button pressed there. 0 once the printer has reported the
// report through, 1 with the message that stopped it, 2 for an order not
// understood.
int RunReportCommand(int argc, char** argv, std::vector<std::string> words) {
  bool trace = false;
  words.erase(std::remove_if(words.begin(), words.end(),
                             [&](const std::string& w) { return w == "--trace" ? (trace = true) : false; }),
              words.end());
  for (std::string& w : words) w = platform::Utf8ToCp1251(w);
  const std::optional<ReportOrder> order = ParseReportOrder(words);
  if (!order) {
    std::fprintf(stderr, "Upotreba: %s\n", kReportUsage);
    return 2;
  }
  auto fail = [](const std::string& message) {
    PrintUtf8Line(stderr, "brelint: " + message);
    return 1;
  };

  QCoreApplication qapp(argc, argv);
  Options links;
  links.trace = trace;
  Computer computer(links);
  std::optional<ReportEnd> end;
  Application* running = nullptr;
  ReportHost host({}, [&](platform::TForm&) {
    end = FollowReport(running->frmIzvestaji, running->Form1, *order, [&host] { return host.Messages().size(); });
  });
  Application app(computer.EnvFor(host));
  running = &app;
  host.Watch(app.frmIzvestaji);
  TForm1& f = app.Form1;
  // This run is the program's start, without the Start that would take
  // files from the folders.
  f.started = true;
  const bool linked = f.StartupLoad();
  if (linked && f.modelIndex != 4) {
    Finish(app);
    return fail("Izvestaji postoje samo za fiskalni stampac (model 4)!");
  }
  if (linked) f.BtnIzvestajiClick();
  const std::vector<std::string> messages = host.Messages();
  Finish(app);
  if (end == ReportEnd::Finished) return 0;
  return fail(messages.empty() ? std::string("Izvestaj nije pokrenut.") : messages.back());
}

// ---- The device loops from the command line ---------------------------------

// Progress on standard error: on a terminal one counter that overwrites
// itself, otherwise a line for every hundred positions.
class Progress {
 public:
  Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  void Show(const std::string& counter) {
    if (counter.empty()) return;
    if (terminal_) {
      std::fprintf(stderr, "\r%s   ", counter.c_str());
      shown_ = true;
      return;
    }
    const std::optional<int64_t> n = platform::StrToInt(counter);
    if (!n || *n / 100 == lastHundred_) return;
    lastHundred_ = *n / 100;
    std::fprintf(stderr, "%s\n", counter.c_str());
  }
  void End() {
    if (terminal_ && shown_) std::fprintf(stderr, "\n");
  }

 private:
  bool terminal_;
  bool shown_ = false;
  int64_t lastHundred_ = -1;
};

int RunTransfer(int argc, char** argv, TransferVerb verb, bool trace) {
  QCoreApplication qapp(argc, argv);
  Options links;
  links.trace = trace;
  Computer computer(links);
  KeepingHeadlessHost host(platform::AnswerPolicy{});
  Application app(computer.EnvFor(host));
  Progress progress;
  TransferCommand command(app, verb, host.messages, [&progress](const std::string& c) { progress.Show(c); });
  TransferCommand::Result result;
  SignalClose onSignal([&] { command.Interrupt(); });
  command.Start([&](const TransferCommand::Result& r) {
    result = r;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  });
  qapp.exec();
  progress.End();
  if (result.exitCode != 0) PrintUtf8Line(stderr, "brelint: " + result.message);
  if (app.Form1.endReader) app.Form1.endReader();
  Finish(app);
  return result.exitCode;
}

// ---- Windows -----------------------------------------------------------------

// Pictures of every window, for the documentation: the window asked for is
// grabbed once it is up, and every modal window is closed again, also one
// that a device answer brings up in between.
void CloseModal(QWidget& window) {
  if (auto* view = qobject_cast<gui::FormView*>(&window)) {
    view->Form().Close();
  } else if (auto* dialog = qobject_cast<QDialog*>(&window)) {
    dialog->done(QDialog::Rejected);
  }
}

void TakeScreenshots(Application& app, gui::QtHost& host, const std::string& folder) {
  QDir().mkpath(QString::fromStdString(folder));
  auto save = [&](QWidget& window, const std::string& name) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    window.grab().save(QString::fromStdString(folder + "/" + name + ".png"));
  };
  const platform::TForm* wanted = nullptr;
  std::string name;
  host.onModalShown = [&](QWidget& window) {
    auto* view = qobject_cast<gui::FormView*>(&window);
    if (view && &view->Form() == wanted) {
      wanted = nullptr;
      save(window, name);
    }
    CloseModal(window);
  };
  auto shoot = [&](const platform::TForm& form, const std::string& file, const std::function<void()>& show) {
    wanted = &form;
    name = file;
    platform::RunHandler(show);
  };
  if (QWidget* main = host.ViewOf(app.Form1)) save(*main, "main");

  TDialog& d = app.Dialog;
  shoot(d, "dialog-plain", [&] {
    d.SetModes(false, false);
    d.Prikazi("Greska !!!", "Nisu nadjeni svi potrebni direktorijumi!!!");
  });
  shoot(d, "dialog-choice", [&] {
    d.SetChoiceCaptions("Nastavi", "Zaustavi", "Ponovi");
    d.AskChoice("Greska!", "Greska prilikom prodaje artikla!");
  });
  shoot(d, "dialog-ok", [&] {
    d.SetModes(false, true);
    d.Prikazi("Poruka", "Zavrsen upis podataka..");
  });
  shoot(app.FrmKonf, "konfiguracija", [&] { app.FrmKonf.ShowModal(); });
  shoot(app.frmArt, "artikli", [&] { app.frmArt.ShowModal(); });
  shoot(app.frmIzvestaji, "izvestaji", [&] {
    // A range typed in, as for the report by article.
    app.frmIzvestaji.EdtOd.SetText("1");
    app.frmIzvestaji.EdtDo.SetText("100");
    app.frmIzvestaji.ShowModal();
    app.frmIzvestaji.EdtOd.SetText("");
    app.frmIzvestaji.EdtDo.SetText("");
  });
  shoot(app.Uputstvo, "uputstvo", [&] { app.Uputstvo.ShowModal(); });
  host.onModalShown = nullptr;
}

int RunWindows(int argc, char** argv, const Options& o) {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platformName || !*platformName) && (!display || !*display) && (!wayland || !*wayland)) {
    std::fprintf(stderr,
                 "brelint: nema ekrana za prozore (DISPLAY nije postavljen).\n"
                 "Za rad bez prozora pokrenite: brelint --headless\n");
    return 1;
  }
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brelint"));
  // The main window may hide behind the tray icon; only its close ends the
  // program.
  QApplication::setQuitOnLastWindowClosed(false);

  Computer computer(o);
  gui::QtHost host;
  Application app(computer.EnvFor(host));
  gui::Windows windows(app, host);
  app.activity.KeepStatusFile(app.env.WorkFile(kStatusFile));
  SignalClose onSignal([&] { CloseProgram(app, host, [&] { return host.QuitRequested(); }); });
  if (!o.screenshots.empty()) {
    // The instructions window of a failed link is closed as it comes up.
    const std::string folder = o.screenshots;
    host.onModalShown = [](QWidget& window) { CloseModal(window); };
    app.Run();
    TakeScreenshots(app, host, folder);
    return Finish(app);
  }
  app.Run();
  qapp.exec();
  return Finish(app);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "config") return RunConfigCommand({args.begin() + 1, args.end()});
  // The device loops: "articles [--trace] pull" and the like, "clock-sync [--trace]".
  std::optional<TransferVerb> transfer;
  bool transferTrace = false;
  if (!args.empty() && (args[0] == "articles" || args[0] == "clock-sync")) {
    std::vector<std::string> words(args.begin() + (args[0] == "articles" ? 1 : 0), args.end());
    const auto traced = std::remove(words.begin(), words.end(), std::string("--trace"));
    transferTrace = traced != words.end();
    words.erase(traced, words.end());
    const std::optional<TransferVerb> verb = words.size() == 1 ? ArticlesVerb(words[0]) : std::nullopt;
    if (verb && (*verb == TransferVerb::ClockSync) == (args[0] == "clock-sync")) transfer = verb;
  }
  if (!transfer && !args.empty() && args[0] == "articles") return RunArticlesCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "status") return RunStatusCommand({args.begin() + 1, args.end()});

  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("Brelint v%s\n", kVersion);
    return 0;
  }
  const bool report = !args.empty() && args[0] == "report";
  Options o;
  if (const std::string unknown = report || transfer ? std::string() : ParseOptions(args, o); !unknown.empty()) {
    std::fprintf(stderr, "brelint: nepoznata opcija: %s\n%s\n", unknown.c_str(), kUsage);
    return 2;
  }
  // Two bridges on one set of folders would take the same files; a report
  // or an article transfer would drive the device the running bridge drives.
  platform::InstanceLock lock(kLockFile);
  if (!lock.Held()) {
    const std::optional<long> first = platform::LockHolder(kLockFile);
    const std::string refusal =
        "u ovom direktorijumu vec radi Brelint (pid " + (first ? std::to_string(*first) : std::string("?")) + ").";
    std::fprintf(stderr, "brelint: %s\n", refusal.c_str());
    // Started from the desktop, the windows' bridge has no terminal to be
    // read on: the refusal is shown where the operator looks.
    if (!o.headless && !report && !transfer && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))) {
      QApplication qapp(argc, argv);
      QMessageBox::warning(nullptr, "Brelint", "U" + QString::fromStdString(refusal.substr(1)));
    }
    return 1;
  }
  if (report) return RunReportCommand(argc, argv, {args.begin() + 1, args.end()});
  if (transfer) return RunTransfer(argc, argv, *transfer, transferTrace);
  try {
    if (o.headless) return RunHeadless(argc, argv, o);
    return RunWindows(argc, argv, o);
  } catch (const platform::Error& e) {
    // A trace file that cannot be written: nothing has been started yet.
    std::fprintf(stderr, "brelint: %s\n", e.what());
    return 1;
  }
}
