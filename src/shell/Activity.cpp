/*
 * Turns the bridge's events into three status texts, a newest-first list of files, the day's
 * totals, a status file and, if asked for, one line per event. The event methods change the shared
 * state and then call Show, which makes the texts anew and writes the status file only when one of
 * them differs. Events about files, links and starting or stopping first run Rebuild if it has not
 * run yet, so that what the folders hold is listed before the first live entry.
 */
#include "shell/Activity.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/MainForm.h"
#include "core/Models.h"
#include "intake/Flow.h"
#include "platform/Cp1251.h"
#include "platform/System.h"

namespace {

// The description a command file gets when the device stayed silent.
constexpr const char* kSilentDescription = "Doslo je do greske u komunikaciji!";

// Pads to two digits: 7 gives "07", 12 stays "12".
std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string Clock(const platform::DateTime& t) { return Two(t.hour) + ":" + Two(t.minute) + ":" + Two(t.second); }

// As the archive names its day folders.
bool SameDay(const platform::DateTime& a, const platform::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The tuple compares year first and second last, which is the order of time. It holds references
// into t, so it must not outlive that value.
auto Key(const platform::DateTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second); }

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
  // Without a further line break the search gives npos, and substr then takes the rest.
  // "\r\nabc\r\ndef" gives "abc"; a text of nothing but line breaks gives "".
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// "HEAD.N.bon", the name the cash registers and the printer archive a
// receipt under: N, or -1 for any other name.
int64_t ReceiptNumberOf(const std::string& name) {
  if (!EndsWith(name, ".bon")) return -1;
  const std::string stem = name.substr(0, name.size() - 4);
  // "00001.17.bon" has the stem "00001.17" and gives 17. "00001.bon" has no dot left in its stem
  // and gives -1, as do ".17.bon" and "00001..bon".
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size()) return -1;
  const std::string digits = stem.substr(dot + 1);
  // At most 15 digits always fit in 64 bits, so stoll below cannot throw on a long name.
  if (digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::stoll(digits);
}

// A file kept beside a newer one of the same name is renamed "<name>.N":
// the name it had, when what is left ends in one of the endings given, and
// ".N" into suffix.
std::string KeptName(const std::string& name, std::initializer_list<const char*> endings, std::string& suffix) {
  suffix.clear();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size() ||
      name.find_first_not_of("0123456789", dot + 1) != std::string::npos)
    return name;
  // "00001.17.bon.2" splits into "00001.17.bon" and ".2". For "00001.17" the part before the dot
  // has none of the endings, so the name comes back whole with an empty suffix.
  const std::string before = name.substr(0, dot);
  for (const char* ending : endings)
    if (EndsWith(before, ending)) {
      suffix = name.substr(dot);
      return before;
    }
  return name;
}

// One line of text: the memo keeps one line per file.
std::string Flat(std::string s) {
  std::replace(s.begin(), s.end(), '\r', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

}  // namespace

Activity::Activity(TForm1& form) : f_(form) {
  // The form's own controls tell when the bridge starts or stops; changes of other controls, such
  // as the labels Show sets, are ignored here. The handler holds this, so the destructor has to
  // unsubscribe it.
  subscription_ = f_.Subscribe([this](platform::TForm&, platform::TControl* changed) {
    if (changed == &f_.BtnStart1 || changed == &f_.BtnStart) RunningChanged();
  });
  Show();
}

Activity::~Activity() { f_.Unsubscribe(subscription_); }

std::string Activity::TodayFolder() const {
  return platform::JoinPath(f_.ArchiveFolder(), intake::DayFolderName(f_.env.clock.Now()));
}

std::string Activity::ErrorFolder() const { return f_.ErrorFolder(); }

// Sets the totals to zero when the day folder's name has changed. FileEnded calls it before
// counting, so the first file that ends after midnight is counted as 1.
void Activity::Today() {
  const std::string day = intake::DayFolderName(f_.env.clock.Now());
  if (day == totalsDay_) return;
  totalsDay_ = day;
  totals_ = {};
}

void Activity::RunningChanged() {
  if (!rebuilt_) Rebuild();
  const bool running = f_.BtnStart1.Visible();
  // Start and Stop each change two buttons, so this can run more than once for one change. Waiting
  // counts as started here; only a real step between stopped and started gets past this line.
  if (running == (state_ != State::Stopped)) return;
  if (running) {
    state_ = State::Running;
    everStarted_ = true;
    // An earlier press of Stop must not make a later stop look like the operator's.
    operatorStop_ = false;
    Line("STATUS started");
  } else {
    state_ = State::Stopped;
    file_.clear();
    // The flag serves one stop only. It is copied before it is cleared because both the event line
    // and the callback below depend on it.
    const bool byOperator = operatorStop_;
    operatorStop_ = false;
    if (everStarted_) {
      if (byOperator) {
        Line("STATUS stopped");
      } else {
        Line("STATUS stopped " + (lastSaid_.empty() ? std::string("bez poruke") : lastSaid_));
      }
    }
    // state_ is already Stopped when the callback runs, so state() gives the new state to whoever
    // is called.
    if (!byOperator && onStoppedByItself) onStoppedByItself(lastSaid_);
  }
  Show();
}

void Activity::FileTaken(const std::string& name) {
  if (!rebuilt_) Rebuild();
  file_ = name;
  Show();
}

void Activity::FileEnded(const FileEnd& end) {
  if (!rebuilt_) Rebuild();
  Entry e;
  e.time = f_.env.clock.Now();
  e.name = end.name;
  e.result = end.result;
  e.inArchive = end.inArchive;
  e.place = end.place;
  // The description goes into the list, the status file and the event line, each of which gives an
  // entry a single line.
  e.description = Flat(end.description);
  e.receiptNumber = end.receiptNumber;
  Today();
  // The result's enum value is the index into totals_, the same numbering TotalsText reads.
  ++totals_[static_cast<int>(e.result)];
  switch (e.result) {
    case FileResult::Archived:
      Line("FILE " + e.name + " archived " + e.place);
      break;
    case FileResult::Rejected:
      Line("FILE " + e.name + " rejected " + e.description);
      break;
    case FileResult::SilenceGivenUp:
      Line("FILE " + e.name + " given-up uredjaj ne odgovara, " + (e.inArchive ? "u arhivi " : "u folderu gresaka ") +
           e.place);
      break;
    case FileResult::OperatorGivenUp:
      Line("FILE " + e.name + " given-up operater je izabrao Zaustavi, u folderu gresaka " + e.place);
      break;
    case FileResult::SetAside:
      Line("FILE " + e.name + " set-aside " + e.description);
      break;
    case FileResult::NotMoved:
      Line("FILE " + e.name + " not-moved " + e.description);
      break;
  }
  // Another file may be in work by now; its name stays in the status line.
  if (file_ == e.name) file_.clear();
  // A file that has ended, however it ended, also ends the wait for the device.
  if (state_ == State::Waiting) {
    state_ = State::Running;
    Line("STATUS running");
  }
  // The entry is moved away here, so every use of e has to come before.
  Add(std::move(e));
  Show();
  // Every file end is in the status file, also one that leaves the status
  // line as it was.
  WriteStatus();
}

void Activity::LinkOpened(const std::string& where) {
  if (!rebuilt_) Rebuild();
  link_ = std::string(Model(f_.modelIndex).name) + ", " + where;
  linkCause_.clear();
  // An answer on the earlier link says nothing about this one: LinkText shows "jos bez odgovora"
  // until Answered is called.
  answered_ = false;
  Line("LINK open " + std::string(Model(f_.modelIndex).name) + " " + where);
  Show();
}

void Activity::LinkFailed(const std::string& where, const std::string& error) {
  if (!rebuilt_) Rebuild();
  // link_ keeps the last link that opened, but LinkText shows the cause first for as long as it is
  // set. LinkOpened clears it.
  linkCause_ = "veza " + where + " nije otvorena: " + error;
  Line("LINK failed " + where + ": " + error);
  Show();
}

void Activity::Waiting(const std::string& file) {
  // Repeated calls during one wait print nothing more, and a stopped bridge stays stopped. No
  // Rebuild is needed: Running is entered from RunningChanged, which has done it, or from Waiting.
  if (state_ != State::Running) return;
  state_ = State::Waiting;
  // An empty name means the wait concerns no particular file, so the one in work stays shown.
  if (!file.empty()) file_ = file;
  Line(file.empty() ? std::string("STATUS waiting") : "STATUS waiting " + file);
  Show();
}

void Activity::Answered() {
  answered_ = true;
  // The link text shows this time in whole seconds, so several answers within one second change
  // nothing in it and cause no further write of the status file.
  lastAnswer_ = f_.env.clock.Now();
  if (state_ == State::Waiting) {
    state_ = State::Running;
    Line("STATUS running");
  }
  Show();
}

// Only stores the message for a later stop and for LastSaid, so nothing is shown anew. With the
// answer "Da", title "A" and text "b" it becomes "Da: A b".
void Activity::Said(const std::string& title, const std::string& text, const std::string& answer) {
  lastSaid_ = Flat(title + " " + text);
  if (!answer.empty()) lastSaid_ = answer + ": " + lastSaid_;
}

void Activity::Add(Entry e) {
  entries_.push_front(std::move(e));
  // Only the list is cut to kListed entries; the totals still count the files that dropped out.
  if (entries_.size() > kListed) entries_.pop_back();
  ShowEntries();
}

void Activity::ShowEntries() {
  std::vector<std::string> lines;
  for (const Entry& x : entries_) lines.push_back(EntryText(x));
  f_.MemoFajlovi.SetLines(std::move(lines));
}

// Replaces the list and the totals with what the folders show now. The files yield four results
// only: archived, rejected, silence given up and set aside. The other two are known just while the
// program runs.
void Activity::Rebuild() {
  rebuilt_ = true;
  const platform::DateTime now = f_.env.clock.Now();
  platform::FileSystem& fs = f_.env.fs;
  std::vector<Entry> found;
  const std::string day = TodayFolder();
  if (!f_.ArchiveFolder().empty()) {
    for (const platform::DirEntry& d : fs.List(day)) {
      if (d.kind != platform::EntryKind::File || d.name.empty() || d.name[0] == '.') continue;
      Entry e;
      // A file whose time cannot be read takes the present time and so sorts among the newest.
      e.time = fs.ModifiedAt(platform::JoinPath(day, d.name)).value_or(now);
      e.place = d.name;
      std::string suffix;
      // "00001.17.bon.2" is looked at as "00001.17.bon", giving the number 17 and the name
      // "00001.bon", while place keeps the full name found in the folder.
      const std::string name = KeptName(d.name, {".bon", ".sys"}, suffix);
      e.receiptNumber = ReceiptNumberOf(name);
      // A numbered name keeps only the first five characters of the file's.
      e.name = e.receiptNumber >= 0 ? name.substr(0, name.find('.')) + ".bon" : name;
      // Number 0: archived after the operator's "Nastavi" on a silent device.
      e.result = e.receiptNumber == 0 ? FileResult::SilenceGivenUp : FileResult::Archived;
      found.push_back(std::move(e));
    }
  }
  const std::string errors = ErrorFolder();
  if (!errors.empty()) {
    for (const platform::DirEntry& d : fs.List(errors)) {
      std::string suffix;
      const std::string name = KeptName(d.name, {".opis"}, suffix);
      if (d.kind != platform::EntryKind::File || !EndsWith(name, ".opis")) continue;
      const std::string path = platform::JoinPath(errors, d.name);
      const std::optional<platform::DateTime> at = fs.ModifiedAt(path);
      // The error folder holds every day's files.
      if (at && !SameDay(*at, now)) continue;
      Entry e;
      e.time = at.value_or(now);
      e.inArchive = false;
      // Five is the length of ".opis".
      const std::string base = name.substr(0, name.size() - 5);
      // A receipt's description is named by the first five characters of
      // its file, a command file's by its whole name.
      const bool command = base.find('.') != std::string::npos;
      // "00001.opis.2" gives the name "00001.bon" and the place "00001.err.2". For a command,
      // "K1x.sys.opis" gives "K1x.sys" and, from its first two characters, "K1.err".
      e.name = command ? base : base + ".bon";
      e.place = (command ? base.substr(0, 2) : base) + ".err" + suffix;
      e.description = Flat(FirstLine(fs.ReadFile(path).value_or("")));
      e.result = e.description == kSilentDescription ? FileResult::SilenceGivenUp : FileResult::Rejected;
      found.push_back(std::move(e));
    }
  }
  // Files set aside stay in their input folders, named in the list of the
  // working directory; the list's time is when the last one was added.
  const std::string asideList = f_.env.WorkFile(kSetAsideFile);
  if (const std::optional<platform::DateTime> at = fs.ModifiedAt(asideList); at && SameDay(*at, now)) {
    const std::string text = fs.ReadFile(asideList).value_or("");
    for (std::size_t start = 0; start < text.size();) {
      std::size_t nl = text.find('\n', start);
      // A last line without a line break runs to the end of the text; start then passes the end
      // and the loop stops.
      if (nl == std::string::npos) nl = text.size();
      std::string key = text.substr(start, nl - start);
      start = nl + 1;
      if (!key.empty() && key.back() == '\r') key.pop_back();
      const std::size_t slash = key.find('/');
      // What follows the first slash is the file's name. Lines without a slash, or with nothing
      // after it, are passed over.
      if (slash == std::string::npos || slash + 1 == key.size()) continue;
      Entry e;
      e.time = *at;
      e.inArchive = false;
      e.name = key.substr(slash + 1);
      e.result = FileResult::SetAside;
      found.push_back(std::move(e));
    }
  }
  // Oldest first, because the loop below pushes each entry to the front and so leaves the newest
  // on top. The sort is stable, so entries of equal time, such as those set aside, keep the order
  // they were found in.
  std::stable_sort(found.begin(), found.end(),
                   [](const Entry& a, const Entry& b) { return Key(a.time) < Key(b.time); });
  entries_.clear();
  // Marks the totals as belonging to this day; otherwise the next FileEnded would set them to
  // zero.
  totalsDay_ = intake::DayFolderName(now);
  totals_ = {};
  for (Entry& e : found) {
    // Counted before the list is cut: with 60 files found, the totals cover 60 and the list keeps
    // the latest 50.
    ++totals_[static_cast<int>(e.result)];
    entries_.push_front(std::move(e));
    if (entries_.size() > kListed) entries_.pop_back();
  }
  ShowEntries();
  Show();
}

std::string Activity::StatusText() const {
  std::string s;
  switch (state_) {
    case State::Stopped:
      return "Stanje: zaustavljen";
    case State::Running:
      s = "Stanje: radi";
      break;
    case State::Waiting:
      s = "Stanje: ceka uredjaj";
      break;
  }
  if (!file_.empty()) s += ", u obradi " + file_;
  return s;
}

std::string Activity::LinkText() const {
  // A failed opening outranks the link that was open before it, and any answer received on that
  // link.
  if (!linkCause_.empty()) return "Greska: " + linkCause_;
  if (link_.empty()) return "Veza nije otvorena";
  return link_ + (answered_ ? ", odgovor u " + Clock(lastAnswer_) : ", jos bez odgovora");
}

std::string Activity::TotalsText() const {
  // The indexes are the values of FileResult: a change in the enum's order has to be followed
  // here.
  std::string s = "Danas: arhivirano " + std::to_string(totals_[0]) + ", odbijeno " + std::to_string(totals_[1]) +
                  ", bez odgovora " + std::to_string(totals_[2]) + ", prekinuo operater " + std::to_string(totals_[3]);
  // Files left in their folder are rare: named only on a day that has one.
  if (totals_[4] > 0) s += ", izdvojeno " + std::to_string(totals_[4]);
  if (totals_[5] > 0) s += ", nije premesteno " + std::to_string(totals_[5]);
  return s;
}

// Makes a line such as "08:05:09  00001.bon  arhiviran, racun 17". Without a positive receipt
// number the archive name is given only where it differs from the file's own, as with "a.sys" kept
// as "a.sys.2".
std::string Activity::EntryText(const Entry& e) {
  std::string r;
  switch (e.result) {
    case FileResult::Archived:
      // Number 0 is no receipt of the device's: the one it gave is not known.
      r = e.receiptNumber > 0 ? "arhiviran, racun " + std::to_string(e.receiptNumber)
          : e.place == e.name ? std::string("arhiviran")
                              : "arhiviran kao " + e.place;
      break;
    case FileResult::Rejected:
      r = "odbijen: " + e.description;
      break;
    case FileResult::SilenceGivenUp:
      r = std::string("bez odgovora uredjaja, ") + (e.inArchive ? "u arhivi " : "u greskama ") + e.place;
      break;
    case FileResult::OperatorGivenUp:
      r = "prekinut (Zaustavi), u greskama " + e.place;
      break;
    case FileResult::SetAside:
      // Entries rebuilt from the list of set-aside files have no description, since that list
      // holds names only.
      r = e.description.empty() ? std::string("izdvojen, vise se ne uzima") : "izdvojen: " + e.description;
      break;
    case FileResult::NotMoved:
      r = "nije premesten u " + e.description + ", rad zaustavljen";
      break;
  }
  return Clock(e.time) + "  " + e.name + "  " + r;
}

void Activity::Show() {
  // Every answer of the device comes through here: each text is made once.
  const std::string status = StatusText(), link = LinkText(), totals = TotalsText();
  if (f_.LblStanje.Caption() != status) f_.LblStanje.SetCaption(status);
  if (f_.LblVeza.Caption() != link) f_.LblVeza.SetCaption(link);
  if (f_.LblDanas.Caption() != totals) f_.LblDanas.SetCaption(totals);
  // The status file follows every change of the status line.
  std::string shown = status + "\n" + link + "\n" + totals;
  // The list of files is not part of this comparison, which is why FileEnded writes the status
  // file itself.
  if (shown == shownStatus_) return;
  shownStatus_ = std::move(shown);
  WriteStatus();
}

void Activity::KeepStatusFile(const std::string& path) {
  statusFile_ = path;
  WriteStatus();
}

void Activity::WriteStatus() {
  if (statusFile_.empty()) return;
  // In the order of State, whose value is the index.
  static const char* kState[] = {"stopped", "running", "waiting"};
  std::string s;
  s += "pid " + std::to_string(platform::ProcessId()) + "\n";
  s += std::string("state ") + kState[static_cast<int>(state_)] + "\n";
  s += "status " + StatusText() + "\n";
  s += "link " + LinkText() + "\n";
  s += "answer " + (answered_ ? Clock(lastAnswer_) : std::string("-")) + "\n";
  s += "file " + (file_.empty() ? std::string("-") : file_) + "\n";
  s += "today " + TotalsText() + "\n";
  std::size_t n = 0;
  for (const Entry& e : entries_) {
    // At most the ten newest entries are written, as entries_ starts with the newest.
    if (n++ == 10) break;
    s += "recent " + EntryText(e) + "\n";
  }
  // The texts are kept in code page 1251 and become UTF-8 only here.
  f_.env.fs.WriteFileWhole(statusFile_, platform::Cp1251ToUtf8(s));
}

void Activity::Line(const std::string& text) {
  if (!onLine) return;
  // The link is named once per change: a retry that fails alike says
  // nothing new.
  if (text.compare(0, 5, "LINK ") == 0) {
    // Only a repeat of the last link line is dropped: failed, failed, open, failed prints three
    // lines when the failures read alike.
    if (text == lastLink_) return;
    lastLink_ = text;
  }
  onLine(text);
}
