// The article window: the grid over setArtikli, the navigator and the
// window's buttons.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <string>
#include <QTableView>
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
// reset the grid nor move what the operator is looking at.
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
  // being edited posts it, leaving an untouched new one drops it.
  void MoveTo(int row);
  // What a refused value is told with: the column's title and the text.
  std::function<void(int column, const std::string& text)> onRefused;

 signals:
  // The table's cursor moved (or the table was read anew).
  void CursorMoved();

 private:
  void Changed(const platform::DataSet::Change& change);
  QString Text(int row, int column) const;

  platform::DataSet& table_;
  int subscription_ = 0;
  int fields_[kColumns] = {};
  int count_ = 0;  // the rows the view knows of
  bool readOnly_ = false;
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
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous);
  void AddRow(bool atEnd);
  void DeleteRow();
  void DropEmptyNewRow();
  void KeepTopRow(int first, int count);

  TfrmArt& art_;
  platform::Host& host_;
  ArticleTableModel* model_;
  bool following_ = false;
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
