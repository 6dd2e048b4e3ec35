/*
 * Drives the real main form with simulated clicks, keys and field texts, and checks what it then
 * shows: captions, geometry, focus order, listed lines, status text, clipboard and message boxes.
 * The form lives in the global Form1, which init creates and cleanup deletes for every test row,
 * and the free helpers read through that pointer, so they work only in between. A command blocks
 * inside the click while its modal box is up, so a BoxAnswerer has to exist before the click; its
 * timer runs in the box's own event loop, takes a snapshot and closes the box. The tests that
 * watch the sort or the clock put their own routine or tick reader in place and leave the findings
 * in globals.
 */
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "sort/PrefixQuickSort.h"
#include "strings/AnsiCompare.h"
#include "system/Exceptions.h"
#include "system/Ticks.h"
#include "window/Desktop.h"
#include "window/uOmbrelis.h"

using namespace ombrelis;

namespace {

// Compared as a whole with the box's text, so the unaccented "chaines" here and the accented
// "chaînes" in the next constant both matter.
const QString kConfirmation = "Liste de chaines aléatoires créée : Vu ? : OK pour Trier";
const QString kCreatingList = "Création de la liste de chaînes aléatoires en cours ...";
// Fits a form whose fields still hold their start values: 200 strings of 250 characters give
// 50000. Only the milliseconds are left open, and both anchors reject any extra text.
const QRegularExpression kOmbrelisResult(
    "^200 x 250 caractères = 50000 triés par Ombrelis en [0-9]+ ms \\(Hors affichage du résultat\\)$");

// The status text comes as a std::string, which fromStdString reads as UTF-8; the accents compare
// correctly only with that encoding.
QString StatusText() { return QString::fromStdString(Form1->StatusBar1->SimpleText()); }

// The lines the list box shows once the event loop has had its turn.
QStringList ShownLines() {
  // Also runs while a box is up, when BoxAnswerer takes its snapshot, so timers and other pending
  // events can be delivered in the middle of that snapshot.
  QCoreApplication::processEvents();
  const QAbstractItemModel* model = Form1->ListBox1->model();
  QStringList lines;
  for (int row = 0; row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
  return lines;
}

// The addresses of the list box's lines' characters, smallest first; numbers, so that a failed
// comparison prints them without reading memory that may be gone.
std::vector<uintptr_t> ListedCharacters() {
  const TListBoxStrings& lines = Form1->ListBox1->Items();
  std::vector<uintptr_t> characters;
  for (int32_t i = 0; i < lines.Count(); ++i)
    characters.push_back(reinterpret_cast<uintptr_t>(lines.Get(i).Data()));
  // A sort changes the order of the strings but not their addresses, so two listings can be
  // compared only in an order of their own. Sorting also puts equal addresses side by side, which
  // the search for duplicates relies on.
  std::sort(characters.begin(), characters.end());
  return characters;
}

// Works on its own copy and compares by character code. The descending order is the ascending one
// reversed, which reverses ties as well, so as an expected result it suits only lines that are all
// different.
QStringList Sorted(QStringList lines, bool descending) {
  std::stable_sort(lines.begin(), lines.end());
  if (descending) std::reverse(lines.begin(), lines.end());
  return lines;
}

// The ways to dismiss a box. ombrelisCommand runs once with each and expects the same outcome, so
// closing the box by Escape or its frame must not cancel the sort.
enum class CloseBy { Enter, Escape, CloseButton };

// What a modal box and the window behind it showed while the box was up.
struct BoxSeen {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QStringList buttons;
  // The middle of the box with its frame, in screen coordinates.
  QPoint centre;
  QStringList listBoxLines;
  QString status;
  TCursor cursor;
  std::vector<uintptr_t> listBoxCharacters;
};

// Answers every modal box that comes up: notes what it and the window show, then closes it.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(CloseBy closeBy = CloseBy::Enter) : closeBy_(closeBy) {
    connect(&poll_, &QTimer::timeout, this, &BoxAnswerer::AnswerActiveBox);
    // Looks for a box every 5 ms. The timer fires only while some event loop runs, which during a
    // blocked click is the loop of the modal box itself.
    poll_.start(5);
  }
  // A reference to an entry holds until the next box is noted, because the vector may then move
  // its entries. Tests that click again have to fetch the entry anew.
  const std::vector<BoxSeen>& Seen() const { return seen_; }

 private:
  void AnswerActiveBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Nothing modal, a modal widget of another kind, a box not yet shown or one already dealt
    // with: leave it and look again at the next tick.
    if (!box || !box->isVisible() || box->property("answered").toBool()) return;
    // Marked before the snapshot, because taking it runs pending events. If the timer fired again
    // meanwhile, the same box would be noted twice and the tests' exact box counts would be wrong.
    box->setProperty("answered", true);
    seen_.push_back(Note(*box));
    Close(*box);
  }

  static BoxSeen Note(const QMessageBox& box) {
    QStringList buttons;
    for (const QAbstractButton* button : box.buttons()) buttons << button->text();
    // The values must follow the order of BoxSeen's members. Braces evaluate from left to right,
    // so ShownLines lets pending events run before the status, the cursor and the addresses are
    // read.
    return {box.windowTitle(), box.text(),   box.icon(),     buttons,           box.frameGeometry().center(),
            ShownLines(),      StatusText(), ScreenCursor(), ListedCharacters()};
  }

  void Close(QMessageBox& box) const {
    // Keys go to the child that has the focus, as they would from a keyboard; a box without such a
    // child takes them itself.
    QWidget* focus = box.focusWidget() ? box.focusWidget() : &box;
    switch (closeBy_) {
      case CloseBy::Enter: QTest::keyClick(focus, Qt::Key_Return); break;
      // QMessageBox takes a sole button as its escape button, so Escape and closing the window
      // both work on a box that offers just OK.
      case CloseBy::Escape: QTest::keyClick(focus, Qt::Key_Escape); break;
      case CloseBy::CloseButton: box.close(); break;
    }
  }

  CloseBy closeBy_;
  QTimer poll_;
  // One entry per box, in the order in which the boxes came up; a failed command can add an error
  // box after its confirmation.
  std::vector<BoxSeen> seen_;
};

// The listing while the confirmation box was up, and after the command.
std::pair<QStringList, QStringList> ListingsOfOneCommand(TSpeedButton* button) {
  // Without this option the command leaves the list box empty and both listings would be empty
  // too.
  Form1->ckBoxAfficherTableaux->setChecked(true);
  BoxAnswerer answerer;
  QTest::mouseClick(button, Qt::LeftButton);
  // If no box came up, the first listing is empty and the caller's check for 200 lines fails,
  // instead of front() reading an empty vector. The lines are copied, so they outlast the
  // answerer.
  const QStringList unsorted = answerer.Seen().empty() ? QStringList() : answerer.Seen().front().listBoxLines;
  return {unsorted, ShownLines()};
}

void ClickOmbrelis() { QTest::mouseClick(Form1->bnCreerListePuisTrierOmbrelis, Qt::LeftButton); }

// Push buttons and check boxes are both covered by QAbstractButton. A widget of any other kind
// gives an empty string, which matches no row of startValues, so a control of the wrong class
// fails there.
QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return {};
}

// What a sort routine found when the command called it.
struct SortCall {
  int32_t depth;
  // 1 for ascending, 0 for descending, so the opposite of the state of the descending check box.
  uint8_t direction;
  int32_t count;
  QString status;
  TCursor cursor;
  // Counted during the sort, to show that the unsorted listing has been cleared by then.
  int listBoxLines;
};
// Emptied by init, so a value here means that the routine ran in the current test.
std::optional<SortCall> lastSortCall;

// Takes the place of a sort and leaves the list in the order it came in. It reads the window at
// the moment of the call, since the status and the cursor change again once the command ends.
void RecordSortCall(TStringList& list, int32_t depth, uint8_t direction) {
  lastSortCall = SortCall{depth,        direction,      list.Count(),
                          StatusText(), ScreenCursor(), Form1->ListBox1->Items().Count()};
}

void FailOutOfMemory(TStringList&, int32_t, uint8_t) { throw std::bad_alloc(); }
// The index 5 comes back in the message that failedSortShowsTheError expects.
void FailListIndex(TStringList&, int32_t, uint8_t) { throw EStringListError(5); }
// A failure of no known kind, which carries no message.
void FailWithoutMessage(TStringList&, int32_t, uint8_t) { throw 42; }
// The rows of failedSortShowsTheError_data choose a routine by its position here, so the order of
// the two must stay in step.
constexpr TSortRoutine kFailingSorts[] = {FailOutOfMemory, FailListIndex, FailWithoutMessage};

// The text the status bar's label showed when it was last painted.
class PaintedStatus : public QObject {
 public:
  // Needs a living Form1 whose status bar already has its label, so it can be built only after
  // init. Qt drops the filter by itself when either object is destroyed.
  PaintedStatus() { Form1->StatusBar1->findChild<QLabel*>()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees the event before the label does, so this is the text about to be drawn. A
    // text that is set but not yet painted does not show up here, which is the difference from
    // StatusText.
    if (event->type() == QEvent::Paint) text = static_cast<QLabel*>(watched)->text();
    // False passes the event on; with true the label would not be painted at all.
    return false;
  }
  QString text;
};
// Present only during the test that needs it. While it is empty, ReadTicksNotingStatus notes the
// status text alone.
std::optional<PaintedStatus> paintedStatus;

// Grows by one entry with every tick read and is not emptied by init or cleanup, so a test has to
// clear both lists before its command.
QStringList statusAtTickReads;
QStringList paintedAtTickReads;
// Put in place of the tick reader to get a look at the window at the very moments when the time is
// taken. It returns the real ticks, so the command still measures a real duration.
uint32_t ReadTicksNotingStatus() {
  statusAtTickReads << StatusText();
  if (paintedStatus) paintedAtTickReads << paintedStatus->text;
  return GetTickCount();
}

uint32_t fakeTicks[2];
int fakeTickReads = 0;
// The first read gives fakeTicks[0] and later ones fakeTicks[1], as the index stops at 1. The
// counter itself goes on, so a test can check how many reads there were; it has to be set back to
// 0 beforehand.
uint32_t ReadFakeTicks() { return fakeTicks[std::min(fakeTickReads++, 1)]; }

}  // namespace

// Lets CloseBy serve as a test data column. The macro specialises a Qt template and so has to
// stand outside any other namespace.
Q_DECLARE_METATYPE(CloseBy)

class uOmbrelisTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The QuickSort follows the user's collation; the tests pin one instead of the machine's.
    SetCollationLocale("fr_FR");
  }

  // Qt Test calls this before every test function and again before every data row, so no row sees
  // the fields, options or listing of the one before.
  void init() {
    Form1 = new TForm1;
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    lastSortCall.reset();
  }

  // Runs after a failed check too. A failing QVERIFY or QCOMPARE returns from the test at once, so
  // the shared hooks are put back here rather than at the end of the tests that change them.
  void cleanup() {
    delete Form1;
    Form1 = nullptr;
    ReadTickCounter = GetTickCount;
    SetScreenCursor(crDefault);
  }

  void startValues_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Ombrelis button") << "bnCreerListePuisTrierOmbrelis"
                                     << "Créer liste de texte et trier avec Ombrelis";
    QTest::newRow("QuickSort button") << "bCreerListeTextePuisTrieQuickSort"
                                      << "Créer liste de texte et trier avec QuickSort";
    QTest::newRow("listing box") << "ckBoxAfficherTableaux"
                                 << "Afficher liste de chaînes (pour petites listes)";
    // The blanks at both ends belong to the caption and are compared with it.
    QTest::newRow("group") << "GroupBox1"
                           << " Paramètres du tri : ";
    QTest::newRow("count label") << "Label1"
                                 << "Nombre de chaînes : ";
    // The start values 200 and 250 make the product 50000 that the expected result lines contain;
    // a change here has to be carried over to them.
    QTest::newRow("count") << "edNBChaines"
                           << "200";
    QTest::newRow("length label") << "Label3"
                                  << "Longueur de chacune :";
    QTest::newRow("length") << "edLenChaines"
                            << "250";
    QTest::newRow("depth label") << "Label4"
                                 << "Profondeur du tri :";
    QTest::newRow("depth") << "edProfondeurTri"
                           << "250";
    QTest::newRow("descending box") << "ckBoxDecroissant"
                                    << "Tri Décroissant/Croissant";
  }
  void startValues() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Found by object name, so a renamed control fails the next check even if its caption is
    // right.
    const auto* control = Form1->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(ControlText(control), text);
  }

  // The form is a Qt object of its own class, which style sheets, tools and casts name.
  void formIsAQtClass() {
    QCOMPARE(Form1->metaObject()->className(), "ombrelis::TForm1");
    QWidget* window = Form1;
    QCOMPARE(qobject_cast<TForm1*>(window), Form1);
  }

  void startState() {
    QCOMPARE(Form1->windowTitle(), QString("Tri de chaînes de caractères"));
    QVERIFY(!Form1->ckBoxAfficherTableaux->isChecked());
    QVERIFY(!Form1->ckBoxDecroissant->isChecked());
    QVERIFY(ShownLines().isEmpty());
    QCOMPARE(StatusText(), QString());
    QCOMPARE(Form1->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
  }

  // Places are relative to the parent, and an empty parent name stands for the form itself.
  void geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    // The panel reaches the form's right edge, 276 + 726 = 1002, and the top of the status bar at
    // 490, which with its 19 pixels gives the form's height of 509.
    QTest::newRow("Panel3") << "Panel3"
                            << "" << QRect(276, 0, 726, 490);
    // Leaves 726 - 8 - 709 = 9 pixels on the right and 490 - 45 - 430 = 15 below, the margins that
    // resizeKeepsTheAnchors expects at other sizes.
    QTest::newRow("ListBox1") << "ListBox1"
                              << "Panel3" << QRect(8, 45, 709, 430);
    QTest::newRow("Ombrelis button") << "bnCreerListePuisTrierOmbrelis"
                                     << "" << QRect(12, 160, 253, 21);
    QTest::newRow("StatusBar1") << "StatusBar1"
                                << "" << QRect(0, 490, 1002, 19);
    QTest::newRow("listing box") << "ckBoxAfficherTableaux"
                                 << "Panel3" << QRect(10, 4, 255, 17);
    QTest::newRow("QuickSort button") << "bCreerListeTextePuisTrieQuickSort"
                                      << "" << QRect(12, 192, 253, 21);
    QTest::newRow("GroupBox1") << "GroupBox1"
                               << "" << QRect(12, 20, 253, 125);
    QTest::newRow("edNBChaines") << "edNBChaines"
                                 << "GroupBox1" << QRect(128, 19, 61, 21);
    QTest::newRow("edLenChaines") << "edLenChaines"
                                  << "GroupBox1" << QRect(128, 42, 61, 21);
    QTest::newRow("edProfondeurTri") << "edProfondeurTri"
                                     << "GroupBox1" << QRect(128, 68, 61, 21);
    QTest::newRow("descending box") << "ckBoxDecroissant"
                                    << "GroupBox1" << QRect(12, 95, 148, 17);
  }
  void geometry() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    const auto* control = Form1->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), parent.isEmpty() ? Form1 : Form1->findChild<QWidget*>(parent));
    QCOMPARE(control->geometry(), geometry);
  }

  // Labels take the size of their text, so they keep their places and stay clear of their fields.
  void labelsKeepTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("Label1") << "Label1" << QPoint(12, 23);
    QTest::newRow("Label3") << "Label3" << QPoint(12, 46);
    QTest::newRow("Label4") << "Label4" << QPoint(12, 73);
  }
  void labelsKeepTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    const auto* label = Form1->findChild<QLabel*>(name);
    QCOMPARE(label->parentWidget(), Form1->GroupBox1);
    QCOMPARE(label->pos(), place);
    // A narrower label would cut off its text.
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    // Label and field have the same parent, so their x values compare directly. The three fields
    // share the left edge 128, so one of them is enough.
    QVERIFY(label->geometry().right() < Form1->edNBChaines->x());
  }

  void windowSettings() {
    // The position is that of the frame while the size in the next check leaves the frame out, so
    // the two numbers do not describe one rectangle.
    QCOMPARE(Form1->frameGeometry().topLeft(), QPoint(154, 312));
    QCOMPARE(Form1->size(), QSize(1002, 509));
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(Form1->StatusBar1->isSizeGripEnabled());
  }

  void fonts() {
    // QFontInfo describes the font really found on the machine, not the one asked for, so a
    // missing font that is replaced by one of another pitch or size is noticed.
    const QFontInfo formFont(Form1->edNBChaines->font());
    QVERIFY(!formFont.fixedPitch());
    QCOMPARE(formFont.pixelSize(), 11);
    QCOMPARE(Form1->GroupBox1->font(), Form1->font());
    const QFontInfo listFont(Form1->ListBox1->font());
    QVERIFY(listFont.fixedPitch());
    QCOMPARE(listFont.pixelSize(), 13);
    QCOMPARE(Form1->StatusBar1->font().family(), QApplication::font().family());
    QCOMPARE(Form1->StatusBar1->font().pointSizeF(), QApplication::font().pointSizeF());
  }

  void resizeKeepsTheAnchors_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(1300, 700);
    QTest::newRow("smaller") << QSize(900, 400);
  }
  void resizeKeepsTheAnchors() {
    QFETCH(QSize, size);
    Form1->resize(size);
    const int w = size.width();
    const int h = size.height();
    // Waits for the new layout, which may follow the resize only after some events. The checks
    // after it need no waiting once the status bar is in place.
    QTRY_COMPARE(Form1->StatusBar1->geometry(), QRect(0, h - 19, w, 19));
    // At 1300 x 700 the panel starts at 574 and is 681 high, with a list box of 621. At 900 x 400
    // it starts at 174 and overlaps the group box, which ends at 265; the controls on the left
    // keep their places even then.
    QCOMPARE(Form1->Panel3->geometry(), QRect(w - 726, 0, 726, h - 19));
    QCOMPARE(Form1->ListBox1->geometry(), QRect(8, 45, 726 - 8 - 9, h - 19 - 45 - 15));
    QCOMPARE(Form1->GroupBox1->geometry(), QRect(12, 20, 253, 125));
    QCOMPARE(Form1->bnCreerListePuisTrierOmbrelis->geometry(), QRect(12, 160, 253, 21));
    QCOMPARE(Form1->bCreerListeTextePuisTrieQuickSort->geometry(), QRect(12, 192, 253, 21));
  }

  void tabOrder() {
    // Without an active window QApplication::focusWidget() is null, and the keys below would have
    // no receiver.
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QCOMPARE(QApplication::focusWidget(), Form1->ListBox1);
    // One full round: the focus starts on the list box and must be back there after six tabs. The
    // two command buttons are not part of it.
    const std::vector<QWidget*> expected = {Form1->ckBoxAfficherTableaux, Form1->edNBChaines,
                                            Form1->edLenChaines,          Form1->edProfondeurTri,
                                            Form1->ckBoxDecroissant,      Form1->ListBox1};
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
  }

  void commandButtonsAreForTheMouse() {
    for (const QPushButton* button : {static_cast<QPushButton*>(Form1->bnCreerListePuisTrierOmbrelis),
                                      static_cast<QPushButton*>(Form1->bCreerListeTextePuisTrieQuickSort)}) {
      QCOMPARE(button->focusPolicy(), Qt::NoFocus);
      QVERIFY(button->shortcut().isEmpty());
    }
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->edLenChaines->setFocus();
    BoxAnswerer answerer;
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{1});
    // Asks the form rather than the application: the form remembers its focus child even if it is
    // not the active window after the box has closed.
    QCOMPARE(Form1->focusWidget(), Form1->edLenChaines);
  }

  void ombrelisCommand_data() {
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("Enter") << CloseBy::Enter;
    QTest::newRow("Escape") << CloseBy::Escape;
    QTest::newRow("close button") << CloseBy::CloseButton;
  }
  void ombrelisCommand() {
    QFETCH(CloseBy, closeBy);
    // A known text, so that finding the result line there later proves that the command replaced
    // it.
    QGuiApplication::clipboard()->setText("avant");
    BoxAnswerer answerer(closeBy);
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{1});
    const BoxSeen& box = answerer.Seen().front();
    QCOMPARE(box.text, kConfirmation);
    QCOMPARE(box.title, ApplicationTitle());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{"OK"});
    // One pixel of difference in total is allowed, because the centre of a rectangle with an even
    // side is rounded: a width of 1366 from 0 has its centre at 682.
    QVERIFY2((box.centre - QGuiApplication::primaryScreen()->geometry().center()).manhattanLength() <= 1,
             qPrintable(QString("%1,%2").arg(box.centre.x()).arg(box.centre.y())));
    // With the listing off the status still shows the creation text while the box is up; with it
    // on, the number of lines to sort has taken its place.
    QCOMPARE(box.status, kCreatingList);
    QCOMPARE(box.cursor, crDefault);
    QVERIFY(box.listBoxLines.isEmpty());

    QVERIFY2(kOmbrelisResult.match(StatusText()).hasMatch(), qPrintable(StatusText()));
    QCOMPARE(QGuiApplication::clipboard()->text(), StatusText());
    QVERIFY(ShownLines().isEmpty());
    // The command's list must be gone once it ends, in success as in failure; the tests of failing
    // commands check the same.
    QVERIFY(!ListUnderTest);
    QCOMPARE(ScreenCursor(), crDefault);
  }

  // The routine's name in the result line differs from the text shown during the sort, so both are
  // given for each button.
  void commandsListUnsortedThenSorted_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("sortText");
    QTest::addColumn<QString>("routineName");
    const QString ombrelis = "bnCreerListePuisTrierOmbrelis";
    const QString quickSort = "bCreerListeTextePuisTrieQuickSort";
    QTest::newRow("Ombrelis ascending") << ombrelis << false << "Ombrelis en cours ..."
                                        << "Ombrelis";
    QTest::newRow("Ombrelis descending") << ombrelis << true << "Ombrelis en cours ..."
                                         << "Ombrelis";
    QTest::newRow("QuickSort ascending") << quickSort << false << "Tri QuickSort Recursif en cours ..."
                                         << "QuickSort Recursif";
    QTest::newRow("QuickSort descending") << quickSort << true << "Tri QuickSort Recursif en cours ..."
                                          << "QuickSort Recursif";
  }
  void commandsListUnsortedThenSorted() {
    QFETCH(QString, button);
    QFETCH(bool, descending);
    QFETCH(QString, sortText);
    QFETCH(QString, routineName);
    Form1->ckBoxAfficherTableaux->setChecked(true);
    Form1->ckBoxDecroissant->setChecked(descending);
    statusAtTickReads.clear();
    paintedAtTickReads.clear();
    paintedStatus.emplace();
    ReadTickCounter = ReadTicksNotingStatus;
    BoxAnswerer answerer;
    QTest::mouseClick(Form1->findChild<TSpeedButton*>(button), Qt::LeftButton);
    // Dropped before the first check, so a check that fails and returns cannot leave the filter
    // object behind for later tests.
    paintedStatus.reset();
    QCOMPARE(answerer.Seen().size(), size_t{1});
    const QStringList unsorted = answerer.Seen().front().listBoxLines;
    QCOMPARE(answerer.Seen().front().status, QString("Nombre de lignes à trier : 200"));
    QCOMPARE(unsorted.size(), 200);
    // One capital and 249 small letters make the 250 characters of the length field.
    const QRegularExpression randomString("^[A-Z][a-z]{249}$");
    for (const QString& line : unsorted) QVERIFY2(randomString.match(line).hasMatch(), qPrintable(line));
    // Rules out a list that happened to be in order already, for which the comparison after the
    // sort would prove nothing.
    QVERIFY(unsorted != Sorted(unsorted, descending));

    // Exactly two reads, one on each side of the sort, and both still see the sort text: the
    // sorted listing and the result line come after the measured time.
    QCOMPARE(statusAtTickReads, QStringList({sortText, sortText}));
    // The sort text is on the screen while the sort runs, which lets nothing be painted.
    QCOMPARE(paintedAtTickReads, QStringList({sortText, sortText}));
    const QRegularExpression result("^200 x 250 caractères = 50000 triés par " + routineName +
                                    " en [0-9]+ ms \\(Hors affichage du résultat\\)$");
    QVERIFY2(result.match(StatusText()).hasMatch(), qPrintable(StatusText()));
    QCOMPARE(QGuiApplication::clipboard()->text(), StatusText());
    // Letters of one case after an upper-case one and no ties: collation and byte order agree.
    QCOMPARE(ShownLines(), Sorted(unsorted, descending));
    QVERIFY(!ListUnderTest);
    QCOMPARE(ScreenCursor(), crDefault);
  }

  // Both listings show the very strings that were made and sorted: neither copies one.
  void listingsShowTheStringsMadeWithoutCopies() {
    Form1->ckBoxAfficherTableaux->setChecked(true);
    BoxAnswerer answerer;
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{1});
    const std::vector<uintptr_t>& unsorted = answerer.Seen().front().listBoxCharacters;
    QCOMPARE(unsorted.size(), size_t{200});
    // No two neighbours are equal, so the 200 lines have 200 separate buffers.
    QVERIFY(std::adjacent_find(unsorted.begin(), unsorted.end()) == unsorted.end());
    // The same addresses after the sort: the strings changed places but none was made anew.
    QCOMPARE(ListedCharacters(), unsorted);
  }

  void ombrelisButtonSortsStablyToTheDepth() {
    // At depth 1 just the first letter counts. With 200 strings and 26 letters there must be ties,
    // and the full comparison below shows whether tied strings keep their order.
    Form1->edProfondeurTri->setText("1");
    const auto [unsorted, sorted] = ListingsOfOneCommand(Form1->bnCreerListePuisTrierOmbrelis);
    QCOMPARE(unsorted.size(), 200);
    QStringList expected = unsorted;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return a.front() < b.front(); });
    QCOMPARE(sorted, expected);
  }

  // At depth 0 every prefix is empty and ties with every other, so the QuickSort moves the strings
  // by its own fixed pattern, whatever they hold.
  void quickSortButtonSortsWithThePrefixQuickSort() {
    Form1->edProfondeurTri->setText("0");
    const auto [unsorted, sorted] = ListingsOfOneCommand(Form1->bCreerListeTextePuisTrieQuickSort);
    QCOMPARE(unsorted.size(), 200);
    TStringList reference;
    for (const QString& line : unsorted) reference.Add(AnsiString(line.toStdString()));
    // Depth 0 and direction 1 are what the command passes for this field text and an unticked
    // descending box. Starting from the same order, the two runs have to make the same moves.
    PrefixQuickSort(reference, 0, 1);
    QStringList expected;
    for (int32_t i = 0; i < reference.Count(); ++i)
      expected << QString::fromStdString(std::string(reference.Get(i).View()));
    QCOMPARE(sorted, expected);
    // A stable sort would leave strings that all tie where they are, so a changed order shows that
    // this button does not run one.
    QVERIFY(sorted != unsorted);
  }

  void quickSortOfNoString() {
    Form1->edNBChaines->setText("0");
    Form1->ckBoxAfficherTableaux->setChecked(true);
    BoxAnswerer answerer;
    QTest::mouseClick(Form1->bCreerListeTextePuisTrieQuickSort, Qt::LeftButton);
    QCOMPARE(answerer.Seen().size(), size_t{1});
    QCOMPARE(answerer.Seen().front().text, kConfirmation);
    // Only the start is compared, since the time that follows varies from run to run.
    QVERIFY2(StatusText().startsWith("0 x 250 caractères = 0 triés par QuickSort Recursif en "),
             qPrintable(StatusText()));
    QCOMPARE(QGuiApplication::clipboard()->text(), StatusText());
    QVERIFY(ShownLines().isEmpty());
  }

  void eachGenerationClearsTheListBox() {
    Form1->ckBoxAfficherTableaux->setChecked(true);
    BoxAnswerer answerer;
    ClickOmbrelis();
    QCOMPARE(ShownLines().size(), 200);
    // The second command lists nothing itself, so the 200 lines of the first disappear only if the
    // command clears them.
    Form1->ckBoxAfficherTableaux->setChecked(false);
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{2});
    // Already empty while the confirmation is up, so the clearing belongs to the generation and
    // not to the sort.
    QVERIFY(answerer.Seen().back().listBoxLines.isEmpty());
    QCOMPARE(answerer.Seen().back().status, kCreatingList);
    QVERIFY(ShownLines().isEmpty());
  }

  void eachCommandMakesANewList() {
    Form1->ckBoxAfficherTableaux->setChecked(true);
    BoxAnswerer answerer;
    ClickOmbrelis();
    const QStringList first = ShownLines();
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{2});
    QCOMPARE(first.size(), 200);
    QCOMPARE(ShownLines().size(), 200);
    QVERIFY(ShownLines() != first);
  }

  // The result line repeats the numbers as read, while the last two columns say how many strings
  // of what length are really made. The two differ as soon as a number is negative.
  void parametersAsRead_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("linePrefix");
    QTest::addColumn<int>("strings");
    QTest::addColumn<int>("stringLength");
    QTest::newRow("no string") << "0"
                               << "250"
                               << "0 x 250 caractères = 0 triés par Ombrelis en " << 0 << 250;
    // The product is kept in 32 bits: 65536 x -65536 is -4294967296, whose low 32 bits are 0. The
    // negative length makes 65536 empty strings.
    QTest::newRow("product wraps") << "65536"
                                   << "-65536"
                                   << "65536 x -65536 caractères = 0 triés par " << 65536 << 0;
    QTest::newRow("negative length") << "200"
                                     << "-5"
                                     << "200 x -5 caractères = -1000 triés par " << 200 << 0;
    // A negative count makes no string at all, yet the line still shows it and the product -750.
    QTest::newRow("negative count") << "-3"
                                    << "250"
                                    << "-3 x 250 caractères = -750 triés par " << 0 << 250;
    // A text that is no integer, the empty one included, is read as 1.
    QTest::newRow("no integer") << "abc"
                                << ""
                                << "1 x 1 caractères = 1 triés par " << 1 << 1;
    // Leading blanks are skipped and $ starts a hexadecimal number, so the fields give 12 and 255,
    // with the product 3060.
    QTest::newRow("spaces and hex") << " 12"
                                    << "$FF"
                                    << "12 x 255 caractères = 3060 triés par " << 12 << 255;
    // Unlike a leading blank, a trailing one spoils the whole number, which then counts as 1 and
    // not 12. The prefix 0x is read as hexadecimal too.
    QTest::newRow("trailing space") << "12 "
                                    << "0x10"
                                    << "1 x 16 caractères = 16 triés par " << 1 << 16;
  }
  void parametersAsRead() {
    QFETCH(QString, count);
    QFETCH(QString, length);
    QFETCH(QString, linePrefix);
    QFETCH(int, strings);
    QFETCH(int, stringLength);
    Form1->edNBChaines->setText(count);
    Form1->edLenChaines->setText(length);
    Form1->ckBoxAfficherTableaux->setChecked(true);
    BoxAnswerer answerer;
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{1});
    QCOMPARE(answerer.Seen().front().icon, QMessageBox::NoIcon);
    QCOMPARE(answerer.Seen().front().status, QString("Nombre de lignes à trier : %1").arg(strings));
    QVERIFY2(StatusText().startsWith(linePrefix), qPrintable(StatusText()));
    const QStringList lines = ShownLines();
    QCOMPARE(lines.size(), strings);
    for (const QString& line : lines) QCOMPARE(line.size(), stringLength);
  }

  // Whatever the fields hold, each click ends in exactly one box, the confirmation with a result
  // line after it or the error box of the platform's failure, and leaves no list behind.
  void fieldsTakeAnyText_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("depth");
    QTest::newRow("ten thousand digits") << QString(10000, '9') << "250" << QString(10000, '9');
    QTest::newRow("control characters") << "1\t2\n"
                                        << "\x1b[31m"
                                        << "\r";
    QTest::newRow("other scripts") << "２００"
                                   << "٣"
                                   << "ß";
    // The two ends of the 32-bit signed range, where a depth that is negated or increased by one
    // would overflow.
    QTest::newRow("least depth") << "200"
                                 << "3"
                                 << "-2147483648";
    QTest::newRow("greatest depth") << "200"
                                    << "3"
                                    << "2147483647";
    QTest::newRow("long texts") << QString(100000, 'x') << QString(100000, '-') << QString(100000, '$');
    // Two billion strings of 250 characters: more than any machine has.
    QTest::newRow("a count that cannot fit") << "$7FFFFFFF"
                                             << "250"
                                             << "1";
    // The same 32 bits as -1. The test accepts a result line or the memory error here, as it does
    // for the other rows.
    QTest::newRow("negative count as a bit pattern") << "$FFFFFFFF"
                                                     << "250"
                                                     << "250";
    QTest::newRow("zeros") << "0"
                           << "0"
                           << "0";
  }
  void fieldsTakeAnyText() {
    QFETCH(QString, count);
    QFETCH(QString, length);
    QFETCH(QString, depth);
    Form1->edNBChaines->setText(count);
    Form1->edLenChaines->setText(length);
    Form1->edProfondeurTri->setText(depth);
    BoxAnswerer answerer;
    for (TSpeedButton* button :
         {Form1->bnCreerListePuisTrierOmbrelis, Form1->bCreerListeTextePuisTrieQuickSort}) {
      // Counted afresh for each button, so that a click which brings up two boxes, or none, is
      // noticed.
      const size_t before = answerer.Seen().size();
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(answerer.Seen().size(), before + 1);
      // Fetched again on every pass, because the next box may move the entries of the vector.
      const BoxSeen& box = answerer.Seen().back();
      if (box.text == kConfirmation) {
        QVERIFY2(StatusText().contains(" triés par "), qPrintable(StatusText()));
      } else {
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, QString("Mémoire insuffisante"));
      }
      QVERIFY(!ListUnderTest);
      // A form left disabled by a failed command would ignore the click on the second button.
      QVERIFY(Form1->isEnabled());
    }
  }

  // Clicks on both buttons in turn, each box answered as soon as it shows: every click runs its
  // command to the end, one after the other.
  void aStormOfClicksOnBothButtons() {
    constexpr int kClicks = 40;
    BoxAnswerer answerer;
    for (int k = 0; k < kClicks; ++k) {
      // Even numbers click Ombrelis and odd ones QuickSort. The last of the 40 clicks is number
      // 39, which is why the final status names the QuickSort.
      QTest::mouseClick(
          k % 2 == 0 ? Form1->bnCreerListePuisTrierOmbrelis : Form1->bCreerListeTextePuisTrieQuickSort,
          Qt::LeftButton);
    }
    QCOMPARE(answerer.Seen().size(), size_t{kClicks});
    for (const BoxSeen& box : answerer.Seen()) QCOMPARE(box.text, kConfirmation);
    QVERIFY2(StatusText().startsWith("200 x 250 caractères = 50000 triés par QuickSort Recursif en "),
             qPrintable(StatusText()));
    QVERIFY(!ListUnderTest);
  }

  void elapsedTimeWrapsWithTheCounter() {
    // Sixteen ticks before the 32-bit counter returns to 0. The second read gives 5, so the
    // unsigned difference is 16 + 5 = 21, the time in the expected line; a signed or wider
    // subtraction would not give it.
    fakeTicks[0] = 0xFFFFFFF0u;
    fakeTicks[1] = 5;
    fakeTickReads = 0;
    ReadTickCounter = ReadFakeTicks;
    BoxAnswerer answerer;
    ClickOmbrelis();
    QCOMPARE(
        StatusText(),
        QString("200 x 250 caractères = 50000 triés par Ombrelis en 21 ms (Hors affichage du résultat)"));
    QCOMPARE(StartTick, 0xFFFFFFF0u);
    QCOMPARE(fakeTickReads, 2);
  }

  void sortRoutineGetsTheSettings_data() {
    QTest::addColumn<QString>("depthText");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("direction");
    QTest::newRow("ascending") << "7" << false << 7 << 1;
    QTest::newRow("descending") << "250" << true << 250 << 0;
    // A negative depth reaches the routine as it was typed, neither raised to 0 nor refused.
    QTest::newRow("negative depth") << "-2" << true << -2 << 0;
    QTest::newRow("no integer") << "x" << false << 1 << 1;
  }
  void sortRoutineGetsTheSettings() {
    QFETCH(QString, depthText);
    QFETCH(bool, descending);
    QFETCH(int, depth);
    QFETCH(int, direction);
    Form1->edProfondeurTri->setText(depthText);
    Form1->ckBoxDecroissant->setChecked(descending);
    Form1->ckBoxAfficherTableaux->setChecked(true);
    BoxAnswerer answerer;
    // Runs the command behind the buttons with a routine and a format of the test's own. The four
    // places receive the count, the length, their product and the milliseconds, in that order.
    RunBenchmarkCommand("Tri en cours ...", RecordSortCall, "%d|%d|%d|%d");
    QVERIFY(lastSortCall);
    QCOMPARE(lastSortCall->depth, depth);
    // Widened to int, because QCOMPARE wants both sides of one type and prints an int as a number.
    QCOMPARE(int(lastSortCall->direction), direction);
    QCOMPARE(lastSortCall->count, 200);
    QCOMPARE(lastSortCall->status, QString("Tri en cours ..."));
    // The busy cursor belongs to the sort alone: while the confirmation is up, ombrelisCommand
    // finds the default one.
    QCOMPARE(lastSortCall->cursor, crHourGlass);
    QCOMPARE(lastSortCall->listBoxLines, 0);
    QVERIFY(QRegularExpression("^200\\|250\\|50000\\|[0-9]+$").match(StatusText()).hasMatch());
  }

  void failedGenerationShowsTheError() {
    QGuiApplication::clipboard()->setText("avant");
    Form1->edNBChaines->setText("2000000000");
    BoxAnswerer answerer;
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{1});
    // The first and only box is the error, so a generation that fails asks for no confirmation.
    const BoxSeen& error = answerer.Seen().front();
    QCOMPARE(error.text, QString("Mémoire insuffisante"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, ApplicationTitle());
    QCOMPARE(error.cursor, crDefault);
    // The text of the step that failed stays, since no result line is written; the clipboard is
    // left alone for the same reason.
    QCOMPARE(StatusText(), kCreatingList);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("avant"));
    QVERIFY(!ListUnderTest);

    // The same form goes on with a usable count, to show that the failure left nothing behind that
    // stops the next command.
    Form1->edNBChaines->setText("200");
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{2});
    QCOMPARE(answerer.Seen().back().text, kConfirmation);
    QVERIFY(kOmbrelisResult.match(StatusText()).hasMatch());
  }

  void failedSortShowsTheError_data() {
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("message");
    QTest::newRow("allocation") << 0 << "Mémoire insuffisante";
    QTest::newRow("list index") << 1 << "Indice de liste hors limites (5)";
    QTest::newRow("no message") << 2 << "Erreur interne inattendue";
  }
  void failedSortShowsTheError() {
    QFETCH(int, sort);
    QFETCH(QString, message);
    QGuiApplication::clipboard()->setText("avant");
    Form1->ckBoxAfficherTableaux->setChecked(true);
    BoxAnswerer answerer;
    // The routine's exception leaves RunBenchmarkCommand, which is called directly here, so the
    // wrapper is needed to turn it into an error box.
    RunHandlingExceptions(
        [sort] { RunBenchmarkCommand("Tri en cours ...", kFailingSorts[sort], "%d %d %d %d"); });
    // The confirmation comes first, since the list was made without trouble, and the error of the
    // sort second.
    QCOMPARE(answerer.Seen().size(), size_t{2});
    const BoxSeen& error = answerer.Seen().back();
    QCOMPARE(error.text, message);
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, ApplicationTitle());
    // The hourglass was on when the routine threw, so it has to be taken back before the error box
    // opens, not after it.
    QCOMPARE(error.cursor, crDefault);
    QCOMPARE(StatusText(), QString("Tri en cours ..."));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("avant"));
    QVERIFY(ShownLines().isEmpty());
    QVERIFY(!ListUnderTest);
    QCOMPARE(ScreenCursor(), crDefault);
    QVERIFY(Form1->isEnabled());

    // The next command starts afresh.
    ClickOmbrelis();
    QCOMPARE(answerer.Seen().size(), size_t{3});
    QCOMPARE(answerer.Seen().back().text, kConfirmation);
    QVERIFY2(kOmbrelisResult.match(StatusText()).hasMatch(), qPrintable(StatusText()));
    QCOMPARE(ShownLines().size(), 200);
  }

  void busyCursorToggle_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("afterOne");
    QTest::addColumn<int>("afterTwo");
    QTest::newRow("default") << crDefault << crHourGlass << crDefault;
    // The toggle does not remember the earlier cursor: an arrow turns into the hourglass and then
    // into the default, not back into an arrow.
    QTest::newRow("arrow") << crArrow << crHourGlass << crDefault;
    QTest::newRow("hourglass") << crHourGlass << crDefault << crHourGlass;
  }
  void busyCursorToggle() {
    QFETCH(int, start);
    QFETCH(int, afterOne);
    QFETCH(int, afterTwo);
    SetScreenCursor(start);
    ToggleBusyCursor();
    QCOMPARE(ScreenCursor(), afterOne);
    ToggleBusyCursor();
    QCOMPARE(ScreenCursor(), afterTwo);
  }
};

// Supplies a main that creates the QApplication and runs the private slots. The include after it
// is needed because a class with Q_OBJECT is defined in a .cpp, where moc's output has to be
// compiled along with it.
QTEST_MAIN(uOmbrelisTest)
#include "uOmbrelisTest.moc"
