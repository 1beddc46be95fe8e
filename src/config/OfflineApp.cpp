#include "config/OfflineApp.h"

#include <cstdio>

#include "config/Settings.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "platform/HeadlessHost.h"
#include "platform/System.h"
#include "platform/VirtualLoop.h"

namespace {

// Keeps what the windows show and answers like the headless host: OK, or
// the first button offered; questions are answered "Ne", file dialogs
// cancelled.
class KeepingHost : public platform::Host {
 public:
  void RunModal(platform::TForm& form) override {
    std::string title, text;
    platform::DescribeForm(form, title, text);
    // A form without text is recorded by its title, so that it still leaves a trace in the list.
    messages.push_back(text.empty() ? title : text);
    const std::string button = platform::PolicyButton(form, platform::AnswerPolicy{});
    if (platform::TControl* c = button.empty() ? nullptr : form.FindControl(button)) c->Click();
    // The button's handler may have closed the form already; if it did not, or no button was
    // found, the form is closed here so that it does not stay open.
    if (!form.CloseRequested()) form.Close();
  }
  bool Confirm(const std::string& text) override {
    messages.push_back(text);
    return false;
  }
  void Warning(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { messages.push_back(text); }
  std::optional<std::string> SaveFileName(const std::string&) override { return std::nullopt; }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&) override { return std::nullopt; }

  std::vector<std::string> messages;
};

constexpr const char* kNoLink = "no device link is opened from the command line";

class NoSerialPort : public platform::SerialPort {
 public:
  // The name is kept although nothing opens, because loading the settings into the session sets
  // it.
  void SetPortName(const std::string& name) override { name_ = name; }
  std::string PortName() const override { return name_; }
  void Open() override { throw platform::Error(kNoLink); }
  void Close() override {}
  bool Connected() const override { return false; }
  void Write(const uint8_t*, int) override { throw platform::Error(kNoLink); }
  void WriteStr(const std::string&) override { throw platform::Error(kNoLink); }
  std::string ReadStr(int) override { return {}; }

 private:
  std::string name_;
};

class NoTcpClient : public platform::TcpClient {
 public:
  void SetHost(const std::string& host) override { host_ = host; }
  std::string HostName() const override { return host_; }
  void Connect(int) override { throw platform::Error(kNoLink); }
  void Disconnect() override {}
  bool Connected() const override { return false; }
  void Write(const uint8_t*, int) override { throw platform::Error(kNoLink); }
  // No byte is ever delivered; -1 lies outside the byte values 0 to 255.
  int ReadByte() override { return -1; }

 private:
  std::string host_;
};

}  // namespace

struct OfflineApp::Parts {
  platform::VirtualLoop loop;
  KeepingHost host;
  platform::DiskFileSystem fs;
  platform::ComputerClock clock;
  NoSerialPort port;
  NoTcpClient tcp;
  platform::SystemRandom random;
};

OfflineApp::OfflineApp(const std::string& workDir) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  env_ = std::make_unique<Env>(Env{p.loop, p.host, p.fs, p.clock, p.port, p.tcp, p.random, workDir});
  form1_ = std::make_unique<TForm1>(*env_);
  // Needs the finished form, whose configuration table it reads.
  SettingsIntoSession(*form1_);
}

OfflineApp::~OfflineApp() {
  // The form goes before the Env it was built on, and both before parts_, which is released after
  // this body.
  form1_.reset();
  env_.reset();
}

const std::vector<std::string>& OfflineApp::Messages() const { return parts_->host.messages; }

void PrintUtf8Line(std::FILE* out, const std::string& text) {
  // The line end is added before writing, so text and line end go out in one call.
  const std::string line = platform::Cp1251ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}
