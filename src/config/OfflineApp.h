// The bridge without its device and without its windows, for the command
// line: the session and the two tables of a working directory on a host
// that shows nothing, with links that refuse to open. The stored
// configuration is taken into the session as at start-up; no port or
// connection is opened.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/MainForm.h"

class OfflineApp {
 public:
  // workDir: folder of Konfiguracija.dat and artikli.dat; empty for the
  // current directory.
  explicit OfflineApp(const std::string& workDir = {});
  ~OfflineApp();

  TForm1& Form1() { return *form1_; }
  Env& env() { return *env_; }
  // Every message and error the windows showed, in order.
  const std::vector<std::string>& Messages() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Env> env_;
  std::unique_ptr<TForm1> form1_;
};

// Code page 1251 text written to a stream as UTF-8 with a line end.
void PrintUtf8Line(std::FILE* out, const std::string& text);
