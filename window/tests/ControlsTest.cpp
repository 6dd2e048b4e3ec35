/*
 * Checks the window's controls and the desktop functions with Qt Test, which runs each private
 * slot as a test and repeats it for every row that the slot of the same name ending in _data
 * supplies. The list box tests rest on one distinction: Count and Get see an added line at once,
 * while the view's model reports it only after the event loop has turned, which QTRY_COMPARE lets
 * happen. The cursor and the clipboard belong to the whole application, so their tests first put
 * in place something that must be replaced.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "system/Exceptions.h"
#include "window/Controls.h"
#include "window/Desktop.h"

using namespace ombrelis;

class ControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void windows1252Texts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("Abcz") << QString("Abcz");
    // A hex escape takes in every hex digit that follows. The t ends this one, where a letter from
    // a to f would become part of the number.
    QTest::newRow("Latin-1 letters") << QByteArray("\xC9t\xE9") << QString("Été");
    QTest::newRow("euro and ligature") << QByteArray("\x80\x9C") << QString("€œ");
    // The code page assigns no character to 0x81; it must come out as U+0081 rather than be
    // dropped or replaced.
    QTest::newRow("undefined code kept") << QByteArray("\x81") << QString(QChar(0x81));
    QTest::newRow("quotes and dash") << QByteArray("\x93x\x94\x96") << QString("“x”–");
    QTest::newRow("empty") << QByteArray() << QString();
  }
  void windows1252Texts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromWindows1252(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))), text);
  }

  void listBoxLinesShareTheStrings() {
    TListBoxStrings lines;
    const AnsiString line("Abcdef");
    lines.Add(line);
    QCOMPARE(lines.Get(0).Data(), line.Data());
  }

  // The rows must follow the order of the calls: "First" at 0, the shared list at 1 and 2, the
  // list handed over at 3 to 5.
  void listsAddedWholeShareOrTakeOverTheirStrings() {
    TListBoxStrings lines;
    lines.Add(AnsiString("First"));
    TStringList shared;
    for (const char* line : {"Abc", "Def"}) shared.Add(AnsiString(line));
    lines.AddAll(shared);
    QCOMPARE(shared.Count(), 2);
    QCOMPARE(lines.Count(), 3);
    QCOMPARE(lines.Get(0).View(), std::string_view("First"));
    for (int32_t i = 0; i < 2; ++i) QCOMPARE(lines.Get(i + 1).Data(), shared.Get(i).Data());

    TStringList handedOver;
    for (const char* line : {"Ghi", "Jkl", "Mno"}) handedOver.Add(AnsiString(line));
    // Read before the move, because the list is empty afterwards and has no strings left to ask.
    const char* const characters[] = {handedOver.Get(0).Data(), handedOver.Get(1).Data(),
                                      handedOver.Get(2).Data()};
    lines.AddAll(std::move(handedOver));
    QCOMPARE(handedOver.Count(), 0);
    QCOMPARE(lines.Count(), 6);
    for (int32_t i = 0; i < 3; ++i) QCOMPARE(lines.Get(i + 3).Data(), characters[i]);
    QCOMPARE(lines.Get(5).View(), std::string_view("Mno"));
    // The list added by sharing must still be readable after a second list has been appended
    // behind its strings.
    QCOMPARE(shared.Get(1).View(), std::string_view("Def"));
  }

  // As the window lists its sorted list: the list box was cleared just before.
  void listHandedOverToAClearedListBoxKeepsItsCharacters() {
    // Clear puts a new string list in place of the old one, so the strings handed over start at
    // row 0 and not behind "Old".
    TListBoxStrings lines;
    lines.Add(AnsiString("Old"));
    lines.Clear();
    TStringList handedOver;
    for (const char* line : {"Ghi", "Jkl"}) handedOver.Add(AnsiString(line));
    const char* const characters[] = {handedOver.Get(0).Data(), handedOver.Get(1).Data()};
    lines.AddAll(std::move(handedOver));
    QCOMPARE(handedOver.Count(), 0);
    QCOMPARE(lines.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) QCOMPARE(lines.Get(i).Data(), characters[i]);
    QCOMPARE(lines.Get(1).View(), std::string_view("Jkl"));
  }

  // Both lists are added before the event loop turns. The second call finds a showing already
  // pending and queues no other, so rows 0 to 1999 appear in a single insertion.
  void listsAddedWholeShowAfterTheTurn() {
    TListBox listBox(nullptr);
    TListBoxStrings& lines = listBox.Items();
    TStringList list;
    for (int i = 0; i < 1000; ++i) list.Add(AnsiString(std::to_string(i)));
    lines.AddAll(list);
    lines.AddAll(std::move(list));
    QCOMPARE(lines.Count(), 2000);
    // The model still reports no rows here, although Count is already 2000: a view must not hear
    // of rows before they are announced to it.
    QCOMPARE(listBox.model()->rowCount(), 0);
    QTRY_COMPARE(listBox.model()->rowCount(), 2000);
    // Row 999 is the last line of the shared copy and row 1000 the first of the list handed over,
    // so the two calls meet without a gap or an overlap.
    QCOMPARE(listBox.model()->index(999, 0).data().toString(), QString("999"));
    QCOMPARE(listBox.model()->index(1000, 0).data().toString(), QString("0"));
  }

  // A thousand separate calls to Add queue one showing between them, since only the first finds
  // none pending.
  void addedLinesCountAtOnceAndShowAfterTheTurn() {
    TListBox listBox(nullptr);
    TListBoxStrings& lines = listBox.Items();
    for (int i = 0; i < 1000; ++i) lines.Add(AnsiString(std::to_string(i)));
    QCOMPARE(lines.Count(), 1000);
    QTRY_COMPARE(listBox.model()->rowCount(), 1000);
    QCOMPARE(listBox.model()->index(0, 0).data().toString(), QString("0"));
    QCOMPARE(listBox.model()->index(999, 0).data().toString(), QString("999"));
  }

  // The showing queued for "Pending" is still on its way after Clear. It must find "New" alone and
  // insert it as row 0, counting from the shown count that Clear set back to 0.
  void clearDropsLinesNotYetShown() {
    TListBox listBox(nullptr);
    TListBoxStrings& lines = listBox.Items();
    lines.Add(AnsiString("Old"));
    QTRY_COMPARE(listBox.model()->rowCount(), 1);
    lines.Add(AnsiString("Pending"));
    lines.Clear();
    QCOMPARE(lines.Count(), 0);
    lines.Add(AnsiString("New"));
    QTRY_COMPARE(listBox.model()->rowCount(), 1);
    QCOMPARE(listBox.model()->index(0, 0).data().toString(), QString("New"));
  }

  void listBoxRowsHaveOneHeight() {
    TListBox listBox(nullptr);
    listBox.resize(300, 200);
    // An empty line and one far wider than the box are the cases that would differ if rows were
    // sized by their text.
    for (const char* line :
         {"A", "", "Bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "C"})
      listBox.Items().Add(AnsiString(line));
    listBox.show();
    QVERIFY(QTest::qWaitForWindowExposed(&listBox));
    QTRY_COMPARE(listBox.model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
      const QRect rect = listBox.visualRect(listBox.model()->index(row, 0));
      QCOMPARE(rect.height(), TListBox::kItemHeight);
      // Rows follow each other without spacing, with tops at 0, 16, 32 and 48.
      QCOMPARE(rect.top(), row * TListBox::kItemHeight);
      QCOMPARE(rect.left(), 0);
      QCOMPARE(rect.width(), listBox.viewport()->width());
    }
    // The long line is clipped at the view's edge, so there is nothing to scroll sideways.
    QVERIFY(!listBox.horizontalScrollBar()->isVisible());
  }

  void statusTextSurvivesTemporaryMessages() {
    TStatusBar statusBar(nullptr);
    statusBar.resize(400, 19);
    // The bar has to be shown, as a child of a hidden widget never counts as visible in the check
    // below.
    statusBar.show();
    statusBar.SetSimpleText("Résultat : 12 ms");
    // What a status tip or a menu hover does to a status bar.
    statusBar.showMessage("Astuce");
    QCOMPARE(QString::fromStdString(statusBar.SimpleText()), QString("Résultat : 12 ms"));
    const auto* text = statusBar.findChild<QLabel*>();
    QVERIFY(text->isVisible());
    // The field stretches across the 400-pixel bar, leaving some room for the size grip, whatever
    // the length of its text.
    QVERIFY(text->width() > 300);
    statusBar.clearMessage();
    QCOMPARE(QString::fromStdString(statusBar.SimpleText()), QString("Résultat : 12 ms"));
  }

  void speedButtonsMakeNoShortcut_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << QString("Créer liste");
    // Qt would make Alt+T a shortcut of this caption if the button did not double its ampersand.
    QTest::newRow("ampersand") << QString("&Trier");
  }
  void speedButtonsMakeNoShortcut() {
    QFETCH(QString, caption);
    TSpeedButton button(caption, nullptr);
    QVERIFY(button.shortcut().isEmpty());
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QVERIFY(!button.autoDefault());
  }

  void applicationTitle_data() {
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain name") << QString("/usr/local/bin/Ombrelis") << QString("Ombrelis");
    QTest::newRow("upper case, extension") << QString("/opt/x/OMBRELIS.EXE") << QString("Ombrelis");
    QTest::newRow("first letter kept") << QString("ombreLIS") << QString("ombrelis");
    // The folder's own dot must not count: only "Prog.tar.gz" is cut, at its first dot.
    QTest::newRow("cut at first dot") << QString("/a.b/Prog.tar.gz") << QString("Prog");
    // Lower case must reach accented letters too: the first É stays and "TÉ" becomes "té".
    QTest::newRow("accented") << QString("/x/ÉTÉ.bin") << QString("Été");
    QTest::newRow("dot first") << QString("/x/.hidden") << QString();
  }
  void applicationTitle() {
    QFETCH(QString, programFile);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFromPath(programFile), title);
  }

  // The shape is compared only where an override is expected, so the 0 in the default row is not
  // used.
  void screenCursor_data() {
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("overridden");
    QTest::addColumn<int>("shape");
    QTest::newRow("default") << crDefault << false << 0;
    QTest::newRow("arrow") << crArrow << true << int(Qt::ArrowCursor);
    QTest::newRow("hourglass") << crHourGlass << true << int(Qt::WaitCursor);
  }
  void screenCursor() {
    QFETCH(int, cursor);
    QFETCH(bool, overridden);
    QFETCH(int, shape);
    // Cursors pushed by others are replaced, not stacked under.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    // With two cursors stacked, taking off just one would leave the I-beam showing, and the
    // default row would fail.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    SetScreenCursor(cursor);
    QCOMPARE(ScreenCursor(), cursor);
    QCOMPARE(QGuiApplication::overrideCursor() != nullptr, overridden);
    if (overridden) QCOMPARE(int(QGuiApplication::overrideCursor()->shape()), shape);
    // Also leaves no override behind for the next row or test.
    SetScreenCursor(crDefault);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void clipboardText() {
    QGuiApplication::clipboard()->setText("avant");
    // The accented letter shows that the bytes are read as UTF-8.
    SetClipboardText("200 x 250 caractères");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("200 x 250 caractères"));
  }
};

// Supplies a main that creates the QApplication, which the widgets, the cursor and the clipboard
// need. The generated file included after it holds the meta-object code of the test class, as that
// class is declared in a source file and not in a header.
QTEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
