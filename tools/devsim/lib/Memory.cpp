/*
 * Keeps the stored articles by position and decides which scripted faults strike a request.
 * Articles sit in an ordered map whose range comes from MemoryFor. Faults are queued by chained
 * builder calls and then used up: Match takes those tied to a command, TakeCounted those tied to
 * none, and the busy and printer states have takes of their own. A take changes the counters it
 * reads, so call it once per event.
 */
#include "devsim/Device.h"

namespace devsim {

bool ArticleMemory::Set(int position, const Article& article) {
  if (!InRange(position)) return false;
  positions_[position] = article;
  return true;
}

void ArticleMemory::Erase(int position) { positions_.erase(position); }

// Both ends are included: 5 to 7 erases 5, 6 and 7. Reversed bounds must return first, because
// they could hand erase an iterator pair in the wrong order, which is undefined behaviour.
void ArticleMemory::EraseRange(int from, int to) {
  if (from > to) return;
  positions_.erase(positions_.lower_bound(from), positions_.upper_bound(to));
}

std::optional<Article> ArticleMemory::Get(int position) const {
  auto it = positions_.find(position);
  if (it == positions_.end()) return std::nullopt;
  return it->second;
}

// The search includes from itself, so a walk over the stored articles goes on with the found
// position plus one. -1 means nothing is stored from there on.
int ArticleMemory::NextStored(int from) const {
  auto it = positions_.lower_bound(from);
  return it == positions_.end() ? -1 : it->first;
}

ArticleMemory MemoryFor(int model) {
  switch (model) {
    case 1:
      return ArticleMemory(0, 3999);
    case 2:
    case 3:
      return ArticleMemory(1, 3000);
    case 4:
      return ArticleMemory(1, 60000);
    default:
      return ArticleMemory(0, 11999);
  }
}

// ------------------------------------------------------------------ faults

Faults& Faults::Add(const Fault& fault) {
  faults_.push_back(fault);
  return *this;
}

// The builders share the value field: depending on the kind it carries a code, error word, reason,
// byte count, gap or delay.
Faults& Faults::NoAnswer(int command, int times) {
  return Add({.kind = FaultKind::NoAnswer, .command = command, .times = times});
}

Faults& Faults::Negative(int command, uint32_t code, int times) {
  return Add({.kind = FaultKind::Negative, .command = command, .times = times, .value = code});
}

Faults& Faults::PrinterError(int command, uint32_t errorWord, int state, int times) {
  return Add({.kind = FaultKind::PrinterError, .command = command, .times = times, .value = errorWord, .state = state});
}

Faults& Faults::Refusal(int command, int reason, int times) {
  return Add({.kind = FaultKind::Refusal, .command = command, .times = times, .value = static_cast<uint32_t>(reason)});
}

Faults& Faults::Garbage(int command, int count, int times) {
  return Add({.kind = FaultKind::Garbage, .command = command, .times = times, .value = static_cast<uint32_t>(count)});
}

Faults& Faults::Split(int command, std::vector<int> pieces, int gapMs, int times) {
  return Add({.kind = FaultKind::Split,
              .command = command,
              .times = times,
              .value = static_cast<uint32_t>(gapMs),
              .pieces = std::move(pieces)});
}

Faults& Faults::Late(int command, int delayMs, int times) {
  return Add({.kind = FaultKind::Late, .command = command, .times = times, .value = static_cast<uint32_t>(delayMs)});
}

Faults& Faults::BadCheck(int command, int times) {
  return Add({.kind = FaultKind::BadCheck, .command = command, .times = times});
}

Faults& Faults::DropConnection(int command, int times) {
  return Add({.kind = FaultKind::Drop, .command = command, .times = times});
}

// Has no command to match: Match passes over this kind, and TakeCounted uses it up instead.
Faults& Faults::NotStored(int times) { return Add({.kind = FaultKind::NotStored, .times = times}); }

Faults& Faults::SingleBytes(int command, int gapMs, int times) {
  return Add({.kind = FaultKind::Bytewise, .command = command, .times = times, .value = static_cast<uint32_t>(gapMs)});
}

Faults& Faults::NoReadyNotice(int times) { return Add({.kind = FaultKind::NoReadyNotice, .times = times}); }

// Changes the fault added last, so it must directly follow that fault's builder. Negative(5, 1,
// 1).After(2) lets two requests with command 5 pass and strikes the third.
Faults& Faults::After(int n) {
  if (!faults_.empty()) faults_.back().skip = n;
  return *this;
}

// Runs queue up in call order as pairs of state and remaining requests. TakeBusyState relies on
// each stored count being above zero.
Faults& Faults::PrinterBusy(int statusRequests, int state) {
  if (statusRequests > 0) busy_.emplace_back(state, statusRequests);
  return *this;
}

Faults& Faults::PrinterState(int state) {
  printerState_ = state;
  return *this;
}

Faults& Faults::DailyReportDue(bool on) {
  dailyReportDue_ = on;
  return *this;
}

void Faults::Clear() {
  faults_.clear();
  busy_.clear();
  printerState_.reset();
  dailyReportDue_ = false;
}

// skip runs down before times does. A negative times is never decremented, so that fault never
// runs out.
bool Faults::Consume(Fault& fault) {
  if (fault.times == 0) return false;
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  if (fault.times > 0) --fault.times;
  return true;
}

// At most one outcome fault, the earliest added that is due, decides the answer, while any number
// of shaping faults can join it on the same request.
Faults::Hit Faults::Match(int command) {
  Hit hit;
  for (Fault& f : faults_) {
    if (f.kind == FaultKind::NotStored || f.kind == FaultKind::NoReadyNotice) continue;
    if (f.command != kAnyCommand && f.command != command) continue;
    const bool outcome = f.kind == FaultKind::NoAnswer || f.kind == FaultKind::Negative ||
                         f.kind == FaultKind::PrinterError || f.kind == FaultKind::Refusal || f.kind == FaultKind::Drop;
    // Every matching request counts towards a fault's start; but an outcome
    // already decided leaves the count of further outcome faults for later
    // requests.
    if (f.skip > 0) {
      // Done before the outcome check, so waiting faults count requests that another fault
      // decides. With NoAnswer once and Negative once after 1, the first request gets NoAnswer and
      // the second Negative.
      --f.skip;
      continue;
    }
    if (outcome && hit.outcome) continue;
    if (!Consume(f)) continue;
    if (outcome)
      hit.outcome = f;
    else
      hit.shaping.push_back(f);
  }
  // Used-up faults are removed only after the loop, since erasing inside it would invalidate the
  // iteration.
  std::erase_if(faults_, [](const Fault& f) { return f.times == 0; });
  return hit;
}

// Faults of the kind still waiting count down as they are passed; those behind the one that fires
// are not touched.
bool Faults::TakeCounted(FaultKind kind) {
  for (Fault& f : faults_) {
    if (f.kind != kind) continue;
    if (Consume(f)) {
      // Erasing here is possible only because the function returns at once and never resumes the
      // loop.
      std::erase_if(faults_, [](const Fault& x) { return x.times == 0; });
      return true;
    }
  }
  return false;
}

// After PrinterBusy(2, 12) two calls return 12 and the third -1, the sign that no busy run is
// left.
int Faults::TakeBusyState() {
  if (busy_.empty()) return -1;
  const int state = busy_.front().first;
  if (--busy_.front().second == 0) busy_.erase(busy_.begin());
  return state;
}

// The state is handed out once; later calls return nothing until PrinterState sets it again.
std::optional<int> Faults::TakePrinterState() {
  std::optional<int> state = printerState_;
  printerState_.reset();
  return state;
}

}  // namespace devsim
