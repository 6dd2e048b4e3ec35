#pragma once
// The benchmark window: its form, the benchmark command that both buttons run, the busy cursor
// toggle and the generator of the random string lists that the commands sort.

#include <cstdint>
#include <memory>
#include <string_view>

#include <QWidget>

#include "strings/StringList.h"
#include "window/Controls.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace ombrelis {

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1();

  QFrame* Panel3;
  TListBox* ListBox1;
  TSpeedButton* bnCreerListePuisTrierOmbrelis;
  TStatusBar* StatusBar1;
  QCheckBox* ckBoxAfficherTableaux;
  TSpeedButton* bCreerListeTextePuisTrieQuickSort;
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QLineEdit* edNBChaines;
  QLabel* Label3;
  QLineEdit* edLenChaines;
  QLabel* Label4;
  QLineEdit* edProfondeurTri;
  QCheckBox* ckBoxDecroissant;

  void bnCreerListePuisTrierOmbrelisClick(QObject* Sender);
  void bCreerListeTextePuisTrieQuickSortClick(QObject* Sender);
};

// The main window, from start-up to the end of the process.
extern TForm1* Form1;
// The list that the running command generated and sorts; empty between commands.
extern std::unique_ptr<TStringList> ListUnderTest;
// The tick counter's value just before the sort.
extern uint32_t StartTick;
// Where the command reads the millisecond tick counter; GetTickCount unless a test replaces it.
extern uint32_t (*ReadTickCounter)();

// A sort routine: the list, the sort depth and the direction (1 ascending, 0 descending).
using TSortRoutine = void (*)(TStringList& list, int32_t depth, uint8_t direction);

// Makes a random list, waits for the user's confirmation, times its sort with the routine, reports
// the result line built from resultFormat in the status bar and on the clipboard, and lists the
// sorted strings when asked. A failure releases the list and puts the default cursor back before
// it passes on.
void RunBenchmarkCommand(std::string_view sortText, TSortRoutine sortRoutine, std::string_view resultFormat);

// Turns the hourglass into the default cursor, and any other cursor into the hourglass.
void ToggleBusyCursor();

// A new list of count random strings of the given length, listed unsorted in ListBox1 when the
// listing box is ticked; ListBox1 is cleared in any case.
std::unique_ptr<TStringList> GenerateRandomStringList(int32_t count, int32_t length);

}  // namespace ombrelis
