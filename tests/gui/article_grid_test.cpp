// The article grid follows its table row by row: whatever the bridge or the
// operator does to the table, the grid shows the table's rows, repaints only
// the rows a change touched, keeps the operator's current cell and open
// editor, and is reset only when the table is loaded or emptied.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <random>

#include "articles/ArtUnit.h"
#include "gui/GuiFixture.h"

using namespace gui_test;

namespace {

using Model = gui::ArticleTableModel;

// What the model told its views, and what the model tester found wrong.
struct Signals {
  int resets = 0, inserted = 0, removed = 0, moved = 0;
  int widestChange = 0;  // rows in the widest dataChanged
  int changes = 0;
  static inline std::vector<std::string>* complaints = nullptr;
  QtMessageHandler previous = nullptr;

  // The connections end with this object: the model outlives it.
  QObject context;

  explicit Signals(Model& m) {
    QObject::connect(&m, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, &context, [this] { ++inserted; });
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &context, [this] { ++removed; });
    QObject::connect(&m, &QAbstractItemModel::rowsMoved, &context, [this] { ++moved; });
    QObject::connect(&m, &QAbstractItemModel::dataChanged, &context,
                     [this](const QModelIndex& a, const QModelIndex& b) {
                       ++changes;
                       widestChange = std::max(widestChange, b.row() - a.row() + 1);
                     });
    complaints = &found;
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& text) {
      if (c.category && std::string(c.category) == "qt.modeltest") complaints->push_back(text.toStdString());
    });
  }
  ~Signals() {
    qInstallMessageHandler(previous);
    complaints = nullptr;
  }
  std::vector<std::string> found;
};

struct ArticleGridTest : GuiFixture {
  platform::DataSet& Table() { return app->frmArt.setArtikli; }
  Model& Cells() { return Grid().Model(); }
  std::string Cell(int row, int column) { return Cells().index(row, column).data().toString().toStdString(); }

  // The article window open on a table of `rows` articles numbered 10, 20, ...
  void OpenWith(int rows, std::function<void(QWidget&)> body) {
    StartProgram(1);
    Click(MainButton("BtnStart1"));
    platform::DataSet& t = Table();
    t.EmptyDataSet();
    for (int i = 1; i <= rows; ++i) AddArticle(i * 10, "ARTIKAL " + std::to_string(i));
    Then([body](QWidget& w) {
      Settle();
      body(w);
      Press(w, "OK");
    });
    Click(MainButton("BitBtn1"));
  }
  void AddArticle(int number, const std::string& name) {
    platform::DataSet& t = Table();
    t.Append();
    t.FieldByName("KSIFRA").SetAsString(std::to_string(8600000 + number));
    t.FieldByName("SIFRA").SetAsInteger(number);
    t.FieldByName("NAZIV").SetAsString(name);
    t.FieldByName("CENA").SetAsFloat(number + 0.5);
    t.Post();
  }

  // What the grid shows for a field's text: prices with two decimals,
  // everything else as the table shows it.
  static std::string Displayed(int column, const std::string& text) {
    if (column != Model::kCena || text.empty()) return text;
    const std::optional<double> price = platform::StrToFloat(text);
    return price ? QString::number(*price, 'f', 2).toStdString() : text;
  }

  // Every cell of the grid against the table's shown rows, the view's row
  // count against the model's, and the grid's current row against the
  // table's cursor.
  void ExpectGridIsTable(const std::string& when) {
    platform::DataSet& t = Table();
    Model& m = Cells();
    ASSERT_EQ(m.rowCount(), t.ShownCount()) << when;
    EXPECT_EQ(Grid().verticalHeader()->count(), m.rowCount()) << when;
    for (int r = 0; r < m.rowCount(); ++r)
      for (int c = 0; c < Model::kColumns; ++c)
        ASSERT_EQ(m.index(r, c).data().toString().toStdString(),
                  Displayed(c, gui::ToQt(t.ShownText(r, t.FieldByName(Model::FieldName(c)).Index())).toStdString()))
            << when << ", row " << r << ", column " << Model::FieldName(c);
    EXPECT_EQ(m.InsertRow(), t.GetState() == platform::DataSet::State::Insert ? t.ShownCurrent() : -1) << when;
    if (t.ShownCount() > 0) {
      EXPECT_EQ(Grid().currentIndex().row(), t.ShownCurrent()) << when;
    }
  }

  QLineEdit* OpenEditor(int row, int column) {
    Grid().setCurrentIndex(Cells().index(row, column));
    Grid().edit(Cells().index(row, column));
    return ShownEditor();
  }
};

TEST_F(ArticleGridTest, RandomEditsOfTheTableAndOfTheGridLeaveTheGridShowingTheTable) {
  OpenWith(40, [&](QWidget&) {
    QAbstractItemModelTester tester(&Cells(), QAbstractItemModelTester::FailureReportingMode::Warning);
    Signals seen(Cells());
    platform::DataSet& t = Table();
    std::mt19937 rng(20261221);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, std::max(0, n - 1))(rng); };
    int nextNumber = 1000;
    for (int step = 0; step < 400; ++step) {
      std::string what;
      platform::RunHandler([&] {
        switch (pick(10)) {
          case 0:
            what = "append";
            AddArticle(++nextNumber, "NOVI");
            break;
          case 1:
            // A number that sorts the new record among the others.
            what = "insert in order";
            AddArticle(pick(500), "UMETNUT");
            break;
          case 2:
            what = "a price changed";
            t.SetRecNo(1 + pick(t.RecordCount()));
            t.Edit();
            t.FieldByName("CENA").SetAsFloat(pick(10000) / 10.0);
            t.Post();
            break;
          case 3:
            what = "a number changed, so the record moves";
            t.SetRecNo(1 + pick(t.RecordCount()));
            t.Edit();
            t.FieldByName("SIFRA").SetAsInteger(pick(2000));
            t.Post();
            break;
          case 4:
            what = "delete";
            if (t.RecordCount() > 1) {
              t.SetRecNo(1 + pick(t.RecordCount()));
              t.Delete();
            }
            break;
          case 5:
            what = "a new row dropped";
            t.SetRecNo(1 + pick(t.RecordCount()));
            t.Insert();
            t.Cancel();
            break;
          case 6:
            what = "an edit thrown away";
            t.SetRecNo(1 + pick(t.RecordCount()));
            t.Edit();
            t.FieldByName("NAZIV").SetAsString("ODBACENO");
            t.Cancel();
            break;
          case 7:
            what = "the operator types a name";
            Cells().setData(Cells().index(pick(Cells().rowCount()), Model::kNaziv),
                            QStringLiteral("KUCANO %1").arg(step), Qt::EditRole);
            break;
          case 8:
            what = "the operator types a number";
            Cells().setData(Cells().index(pick(Cells().rowCount()), Model::kSifra), QString::number(pick(3000)),
                            Qt::EditRole);
            break;
          default:
            what = "a walk of the bridge";
            for (t.First(); !t.Eof(); t.Next()) {
            }
            t.SetRecNo(1 + pick(t.RecordCount()));
            break;
        }
      });
      Settle();
      ExpectGridIsTable("step " + std::to_string(step) + ", " + what);
      if (HasFatalFailure()) return;
    }
    t.MoveBy(0);
    Settle();
    ExpectGridIsTable("at the end");
    EXPECT_EQ(seen.resets, 0) << "no change of rows resets the grid";
    EXPECT_EQ(seen.widestChange, 1) << "a change repaints one row";
    EXPECT_GT(seen.inserted, 0);
    EXPECT_GT(seen.removed, 0);
    EXPECT_GT(seen.moved, 0);
    EXPECT_EQ(seen.found, std::vector<std::string>{}) << "what the model tester found";
  });
}

TEST_F(ArticleGridTest, AMoveOfTheCursorOrOfARecordRepaintsRowsAndKeepsTheOperatorsEditor) {
  OpenWith(30, [&](QWidget&) {
    platform::DataSet& t = Table();
    Signals seen(Cells());

    // A walk through the whole table: no row changed, the grid ends on the
    // row where the walk left the cursor.
    for (t.First(); !t.Eof(); t.Next()) {
    }
    t.SetRecNo(17);
    Settle();
    EXPECT_EQ(seen.changes, 0);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(Grid().currentIndex().row(), 16);

    // The operator types into row 5's name and has not finished yet.
    QLineEdit* editor = OpenEditor(5, Model::kNaziv);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "MLEKO");
    const std::string record = Cell(5, Model::kSifra);

    // Meanwhile the bridge changes the record's price and puts a new
    // article in front of it.
    t.SetRecNo(6);
    t.Edit();
    t.FieldByName("CENA").SetAsFloat(99);
    t.Post();
    EXPECT_EQ(editor->text().toStdString(), "MLEKO") << "the editor keeps what was typed";
    t.First();
    t.Edit();
    t.FieldByName("SIFRA").SetAsInteger(155);  // from the first row to behind row 15
    t.Post();
    EXPECT_EQ(seen.moved, 1);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(editor->text().toStdString(), "MLEKO");
    EXPECT_EQ(Cell(4, Model::kSifra), record) << "the record moved up one row";
    EXPECT_EQ(Cell(14, Model::kSifra), "155");

    // The operator finishes: the name goes to that record.
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(t.FindKey(std::stoi(record)));
    EXPECT_EQ(t.FieldByName("NAZIV").AsString(), "MLEKO");
    EXPECT_EQ(t.FieldByName("CENA").AsFloat(), 99);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(seen.widestChange, 1);
  });
}

TEST_F(ArticleGridTest, WhileTheWindowIsClosedTheGridRestsAndShowsTheTableWhenOpenedAgain) {
  OpenWith(20, [](QWidget&) {});
  platform::DataSet& t = Table();
  {
    Signals seen(Cells());
    for (int i = 0; i < 50; ++i) AddArticle(500 + i, "ZATVORENO");
    t.SetRecNo(3);
    t.Delete();
    t.SetRecNo(40);
    Settle();
    EXPECT_EQ(seen.inserted + seen.removed + seen.moved + seen.changes + seen.resets, 0)
        << "the hidden grid is told nothing";
  }
  Then([&](QWidget& w) {
    Settle();
    ExpectGridIsTable("opened again");
    EXPECT_EQ(Grid().currentIndex().row(), 39);
    Press(w, "OK");
  });
  Click(MainButton("BitBtn1"));
}

TEST_F(ArticleGridTest, ALoadOrAnEmptyingResetsTheGridOntoTheNewRows) {
  OpenWith(5, [&](QWidget&) {
    platform::DataSet& t = Table();
    Signals seen(Cells());
    const std::string file = Path("kopija.dat");
    t.SaveToFile(file);
    t.EmptyDataSet();
    Settle();
    EXPECT_EQ(seen.resets, 1);
    EXPECT_EQ(Cells().rowCount(), 0);
    t.LoadFromFile(file);
    t.SetRecNo(3);
    Settle();
    EXPECT_EQ(seen.resets, 2);
    ExpectGridIsTable("after the load");
  });
}

}  // namespace
