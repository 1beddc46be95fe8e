// The folder poll: on every tick of Timer the command folder is looked at
// first, and only when it holds no file the receipt folder. A command file
// starts one device operation; a receipt file goes to the parser.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/ArticleLoops.h"
#include "core/MainForm.h"
#include "intake/Flow.h"
#include "intake/TextLines.h"
#include "platform/Locale.h"

using intake::UpperAscii;

namespace {

constexpr unsigned Model(int m) { return 1u << m; }
constexpr unsigned kEveryModel = ~0u;

// What a command file holds for its operation.
enum class Reads {
  Nothing,   // the file is not opened
  Text,      // line 1: a text
  Dates,     // lines 1 and 2: dates in the system's short date format
  Numbers,   // lines 1 and 2: whole numbers, not 0 and not above the bound
  FreeText,  // every line: one line of free text
};

using Lines = std::vector<std::string>;

std::string Line(const Lines& lines, size_t i) { return i < lines.size() ? lines[i] : std::string(); }

struct Command {
  const char* name;
  unsigned models;
  const char* refusal;
  Reads reads;
  int64_t bound;
  void (*start)(TForm1& f, const Lines& lines);
};

const Command kCommands[] = {
    {"OF.sys", Model(1) | Model(4) | Model(5),
     "Komandu za otvaranje fioke moguce je koristiti samo kod kase Tessaro i Miravel i stampaca Lumora!",
     Reads::Nothing, 0, [](TForm1& f, const Lines&) { f.OtvoriFioku(); }},
    // The emptying of the device's article memory, as the article window's
    // button starts it; its answers finish the file.
    {"IK.sys", kEveryModel, "", Reads::Nothing, 0, [](TForm1& f, const Lines&) { commands::StartEmptying(f); }},
    {"PD1.sys", Model(4), "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Lumora!", Reads::Text, 0,
     [](TForm1& f, const Lines& l) { f.LcdShow(Line(l, 0), 0); }},
    {"PD2.sys", Model(4), "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Lumora!", Reads::Text, 0,
     [](TForm1& f, const Lines& l) { f.LcdShow(Line(l, 0), 1); }},
    {"PD0.sys", Model(4), "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Lumora!", Reads::Nothing,
     0, [](TForm1& f, const Lines&) { f.LcdShow("", 2); }},
    {"FT.sys", Model(4), "Komandu za stampanje slobodnog teksta moguce je koristiti samo kod stampaca Lumora!",
     Reads::FreeText, 0, [](TForm1& f, const Lines&) { f.FreeTextBegin(); }},
    {"DI.sys", Model(4), "Komandu za stampanje dnevnog izvestaja moguce je koristiti samo kod stampaca Lumora!",
     Reads::Nothing, 0, [](TForm1& f, const Lines&) { f.Izvestaj(0, "0", "0"); }},
    {"PS.sys", Model(4), "Komandu za stampanje preseka stanja moguce je koristiti samo kod stampaca Lumora!",
     Reads::Nothing, 0, [](TForm1& f, const Lines&) { f.Izvestaj(1, "0", "0"); }},
    {"PI.sys", Model(4), "Komandu za stampanje periodicnog izvestaja moguce je koristiti samo kod stampaca Lumora!",
     Reads::Dates, 0, [](TForm1& f, const Lines& l) { f.Izvestaj(2, Line(l, 0), Line(l, 1)); }},
    {"AI.sys", Model(4), "Komandu za stampanje izvestaja po artiklima moguce je koristiti samo kod stampaca Lumora!",
     Reads::Numbers, 60000,
     [](TForm1& f, const Lines& l) {
       f.command.clearTotalsAfterReport = true;
       f.Izvestaj(3, Line(l, 0), Line(l, 1));
     }},
    {"AIB.sys", Model(4), "Komandu za izvestaj po artiklima moguce je koristiti samo kod stampaca Lumora!",
     Reads::Numbers, 60000, [](TForm1& f, const Lines& l) { f.Izvestaj(3, Line(l, 0), Line(l, 1)); }},
    {"OI.sys", Model(4), "Komandu za stampanje periodicnog izvestaja moguce je koristiti samo kod stampaca Lumora!",
     Reads::Numbers, 16, [](TForm1& f, const Lines& l) { f.Izvestaj(4, Line(l, 0), Line(l, 1)); }},
    {"KI.sys", Model(4), "Komandu za stampanje periodicnog izvestaja moguce je koristiti samo kod stampaca Lumora!",
     Reads::Numbers, 64, [](TForm1& f, const Lines& l) { f.Izvestaj(5, Line(l, 0), Line(l, 1)); }},
};

const Command* FindCommand(const std::string& fileName) {
  const std::string upper = UpperAscii(fileName);
  for (const Command& c : kCommands)
    if (UpperAscii(c.name) == upper) return &c;
  return nullptr;
}

bool AllowedFor(const Command& c, int model) {
  if (c.models == kEveryModel) return true;
  return model >= 1 && model <= 5 && (c.models & Model(model)) != 0;
}

bool ParametersFit(const Command& c, const Lines& lines) {
  switch (c.reads) {
    case Reads::Dates:
      return platform::ParseShortDate(Line(lines, 0)).has_value() &&
             platform::ParseShortDate(Line(lines, 1)).has_value();
    case Reads::Numbers:
      for (size_t i = 0; i < 2; ++i) {
        const std::optional<int64_t> v = intake::WholeNumber(Line(lines, i));
        // Negative numbers pass as the rules have it, but only those the
        // report frame's 32 bits carry: the report would refuse a lower one
        // with the file in hand and the poll stopped.
        if (!v || *v == 0 || *v > c.bound || *v < INT32_MIN) return false;
      }
      return true;
    case Reads::FreeText:
      // freeTextLines holds 256 lines; a longer text is refused whole rather
      // than printed in part.
      return lines.size() <= static_cast<size_t>(kFreeTextLines);
    case Reads::Nothing:
    case Reads::Text:
      return true;
  }
  return true;
}

// Windows file patterns: '*' any run of characters, '?' one character,
// letter case not counting; "*.*" matches every name, with a dot or without.
bool Matches(const std::string& pattern, const std::string& name) {
  const std::string p = pattern == "*.*" ? std::string("*") : UpperAscii(pattern);
  const std::string s = UpperAscii(name);
  size_t pi = 0, si = 0, star = std::string::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

void HandleCommandFile(TForm1& f, const std::string& name) {
  f.command.commandFileName = name;
  const Command* c = FindCommand(name);
  if (!c) {
    f.AddError("Nepoznata komanda!");
    f.PrebaciGreska(name, false);
    return;
  }
  if (!AllowedFor(*c, f.modelIndex)) {
    f.AddError(c->refusal);
    f.PrebaciGreska(name, false);
    return;
  }

  f.command.commandActive = true;
  f.Timer.SetEnabled(false);
  Lines lines;
  if (c->reads != Reads::Nothing) {
    const std::string path = platform::JoinPath(f.CommandFolder(), name);
    std::optional<std::string> content = f.env.fs.ReadFile(path);
    if (!content) {
      f.env.loop.Sleep(300);
      content = f.env.fs.ReadFile(path);
    }
    if (!content) {
      // A file that has gone is simply gone; one that stays unreadable is
      // set aside, told once, and the poll goes on with the files behind it.
      f.command.commandActive = false;
      const std::string error = f.env.fs.LastError();
      if (f.env.fs.FileExists(path)) {
        f.windows->ShowMessage(MessageMode::Plain, "Greska!", "Doslo je do problema sa otvaranjem fajla!");
        if (!f.SetAside(name, false, "fajl nije moguce procitati (" + error + ").")) {
          intake::StopBridge(f);
          return;
        }
      }
      intake::ResumePoll(f);
      return;
    }
    lines = intake::ReadTextLines(*content);
  }

  if (!ParametersFit(*c, lines)) {
    f.command.commandActive = false;
    f.ResetRx();
    f.AddError("Losi parametri u fajlu!");
    f.PrebaciGreska(name, false);
    intake::ResumePoll(f);
    return;
  }
  if (c->reads == Reads::FreeText) {
    if (lines.empty()) {
      // Nothing to print counts as printed.
      f.command.commandActive = false;
      f.ResetRx();
      f.Prebaci(name, false);
      intake::ResumePoll(f);
      return;
    }
    for (freetext& t : f.command.freeTextLines) t = freetext{};
    for (size_t i = 0; i < lines.size(); ++i) {
      f.command.freeTextLines[i].lineNumber = static_cast<int32_t>(i + 1);
      f.command.freeTextLines[i].text = lines[i];
      f.command.freeTextLines[i].printed = false;
    }
  }
  // The command may print or open the drawer: its record goes on disk first.
  if (!f.Journaled(f.journal.Begin(f.CommandFolder(), name, false, f.modelIndex) && f.journal.Sent())) {
    f.command.commandActive = false;
    return;
  }
  c->start(f, lines);
}

}  // namespace

bool TForm1::UzmiBon(const std::string& folder, const std::string& extension, std::string& name,
                     const std::string& passOver) {
  // The folders are read from the configuration window once, not per file.
  const bool receiptFolder = folder == ReceiptFolder() && folder != CommandFolder();
  // Only ordinary files count: folders, links, devices and the names that
  // Linux hides (a leading dot) are passed over. Names are taken in their
  // sorted order, so that the point-of-sale application's numbered files
  // come in the order they were named, whatever order the disk keeps.
  std::vector<std::string> names;
  for (const platform::DirEntry& e : env.fs.ListForPoll(folder)) {
    if (e.kind != platform::EntryKind::File || e.name.empty() || e.name[0] == '.') continue;
    if (!Matches(extension, e.name) || e.name == passOver) continue;
    if (IsSetAside(e.name, receiptFolder)) continue;
    names.push_back(e.name);
  }
  if (names.empty()) return false;
  name = *std::min_element(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = UpperAscii(a), ub = UpperAscii(b);
    return ua != ub ? ua < ub : a < b;
  });
  return true;
}

void TForm1::TimerTimer() {
  // Files are taken only while the bridge is started. An answer that ends
  // its work after Stop (or after "Zaustavi") may start the poll again; the
  // stopped bridge must not take the next file behind the operator's back.
  if (running == 0) {
    Timer.SetEnabled(false);
    return;
  }
  std::string name;
  if (UzmiBon(CommandFolder(), "*.*", name)) {
    // A file its writer has not closed yet is left for a later tick; it still
    // holds the receipts back, as every command file does.
    if (env.fs.BeingWritten(platform::JoinPath(CommandFolder(), name))) return;
    windows->FileTaken(name);
    HandleCommandFile(*this, name);
    return;
  }

  std::string next;
  // The receipt of the last name taken is never taken twice; the
  // point-of-sale application names every receipt anew. The files behind
  // it go on.
  if (!UzmiBon(ReceiptFolder(), "*.bon", next, receipt.bonFileName)) {
    // Both folders hold nothing to take: the next tick waits for the file
    // system's word of a change in them, where it can give one.
    if (const auto wait = env.fs.WaitForChange({CommandFolder(), ReceiptFolder()}))
      Timer.WaitForReadable(wait->fd, wait->maxMs);
    return;
  }
  if (env.fs.BeingWritten(platform::JoinPath(ReceiptFolder(), next))) return;
  Timer.SetEnabled(false);
  receipt.bonFileName = next;
  windows->FileTaken(next);
  Obrada();
}
