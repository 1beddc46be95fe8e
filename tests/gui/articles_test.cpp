// The article window during a device operation, against the simulated cash
// register on the virtual clock: the counter, the rows as they arrive, the
// operator's place, the buttons and the wait cursor.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "articles/ArtUnit.h"
#include "gui/GuiFixture.h"
#include "support/SimLink.h"

using namespace gui_test;

namespace {

using M = gui::ArticleTableModel;

struct ArticleWindowTest : GuiFixture {
  std::unique_ptr<testsupport::SimLink> sim;

  void TearDown() override {
    sim.reset();
    GuiFixture::TearDown();
  }

  QString Cell(int row, int column) { return Grid().Model().index(row, column).data().toString(); }
  // Article writes the bridge sent to the device.
  int WritesSent() const {
    int n = 0;
    for (const auto& w : sim->sent)
      if (w.bytes.size() >= 12 && static_cast<uint8_t>(w.bytes[0]) == 0xAA && static_cast<uint8_t>(w.bytes[7]) == 0x74)
        ++n;
    return n;
  }
};

TEST_F(ArticleWindowTest, ARunningReadFillsTheGridUnderTheOperatorsEyesAndLocksTheWindow) {
  devsim::Options o;
  o.model = 1;
  o.anyFactoryNumber = true;
  sim = std::make_unique<testsupport::SimLink>(loop, port, o);
  for (int p = 0; p < 80; ++p) sim->articles().Set(p, {"ARTIKAL " + std::to_string(p), "", 1, 100u + p});
  sim->articles().Set(3999, {"POSLEDNJI", "", 2, 999});
  StartProgram(1);
  Click(MainButton("BtnStart1"));

  Then([&](QWidget& w) {
    auto& view = static_cast<gui::FormView&>(w);
    auto* read = Widget<QPushButton>(view, "BtnKasaRead");
    auto* write = Widget<QPushButton>(view, "BtnKasaWrite");
    auto* counter = Widget<QLabel>(view, "LblCount");
    Click(read);
    QSignalSpy resets(&Grid().Model(), &QAbstractItemModel::modelReset);
    auto runUntil = [&](const std::function<bool()>& done) {
      for (int i = 0; i < 200000 && !done(); ++i) {
        loop.Advance(10);
        Settle();
      }
    };
    runUntil([&] { return Grid().Model().rowCount() >= 40; });
    EXPECT_FALSE(read->isEnabled());
    EXPECT_FALSE(write->isEnabled());
    const int counted = counter->text().toInt();
    EXPECT_GE(counted, 40);

    // The operator looks at row 20 while the rest comes in.
    Grid().scrollTo(Grid().Model().index(20, M::kNaziv), QAbstractItemView::PositionAtTop);
    const QRect cell = Grid().visualRect(Grid().Model().index(20, M::kNaziv));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, cell.center());
    const int top = Grid().rowAt(0);
    EXPECT_EQ(top, 20);

    // Nothing else starts, and the grid takes no typing.
    QTest::mouseClick(write, Qt::LeftButton);
    QTest::keyClick(&Grid(), Qt::Key_5);
    for (QLineEdit* e : Grid().findChildren<QLineEdit*>()) EXPECT_FALSE(e->isVisible());

    runUntil([&] { return Grid().Model().rowCount() >= 60; });
    EXPECT_GT(counter->text().toInt(), counted) << "the counter follows the answers";
    EXPECT_EQ(Grid().currentIndex().row(), 20);
    EXPECT_EQ(Grid().rowAt(0), top);
    EXPECT_EQ(Cell(20, M::kNaziv), QStringLiteral("ARTIKAL 20"));

    runUntil([&] { return read->isEnabled(); });
    EXPECT_EQ(resets.count(), 0) << "rows are added, the grid is not rebuilt";
    EXPECT_EQ(Grid().Model().rowCount(), 81);
    EXPECT_EQ(Cell(80, M::kNaziv), QStringLiteral("POSLEDNJI"));
    EXPECT_EQ(Cell(80, M::kCena), QStringLiteral("9.99"));
    EXPECT_EQ(counter->text(), QString());
    EXPECT_EQ(WritesSent(), 0);
    // At the end the operator is still where they were, and the table's
    // cursor has come there.
    EXPECT_EQ(Grid().currentIndex().row(), 20);
    EXPECT_EQ(app->frmArt.setArtikli.RecNo(), 21);

    // A write shows the wait cursor until its end.
    Click(write);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    runUntil([&] { return write->isEnabled(); });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(WritesSent(), 81);
    Press(w, "OK");
  });
  Click(MainButton("BitBtn1"));
}

TEST_F(ArticleWindowTest, RowsGoingAboveTheViewDuringAnEmptyingLeaveTheShownRowsInPlace) {
  devsim::Options o;
  o.model = 1;
  o.anyFactoryNumber = true;
  sim = std::make_unique<testsupport::SimLink>(loop, port, o);
  StartProgram(1);
  Click(MainButton("BtnStart1"));
  platform::DataSet& t = app->frmArt.setArtikli;
  t.EmptyDataSet();
  for (int p = 0; p < 80; ++p) {
    t.Append();
    t.FieldByName("SIFRA").SetAsInteger(p);
    t.FieldByName("NAZIV").SetAsString("ARTIKAL " + std::to_string(p));
    t.FieldByName("CENA").SetAsFloat(1);
    t.Post();
  }

  Then([&](QWidget& w) {
    auto& view = static_cast<gui::FormView&>(w);
    Grid().scrollTo(Grid().Model().index(40, M::kNaziv), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(Cell(Grid().rowAt(0), M::kNaziv), QStringLiteral("ARTIKAL 40"));
    Click(Widget<QPushButton>(view, "BtnKEmpty"));
    // The emptying deletes the rows it has cleared, from the first on.
    for (int i = 0; i < 100000 && Grid().Model().rowCount() > 60; ++i) loop.Advance(10);
    Settle();
    EXPECT_LE(Grid().Model().rowCount(), 60);
    EXPECT_EQ(Cell(Grid().rowAt(0), M::kNaziv), QStringLiteral("ARTIKAL 40"));
    for (int i = 0; i < 200000 && !Widget<QPushButton>(view, "BtnKEmpty")->isEnabled(); ++i) loop.Advance(100);
    Settle();
    Press(w, "OK");
  });
  Click(MainButton("BitBtn1"));
}

}  // namespace
