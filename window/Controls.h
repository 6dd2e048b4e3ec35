#pragma once
// The controls the window is made of, where Qt's own widgets do not behave as the window needs:
// a list box whose lines are shared strings, a status bar whose text nothing else can clear, and
// command buttons that are used with the mouse alone.

#include <string>
#include <string_view>

#include <QAbstractListModel>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>

#include "strings/StringList.h"

class QLabel;

namespace ombrelis {

// The 8-bit texts are in the Windows-1252 code page.
QString FromWindows1252(std::string_view text);

// The lines of a list box. Each line is a shared string: adding one copies no characters. Lines are
// added one at a time or a whole list at once, but the view hears of them once per turn of the event
// loop, so that a long listing costs one layout instead of one per line.
class TListBoxStrings : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int32_t Count() const noexcept { return lines_.Count(); }
  const AnsiString& Get(int32_t index) const { return lines_.Get(index); }
  // Appends one line after the last; raises EOutOfResources when the list box cannot hold it.
  void Add(const AnsiString& line);
  // Appends every string of a list as a line, in its order, sharing them; room for all of them is
  // made in one step. Raises EOutOfResources as Add does, with no line added.
  void AddAll(const TStringList& list);
  // The same for a list about to be released: its strings are handed over instead of shared, which
  // touches none of them, and the list is left empty.
  void AddAll(TStringList&& list);
  void Clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The view asks for the index of every row when it lays a long list out; answered here without the
  // base class's round of virtual calls to check it.
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  // Appends count lines by calling append, which adds them to lines_, then has the view told.
  template <class Appending>
  void AddLines(int32_t count, Appending append);
  void ShowAddedLines();

  TStringList lines_;
  int shownCount_ = 0;
  bool showPending_ = false;
};

// A list box: unsorted lines of one fixed height in a fixed-pitch font, one selected at a time.
class TListBox : public QListView {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 16;

  explicit TListBox(QWidget* parent);
  TListBoxStrings& Items() noexcept { return items_; }

 private:
  TListBoxStrings items_;
};

// A status bar with one text field over its whole width. Its text (UTF-8) is set by the program
// alone: status tips and temporary messages cannot replace it.
class TStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit TStatusBar(QWidget* parent);
  std::string SimpleText() const;
  void SetSimpleText(std::string_view text);

 private:
  QLabel* text_;
};

// A command button that never takes the keyboard focus and has no keyboard shortcut.
class TSpeedButton : public QPushButton {
  Q_OBJECT

 public:
  TSpeedButton(const QString& caption, QWidget* parent);
};

}  // namespace ombrelis
