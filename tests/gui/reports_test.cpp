// The reports window on the screen against the simulated fiscal printer on
// the virtual clock: its refusals in the message dialog, and a report typed
// in and followed to its end.
#include <QLineEdit>

#include "gui/GuiFixture.h"
#include "reports/Izvestaji.h"
#include "support/SimLink.h"

using namespace gui_test;

namespace {

struct ReportsWindowTest : GuiFixture {
  std::unique_ptr<testsupport::SimLink> sim;

  void TearDown() override {
    sim.reset();
    GuiFixture::TearDown();
  }

  // The program on the printer, started by its status answer and stopped
  // again, so that the reports button can be used.
  void StoppedPrinter() {
    devsim::Options o;
    o.model = 4;
    o.anyFactoryNumber = true;
    sim = std::make_unique<testsupport::SimLink>(loop, port, o);
    StartProgram(4);
    loop.Advance(100);
    ASSERT_EQ(f().running, 1);
    Click(MainButton("BtnStart1"));
  }
};

TEST_F(ReportsWindowTest, RefusalsAreShownInPlainModeAndAReportRunsToItsEnd) {
  StoppedPrinter();
  std::vector<std::string> dialogButtons;
  QString shownFrom, shownTo;
  bool stayedOpen = false;
  size_t mark = 0;
  Then([&](QWidget& w) {
    auto& view = static_cast<gui::FormView&>(w);
    EXPECT_EQ(w.size(), QSize(321, 369));
    loop.Advance(100);  // the log-in's answer
    mark = shown.size();
    auto* from = qobject_cast<QLineEdit*>(view.WidgetOf("EdtOd"));
    auto* to = qobject_cast<QLineEdit*>(view.WidgetOf("EdtDo"));

    // Nothing typed, then out of range, then not a number.
    for (int i = 0; i < 3; ++i) {
      Then([&](QWidget& dialog) {
        dialogButtons = VisibleButtons(dialog);
        Press(dialog, QStringLiteral("U redu"));
      });
    }
    Press(w, QStringLiteral("IZVESTAJ PO ODELJENJIMA"));
    Retype(from, QStringLiteral("1"));
    Retype(to, QStringLiteral("17"));
    Press(w, QStringLiteral("IZVESTAJ PO ODELJENJIMA"));
    Retype(from, QStringLiteral("a"));
    Retype(to, QStringLiteral("3"));
    Press(w, QStringLiteral("IZVESTAJ PO KASIRIMA"));
    EXPECT_TRUE(sim->journal().Reports().empty());

    Retype(from, QStringLiteral("007"));
    Retype(to, QStringLiteral("0100"));
    Press(w, QStringLiteral("IZVESTAJ ARTIKLI BEZ PON"));
    shownFrom = from->text();
    shownTo = to->text();
    loop.Advance(30000);
    stayedOpen = !view.Form().CloseRequested();
    w.close();
  });
  Click(MainButton("BtnIzvestaji"));

  EXPECT_EQ(ShownSince(mark), (std::vector<std::string>{"Greska|Morate uneti pocetni i krajnji broj odeljenja!",
                                                        "Greska|Vrednost parametra mora biti izmedju 1 i 16!",
                                                        "Greska|Losa vrednost ulaznog parametra!"}));
  EXPECT_EQ(dialogButtons, (std::vector<std::string>{"U redu", "Otkaz"}));
  EXPECT_EQ(shownFrom, QStringLiteral("7"));
  EXPECT_EQ(shownTo, QStringLiteral("100"));
  ASSERT_EQ(sim->journal().Reports().size(), 1u);
  EXPECT_EQ(sim->journal().Reports()[0].kind, 3);
  EXPECT_EQ(sim->journal().Reports()[0].first, 7u);
  EXPECT_EQ(sim->journal().Reports()[0].last, 100u);
  EXPECT_FALSE(f().command.reportActive) << "state 1 has ended it";
  EXPECT_TRUE(stayedOpen);
}

}  // namespace
