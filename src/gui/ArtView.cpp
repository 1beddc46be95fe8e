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

}  // namespace

// ---- Model -------------------------------------------------------------------

const char* ArticleTableModel::FieldName(int column) {
  return column >= 0 && column < kColumns ? kFields[column] : "";
}

ArticleTableModel::ArticleTableModel(platform::DataSet& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  subscription_ = table_.Subscribe([this] {
    if (!reading_) ScheduleReload();
  });
  Reload();
}

ArticleTableModel::~ArticleTableModel() { table_.Unsubscribe(subscription_); }

void ArticleTableModel::ScheduleReload() {
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        scheduled_ = false;
        Reload();
      },
      Qt::QueuedConnection);
}

QStringList ArticleTableModel::CurrentValues() {
  QStringList values;
  for (const char* name : kFields) values << ToQt(table_.FieldByName(name).AsString());
  return values;
}

void ArticleTableModel::Reload() {
  using State = platform::DataSet::State;
  std::vector<QStringList> next;
  int insertRow = -1;
  reading_ = true;
  try {
    const State state = table_.GetState();
    if (state == State::Browse) {
      const int saved = table_.RecNo();
      const bool eof = table_.Eof(), bof = table_.Bof();
      browsed_.clear();
      for (table_.First(); !table_.Eof(); table_.Next()) browsed_.push_back(CurrentValues());
      // The bridge may be walking the table between two device answers: its
      // place and its end-of-table flags are put back as they were.
      if (saved >= 1) table_.SetRecNo(saved);
      if (!table_.IsEmpty() && eof) {
        table_.Last();
        table_.Next();
      } else if (!table_.IsEmpty() && bof) {
        table_.First();
        table_.Prior();
      }
      next = browsed_;
    } else {
      next = browsed_;
      const int current = table_.RecNo() - 1;
      if (state == State::Insert) {
        insertRow = std::clamp(current, 0, static_cast<int>(next.size()));
        next.insert(next.begin() + insertRow, CurrentValues());
      } else if (current >= 0 && current < static_cast<int>(next.size())) {
        next[static_cast<size_t>(current)] = CurrentValues();
      }
    }
  } catch (...) {
    reading_ = false;
    throw;
  }
  reading_ = false;

  if (next.size() != rows_.size() || insertRow != insertRow_) {
    beginResetModel();
    rows_ = std::move(next);
    insertRow_ = insertRow;
    endResetModel();
  } else {
    // Only the rows that changed: a cell being edited must keep what the
    // operator has typed so far.
    for (size_t r = 0; r < next.size(); ++r) {
      if (next[r] == rows_[r]) continue;
      rows_[r] = std::move(next[r]);
      const int row = static_cast<int>(r);
      emit dataChanged(index(row, 0), index(row, kColumns - 1));
    }
  }
  emit Reloaded();
}

int ArticleTableModel::CurrentRow() const {
  if (rows_.empty()) return -1;
  if (table_.GetState() == platform::DataSet::State::Insert && insertRow_ >= 0) return insertRow_;
  return std::clamp(table_.RecNo() - 1, 0, static_cast<int>(rows_.size()) - 1);
}

void ArticleTableModel::MoveTo(int row) {
  const bool inserting = table_.GetState() == platform::DataSet::State::Insert;
  if (inserting && row == insertRow_) return;
  const int recNo = insertRow_ >= 0 && row > insertRow_ ? row : row + 1;
  if (!inserting && table_.RecNo() == recNo) return;
  table_.SetRecNo(recNo);
}

bool ArticleTableModel::RowEmpty(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return true;
  for (const QString& cell : rows_[static_cast<size_t>(row)])
    if (!cell.isEmpty()) return false;
  return true;
}

int ArticleTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ArticleTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ArticleTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return rows_[static_cast<size_t>(index.row())][index.column()];
  if (role == Qt::TextAlignmentRole) {
    const int c = index.column();
    const bool right = c == kSifra || c == kBarkod || c == kCena || c == kPorez;
    return static_cast<int>((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  return {};
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) return section == insertRow_ ? QStringLiteral("*") : QString();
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
  if (role != Qt::EditRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return false;
  const QString text = value.toString();
  // An editor opened and left without a change changes nothing: an empty
  // new row stays empty, and so can still be dropped.
  if (text == rows_[static_cast<size_t>(index.row())][index.column()]) return true;
  bool stored = false;
  platform::RunHandler([&] {
    MoveTo(index.row());
    table_.Edit();
    table_.FieldByName(FieldName(index.column())).SetAsString(FromQt(text));
    stored = true;
  });
  if (stored) {
    const QString stored = ToQt(table_.FieldByName(FieldName(index.column())).AsString());
    rows_[static_cast<size_t>(index.row())][index.column()] = stored;
    emit dataChanged(index, index);
  }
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
  verticalHeader()->setDefaultSectionSize(20);
  verticalHeader()->setFixedWidth(14);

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
  connect(model_, &ArticleTableModel::Reloaded, this, [this] { FollowTable(); });
  FollowTable();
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

void ArticleGrid::CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (following_ || !current.isValid()) return;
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
  model_->Reload();
  FollowTable();
}

void ArticleGrid::DeleteRow() {
  const QModelIndex cell = currentIndex();
  if (!cell.isValid()) return;
  if (cell.row() == model_->InsertRow()) {
    platform::RunHandler([&] { art_.setArtikli.Cancel(); });
  } else if (host_.Confirm("Da li zelite da obrisete ovaj artikal?")) {
    platform::RunHandler([&] {
      model_->MoveTo(cell.row());
      art_.setArtikli.Delete();
    });
  }
  model_->Reload();
  FollowTable();
}

void ArticleGrid::DropEmptyNewRow() {
  const int row = model_->InsertRow();
  if (row < 0 || !model_->RowEmpty(row)) return;
  platform::RunHandler([&] { art_.setArtikli.Cancel(); });
  model_->Reload();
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
    model_->Reload();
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
