// The reports window on the virtual clock against the simulated fiscal
// printer: what each button checks and sends, and how the printer's answers
// carry a report to its end.
#include <stdlib.h>

#include "reports/ReportOrder.h"
#include "unit/printer/PrinterFixture.h"

namespace reports_test {
namespace {

using printer_test::Row;

const std::vector<Row> kTable = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};

using Button = platform::TControl TfrmIzvestaji::*;

uint32_t Get32(const std::string& frame, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(frame[at + i]);
  return v;
}

struct ReportsTest : printer_test::PrinterFixture {
  TfrmIzvestaji& window() { return app->frmIzvestaji; }

  // Started on the printer and stopped again: the reports button is
  // reachable only on a stopped bridge.
  void Stopped(devsim::Options options = {}) {
    StartPrinter(kTable, options);
    f().BtnStart1Click();
    ASSERT_EQ(f().running, 0);
  }

  // The reports window opened from the main window; `during` runs while it
  // is up (the operator at the window), and whatever it leaves open is
  // closed afterwards.
  void InWindow(const std::function<void(TfrmIzvestaji&)>& during) {
    host.On(
        "Izvestaji", "", "",
        [this, during](platform::TForm& form) {
          Run(100);  // the log-in's answer
          during(window());
          if (!form.CloseRequested()) form.Close();
        },
        1);
    f().BtnIzvestajiClick();
  }

  void Press(Button button, const std::string& from = "", const std::string& to = "") {
    window().EdtOd.SetText(from);
    window().EdtDo.SetText(to);
    (window().*button).Click();
  }

  // The report frames the bridge wrote since the mark.
  std::vector<std::string> ReportFrames(size_t mark) const {
    std::vector<std::string> out;
    for (size_t i = mark; i < port.writes.size(); ++i) {
      const std::string& w = port.writes[i];
      if (w.size() == 21 && cashregister_test::LongCommand(w) == 0x08) out.push_back(w);
    }
    return out;
  }

  // Long commands written since the mark, in order.
  std::vector<int> Commands(size_t mark) const {
    std::vector<int> out;
    for (size_t i = mark; i < port.writes.size(); ++i)
      if (const int command = cashregister_test::LongCommand(port.writes[i]); command >= 0) out.push_back(command);
    return out;
  }
};

// ---- The range checks ----------------------------------------------------------

struct Check {
  const char* name;
  Button button;
  std::string from, to;
  std::string message;  // empty: accepted
  std::string shownFrom, shownTo;
  uint8_t kind = 0;
  uint32_t sentFrom = 0, sentTo = 0;
};

const Check kChecks[] = {
    {"PeriodicEmpty", &TfrmIzvestaji::BtnPeriodicni, "", "15.03.2024", "Morate uneti pocetni i krajnji datum!"},
    {"ArticlesEmptyFrom", &TfrmIzvestaji::BtnArtikliFlash, "", "10", "Morate uneti pocetni i krajnji broj artikla!"},
    {"ArticlesNoResetEmptyTo", &TfrmIzvestaji::BtnArtikliBezPon, "1", "",
     "Morate uneti pocetni i krajnji broj artikla!"},
    {"DepartmentsEmpty", &TfrmIzvestaji::BtnOdeljenja, "", "", "Morate uneti pocetni i krajnji broj odeljenja!"},
    {"CashiersEmpty", &TfrmIzvestaji::BtnOperateri, "3", "", "Morate uneti pocetni i krajnji broj kasira!"},
    // Empty before not a number, not a number before out of range.
    {"EmptyBeforeNotANumber", &TfrmIzvestaji::BtnOperateri, "a", "", "Morate uneti pocetni i krajnji broj kasira!"},
    {"NotANumberBeforeRange", &TfrmIzvestaji::BtnArtikliFlash, "0", "x", "Losa vrednost ulaznog parametra!"},
    {"CashiersLetter", &TfrmIzvestaji::BtnOperateri, "a", "3", "Losa vrednost ulaznog parametra!"},
    {"ArticlesFraction", &TfrmIzvestaji::BtnArtikliBezPon, "1.5", "3", "Losa vrednost ulaznog parametra!"},
    {"ArticlesBeyond32Bits", &TfrmIzvestaji::BtnArtikliFlash, "1", "99999999999", "Losa vrednost ulaznog parametra!"},
    {"ArticlesZero", &TfrmIzvestaji::BtnArtikliFlash, "0", "10", "Vrednost parametra mora biti izmedju 1 i 60000!"},
    {"ArticlesNegative", &TfrmIzvestaji::BtnArtikliBezPon, "-5", "10",
     "Vrednost parametra mora biti izmedju 1 i 60000!"},
    {"ArticlesAbove", &TfrmIzvestaji::BtnArtikliFlash, "1", "60001", "Vrednost parametra mora biti izmedju 1 i 60000!"},
    {"DepartmentsAbove", &TfrmIzvestaji::BtnOdeljenja, "1", "17", "Vrednost parametra mora biti izmedju 1 i 16!"},
    {"CashiersZero", &TfrmIzvestaji::BtnOperateri, "0", "3", "Vrednost parametra mora biti izmedju 1 i 64!"},
    {"CashiersAbove", &TfrmIzvestaji::BtnOperateri, "1", "65", "Vrednost parametra mora biti izmedju 1 i 64!"},
    // Accepted: the edits then hold what was sent.
    {"LeadingZeros", &TfrmIzvestaji::BtnArtikliBezPon, "007", "0100", "", "7", "100", 3, 7, 100},
    {"FromAboveTo", &TfrmIzvestaji::BtnArtikliBezPon, "50", "10", "", "50", "10", 3, 50, 10},
    {"Blanks", &TfrmIzvestaji::BtnOperateri, " 64 ", "+1", "", "64", "1", 5, 64, 1},
    {"ArticleBounds", &TfrmIzvestaji::BtnArtikliBezPon, "1", "60000", "", "1", "60000", 3, 1, 60000},
    {"DepartmentBounds", &TfrmIzvestaji::BtnOdeljenja, "16", "1", "", "16", "1", 4, 16, 1},
};

class RangeCheck : public ReportsTest, public ::testing::WithParamInterface<Check> {};

TEST_P(RangeCheck, RefusesInPlainModeOrSendsWhatTheEditsThenShow) {
  const Check c = GetParam();
  Stopped();
  const size_t mark = port.writes.size();
  size_t shownMark = 0;
  InWindow([&](TfrmIzvestaji& w) {
    shownMark = host.shown.size();
    Press(c.button, c.from, c.to);
    EXPECT_EQ(w.EdtOd.Text(), c.message.empty() ? c.shownFrom : c.from);
    EXPECT_EQ(w.EdtDo.Text(), c.message.empty() ? c.shownTo : c.to);
  });
  const std::vector<std::string> frames = ReportFrames(mark);
  if (!c.message.empty()) {
    ASSERT_EQ(Shown(shownMark), std::vector<std::string>{"Greska|" + c.message});
    EXPECT_EQ(host.shown[shownMark].answer, "U redu");  // plain mode
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(f().command.reportActive);
    return;
  }
  EXPECT_EQ(Shown(shownMark), std::vector<std::string>{});
  EXPECT_TRUE(f().command.reportActive);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(frames[0][9]), c.kind);
  EXPECT_EQ(Get32(frames[0], 10), c.sentFrom);
  EXPECT_EQ(Get32(frames[0], 14), c.sentTo);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeCheck, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Each button's frame ---------------------------------------------------------

struct ButtonFrame {
  const char* name;
  Button button;
  std::string from, to;
  uint8_t kind;
  uint32_t first, last;
  bool clearTotals;
};

class EachButton : public ReportsTest, public ::testing::WithParamInterface<ButtonFrame> {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    setenv("BRELINT_DATE_FORMAT", "%d.%m.%Y", 1);
  }
  void TearDown() override {
    unsetenv("BRELINT_DATE_FORMAT");
    ReportsTest::TearDown();
  }
};

TEST_P(EachButton, SendsItsReportUnderTheServiceRegime) {
  const ButtonFrame c = GetParam();
  Stopped();
  const size_t mark = port.writes.size();
  InWindow([&](TfrmIzvestaji&) {
    // Typed texts stay in the edits for the buttons that take none.
    Press(c.button, c.from, c.to);
    EXPECT_TRUE(f().command.reportActive);
    EXPECT_EQ(f().command.clearTotalsAfterReport, c.clearTotals);
    EXPECT_TRUE(f().link.answerPending);
    EXPECT_TRUE(f().TimerKasa.Enabled());
  });
  const std::vector<std::string> frames = ReportFrames(mark);
  ASSERT_EQ(frames.size(), 1u);
  const std::string& fr = frames[0];
  // AA 04 01, the factory number 000123, the sequence, then 08 09.
  EXPECT_EQ(fr.substr(0, 6), printer_test::Bytes({0xAA, 0x04, 0x01, 0x00, 0x01, 0x23}));
  EXPECT_EQ(fr.substr(7, 2), printer_test::Bytes({0x08, 0x09}));
  EXPECT_EQ(static_cast<uint8_t>(fr[9]), c.kind);
  EXPECT_EQ(Get32(fr, 10), c.first);
  EXPECT_EQ(Get32(fr, 14), c.last);
  EXPECT_EQ(static_cast<uint8_t>(fr[20]), 0x0D);
  ASSERT_EQ(sim->journal().Reports().size(), 1u);
  EXPECT_EQ(sim->journal().Reports()[0].kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, EachButton,
    ::testing::Values(ButtonFrame{"Daily", &TfrmIzvestaji::BtnDnevni, "5", "9", 0, 0, 0, false},
                      ButtonFrame{"State", &TfrmIzvestaji::BtnPresekStanja, "", "", 1, 0, 0, false},
                      ButtonFrame{"Periodic", &TfrmIzvestaji::BtnPeriodicni, "01.03.2024", "15.03.2024", 2, 240301,
                                  240315, false},
                      ButtonFrame{"ArticlesFlash", &TfrmIzvestaji::BtnArtikliFlash, "1", "60000", 3, 1, 60000, true},
                      ButtonFrame{"ArticlesNoReset", &TfrmIzvestaji::BtnArtikliBezPon, "2", "3", 3, 2, 3, false},
                      ButtonFrame{"Departments", &TfrmIzvestaji::BtnOdeljenja, "1", "16", 4, 1, 16, false},
                      ButtonFrame{"Cashiers", &TfrmIzvestaji::BtnOperateri, "1", "64", 5, 1, 64, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportsTest, AnUnreadableDateSendsNothingAndLeavesTheReportBegun) {
  setenv("BRELINT_DATE_FORMAT", "%d.%m.%Y", 1);
  Stopped();
  const size_t mark = port.writes.size();
  size_t shownMark = 0;
  InWindow([&](TfrmIzvestaji&) {
    shownMark = host.shown.size();
    Press(&TfrmIzvestaji::BtnPeriodicni, "32.03.2024", "15.03.2024");
  });
  unsetenv("BRELINT_DATE_FORMAT");
  EXPECT_EQ(Shown(shownMark), std::vector<std::string>{
                                  "Greska|Losa vrednost ulaznog parametra! Datum mora biti u formatu kao 01.01.2025"});
  EXPECT_TRUE(ReportFrames(mark).empty());
  EXPECT_TRUE(f().command.reportActive);
}

// ---- A report followed to its end ----------------------------------------------

// The confirmation makes the bridge wait 10 s and ask; a printer still busy
// is asked again every 5 s; state 1 ends the report, and with the article
// totals to clear, clears them first and asks once more. The window stays
// up for the next report.
TEST_F(ReportsTest, AReportRunsToStateOneWithAndWithoutClearingTheTotals) {
  for (const bool flash : {false, true}) {
    SCOPED_TRACE(flash);
    devsim::Options o;
    o.reportBusyMs = 12000;  // still busy at the first question
    Stopped(o);
    const size_t mark = port.writes.size();
    const size_t sentMark = sim->sent.size();
    const size_t shownMark = host.shown.size();
    bool open = false;
    InWindow([&](TfrmIzvestaji& w) {
      const int64_t pressed = loop.NowMs();
      Press(flash ? &TfrmIzvestaji::BtnArtikliFlash : &TfrmIzvestaji::BtnArtikliBezPon, "1", "100");
      Run(60000);
      std::vector<int64_t> asked;
      for (size_t i = sentMark; i < sim->sent.size(); ++i)
        if (static_cast<uint8_t>(sim->sent[i].bytes[7]) == 0x0D) asked.push_back(sim->sent[i].atMs - pressed);
      ASSERT_GE(asked.size(), 2u);
      // Answers take a few milliseconds on the paced line.
      EXPECT_NEAR(static_cast<double>(asked[0]), 10000, 100);
      EXPECT_NEAR(static_cast<double>(asked[1] - asked[0]), 5000, 100);
      open = !w.CloseRequested();
    });
    EXPECT_TRUE(open) << "state 1 ends the report, not the window";
    const std::vector<int> expected =
        flash ? std::vector<int>{0x01, 0x08, 0x0D, 0x0D, 0x12, 0x0D} : std::vector<int>{0x01, 0x08, 0x0D, 0x0D};
    EXPECT_EQ(Commands(mark), expected) << "the log-in of the window's activation first";
    EXPECT_FALSE(f().command.reportActive);
    EXPECT_FALSE(f().command.clearTotalsAfterReport);
    EXPECT_FALSE(f().TimerKasa.Enabled());
    EXPECT_EQ(f().running, 0) << "the stopped bridge stays stopped";
    EXPECT_EQ(Shown(shownMark), std::vector<std::string>{"Izvestaji|"});
    ASSERT_EQ(sim->journal().Reports().size(), 1u);
    EXPECT_EQ(sim->journal().Reports()[0].first, 1u);
    EXPECT_EQ(sim->journal().Reports()[0].last, 100u);
  }
}

// A printer that reports ready (0) rather than 1 after its report: the
// ready status closes the window and starts the bridge.
TEST_F(ReportsTest, TheReadyStatusClosesTheWindowAndStartsTheBridge) {
  devsim::Options o;
  o.reportBusyMs = 60000;
  o.reportBusyState = 0;
  Stopped(o);
  bool closedByPrinter = false;
  InWindow([&](TfrmIzvestaji& w) {
    Press(&TfrmIzvestaji::BtnDnevni);
    for (int i = 0; i < 200 && !w.CloseRequested(); ++i) Run(100);
    closedByPrinter = w.CloseRequested();
    // The answer to Start's status request, while the window is still on
    // the screen: the bridge stays started.
    Run(1000);
  });
  EXPECT_TRUE(closedByPrinter);
  Run(1000);
  EXPECT_EQ(f().running, 1);
  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_FALSE(f().BtnStart.Visible());
  EXPECT_TRUE(f().BtnStart1.Visible());
}

// A refused report only informs: OK alone, and nothing of the report left,
// not even the totals to clear.
TEST_F(ReportsTest, ARefusedReportShowsTheOkOnlyMessage) {
  Stopped();
  sim->faults().PrinterError(0x08, 0x00000008u, 0);
  size_t shownMark = 0;
  InWindow([&](TfrmIzvestaji&) {
    shownMark = host.shown.size();
    Press(&TfrmIzvestaji::BtnArtikliFlash, "1", "10");
    Run(1000);
  });
  ASSERT_EQ(Shown(shownMark), std::vector<std::string>{
                                  "Greska!|Doslo je do greske prilikom izvrsenja komande(8) / Nema papira u fiskalnom "
                                  "stampacu(3)"});
  EXPECT_EQ(host.shown[shownMark].answer, "OK");
  EXPECT_FALSE(f().command.reportActive);
  EXPECT_FALSE(f().command.clearTotalsAfterReport);
  EXPECT_EQ(Sent(0x0D), 1) << "only Start's status request";
  EXPECT_EQ(f().running, 0);
}

// A printer silent from the window's opening: its log-in goes unanswered
// quietly, the report is sent four times and given up with one message.
// Closing the message activates the window again, whose next log-in is no
// report to be re-sent and given up once more.
TEST_F(ReportsTest, ASilentReportIsGivenUpOnce) {
  Stopped();
  sim->muted = true;
  size_t shownMark = 0;
  InWindow([&](TfrmIzvestaji&) {
    shownMark = host.shown.size();
    Press(&TfrmIzvestaji::BtnDnevni);
    Run(120000);
  });
  EXPECT_EQ(Shown(shownMark), std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
  EXPECT_EQ(host.shown[shownMark].answer, "OK");
  EXPECT_EQ(Sent(0x08), 4);
  EXPECT_EQ(Sent(0x01), 2) << "the window's two activations";
  EXPECT_FALSE(f().command.reportActive);
  EXPECT_FALSE(f().TimerKasa.Enabled());
}

// ---- The command line's order ----------------------------------------------------

TEST(ReportOrderWords, NameAButtonAndWhatIsTypedIntoTheEdits) {
  struct Case {
    std::vector<std::string> words;
    Button button;  // null: not an order
    std::string from, to;
  } cases[] = {
      {{"daily"}, &TfrmIzvestaji::BtnDnevni, "", ""},
      {{"state"}, &TfrmIzvestaji::BtnPresekStanja, "", ""},
      {{"periodic", "01.03.2024", "15.03.2024"}, &TfrmIzvestaji::BtnPeriodicni, "01.03.2024", "15.03.2024"},
      {{"articles", "1", "10"}, &TfrmIzvestaji::BtnArtikliFlash, "1", "10"},
      {{"articles-no-reset", "007", "0100"}, &TfrmIzvestaji::BtnArtikliBezPon, "007", "0100"},
      {{"departments", "1"}, &TfrmIzvestaji::BtnOdeljenja, "1", ""},
      {{"cashiers"}, &TfrmIzvestaji::BtnOperateri, "", ""},
      {{}, nullptr, "", ""},
      {{"daily", "1"}, nullptr, "", ""},
      {{"cashiers", "1", "2", "3"}, nullptr, "", ""},
      {{"weekly"}, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
    const std::optional<ReportOrder> order = ParseReportOrder(c.words);
    ASSERT_EQ(order.has_value(), c.button != nullptr);
    if (!order) continue;
    EXPECT_EQ(order->button, c.button);
    EXPECT_EQ(order->from, c.from);
    EXPECT_EQ(order->to, c.to);
  }
}

struct FollowCase {
  const char* name;
  std::vector<std::string> words;
  std::function<void(devsim::Device&, bool& muted)> arrange;
  ReportEnd end;
  std::string last;  // the last message shown, for a refusal
  bool closesWindow = false;
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Check& c, std::ostream* os) { *os << c.name; }

class Follow : public ReportsTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(Follow, EndsWhenNothingIsLeftToWaitFor) {
  const FollowCase& c = GetParam();
  Stopped();
  bool muted = false;
  if (c.arrange) c.arrange(sim->device(), muted);
  std::optional<ReportEnd> end;
  bool closed = false;
  host.On(
      "Izvestaji", "", "",
      [&](platform::TForm&) {
        sim->muted = muted;
        end = FollowReport(window(), f(), *ParseReportOrder(c.words), [this] { return host.shown.size(); });
        closed = window().CloseRequested();
        if (!closed) window().Close();
      },
      1);
  f().BtnIzvestajiClick();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, c.end);
  if (c.end == ReportEnd::Refused) {
    EXPECT_EQ(host.shown.back().text, c.last);
  } else {
    EXPECT_EQ(sim->journal().Reports().size(), 1u);
    EXPECT_EQ(closed, c.closesWindow);
    // Closed by the ready status, the window has run Start, whose own
    // status answer ends the report.
    if (!closed) {
      EXPECT_FALSE(f().command.reportActive);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, Follow,
    ::testing::Values(
        FollowCase{"Daily", {"daily"}, {}, ReportEnd::Finished, ""},
        FollowCase{"ArticlesWithTotals", {"articles", "1", "10"}, {}, ReportEnd::Finished, ""},
        FollowCase{"ReadyClosesTheWindow",
                   {"state"},
                   [](devsim::Device& d, bool&) {
                     d.options().reportBusyMs = 60000;
                     d.options().reportBusyState = 0;
                   },
                   ReportEnd::Finished,
                   "",
                   true},
        FollowCase{"RangeRefused",
                   {"departments", "1", "17"},
                   {},
                   ReportEnd::Refused,
                   "Vrednost parametra mora biti izmedju 1 i 16!"},
        FollowCase{
            "EmptyRefused", {"cashiers", "1"}, {}, ReportEnd::Refused, "Morate uneti pocetni i krajnji broj kasira!"},
        FollowCase{"PrinterRefused",
                   {"daily"},
                   [](devsim::Device& d, bool&) { d.faults().PrinterError(0x08, 0x00000008u, 0); },
                   ReportEnd::Refused,
                   "Doslo je do greske prilikom izvrsenja komande(8) / Nema papira u fiskalnom stampacu(3)"},
        FollowCase{"Silence",
                   {"daily"},
                   [](devsim::Device&, bool& muted) { muted = true; },
                   ReportEnd::Refused,
                   "Doslo je do greske u komunikaciji!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reports_test
