/*
 * Turns a line-based text script into changes on a device. Each line is parsed into a Step, a
 * closure holding checked values, and the steps run in script order only after the whole text has
 * parsed, so a bad line leaves the device as it was. Parse errors travel as ScriptError up to
 * ApplyScript, which returns them as text with the line number; an empty string means success.
 */
#include "devsim/Script.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace devsim {
namespace {

struct ScriptError {
  std::string message;
};

// The whole word must be a number: "0x1F" gives 31, while "12ab" fails because only two of its
// four characters are used. A leading zero does not mean octal, so "010" is ten. out may have been
// written even when the result is false.
bool ParseNumber(const std::string& word, int64_t& out) {
  if (word.empty()) return false;
  size_t used = 0;
  try {
    // A bare "0x" is too short to count as hex; it is then read as decimal, stops after the 0 and
    // is rejected.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    out = std::stoll(hex ? word.substr(2) : word, &used, hex ? 16 : 10);
    return used == word.size() - (hex ? 2 : 0);
  } catch (const std::exception&) {
    // stoll throws both for text without digits and for values beyond 64 bits; both end up as "not
    // a number".
    return false;
  }
}

// A cursor over the blank-separated words of one line. Peek leaves the word in place and gives ""
// at the end, while Word and Number move on and throw when nothing is left; their argument only
// names the missing item in the message.
class Words {
 public:
  explicit Words(const std::string& line) {
    std::istringstream in(line);
    for (std::string w; in >> w;) words_.push_back(w);
  }
  bool Done() const { return at_ >= words_.size(); }
  std::string Peek() const { return Done() ? "" : words_[at_]; }
  std::string Word(const char* what) {
    if (Done()) throw ScriptError{std::string("missing ") + what};
    return words_[at_++];
  }
  int64_t Number(const char* what) {
    const std::string w = Word(what);
    int64_t v = 0;
    if (!ParseNumber(w, v)) throw ScriptError{std::string("not a number for ") + what + ": '" + w + "'"};
    return v;
  }
  // [once | always | N] [after K]
  void Count(Fault& f) {
    // Without a count word f.times keeps what the caller put there, so defaults must be set before
    // this call. "3 after 2" gives times 3 and skip 2: two requests pass, the next three are hit.
    if (!Done() && Peek() != "after") {
      const std::string w = Word("count");
      int64_t n = 0;
      if (w == "once")
        f.times = 1;
      else if (w == "always")
        f.times = kAlways;
      else if (ParseNumber(w, n) && n > 0)
        f.times = static_cast<int>(n);
      else
        throw ScriptError{"count must be once, always or a number above 0: '" + w + "'"};
    }
    if (!Done()) {
      Word("after");
      f.skip = static_cast<int>(Number("after"));
    }
    // Count must be the last parsing step of a statement, as it rejects whatever words remain.
    if (!Done()) throw ScriptError{"unexpected '" + Peek() + "'"};
  }

 private:
  std::vector<std::string> words_;
  size_t at_ = 0;
};

using Step = std::function<void(Device&)>;

// The order is fixed: command, action, the action's own arguments, then the optional count. "on
// 0x20 late 500 once" delays the first request with command 32 by a value of 500.
Step OnStatement(Words& w) {
  Fault f;
  const std::string command = w.Word("command");
  if (command == "any") {
    f.command = kAnyCommand;
  } else {
    int64_t c = 0;
    if (!ParseNumber(command, c) || c < 0 || c > 255)
      throw ScriptError{"command must be any or a byte: '" + command + "'"};
    f.command = static_cast<int>(c);
  }
  const std::string action = w.Word("action");
  if (action == "silent") {
    f.kind = FaultKind::NoAnswer;
  } else if (action == "negative") {
    f.kind = FaultKind::Negative;
    f.value = static_cast<uint32_t>(w.Number("code"));
  } else if (action == "printer-error") {
    f.kind = FaultKind::PrinterError;
    f.value = static_cast<uint32_t>(w.Number("error word"));
    f.state = static_cast<int>(w.Number("state"));
  } else if (action == "refuse") {
    f.kind = FaultKind::Refusal;
    // Only peeked at, so that a word which is no known reason is still there for Number to read.
    const std::string reason = w.Peek();
    if (reason == "parameter" || reason == "clearing" || reason == "unable") {
      w.Word("reason");
      f.value = reason == "parameter" ? kNoticeBadParameter : reason == "clearing" ? kNoticeClearing : kNoticeNotAble;
    } else {
      f.value = static_cast<uint32_t>(w.Number("reason"));
    }
  } else if (action == "bytewise") {
    f.kind = FaultKind::Bytewise;
    f.value = static_cast<uint32_t>(w.Number("gap"));
  } else if (action == "garbage") {
    f.kind = FaultKind::Garbage;
    f.value = static_cast<uint32_t>(w.Number("byte count"));
  } else if (action == "split") {
    f.kind = FaultKind::Split;
    f.value = static_cast<uint32_t>(w.Number("gap"));
    // The sizes form one word without blanks: "split 20 3,5" gives gap 20 and pieces 3 and 5. An
    // empty size, as in "3,,5", is an error.
    std::stringstream sizes(w.Word("piece sizes"));
    for (std::string s; std::getline(sizes, s, ',');) {
      int64_t n = 0;
      if (!ParseNumber(s, n) || n < 1) throw ScriptError{"piece size must be a number above 0: '" + s + "'"};
      f.pieces.push_back(static_cast<int>(n));
    }
  } else if (action == "late") {
    f.kind = FaultKind::Late;
    f.value = static_cast<uint32_t>(w.Number("delay"));
  } else if (action == "bad-check") {
    f.kind = FaultKind::BadCheck;
  } else if (action == "drop") {
    f.kind = FaultKind::Drop;
  } else {
    throw ScriptError{"unknown action '" + action + "'"};
  }
  w.Count(f);
  // Captured by value, because the step runs after this function has returned.
  return [f](Device& d) { d.faults().Add(f); };
}

// Takes the raw line as well as its words, since splitting would lose the blanks inside a name.
// The device is used here only to check the position; the article is stored when the step runs.
Step ArticleStatement(const std::string& line, Words& w, Device& device) {
  const int64_t position = w.Number("position");
  if (position < 0 || position > 65535 || !device.articles().InRange(static_cast<int>(position)))
    throw ScriptError{"position " + std::to_string(position) + " is not in the article memory"};
  Article a;
  bool price = false, tax = false;
  const size_t namePos = line.find("name=");
  if (namePos == std::string::npos) throw ScriptError{"missing name="};
  // The name runs to the end of the line, so name= has to be the last field: "article 5 price=250
  // tax=1 name=Tea black" stores "Tea black".
  a.name = line.substr(namePos + 5);
  while (!a.name.empty() && (a.name.back() == '\r' || a.name.back() == ' ')) a.name.pop_back();
  // Reads fields in any order until the word that starts with name=. A repeated field overwrites
  // the earlier one, and code= may be left out.
  for (std::string word = w.Word("price="); word.rfind("name=", 0) != 0; word = w.Word("name=")) {
    const size_t eq = word.find('=');
    const std::string key = word.substr(0, eq == std::string::npos ? word.size() : eq);
    const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
    int64_t n = 0;
    if (key == "price" && ParseNumber(value, n) && n >= 0) {
      a.price = static_cast<uint32_t>(n);
      price = true;
    } else if (key == "tax" && ParseNumber(value, n) && n >= 0 && n <= 255) {
      a.taxGroup = static_cast<int>(n);
      tax = true;
    } else if (key == "code" && value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 14) {
      a.barcode = value;
    } else {
      throw ScriptError{"bad article field '" + word + "'"};
    }
  }
  if (!price || !tax) throw ScriptError{"an article needs price= and tax="};
  if (a.name.empty()) throw ScriptError{"an article needs a name"};
  return [position, a](Device& d) { d.articles().Set(static_cast<int>(position), a); };
}

// printer busy <N> [<state>] | printer state <S> | printer report <ms> [<state>] | printer clearing <ms>
Step PrinterStatement(Words& w) {
  const char* usage = "printer takes: busy <N> [<state>], state <S>, report <ms> [<state>] or clearing <ms>";
  const std::string what = w.Done() ? "" : w.Word("printer statement");
  // Both helpers take the next word from w, so they must be called in the order the words are
  // written.
  auto state = [&](const char* name) {
    const int64_t s = w.Number(name);
    if (s < 0 || s > 255) throw ScriptError{"a printer state is a byte: " + std::to_string(s)};
    return static_cast<int>(s);
  };
  auto milliseconds = [&] {
    const int64_t ms = w.Number("milliseconds");
    if (ms < 0 || ms > 3600000) throw ScriptError{"milliseconds must be 0 to 3600000: " + std::to_string(ms)};
    return static_cast<int>(ms);
  };
  Step step;
  if (what == "busy") {
    const int n = static_cast<int>(w.Number("request count"));
    // The state is optional, with 12 in its place when the line ends after the count.
    const int s = w.Done() ? 12 : state("state");
    step = [n, s](Device& d) { d.faults().PrinterBusy(n, s); };
  } else if (what == "state") {
    const int s = state("state");
    step = [s](Device& d) { d.faults().PrinterState(s); };
  } else if (what == "report") {
    const int ms = milliseconds();
    // -1 lies outside the byte range state accepts, so it can mark a state left out; the step then
    // keeps the device's present reportBusyState.
    const int s = w.Done() ? -1 : state("state");
    step = [ms, s](Device& d) {
      // This goes into the device's options, not its faults, so Faults::Clear does not undo it.
      d.options().reportBusyMs = ms;
      if (s >= 0) d.options().reportBusyState = s;
    };
  } else if (what == "clearing") {
    const int ms = milliseconds();
    step = [ms](Device& d) { d.options().clearingMs = ms; };
  } else {
    throw ScriptError{usage};
  }
  // These statements never reach Count, so leftover words have to be caught here.
  if (!w.Done()) throw ScriptError{"unexpected '" + w.Peek() + "'"};
  return step;
}

Step Statement(const std::string& line, Device& device) {
  Words w(line);
  const std::string head = w.Word("statement");
  if (head == "on") return OnStatement(w);
  if (head == "printer") return PrinterStatement(w);
  if (head == "not-stored" || head == "no-ready-notice") {
    Fault f;
    f.kind = head == "not-stored" ? FaultKind::NotStored : FaultKind::NoReadyNotice;
    // Set ahead of Count so that it acts as the default: "not-stored" alone holds for good,
    // "not-stored 2" for two writes, and "no-ready-notice" alone applies once.
    f.times = f.kind == FaultKind::NotStored ? kAlways : 1;
    w.Count(f);
    return [f](Device& d) { d.faults().Add(f); };
  }
  if (head == "daily-report-due") {
    if (!w.Done()) throw ScriptError{"unexpected '" + w.Peek() + "'"};
    return [](Device& d) { d.faults().DailyReportDue(true); };
  }
  if (head == "article") return ArticleStatement(line, w, device);
  throw ScriptError{"unknown statement '" + head + "'"};
}

}  // namespace

std::string ApplyScript(const std::string& text, Device& device) {
  std::vector<Step> steps;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines count too, so the number in an error message fits the script as
    // written.
    ++number;
    // With "price=1 # x" the rest is cut, as a missing name= gives npos, which is above any index.
    // In "name=Tea # 5" the name starts first and keeps its '#'.
    const size_t hash = line.find('#');
    // A name may hold '#': comments start a line or follow a blank.
    if (hash != std::string::npos && (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') &&
        line.find("name=") > hash)
      line.erase(hash);
    // getline leaves the '\r' of a CRLF line in place, so a line holding only that must count as
    // blank.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      steps.push_back(Statement(line, device));
    } catch (const ScriptError& e) {
      return "line " + std::to_string(number) + ": " + e.message;
    }
  }
  // Order matters: a later article at the same position replaces the earlier one, and outcome
  // faults are tried in the order added.
  for (auto& step : steps) step(device);
  return "";
}

// Binary mode passes line ends through unchanged, and the parser copes with '\r' itself. An empty
// file yields no steps and counts as success.
std::string ApplyScriptFile(const std::string& path, Device& device) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  std::stringstream text;
  text << in.rdbuf();
  return ApplyScript(text.str(), device);
}

}  // namespace devsim
