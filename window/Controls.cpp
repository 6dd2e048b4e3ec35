#include "Controls.h"

#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <limits>
#include <new>

#include "Exceptions.h"

namespace {

// Windows-1252 differs from Latin-1 only in the codes 0x80 to 0x9F; the five it leaves undefined
// keep their Latin-1 control characters.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QChar Windows1252Char(uint8_t code) {
  return (code >= 0x80 && code < 0xA0) ? QChar(kWindows1252High[code - 0x80]) : QChar(code);
}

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
  for (char c : text) *out++ = Windows1252Char(static_cast<uint8_t>(c));
  return result;
}

void TListBoxStrings::Add(const AnsiString& line) {
  if (lines_.Count() == std::numeric_limits<int32_t>::max()) throw EOutOfResources();
  try {
    lines_.Add(line);
  } catch (const std::bad_alloc&) {
    throw EOutOfResources();
  }
  if (!showPending_) {
    showPending_ = true;
    QMetaObject::invokeMethod(this, &TListBoxStrings::ShowAddedLines, Qt::QueuedConnection);
  }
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

int TListBoxStrings::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shownCount_;
}

QVariant TListBoxStrings::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownCount_) return {};
  switch (role) {
    case Qt::DisplayRole:
      return FromWindows1252(lines_.Get(index.row()).View());
    case Qt::SizeHintRole:
      // Every line has the same height; the width follows the view, as lines are clipped there.
      return QSize(1, TListBox::kItemHeight);
    default:
      return {};
  }
}

TListBox::TListBox(QWidget* parent) : QListView(parent) {
  setModel(&items_);
  setUniformItemSizes(true);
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
