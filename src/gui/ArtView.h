// The article window: the grid over setArtikli, the navigator and the
// window's buttons.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gui/FormView.h"
#include "platform/DataSet.h"

class TfrmArt;

namespace platform {
class Host;
}

namespace gui {

// The article table as rows and columns, read where the table shows its
// rows (the record being edited or inserted from its edit buffer) without
// moving its cursor, which the bridge's own walks through the table share.
// Each change of the table reaches the view as what it did (a row added,
// gone, moved, changed), so that rows arriving from the device neither
// reset the grid nor move what the operator is looking at; only a load or
// an emptying resets the model.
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
  // Writes through the field's text form; a value the field refuses is
  // told to the operator and the cell keeps what it held.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // While a device operation runs the grid only shows: nothing is edited
  // and the table's cursor is the loop's.
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }
  // The grid row of the table's current record, -1 when the table is empty.
  int CurrentRow() const;
  // The row of a record being inserted (it is not in the table yet), or -1.
  int InsertRow() const;
  // Nothing shown in any cell of the row.
  bool RowEmpty(int row) const;
  // Puts the table's cursor on the record of a grid row. Leaving a record
  // being edited posts it, leaving an untouched new one drops it; the row
  // is found again if that moved the rows.
  void MoveTo(int row);
  // What a refused value is told with: the column's title and the text.
  std::function<void(int column, const std::string& text)> onRefused;
  // Whether the table's changes reach the views as they happen. The grid
  // is hidden while the bridge is started and takes receipts; then the
  // model only notes that the table changed, and is reset onto the table
  // once it follows again.
  void SetFollowing(bool on);
  // A change of the table is being passed on to the views right now.
  bool Applying() const { return applying_; }

 signals:
  // The table's cursor moved (or the rows changed under it), once per turn
  // of the loop however many steps a walk of the bridge took.
  void CursorMoved();

 private:
  void Apply(const platform::DataSet::Change& change);
  void ApplyChange(const platform::DataSet::Change& change);
  void ReadFields();
  void Reset();
  int TableRow(int row) const;
  QString Text(int row, int column) const;
  void ScheduleCursor();

  platform::DataSet& table_;
  int subscription_ = 0;
  int fields_[kColumns] = {};
  int count_ = 0;  // the rows the views know of
  bool readOnly_ = false;
  bool cursorScheduled_ = false;
  bool applying_ = false;
  bool live_ = true;
  bool stale_ = false;
  // A change the views have not been told of yet, or a Reset for none.
  platform::DataSet::Change pending_;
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
  // Sizes the columns to what they hold, within the grid's width.
  void FitColumns();
  // A device operation has begun or ended: the grid shows only meanwhile.
  void SetOperationRunning(bool running);

 protected:
  // Repaints the changed cells; an open editor keeps what the operator has
  // typed into it, whatever the table did to its cell meanwhile.
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The model follows the table while the grid can be seen.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous);
  void AddRow(bool atEnd);
  void DeleteRow();
  void DropEmptyNewRow();
  void KeepTopRow(int first, int count);
  void RepaintDirtyRows();

  TfrmArt& art_;
  platform::Host& host_;
  ArticleTableModel* model_;
  bool following_ = false;
  // Rows changed since the last repaint; none while first > last.
  int dirtyFirst_ = std::numeric_limits<int>::max();
  int dirtyLast_ = -1;
};

class ArtView : public FormView {
  Q_OBJECT

 public:
  ArtView(TfrmArt& art, platform::Host& host);
  ~ArtView() override;
  ArticleGrid& Grid() { return *grid_; }

 private:
  void FollowOperation();

  TfrmArt& art_;
  ArticleGrid* grid_;
  QWidget* navigator_;
  int subscription_ = 0;
};

}  // namespace gui
