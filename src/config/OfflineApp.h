// The bridge without its device, for the command line: the windows and
// tables of a working directory on a host that shows nothing, with links
// that refuse to open. The stored configuration is loaded into the
// configuration window as at start-up; no port or connection is opened.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/App.h"

class OfflineApp {
 public:
  // workDir: folder of Konfiguracija.dat and artikli.dat; empty for the
  // current directory.
  explicit OfflineApp(const std::string& workDir = {});
  ~OfflineApp();

  Application& App() { return *app_; }
  // Every message and error the windows showed, in order.
  const std::vector<std::string>& Messages() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Application> app_;
};

// Code page 1251 text written to a stream as UTF-8 with a line end.
void PrintUtf8Line(std::FILE* out, const std::string& text);
