#include "gui/ArtView.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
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
class CodeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setInputMask(QStringLiteral("9999999999999;_"));
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    edit->setCursorPosition(0);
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

const char* ArticleTableModel::FieldName(int column) {
  return column >= 0 && column < kColumns ? kFields[column] : "";
}

ArticleTableModel::ArticleTableModel(platform::DataSet& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  ReadFields();
  rows_ = table_.ShownCount();
  subscription_ = table_.SubscribeChanges([this](const platform::DataSet::Change& change) { Apply(change); });
}

ArticleTableModel::~ArticleTableModel() { table_.Unsubscribe(subscription_); }

void ArticleTableModel::ReadFields() {
  // A load brings the file's fields, which may lie in another order.
  for (int c = 0; c < kColumns; ++c) {
    const auto field = table_.FindField(kFields[c]);
    columnField_[c] = field ? field->Index() : -1;
  }
}

void ArticleTableModel::SetFollowing(bool on) {
  if (on == live_) return;
  live_ = on;
  if (on && stale_) {
    stale_ = false;
    beginResetModel();
    ReadFields();
    rows_ = table_.ShownCount();
    endResetModel();
    ScheduleCursor();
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

void ArticleTableModel::ApplyChange(const platform::DataSet::Change& change) {
  using Change = platform::DataSet::Change;
  const int shown = table_.ShownCount();
  // The views are told after the table has changed. Until the first call
  // of a pair has returned, the model still shows the rows as they were
  // (pending_ maps them onto the table's), so that nothing the views read
  // then contradicts what they read before.
  auto row = [this](int r) { return r >= 0 && r < rows_; };
  switch (change.kind) {
    case Change::Cursor:
      if (shown == rows_) return ScheduleCursor();
      break;
    case Change::Values:
      if (shown == rows_ && row(change.row)) {
        emit dataChanged(index(change.row, 0), index(change.row, kColumns - 1));
        return ScheduleCursor();
      }
      break;
    case Change::Inserted:
      if (shown == rows_ + 1 && change.row >= 0 && change.row <= rows_) {
        pending_ = change;
        beginInsertRows({}, change.row, change.row);
        ++rows_;
        pending_ = {};
        endInsertRows();
        return ScheduleCursor();
      }
      break;
    case Change::Removed:
      if (shown == rows_ - 1 && row(change.row)) {
        pending_ = change;
        beginRemoveRows({}, change.row, change.row);
        --rows_;
        pending_ = {};
        endRemoveRows();
        return ScheduleCursor();
      }
      break;
    case Change::Moved:
      if (shown == rows_ && row(change.row) && row(change.to)) {
        const int from = change.row, to = change.to;
        // Qt counts the destination among the rows before the move.
        pending_ = change;
        const bool moved = from != to && beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        pending_ = {};
        if (moved) endMoveRows();
        // The record's row, and its mark in the row header: a new record
        // posted is no longer the one being inserted.
        emit dataChanged(index(to, 0), index(to, kColumns - 1));
        return ScheduleCursor();
      }
      break;
    case Change::Reset:
      break;
  }
  beginResetModel();
  ReadFields();
  rows_ = shown;
  endResetModel();
  ScheduleCursor();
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

int ArticleTableModel::CurrentRow() const {
  const int row = table_.ShownCurrent();
  return row >= 0 && row < rows_ ? row : -1;
}

int ArticleTableModel::InsertRow() const {
  return table_.GetState() == platform::DataSet::State::Insert ? CurrentRow() : -1;
}

void ArticleTableModel::MoveTo(int row) {
  using State = platform::DataSet::State;
  if (row < 0 || row >= rows_) return;
  if (table_.GetState() != State::Browse) {
    if (row == table_.ShownCurrent()) return;
    // Posting the record (or dropping an untouched new one) may move rows;
    // the persistent index follows them to the row's record.
    const QPersistentModelIndex target = index(row, 0);
    table_.MoveBy(0);
    if (!target.isValid()) return;
    row = target.row();
  }
  if (table_.RecNo() != row + 1) table_.SetRecNo(row + 1);
}

bool ArticleTableModel::RowEmpty(int row) const {
  if (row < 0 || row >= rows_) return true;
  for (int c = 0; c < kColumns; ++c)
    if (columnField_[c] >= 0 && !table_.ShownText(row, columnField_[c]).empty()) return false;
  return true;
}

int ArticleTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ArticleTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ArticleTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    const int field = columnField_[index.column()], row = TableRow(index.row());
    return field < 0 || row < 0 ? QString() : ToQt(table_.ShownText(row, field));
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
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool ArticleTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_) return false;
  const QString text = value.toString();
  // An editor opened and left without a change changes nothing: an empty
  // new row stays empty, and so can still be dropped.
  if (text == data(index, Qt::EditRole).toString()) return true;
  // The table's change reports repaint the cell.
  bool stored = false;
  const QPersistentModelIndex cell = index;
  platform::RunHandler([&] {
    MoveTo(cell.row());
    if (!cell.isValid()) return;
    table_.Edit();
    table_.FieldByName(FieldName(cell.column())).SetAsString(FromQt(text));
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
  for (int c = 0; c < ArticleTableModel::kColumns; ++c) setColumnWidth(c, kWidths[c]);
  // The code column was made to show all thirteen digits; with a wider font
  // it grows so that it still does.
  const int code = fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 10;
  if (code > kWidths[ArticleTableModel::kKsifra]) setColumnWidth(ArticleTableModel::kKsifra, code);
  horizontalHeader()->setHighlightSections(false);
  setVerticalHeader(new RowHeader(this));

  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ArticleGrid::CurrentCellChanged);
  // A reset of the model drops the current cell; that is not the operator
  // leaving a column.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { following_ = true; });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    following_ = false;
    FollowTable();
  });
  // The grid's current row is the table's current record, wherever the
  // table's cursor has gone (the navigator, the device loops).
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

void ArticleGrid::FollowTable() {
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
  QMetaObject::invokeMethod(this, [this] { RepaintDirtyRows(); }, Qt::QueuedConnection);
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
  if (following_ || model_->Applying() || !current.isValid()) return;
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
  const QModelIndex cell = currentIndex();
  const int key = event->key();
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
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  QWidget* now = QApplication::focusWidget();
  // The cell editors are the grid's own.
  if (now && isAncestorOf(now)) return;
  DropEmptyNewRow();
}

// ---- Window ------------------------------------------------------------------

ArtView::ArtView(TfrmArt& art, platform::Host& host) : FormView(art) {
  setFixedSize(art.Width(), art.Height());
  BindControls();

  const platform::TControl& g = art.DBGrid1;
  grid_ = new ArticleGrid(art, host, this);
  grid_->setGeometry(g.Left(), g.Top(), g.Width(), g.Height());

  // The navigator: first, previous, next and last only.
  const platform::TControl& n = art.DBNavigator1;
  auto* navigator = new QWidget(this);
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
}

}  // namespace gui
