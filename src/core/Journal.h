// The record of the file the device is working on, kept on disk so that a
// bridge that dies in the middle of a receipt knows at its next Start that
// the device may have printed all or part of it. Written before the first
// frame of a receipt or command file, brought up to date at every
// acknowledged step, and removed once the file has reached the archive or
// the error folder. A record that is still there at Start belongs to a file
// whose end the bridge never saw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

// The record's file in the working directory.
inline constexpr const char* kJournalFile = "prekid.txt";
// The files the poll passes over, one "bon/<name>" or "komanda/<name>" a
// line, in the working directory.
inline constexpr const char* kSetAsideFile = "izdvojeni.txt";

struct JournalRecord {
  std::string file;
  bool receiptFolder = true;
  int64_t size = 0;
  int64_t modified = 0;
  int model = 0;
  // A frame that prints (the receipt's opening, or the command itself) has
  // gone out; before that only article writes of the check have.
  bool sent = false;
  // Receipt lines the device has acknowledged.
  int acknowledged = 0;
  // The end of the receipt has gone out.
  bool endSent = false;
  // Fiscal printer: the number of the last receipt it had closed when this
  // one began; -1 when not known.
  int64_t lastReceiptNumber = -1;
};

class FileJournal {
 public:
  FileJournal(platform::FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

  // A record for this file, with its size and time as they are now. False
  // (and LastError says why) when it cannot be put on disk: then nothing
  // may be sent.
  bool Begin(const std::string& folder, const std::string& file, bool receiptFolder, int model,
             int64_t lastReceiptNumber = -1);
  // Steps of the open record; each is on disk when the call returns. False
  // when the disk refused it.
  bool Sent();
  bool Acknowledged(int lines, bool endSent);
  // The record is done with: the file has reached its folder. Nothing when
  // the record belongs to another file.
  bool End(const std::string& file, bool receiptFolder);
  // Drops the record whatever it names.
  bool Clear();

  // The record on disk, or nothing; a record that cannot be read as one
  // counts as none.
  std::optional<JournalRecord> Pending();
  bool Open() const { return open_.has_value(); }
  const std::string& Path() const { return path_; }
  std::string LastError() const { return fs_.LastError(); }

  static std::string Format(const JournalRecord& r);
  static std::optional<JournalRecord> Parse(const std::string& text);

 private:
  bool Save();

  platform::FileSystem& fs_;
  std::string path_;
  std::optional<JournalRecord> open_;
};
