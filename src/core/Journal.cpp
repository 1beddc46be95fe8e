/*
 * Turns a record into key=value text and back, and keeps one such record in a file that is
 * replaced whole at every change. Begin opens the record in memory and on disk, Sent and
 * Acknowledged update both, and End and Clear drop it and delete the file. With none open, Pending
 * falls back to the disk, which is how a record from an earlier run is found and ended.
 */
#include "core/Journal.h"

#include <charconv>
#include <vector>

namespace {

// Parse compares this line exactly, so changing it makes records already on disk count as none.
constexpr const char* kFirstLine = "BRELINT PREKID 1";

// The whole text must be a number in range: "12" gives 12, while "", "12x" and "+5" give nothing.
std::optional<int64_t> Number(const std::string& s) {
  int64_t v = 0;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string FileJournal::Format(const JournalRecord& r) {
  std::string out = std::string(kFirstLine) + "\n";
  out += "fajl=" + r.file + "\n";
  out += std::string("folder=") + (r.receiptFolder ? "bon" : "komanda") + "\n";
  out += "velicina=" + std::to_string(r.size) + "\n";
  out += "vreme=" + std::to_string(r.modified) + "\n";
  out += "model=" + std::to_string(r.model) + "\n";
  out += std::string("poslato=") + (r.sent ? "1" : "0") + "\n";
  out += "potvrdjeno=" + std::to_string(r.acknowledged) + "\n";
  out += std::string("kraj=") + (r.endSent ? "1" : "0") + "\n";
  out += "poslednji-racun=" + std::to_string(r.lastReceiptNumber) + "\n";
  return out;
}

std::optional<JournalRecord> FileJournal::Parse(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The newline that ends the text adds no empty line, but a blank line elsewhere has no '=' and
  // fails the parse below.
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (lines.empty() || lines[0] != kFirstLine) return std::nullopt;
  JournalRecord r;
  // Every field must be there: a record torn by a crash in the middle of
  // its write is never on disk (it is renamed into place whole), so a
  // missing field means the file is not ours.
  unsigned seen = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    // Split at the first '=', so a file name may itself contain one.
    const size_t eq = lines[i].find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = lines[i].substr(0, eq), value = lines[i].substr(eq + 1);
    if (key == "fajl") {
      if (value.empty() || value.find('/') != std::string::npos) return std::nullopt;
      r.file = value;
      seen |= 1;
      continue;
    }
    if (key == "folder") {
      if (value != "bon" && value != "komanda") return std::nullopt;
      r.receiptFolder = value == "bon";
      seen |= 2;
      continue;
    }
    const std::optional<int64_t> v = Number(value);
    if (!v) return std::nullopt;
    if (key == "velicina") {
      r.size = *v;
      seen |= 4;
    } else if (key == "vreme") {
      r.modified = *v;
      seen |= 8;
    } else if (key == "model") {
      r.model = static_cast<int>(*v);
      seen |= 16;
    } else if (key == "poslato") {
      r.sent = *v != 0;
      seen |= 32;
    } else if (key == "potvrdjeno") {
      r.acknowledged = static_cast<int>(*v);
      seen |= 64;
    } else if (key == "kraj") {
      r.endSent = *v != 0;
      seen |= 128;
    } else if (key == "poslednji-racun") {
      r.lastReceiptNumber = *v;
      seen |= 256;
    } else {
      return std::nullopt;
    }
  }
  // Nine fields set the bits 1 to 256, which add up to 511. Order is free, and a repeated key
  // keeps its last value.
  if (seen != 511) return std::nullopt;
  return r;
}

bool FileJournal::Begin(const std::string& folder, const std::string& file, bool receiptFolder, int model,
                        int64_t lastReceiptNumber) {
  JournalRecord r;
  r.file = file;
  r.receiptFolder = receiptFolder;
  r.model = model;
  r.lastReceiptNumber = lastReceiptNumber;
  // Describe fills in the size and time. If it fails no record is open, so later steps return true
  // without writing.
  if (!fs_.Describe(platform::JoinPath(folder, file), r.size, r.modified)) {
    open_.reset();
    return false;
  }
  open_ = r;
  return Save();
}

bool FileJournal::Sent() {
  if (!open_ || open_->sent) return true;
  open_->sent = true;
  return Save();
}

bool FileJournal::Acknowledged(int lines, bool endSent) {
  if (!open_) return true;
  // Nothing new means no disk write. endSent never goes back: after (3, true), a call with (3,
  // false) changes nothing.
  if (open_->acknowledged == lines && (open_->endSent || !endSent) && open_->sent) return true;
  open_->sent = true;
  open_->acknowledged = lines;
  open_->endSent = open_->endSent || endSent;
  return Save();
}

bool FileJournal::End(const std::string& file, bool receiptFolder) {
  // Both folder and name must match, since the two input folders can hold files of the same name.
  if (open_ && (open_->file != file || open_->receiptFolder != receiptFolder)) return true;
  if (!open_) {
    // A record left by an earlier run, settled at Start.
    const std::optional<JournalRecord> p = Pending();
    if (!p || p->file != file || p->receiptFolder != receiptFolder) return true;
  }
  return Clear();
}

bool FileJournal::Clear() {
  open_.reset();
  if (!fs_.FileExists(path_) && !fs_.IsLink(path_)) return true;
  // The folder is synced after the delete, or a power loss could bring the record back and a
  // finished file would look interrupted.
  return fs_.DeleteFile(path_) && fs_.SyncFolder(FolderOf(path_));
}

std::optional<JournalRecord> FileJournal::Pending() {
  // The open record wins over the disk.
  if (open_) return open_;
  const std::optional<std::string> text = fs_.ReadFile(path_);
  if (!text) return std::nullopt;
  return Parse(*text);
}

// Needs an open record, as open_ is dereferenced unchecked.
bool FileJournal::Save() { return fs_.ReplaceFileDurably(path_, Format(*open_)); }
