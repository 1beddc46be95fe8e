// The article window: the grid over setArtikli, the navigator and the
// window's buttons.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <vector>

#include "gui/FormView.h"
#include "platform/DataSet.h"

class TfrmArt;

namespace platform {
class Host;
}

namespace gui {

// The article table as rows and columns. The table component has one
// cursor, shared with the bridge's own walks through the table, so the
// model reads it only at moments it chooses (Reload) and keeps what it read:
// a walk in browse state, with the cursor put back where it was; while a
// record is being edited or inserted only that record is read, from its
// edit buffer, because moving the cursor would post or drop it.
class ArticleTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kKsifra, kSifra, kBarkod, kNaziv, kCena, kPorez, kColumns };
  // The table's field behind a column.
  static const char* FieldName(int column);

  explicit ArticleTableModel(platform::DataSet& table, QObject* parent = nullptr);
  ~ArticleTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Writes through the field's text form; a value the field refuses goes to
  // the error display and the cell keeps what it held.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Reads the table again now. Changes of the table ask for this themselves,
  // once the code that made them has returned to the loop.
  void Reload();
  // The grid row of the table's current record, -1 when the table is empty.
  int CurrentRow() const;
  // The row of a record being inserted (it is not in the table yet), or -1.
  int InsertRow() const { return insertRow_; }
  // Nothing shown in any cell of the row.
  bool RowEmpty(int row) const;
  // Puts the table's cursor on the record of a grid row. Leaving a record
  // being edited posts it, leaving an untouched new one drops it.
  void MoveTo(int row);

 signals:
  // Every Reload, also when only the table's cursor moved.
  void Reloaded();

 private:
  void ScheduleReload();
  QStringList CurrentValues();

  platform::DataSet& table_;
  int subscription_ = 0;
  std::vector<QStringList> rows_;      // what the grid shows
  std::vector<QStringList> browsed_;   // the table as last walked
  int insertRow_ = -1;
  bool reading_ = false;
  bool scheduled_ = false;
};

// The grid: edit in place, tab between columns, a new row below the last,
// Ctrl+Delete deletes after a question. Leaving a column tells the window.
class ArticleGrid : public QTableView {
  Q_OBJECT

 public:
  ArticleGrid(TfrmArt& art, platform::Host& host, QWidget* parent);
  ArticleTableModel& Model() { return *model_; }
  // Brings the grid's current cell to the table's current record.
  void FollowTable();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous);
  void AddRow(bool atEnd);
  void DeleteRow();
  void DropEmptyNewRow();

  TfrmArt& art_;
  platform::Host& host_;
  ArticleTableModel* model_;
  bool following_ = false;
};

class ArtView : public FormView {
  Q_OBJECT

 public:
  ArtView(TfrmArt& art, platform::Host& host);
  ArticleGrid& Grid() { return *grid_; }

 private:
  ArticleGrid* grid_;
};

}  // namespace gui
