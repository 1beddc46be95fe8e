#include "reports/ReportOrder.h"

#include "core/MainForm.h"

namespace {

struct Kind {
  const char* word;
  platform::TControl TfrmIzvestaji::*button;
  bool takesRange;
};

constexpr Kind kKinds[] = {
    {"daily", &TfrmIzvestaji::BtnDnevni, false},
    {"state", &TfrmIzvestaji::BtnPresekStanja, false},
    {"periodic", &TfrmIzvestaji::BtnPeriodicni, true},
    {"articles", &TfrmIzvestaji::BtnArtikliFlash, true},
    {"articles-no-reset", &TfrmIzvestaji::BtnArtikliBezPon, true},
    {"departments", &TfrmIzvestaji::BtnOdeljenja, true},
    {"cashiers", &TfrmIzvestaji::BtnOperateri, true},
};

// A frame still waits for its answer: every send starts the answer timer
// and every answer stops it, under both its regimes (the log-in is a
// receipt frame, the report a service frame). answerPending alone is no
// sign: a given-up report leaves it set with nothing more to come.
bool Waiting(const TForm1& f) { return f.TimerKasa.Enabled(); }

}  // namespace

std::optional<ReportOrder> ParseReportOrder(const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  for (const Kind& k : kKinds) {
    if (words[0] != k.word) continue;
    const size_t values = words.size() - 1;
    if (values > (k.takesRange ? 2u : 0u)) return std::nullopt;
    ReportOrder order;
    order.button = k.button;
    if (values >= 1) order.from = words[1];
    if (values >= 2) order.to = words[2];
    return order;
  }
  return std::nullopt;
}

ReportEnd FollowReport(TfrmIzvestaji& window, TForm1& form1, const ReportOrder& order,
                       const std::function<size_t()>& messagesShown) {
  platform::EventLoop& loop = form1.env.loop;
  // A silent log-in is given up by the answer timer without a word; the
  // report goes out all the same, as it would from the window, and its own
  // silence is then reported.
  loop.ProcessUntil([&] { return !Waiting(form1) || window.CloseRequested(); });
  const size_t mark = messagesShown();
  window.EdtOd.SetText(order.from);
  window.EdtDo.SetText(order.to);
  (window.*order.button).Click();
  // Over once the ready status has closed the window; once the report is
  // no longer active and either nothing is awaited (it is through) or a
  // message has said why (refused input, a refused or silent report: the
  // window's next activation may send a log-in meanwhile); or once a
  // message came and nothing is awaited (a refused date leaves
  // reportActive set).
  loop.ProcessUntil([&] {
    const bool told = messagesShown() > mark;
    return window.CloseRequested() || (!form1.command.reportActive && (told || !Waiting(form1))) ||
           (told && !Waiting(form1));
  });
  if (window.CloseRequested()) return ReportEnd::Finished;
  return messagesShown() > mark ? ReportEnd::Refused : ReportEnd::Finished;
}
