#include "gui/ArtView.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "articles/ArtUnit.h"
#include "gui/Text.h"
#include "platform/Host.h"
#include "platform/Loop.h"

namespace gui {

namespace {

const char* const kFields[] = {"KSIFRA", "SIFRA", "BARKOD", "NAZIV", "CENA", "PORESKA_GRUPA"};
const char* const kTitles[] = {"KSIFRA", "SIFRA", "BARKOD", "NAZIV", "CENA", "POREZ"};
const int kWidths[] = {88, 64, 89, 242, 64, 47};

// The article code is typed into thirteen digit places, every one of them
// required; "_" shows a place still empty. A code with empty places is not
// taken (the cell keeps what it held); an editor emptied altogether clears
// the code. Shorter codes come only from the device or a text file, and
// leaving the column fills those up with leading zeros.
//
// The grid opens its editor with the whole text selected, and a key typed
// on the cell then arrives as the editor's first key: over a selection, a
// masked edit would blank every place and keep only that key. The code is
// edited from what it holds instead, the key going over its first place;
// a selection the operator makes in the editor is replaced as usual.
class CodeEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  void Opened() { opened_ = true; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (opened_ && typed && selectedText().size() == text().size()) {
      deselect();
      setCursorPosition(0);
    }
    opened_ = false;
    QLineEdit::keyPressEvent(event);
  }

 private:
  bool opened_ = false;
};

class CodeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new CodeEdit(parent);
    edit->setInputMask(QStringLiteral("9999999999999;_"));
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* edit = static_cast<CodeEdit*>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    edit->setCursorPosition(0);
    edit->Opened();
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* edit = static_cast<QLineEdit*>(editor);
    const QString code = edit->text().trimmed();
    if (!code.isEmpty() && !edit->hasAcceptableInput()) {
      QApplication::beep();
      return;
    }
    model->setData(index, code, Qt::EditRole);
  }
};

// The tax group: a pick list of 0 to 8, nine rows high. A typed value goes
// to the field, which refuses what lies outside.
class TaxGroupDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    for (int group = 0; group <= 8; ++group) box->addItem(QString::number(group));
    box->setMaxVisibleItems(9);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }
};

// The row header: fixed width, fixed row height, and a "*" on the row being
// inserted. Its size is what the grid gives it; measuring the texts of its
// first and last hundred rows again after every row added or removed would
// cost a long transfer more than the rows themselves.
class RowHeader : public QHeaderView {
 public:
  explicit RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(20);
    setFixedWidth(14);
    setHighlightSections(false);
  }
  QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }

 protected:
  // No row is highlighted, so a move of the current cell repaints nothing
  // here; the base would look up the rows' places, which after a row added
  // are counted anew through all the rows.
  void currentChanged(const QModelIndex&, const QModelIndex&) override {}
};

}  // namespace

// ---- Model -------------------------------------------------------------------

const char* ArticleTableModel::FieldName(int column) { return column >= 0 && column < kColumns ? kFields[column] : ""; }

ArticleTableModel::ArticleTableModel(platform::DataSet& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  ReadFields();
  count_ = table_.ShownCount();
  subscription_ = table_.SubscribeChanges([this](const platform::DataSet::Change& c) { Apply(c); });
}

ArticleTableModel::~ArticleTableModel() { table_.Unsubscribe(subscription_); }

void ArticleTableModel::ReadFields() {
  // A load brings the file's fields, which may lie in another order.
  for (int c = 0; c < kColumns; ++c) {
    const auto field = table_.FindField(kFields[c]);
    fields_[c] = field ? field->Index() : -1;
  }
}

void ArticleTableModel::Reset() {
  beginResetModel();
  ReadFields();
  count_ = table_.ShownCount();
  endResetModel();
  ScheduleCursor();
}

void ArticleTableModel::SetFollowing(bool on) {
  if (on == live_) return;
  live_ = on;
  if (on && stale_) {
    stale_ = false;
    Reset();
  }
}

void ArticleTableModel::Apply(const platform::DataSet::Change& change) {
  if (!live_) {
    stale_ = true;
    return;
  }
  const bool outer = !applying_;
  applying_ = true;
  ApplyChange(change);
  if (outer) applying_ = false;
}

void ArticleTableModel::ApplyChange(const platform::DataSet::Change& c) {
  using Change = platform::DataSet::Change;
  const int shown = table_.ShownCount();
  // The views are told after the table has changed. Until the first call
  // of a pair has returned, the model still shows the rows as they were
  // (pending_ maps them onto the table's), so that nothing the views read
  // then contradicts what they read before.
  auto row = [this](int r) { return r >= 0 && r < count_; };
  switch (c.kind) {
    case Change::Cursor:
      if (shown == count_) return ScheduleCursor();
      break;
    case Change::Values:
      // One row, its mark in the row header included: the grid repaints
      // both.
      if (shown == count_ && row(c.row)) {
        emit dataChanged(index(c.row, 0), index(c.row, kColumns - 1));
        return ScheduleCursor();
      }
      break;
    case Change::Inserted:
      if (shown == count_ + 1 && c.row >= 0 && c.row <= count_) {
        pending_ = c;
        beginInsertRows({}, c.row, c.row);
        ++count_;
        pending_ = {};
        endInsertRows();
        return ScheduleCursor();
      }
      break;
    case Change::Removed:
      if (shown == count_ - 1 && row(c.row)) {
        pending_ = c;
        beginRemoveRows({}, c.row, c.row);
        --count_;
        pending_ = {};
        endRemoveRows();
        return ScheduleCursor();
      }
      break;
    case Change::Moved:
      // The row's record now stands at c.to, counted after the move.
      if (shown == count_ && row(c.row) && row(c.to)) {
        // Qt counts the destination among the rows before the move.
        pending_ = c;
        const bool moved = c.to != c.row && beginMoveRows({}, c.row, c.row, {}, c.to > c.row ? c.to + 1 : c.to);
        pending_ = {};
        if (moved) endMoveRows();
        // The record's row, and its mark in the row header: a new record
        // posted is no longer the one being inserted. The rows it passed
        // were moved, not changed.
        emit dataChanged(index(c.to, 0), index(c.to, kColumns - 1));
        return ScheduleCursor();
      }
      break;
    case Change::Reset:
      break;
  }
  Reset();
}

void ArticleTableModel::ScheduleCursor() {
  if (cursorScheduled_) return;
  cursorScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        cursorScheduled_ = false;
        emit CursorMoved();
      },
      Qt::QueuedConnection);
}

int ArticleTableModel::TableRow(int row) const {
  using Change = platform::DataSet::Change;
  switch (pending_.kind) {
    case Change::Inserted:
      return row < pending_.row ? row : row + 1;
    case Change::Removed:
      return row < pending_.row ? row : row == pending_.row ? -1 : row - 1;
    case Change::Moved: {
      if (row == pending_.row) return pending_.to;
      const int without = row > pending_.row ? row - 1 : row;
      return without >= pending_.to ? without + 1 : without;
    }
    default:
      return row;
  }
}

QString ArticleTableModel::Text(int row, int column) const {
  if (row < 0 || row >= count_ || column < 0 || column >= kColumns || fields_[column] < 0) return {};
  const int tableRow = TableRow(row);
  return tableRow < 0 ? QString() : ToQt(table_.ShownText(tableRow, fields_[column]));
}

int ArticleTableModel::CurrentRow() const {
  if (count_ == 0) return -1;
  return std::clamp(table_.ShownCurrent(), 0, count_ - 1);
}

int ArticleTableModel::InsertRow() const {
  return table_.GetState() == platform::DataSet::State::Insert ? table_.ShownCurrent() : -1;
}

void ArticleTableModel::MoveTo(int row) {
  using State = platform::DataSet::State;
  if (row < 0 || row >= count_) return;
  if (table_.GetState() != State::Browse) {
    // The new row itself is where the cursor already is.
    if (row == InsertRow()) return;
    // Posting the record (or dropping an untouched new one) may move rows;
    // the persistent index follows them to the row's record.
    const QPersistentModelIndex target = index(row, 0);
    table_.MoveBy(0);
    if (!target.isValid()) return;
    row = target.row();
  }
  // A walk of the bridge may have left the cursor past an end, on the row's
  // record in number only.
  if (table_.RecNo() != row + 1 || table_.Eof() || table_.Bof()) table_.SetRecNo(row + 1);
}

bool ArticleTableModel::RowEmpty(int row) const {
  if (row < 0 || row >= count_) return true;
  for (int c = 0; c < kColumns; ++c)
    if (!Text(row, c).isEmpty()) return false;
  return true;
}

int ArticleTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int ArticleTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

namespace {

// A price as prices are written: two decimals.
QString PriceText(const QString& stored) {
  if (stored.isEmpty()) return stored;
  const std::optional<double> v = platform::StrToFloat(FromQt(stored));
  return v ? QString::number(*v, 'f', 2) : stored;
}

}  // namespace

QVariant ArticleTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    const QString text = Text(index.row(), index.column());
    return index.column() == kCena ? PriceText(text) : text;
  }
  if (role == Qt::TextAlignmentRole) {
    const int c = index.column();
    const bool right = c == kSifra || c == kBarkod || c == kCena || c == kPorez;
    return static_cast<int>((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  return {};
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) return section == InsertRow() ? QStringLiteral("*") : QString();
    return {};
  }
  if (section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kTitles[section]);
  if (role == Qt::FontRole) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (role == Qt::TextAlignmentRole) {
    const bool right = section == kSifra || section == kCena;
    return static_cast<int>((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags ArticleTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  return readOnly_ ? shown : shown | Qt::ItemIsEditable;
}

bool ArticleTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= count_ || readOnly_) return false;
  const QString text = value.toString();
  // An editor opened and left without a change changes nothing: an empty
  // new row stays empty, and so can still be dropped.
  if (text == data(index, Qt::EditRole).toString()) return true;
  const int column = index.column();
  // The table's change reports repaint the cell.
  bool stored = false;
  // Leaving another record may move the rows: the cell is held by its
  // record.
  const QPersistentModelIndex cell = index;
  platform::RunHandler([&] {
    MoveTo(cell.row());
    if (!cell.isValid()) return;
    table_.Edit();
    try {
      table_.FieldByName(FieldName(column)).SetAsString(FromQt(text));
    } catch (const platform::EConvertError&) {
      // The field's own words are the toolkit's; the operator is told in
      // the window's.
      if (!onRefused) throw;
      onRefused(column, FromQt(text));
      return;
    }
    stored = true;
  });
  return stored;
}

// ---- Grid --------------------------------------------------------------------

ArticleGrid::ArticleGrid(TfrmArt& art, platform::Host& host, QWidget* parent)
    : QTableView(parent), art_(art), host_(host), model_(new ArticleTableModel(art.setArtikli, this)) {
  setObjectName(QStringLiteral("DBGrid1"));
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  setItemDelegateForColumn(ArticleTableModel::kKsifra, new CodeDelegate(this));
  setItemDelegateForColumn(ArticleTableModel::kPorez, new TaxGroupDelegate(this));
  model_->onRefused = [this](int column, const std::string& text) {
    art_.GridValueRefused(ArticleTableModel::FieldName(column), text);
  };
  horizontalHeader()->setHighlightSections(false);
  setVerticalHeader(new RowHeader(this));
  FitColumns();

  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ArticleGrid::CurrentCellChanged);
  // A reset of the model drops the current cell; that is not the operator
  // leaving a column.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { following_ = true; });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    following_ = false;
    FollowTable();
  });
  // Rows that come or go above the top of the view leave the rows on the
  // screen where they were.
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { KeepTopRow(first, last - first + 1); });
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { KeepTopRow(first, -(last - first + 1)); });
  // A row posted into its place by its number moves past the top of the
  // view in one direction or the other.
  connect(model_, &QAbstractItemModel::rowsAboutToBeMoved, this,
          [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
            const int top = rowAt(0), count = last - first + 1;
            if (top < 0) return;
            if (first >= top && before <= top) KeepTopRow(-1, count);
            if (first < top && before > top) KeepTopRow(-1, -count);
          });
  // The grid's current row is the table's current record, wherever the
  // table's cursor has gone (the navigator, a reload).
  connect(model_, &ArticleTableModel::CursorMoved, this, [this] { FollowTable(); });
  model_->SetFollowing(isVisible());
  FollowTable();
}

void ArticleGrid::showEvent(QShowEvent* event) {
  model_->SetFollowing(true);
  QTableView::showEvent(event);
}

void ArticleGrid::hideEvent(QHideEvent* event) {
  QTableView::hideEvent(event);
  model_->SetFollowing(false);
}

void ArticleGrid::FitColumns() {
  // The columns were laid out for a small font; each grows so that what it
  // holds at its widest still shows whole: the thirteen digits of a code or
  // a bar code, an article number of the printer, a price below a million.
  // The name gives up what they take, so that the grid stays as wide as
  // the window.
  const char* const widest[] = {"0000000000000", "60000", "0000000000000", "", "999999.99", "8"};
  int total = 0;
  for (int c = 0; c < ArticleTableModel::kColumns; ++c) {
    const int content = *widest[c] ? fontMetrics().horizontalAdvance(QString::fromLatin1(widest[c])) + 12 : 0;
    setColumnWidth(c, std::max(kWidths[c], content));
    total += columnWidth(c);
  }
  const int room = width() - verticalHeader()->width() - 2 * frameWidth() -
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int name = ArticleTableModel::kNaziv;
  if (width() > 0 && total > room) setColumnWidth(name, std::max(120, columnWidth(name) - (total - room)));
}

void ArticleGrid::KeepTopRow(int first, int count) {
  const int top = rowAt(0);
  if (top < 0 || first >= top) return;
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + count * (verticalScrollMode() == ScrollPerItem ? 1 : rowHeight(top)));
}

void ArticleGrid::SetOperationRunning(bool running) {
  if (running == model_->ReadOnly()) return;
  if (running && state() == EditingState) {
    // The loop has already taken the table's cursor: an editor still open
    // is closed without writing, which would move that cursor.
    QWidget* editor = QApplication::focusWidget();
    if (editor && viewport()->isAncestorOf(editor)) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  }
  model_->SetReadOnly(running);
  if (running) return;
  // Once the operation is over, the table's cursor comes to the row the
  // operator stands on, rather than the operator's place going to wherever
  // the loop left the cursor.
  const QModelIndex place = currentIndex();
  if (place.isValid() && place.row() < model_->rowCount()) platform::RunHandler([&] { model_->MoveTo(place.row()); });
  FollowTable();
}

void ArticleGrid::FollowTable() {
  // While a device loop walks the table its cursor is the loop's, not the
  // operator's.
  if (model_->ReadOnly()) return;
  const int row = model_->CurrentRow();
  if (row < 0) return;
  const int column = currentIndex().isValid() ? currentIndex().column() : ArticleTableModel::kKsifra;
  const QModelIndex target = model_->index(row, column);
  if (target == currentIndex()) return;
  following_ = true;
  selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
  following_ = false;
}

void ArticleGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>&) {
  if (!topLeft.isValid() || !bottomRight.isValid() || !isVisible()) return;
  // The rows are repainted once the loop turns: a row being filled in
  // changes once per field, and the places of rows are known only after
  // the grid has laid out the rows added or removed meanwhile.
  const bool scheduled = dirtyFirst_ <= dirtyLast_;
  dirtyFirst_ = std::min(dirtyFirst_, topLeft.row());
  dirtyLast_ = std::max(dirtyLast_, bottomRight.row());
  if (scheduled) return;
  QMetaObject::invokeMethod(
      this, [this] { RepaintDirtyRows(); }, Qt::QueuedConnection);
}

void ArticleGrid::RepaintDirtyRows() {
  const int first = std::max(dirtyFirst_, rowAt(0) < 0 ? 0 : rowAt(0));
  const int bottom = rowAt(viewport()->height() - 1);
  const int last = std::min(dirtyLast_, bottom < 0 ? model_->rowCount() - 1 : bottom);
  dirtyFirst_ = std::numeric_limits<int>::max();
  dirtyLast_ = -1;
  if (first > last) return;
  const int top = rowViewportPosition(first);
  const int height = rowViewportPosition(last) + rowHeight(last) - top;
  viewport()->update(0, top, viewport()->width(), height);
  // The row header shows which row is being inserted.
  verticalHeader()->viewport()->update(0, top, verticalHeader()->width(), height);
}

void ArticleGrid::CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
  // While the model passes on a change of the table, the view may move its
  // current cell off a row that went; that is not the operator's doing, and
  // the grid follows the table's cursor again right after.
  if (following_ || model_->Applying() || !current.isValid() || model_->ReadOnly()) return;
  if (previous.isValid() && previous.column() != current.column()) {
    const int row = previous.row();
    // A new row nobody has typed into stays empty, so that it can be
    // dropped: there is no code in it to fill up.
    const bool untouchedNewRow = row == model_->InsertRow() && model_->RowEmpty(row);
    if (!untouchedNewRow) {
      const std::string column = ArticleTableModel::FieldName(previous.column());
      platform::RunHandler([&] {
        model_->MoveTo(row);
        art_.DBGrid1ColExit(column);
      });
    }
  }
  if (!previous.isValid() || previous.row() != current.row()) {
    const int row = current.row();
    platform::RunHandler([&] { model_->MoveTo(row); });
  }
}

void ArticleGrid::AddRow(bool atEnd) {
  platform::RunHandler([&] {
    if (atEnd) {
      art_.setArtikli.Append();
    } else {
      if (currentIndex().isValid()) model_->MoveTo(currentIndex().row());
      art_.setArtikli.Insert();
    }
  });
  FollowTable();
}

void ArticleGrid::DeleteRow() {
  // The row is held through the question: the table may change meanwhile.
  const QPersistentModelIndex cell = currentIndex();
  if (!cell.isValid()) return;
  if (cell.row() == model_->InsertRow()) {
    platform::RunHandler([&] { art_.setArtikli.Cancel(); });
  } else if (host_.Confirm("Da li zelite da obrisete ovaj artikal?") && cell.isValid()) {
    platform::RunHandler([&] {
      model_->MoveTo(cell.row());
      if (cell.isValid()) art_.setArtikli.Delete();
    });
  }
  FollowTable();
}

void ArticleGrid::DropEmptyNewRow() {
  const int row = model_->InsertRow();
  if (row < 0 || !model_->RowEmpty(row)) return;
  platform::RunHandler([&] { art_.setArtikli.Cancel(); });
}

void ArticleGrid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // While a device operation runs the grid scrolls and nothing more.
  if (model_->ReadOnly()) {
    switch (key) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Left:
      case Qt::Key_Right:
        QTableView::keyPressEvent(event);
        break;
      default:
        event->ignore();
    }
    return;
  }
  const QModelIndex cell = currentIndex();
  if (key == Qt::Key_Down && cell.isValid() && cell.row() == model_->rowCount() - 1 && model_->InsertRow() < 0) {
    AddRow(true);
    return;
  }
  if (key == Qt::Key_Insert) {
    AddRow(false);
    return;
  }
  if (key == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
    DeleteRow();
    return;
  }
  if (key == Qt::Key_Escape && art_.setArtikli.GetState() != platform::DataSet::State::Browse) {
    // Throws away what was typed into the record (or the new row).
    platform::RunHandler([&] { art_.setArtikli.Cancel(); });
    return;
  }
  QTableView::keyPressEvent(event);
}

void ArticleGrid::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  if (model_->ReadOnly()) return;
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  QWidget* now = QApplication::focusWidget();
  // The cell editors are the grid's own.
  if (now && isAncestorOf(now)) return;
  DropEmptyNewRow();
}

// ---- Window ------------------------------------------------------------------

ArtView::ArtView(TfrmArt& art, platform::Host& host) : FormView(art), art_(art) {
  setFixedSize(art.Width(), art.Height());
  BindControls();

  const platform::TControl& g = art.DBGrid1;
  grid_ = new ArticleGrid(art, host, this);
  grid_->setGeometry(g.Left(), g.Top(), g.Width(), g.Height());
  grid_->FitColumns();

  // The navigator: first, previous, next and last only.
  const platform::TControl& n = art.DBNavigator1;
  auto* navigator = navigator_ = new QWidget(this);
  navigator->setObjectName(QStringLiteral("DBNavigator1"));
  navigator->setGeometry(n.Left(), n.Top(), n.Width(), n.Height());
  struct Step {
    const char* name;
    const char* text;
    void (platform::DataSet::*move)();
  } steps[] = {{"First", "|<", &platform::DataSet::First},
               {"Prior", "<", &platform::DataSet::Prior},
               {"Next", ">", &platform::DataSet::Next},
               {"Last", ">|", &platform::DataSet::Last}};
  const int width = n.Width() / 4;
  int left = 0;
  for (const Step& s : steps) {
    auto* b = new QToolButton(navigator);
    b->setObjectName(QString::fromLatin1(s.name));
    b->setText(QString::fromLatin1(s.text));
    b->setGeometry(left, 0, width, n.Height());
    left += width;
    auto move = s.move;
    // The session's table, taken once: the button needs nothing else of the
    // window.
    platform::DataSet* table = &art.setArtikli;
    connect(b, &QToolButton::clicked, this, [table, move] { platform::RunHandler([&] { (table->*move)(); }); });
  }

  // "Upis" puts the keyboard focus back on the grid.
  if (auto* write = qobject_cast<QPushButton*>(WidgetOf("BtnWrite")))
    connect(write, &QPushButton::clicked, grid_, [this] { grid_->setFocus(); });
  if (auto* count = WidgetOf("LblCount")) count->setProperty("alignment", QVariant::fromValue(Qt::AlignRight));

  // A device operation runs while its buttons are off: the grid only shows
  // meanwhile, and the navigator, which would move the loop's cursor,
  // rests.
  subscription_ = art.Subscribe([this](platform::TForm&, platform::TControl* changed) {
    if (!changed || changed == &art_.BtnKasaRead) FollowOperation();
  });
  FollowOperation();
}

ArtView::~ArtView() { art_.Unsubscribe(subscription_); }

void ArtView::FollowOperation() {
  const bool running = art_.DeviceOperationRunning();
  navigator_->setEnabled(!running);
  if (running) {
    grid_->SetOperationRunning(true);
    return;
  }
  // The buttons come back inside the answer that ends the loop, which may
  // still have the table to finish: the grid takes the table back once
  // that answer has been handled.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!art_.DeviceOperationRunning()) grid_->SetOperationRunning(false);
      },
      Qt::QueuedConnection);
}

}  // namespace gui
