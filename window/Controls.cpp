#include "window/Controls.h"

#include <limits>
#include <new>
#include <utility>

#include <QFont>
#include <QLabel>
#include <QMetaObject>

#include "strings/Windows1252.h"
#include "system/Exceptions.h"

namespace ombrelis {

namespace {

// Every line has the same height; the width follows the view, as lines are clipped there.
constexpr QSize kLineSize(1, TListBox::kItemHeight);

QFont ListBoxFont() {
  // "Courier New" where the machine has it, otherwise a fixed-pitch font of the same size.
  QFont font;
  font.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(13);
  return font;
}

}  // namespace

QString FromWindows1252(std::string_view text) {
  QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* out = result.data();
  // Every code point of the code page lies below U+10000, so each character is one UTF-16 unit.
  for (char c : text) *out++ = QChar(static_cast<char16_t>(Windows1252CodePoint(c)));
  return result;
}

template <class Appending>
void TListBoxStrings::AddLines(int32_t count, Appending append) {
  if (count > std::numeric_limits<int32_t>::max() - lines_.Count()) throw EOutOfResources();
  try {
    append();
  } catch (const std::bad_alloc&) {
    throw EOutOfResources();
  }
  if (!showPending_) {
    showPending_ = true;
    QMetaObject::invokeMethod(this, &TListBoxStrings::ShowAddedLines, Qt::QueuedConnection);
  }
}

void TListBoxStrings::Add(const AnsiString& line) {
  AddLines(1, [&] { lines_.Add(line); });
}

void TListBoxStrings::AddAll(const TStringList& list) {
  AddLines(list.Count(), [&] { lines_.AddStrings(list); });
}

void TListBoxStrings::AddAll(TStringList&& list) {
  AddLines(list.Count(), [&] { lines_.AddStrings(std::move(list)); });
}

void TListBoxStrings::Clear() {
  beginResetModel();
  // Gives the entries' storage back too: a cleared list box should hold no memory while a long
  // sort runs.
  lines_ = TStringList();
  shownCount_ = 0;
  endResetModel();
}

void TListBoxStrings::ShowAddedLines() {
  showPending_ = false;
  if (lines_.Count() == shownCount_) return;
  beginInsertRows(QModelIndex(), shownCount_, lines_.Count() - 1);
  shownCount_ = lines_.Count();
  endInsertRows();
}

int TListBoxStrings::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownCount_; }

QModelIndex TListBoxStrings::index(int row, int column, const QModelIndex& parent) const {
  const bool inside = column == 0 && row >= 0 && row < shownCount_ && !parent.isValid();
  return inside ? createIndex(row, column) : QModelIndex();
}

QVariant TListBoxStrings::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownCount_) return {};
  switch (role) {
    case Qt::DisplayRole: return FromWindows1252(lines_.Get(index.row()).View());
    case Qt::SizeHintRole: return kLineSize;
    default: return {};
  }
}

TListBox::TListBox(QWidget* parent) : QListView(parent) {
  setModel(&items_);
  setUniformItemSizes(true);
  // A grid of the lines' own size puts every line where its size would, but spares the view asking a
  // million lines for their size each time it lays the list out.
  setGridSize(kLineSize);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTextElideMode(Qt::ElideNone);
  setFont(ListBoxFont());
}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this)) {
  text_->setTextFormat(Qt::PlainText);
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A permanent field is never hidden by a temporary message, and it leaves such a message no room.
  addPermanentWidget(text_, 1);
  setSizeGripEnabled(true);
}

std::string TStatusBar::SimpleText() const { return text_->text().toStdString(); }

void TStatusBar::SetSimpleText(std::string_view text) {
  text_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

TSpeedButton::TSpeedButton(const QString& caption, QWidget* parent) : QPushButton(parent) {
  // A doubled ampersand shows as one and makes no mnemonic.
  setText(QString(caption).replace('&', "&&"));
  setFocusPolicy(Qt::NoFocus);
  setAutoDefault(false);
}

}  // namespace ombrelis
