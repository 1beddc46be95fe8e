// Where every receipt and command file ends: a day folder of the archive,
// or the error folder with a description file beside it. The input folders
// are put back after every move, because the point-of-sale application
// writes into them and cannot create them itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/MainForm.h"
#include "intake/Flow.h"

std::string intake::DayFolderName(const platform::DateTime& d) {
  return std::to_string(d.day) + "-" + std::to_string(d.month) + "-" + std::to_string(d.year);
}

namespace {

// The first n characters of a name; a shorter name whole.
std::string Head(const std::string& name, std::size_t n) { return name.substr(0, n); }

// errorText cut at every CR, each piece one line ending in CR LF. A filled
// errorText starts with a CR, so the first line is empty.
std::string DescriptionText(const std::string& errorText) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cr = errorText.find('\r', start);
    out += errorText.substr(start, cr == std::string::npos ? std::string::npos : cr - start);
    out += "\r\n";
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  return out;
}

// The first line of a description that says something.
std::string FirstLine(const std::string& errorText) {
  std::size_t start = 0;
  while (start < errorText.size() && (errorText[start] == '\r' || errorText[start] == '\n')) ++start;
  return errorText.substr(start, errorText.find_first_of("\r\n", start) - start);
}

// The operator is told how the file ended; the silence handling may have
// said it was given up (given, taken from TForm1::givenUp by the move).
void Report(TForm1& f, FileEnd end, const std::optional<FileResult>& given) {
  if (given && (end.result == FileResult::Archived || end.result == FileResult::Rejected)) end.result = *given;
  f.windows->FileEnded(end);
}

// The longest file name the system takes, in bytes.
constexpr std::size_t kNameMax = 255;

// A name cut to the system's limit: one that would pass it keeps its first
// bytes and ends in '~' and eight hexadecimal digits of a checksum of the
// whole name, followed by its ending (".opis", ".err", ".3"), so that two
// long names that start alike still get names of their own.
std::string FitName(const std::string& stem, const std::string& ending) {
  if (stem.size() + ending.size() <= kNameMax) return stem + ending;
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : stem + ending) h = (h ^ c) * 16777619u;
  char hex[10];
  std::snprintf(hex, sizeof hex, "~%08x", static_cast<unsigned>(h));
  const std::size_t keep = kNameMax - ending.size() - 9;
  return stem.substr(0, keep) + hex + ending;
}

// Something is there under this name: a file, a folder, or a link (which
// may point nowhere).
bool Taken(platform::FileSystem& fs, const std::string& path) {
  return fs.FileExists(path) || fs.DirectoryExists(path) || fs.IsLink(path);
}

// The first "<name>.<n>" (n from 1) that is free in folder.
std::string FreeSuffixedName(platform::FileSystem& fs, const std::string& folder, const std::string& name) {
  for (int n = 1;; ++n) {
    const std::string candidate = FitName(name, "." + std::to_string(n));
    if (!Taken(fs, platform::JoinPath(folder, candidate))) return candidate;
  }
}

// Whatever is under name in folder is kept beside it under the first free
// suffixed name, so that the name is free for the newest file. Renaming a
// link moves the link itself, never what it points at.
bool MoveAside(platform::FileSystem& fs, const std::string& folder, const std::string& name) {
  const std::string path = platform::JoinPath(folder, name);
  if (!Taken(fs, path)) return true;
  return fs.RenameFile(path, platform::JoinPath(folder, FreeSuffixedName(fs, folder, name)));
}

// Moves a file into folder under name; an earlier file of that name stays
// beside it (MoveAside). The rename never replaces and never follows a link.
bool MoveKeeping(platform::FileSystem& fs, const std::string& from, const std::string& folder,
                 const std::string& name) {
  // Without its source the move cannot happen, and the file already there
  // must keep its name.
  if (!Taken(fs, from)) return false;
  if (!MoveAside(fs, folder, name)) return false;
  return fs.RenameFile(from, platform::JoinPath(folder, name)) && fs.SyncFolder(folder);
}

// The day folder of today inside the archive, created when first needed;
// empty when it can neither be found nor created. A link in its place is
// not followed: the archive stays inside the archive folder.
std::string TodayFolder(TForm1& f) {
  const std::string day = platform::JoinPath(f.ArchiveFolder(), intake::DayFolderName(f.env.clock.Now()));
  if (f.env.fs.IsLink(day)) return {};
  if (f.env.fs.DirectoryExists(day) || f.env.fs.CreateDir(day)) return day;
  return {};
}

// Creates the receipt and command folders when they are missing and tells
// the operator when one of them cannot be created.
void RepairInputFolders(TForm1& f) {
  bool failed = false;
  for (const std::string& folder : {f.ReceiptFolder(), f.CommandFolder()}) {
    if (!f.env.fs.DirectoryExists(folder) && !f.env.fs.CreateDir(folder)) failed = true;
  }
  // The message keeps whatever mode the dialog's previous user left.
  if (failed) f.windows->ShowMessage(MessageMode::AsLeft, "Greska", "Proverite ulazne direktorijume!");
}

// The folder itself takes no file: it is gone, read-only or full. Told
// from a fault of the one file by writing a probe into it.
bool FolderRefuses(platform::FileSystem& fs, const std::string& folder) {
  const std::string probe = platform::JoinPath(folder, ".brelint-proba");
  if (!fs.CreateNewFile(probe, "proba")) return !fs.IsLink(probe) && !fs.FileExists(probe);
  fs.DeleteFile(probe);
  return false;
}

std::string InputFolder(TForm1& f, bool fromReceiptFolder) {
  return fromReceiptFolder ? f.ReceiptFolder() : f.CommandFolder();
}

// The device had this file: a record of it is open or left from the last
// run. Its move must not fail quietly, or it would be printed again.
bool DeviceHadIt(TForm1& f, const std::string& fileName, bool fromReceiptFolder) {
  const std::optional<JournalRecord> r = f.journal.Pending();
  return r && r->sent && r->file == fileName && r->receiptFolder == fromReceiptFolder;
}

// A move has failed. A file the device worked on stops the bridge with the
// cause on screen and keeps its record, so that the next Start asks about
// it instead of printing it again. A file the device never saw is set
// aside when the fault is its own, so that the files behind it go on; when
// the folder takes nothing, every file would fail alike, and the bridge
// stops.
void MoveFailed(TForm1& f, const std::string& fileName, bool fromReceiptFolder, const std::string& folder,
                const std::string& error, bool folderTrouble = false) {
  const bool deviceHadIt = DeviceHadIt(f, fileName, fromReceiptFolder);
  if (!deviceHadIt && !folderTrouble && !FolderRefuses(f.env.fs, folder) &&
      f.SetAside(fileName, fromReceiptFolder, "Fajl nije moguce premestiti u folder " + folder + " (" + error + ")."))
    return;
  // In the list before the message: the operator sees which file stays
  // behind while reading why the bridge stopped.
  f.windows->FileEnded({fileName, FileResult::NotMoved, false, {}, folder + " (" + error + ")", -1});
  f.windows->ShowMessage(MessageMode::Plain, "Greska",
                         "Fajl " + fileName + " nije moguce premestiti u folder " + folder + " (" + error +
                             "). Rad je zaustavljen. Proverite folder i pritisnite Start.");
  // Whatever was going on, nothing is taken until the operator has seen to
  // the folder.
  f.Stop();
}

bool Ended(TForm1& f, const std::string& fileName, bool fromReceiptFolder) {
  if (f.journal.End(fileName, fromReceiptFolder)) return true;
  f.windows->ShowMessage(MessageMode::Plain, "Greska",
                         "Nije moguce obrisati zapis o radu u toku (" + f.journal.Path() + ": " +
                             f.journal.LastError() + "). Rad je zaustavljen.");
  f.Stop();
  return false;
}

bool Archive(TForm1& f, const std::string& fileName, bool fromReceiptFolder, const std::string& name,
             int64_t receiptNumber) {
  const std::optional<FileResult> given = std::exchange(f.givenUp, std::nullopt);
  const std::string from = platform::JoinPath(InputFolder(f, fromReceiptFolder), fileName);
  const std::string day = TodayFolder(f);
  bool moved = false;
  std::string error;
  if (day.empty()) {
    error = f.env.fs.IsLink(platform::JoinPath(f.ArchiveFolder(), intake::DayFolderName(f.env.clock.Now())))
                ? "dnevni folder je simbolicka veza"
                : f.env.fs.LastError();
  } else {
    moved = MoveKeeping(f.env.fs, from, day, FitName(name, ""));
    if (!moved) error = f.env.fs.LastError();
  }
  // Only a file that went where it was sent is listed as archived; one
  // that has gone from its folder went elsewhere.
  const bool archived = moved;
  // A file that has gone from its folder has nothing left to move, and
  // nothing left to print again either.
  if (!moved && !Taken(f.env.fs, from)) moved = true;
  RepairInputFolders(f);
  if (!moved) {
    // Without a day folder nothing can be archived at all.
    MoveFailed(f, fileName, fromReceiptFolder, day.empty() ? f.ArchiveFolder() : day, error, day.empty());
    return false;
  }
  if (archived) Report(f, {fileName, FileResult::Archived, true, FitName(name, ""), {}, receiptNumber}, given);
  return Ended(f, fileName, fromReceiptFolder);
}

}  // namespace

bool TForm1::Prebaci(const std::string& fileName, bool fromReceiptFolder) {
  return Archive(*this, fileName, fromReceiptFolder, fileName, -1);
}

bool TForm1::PrebaciTessaro(const std::string& fileName, bool fromReceiptFolder, int64_t receiptNumber) {
  return Archive(*this, fileName, fromReceiptFolder, Head(fileName, 5) + "." + std::to_string(receiptNumber) + ".bon",
                 receiptNumber);
}

bool TForm1::PrebaciGreska(const std::string& fileName, bool fromReceiptFolder) {
  const std::string errors = ErrorFolder();
  const std::string from = platform::JoinPath(InputFolder(*this, fromReceiptFolder), fileName);
  const std::string errName = FitName(Head(fileName, fromReceiptFolder ? 5 : 2), ".err");
  const std::string opisName = FitName(fromReceiptFolder ? Head(fileName, 5) : fileName, ".opis");
  const std::string description = DescriptionText(errorText);
  const std::string firstLine = FirstLine(errorText);
  const std::optional<FileResult> given = std::exchange(givenUp, std::nullopt);
  // Emptied either way: the next rejected file must not inherit these
  // messages, and a file left in place is checked afresh when taken again.
  errorText.clear();

  if (!Taken(env.fs, from)) {
    // Gone from its folder before it could be given up: nothing to describe.
    RepairInputFolders(*this);
    return Ended(*this, fileName, fromReceiptFolder);
  }
  // The description is written first and as a new file: without it the
  // point-of-sale application could not tell why the file was refused, and
  // a link planted under its name is moved aside, never written through.
  bool done =
      MoveAside(env.fs, errors, opisName) && env.fs.CreateNewFile(platform::JoinPath(errors, opisName), description);
  std::string error = done ? std::string() : env.fs.LastError();
  if (done) {
    done = MoveKeeping(env.fs, from, errors, errName);
    if (!done) {
      error = env.fs.LastError();
      // The description of a file that stayed where it was would explain
      // the wrong file later.
      env.fs.DeleteFile(platform::JoinPath(errors, opisName));
    }
  }
  RepairInputFolders(*this);
  if (!done) {
    MoveFailed(*this, fileName, fromReceiptFolder, errors, error);
    return false;
  }
  Report(*this, {fileName, FileResult::Rejected, false, errName, firstLine, -1}, given);
  return Ended(*this, fileName, fromReceiptFolder);
}

namespace {

std::string AsideKey(const std::string& fileName, bool fromReceiptFolder) {
  return std::string(fromReceiptFolder ? "bon/" : "komanda/") + fileName;
}

std::string AsideText(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) out += k + "\n";
  return out;
}

void ReadAside(TForm1& f) {
  if (f.setAsideRead) return;
  f.setAsideRead = true;
  f.setAsideFiles.clear();
  const std::optional<std::string> text = f.env.fs.ReadFile(f.env.WorkFile(kSetAsideFile));
  if (!text) return;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t nl = text->find('\n', start);
    if (nl == std::string::npos) nl = text->size();
    std::string line = text->substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) f.setAsideFiles.push_back(line);
    start = nl + 1;
  }
}

}  // namespace

bool TForm1::SetAside(const std::string& fileName, bool fromReceiptFolder, const std::string& why) {
  ReadAside(*this);
  const std::string key = AsideKey(fileName, fromReceiptFolder);
  if (std::find(setAsideFiles.begin(), setAsideFiles.end(), key) == setAsideFiles.end()) setAsideFiles.push_back(key);
  if (!env.fs.ReplaceFileDurably(env.WorkFile(kSetAsideFile), AsideText(setAsideFiles))) return false;
  windows->FileEnded({fileName, FileResult::SetAside, false, {}, why, -1});
  windows->ShowMessage(MessageMode::Plain, "Greska",
                       "Fajl " + fileName + " je izdvojen i vise se ne uzima: " + why + " Kada ga sredite, " +
                           "obrisite njegov red iz " + kSetAsideFile + " ili mu promenite ime.");
  return true;
}

bool TForm1::IsSetAside(const std::string& fileName, bool fromReceiptFolder) {
  ReadAside(*this);
  if (setAsideFiles.empty()) return false;
  return std::find(setAsideFiles.begin(), setAsideFiles.end(), AsideKey(fileName, fromReceiptFolder)) !=
         setAsideFiles.end();
}

void TForm1::ForgetVanishedAside() {
  setAsideRead = false;
  ReadAside(*this);
  std::vector<std::string> kept;
  for (const std::string& key : setAsideFiles) {
    const bool receiptFile = key.rfind("bon/", 0) == 0;
    const std::string name = key.substr(key.find('/') + 1);
    if (Taken(env.fs, platform::JoinPath(InputFolder(*this, receiptFile), name))) kept.push_back(key);
  }
  if (kept.size() == setAsideFiles.size()) return;
  setAsideFiles = kept;
  const std::string file = env.WorkFile(kSetAsideFile);
  if (kept.empty())
    env.fs.DeleteFile(file);
  else
    env.fs.ReplaceFileDurably(file, AsideText(kept));
}

bool TForm1::IsEmpty(const std::string& folder) { return env.fs.List(folder).empty(); }

void TForm1::ObrisiSadrzajBonFoldera(const std::string& folder) {
  for (const platform::DirEntry& e : env.fs.List(folder)) {
    // A receipt the printer may have closed waits for its status answer:
    // it is not a file the device never saw.
    if (printer.interrupted && printer.interrupted->file == e.name) continue;
    if (e.kind != platform::EntryKind::Directory) env.fs.DeleteFile(platform::JoinPath(folder, e.name));
  }
}

void TForm1::IsprazniBonFolder() {
  const std::string folder = ReceiptFolder();
  switch (Live().receiptFolderMode) {
    case 1:  // "DA"
      ObrisiSadrzajBonFoldera(folder);
      break;
    case 2:  // "DA, SA UPOZORENJEM"
      if (!IsEmpty(folder) &&
          env.host.Confirm("U folderu za racune pronadjene su datoteke sa racunima. Da li zelite da obrisete ove "
                           "datoteke?"))
        ObrisiSadrzajBonFoldera(folder);
      break;
    default:  // "NE"
      break;
  }
}
