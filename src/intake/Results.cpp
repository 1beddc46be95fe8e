// Where every receipt and command file ends: a day folder of the archive,
// or the error folder with a description file beside it. The input folders
// are put back after every move, because the point-of-sale application
// writes into them and cannot create them itself.
#include <string>
#include <vector>

#include "core/MainForm.h"

namespace {

// The first n characters of a name; a shorter name whole.
std::string Head(const std::string& name, std::size_t n) { return name.substr(0, n); }

// Day folder name of a date: day-month-year without leading zeros.
std::string DayFolderName(const platform::DateTime& d) {
  return std::to_string(d.day) + "-" + std::to_string(d.month) + "-" + std::to_string(d.year);
}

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

// Moves a file, replacing a destination of the same name. The rename
// refuses an existing destination, so on failure the old file is deleted
// and the rename repeated; a destination that cannot be deleted (a folder
// of that name) leaves the file under a name made unique by the frame
// counter. Nothing is deleted when the source itself is gone: a failed
// rename then says nothing about the destination, and an older archived
// copy must survive.
void MoveReplacing(platform::FileSystem& fs, const std::string& from, const std::string& to, int32_t sequence) {
  if (fs.RenameFile(from, to)) return;
  if (!fs.FileExists(from)) return;
  if (fs.DeleteFile(to)) {
    fs.RenameFile(from, to);
    return;
  }
  fs.RenameFile(from, to + "." + std::to_string(sequence));
}

// The day folder of today inside the archive, created when first needed;
// empty when it can neither be found nor created.
std::string TodayFolder(TForm1& f) {
  const std::string day = platform::JoinPath(f.ArchiveFolder(), DayFolderName(f.env.clock.Now()));
  if (f.env.fs.DirectoryExists(day) || f.env.fs.CreateDir(day)) return day;
  return {};
}

// The operator is told how the file ended; the silence handling may have
// said it was given up.
void Report(TForm1& f, FileEnd end) {
  if (f.givenUp) end.result = *f.givenUp;
  if (f.windows) f.windows->FileEnded(end);
}

// The first line of a description that says something.
std::string FirstLine(const std::string& errorText) {
  std::size_t start = 0;
  while (start < errorText.size() && (errorText[start] == '\r' || errorText[start] == '\n')) ++start;
  return errorText.substr(start, errorText.find_first_of("\r\n", start) - start);
}

// Creates the receipt and command folders when they are missing and tells
// the operator when one of them cannot be created.
void RepairInputFolders(TForm1& f) {
  bool failed = false;
  for (const std::string& folder : {f.ReceiptFolder(), f.CommandFolder()}) {
    if (!f.env.fs.DirectoryExists(folder) && !f.env.fs.CreateDir(folder)) failed = true;
  }
  // The message keeps whatever mode the dialog's previous user left.
  if (failed && f.windows) f.windows->ShowMessage(MessageMode::AsLeft, "Greska", "Proverite ulazne direktorijume!");
}

}  // namespace

void TForm1::Prebaci(const std::string& fileName, bool fromReceiptFolder) {
  const std::string day = TodayFolder(*this);
  if (!day.empty()) {
    const std::string from = platform::JoinPath(fromReceiptFolder ? ReceiptFolder() : CommandFolder(), fileName);
    MoveReplacing(env.fs, from, platform::JoinPath(day, fileName), link.frameSequence);
    Report(*this, {fileName, FileResult::Archived, true, fileName, {}, -1});
  }
  givenUp.reset();
  RepairInputFolders(*this);
}

void TForm1::PrebaciTessaro(const std::string& fileName, bool fromReceiptFolder, int64_t receiptNumber) {
  const std::string day = TodayFolder(*this);
  if (!day.empty()) {
    const std::string from = platform::JoinPath(fromReceiptFolder ? ReceiptFolder() : CommandFolder(), fileName);
    const std::string to = Head(fileName, 5) + "." + std::to_string(receiptNumber) + ".bon";
    MoveReplacing(env.fs, from, platform::JoinPath(day, to), link.frameSequence);
    Report(*this, {fileName, FileResult::Archived, true, to, {}, receiptNumber});
  }
  givenUp.reset();
  RepairInputFolders(*this);
}

void TForm1::PrebaciGreska(const std::string& fileName, bool fromReceiptFolder) {
  const std::string errors = ErrorFolder();
  const std::string from = platform::JoinPath(fromReceiptFolder ? ReceiptFolder() : CommandFolder(), fileName);
  const std::string errName = Head(fileName, fromReceiptFolder ? 5 : 2) + ".err";
  const std::string opisName = (fromReceiptFolder ? Head(fileName, 5) : fileName) + ".opis";

  const bool described = env.fs.WriteFile(platform::JoinPath(errors, opisName), DescriptionText(errorText));
  const std::string firstLine = FirstLine(errorText);
  // Emptied either way: the next rejected file must not inherit these
  // messages, and a file left in place is checked afresh when taken again.
  errorText.clear();
  if (described) {
    MoveReplacing(env.fs, from, platform::JoinPath(errors, errName), link.frameSequence);
    Report(*this, {fileName, FileResult::Rejected, false, errName, firstLine, -1});
  } else if (windows) {
    // Without its description the point-of-sale application could not tell
    // why the file was refused, so the file stays in its input folder. The
    // bridge stops: taken again at the next tick, the same file would be
    // refused again (and a command file sent to the device again) with the
    // message back every 30 ms. Start refuses to run until the folder is back.
    windows->ShowMessage(MessageMode::Plain, "Greska",
                         "Nije moguce upisati opis greske! Proverite direktorijum za greske.");
    if (running) Stop();
  }
  givenUp.reset();
  RepairInputFolders(*this);
}

bool TForm1::IsEmpty(const std::string& folder) { return env.fs.List(folder).empty(); }

void TForm1::ObrisiSadrzajBonFoldera(const std::string& folder) {
  for (const platform::DirEntry& e : env.fs.List(folder)) {
    if (e.kind != platform::EntryKind::Directory) env.fs.DeleteFile(platform::JoinPath(folder, e.name));
  }
}

void TForm1::IsprazniBonFolder() {
  if (!windows) return;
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
