// What the bridge is given by the platform: its loop, its host for modal
// windows, the file system, the computer's clock, the device links and the
// random generator.
#pragma once

#include <string>

#include "platform/Devices.h"
#include "platform/FileSystem.h"
#include "platform/Host.h"
#include "platform/Loop.h"

struct Env {
  platform::EventLoop& loop;
  platform::Host& host;
  platform::FileSystem& fs;
  platform::SystemClock& clock;
  platform::SerialPort& port;
  platform::TcpClient& tcp;
  platform::Random& random;
  // Folder of Konfiguracija.dat and artikli.dat: the working directory
  // when empty.
  std::string workDir;
  // Folder of the program file, where its help file lies; the working
  // directory when empty.
  std::string programDir;

  // A file of the working directory.
  std::string WorkFile(const std::string& name) const { return platform::JoinPath(workDir, name); }
};
