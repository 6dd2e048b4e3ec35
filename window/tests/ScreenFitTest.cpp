// Where the window goes on screens of every common size, at one and two device pixels per pixel.
// The placement itself is tested on given available areas; the real window on the screen that the
// offscreen platform was started with (ctest runs this program once per screen).
#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QTest>

#include "window/Desktop.h"
#include "window/ScreenFit.h"
#include "window/uOmbrelis.h"

using namespace ombrelis;

namespace {

// The window's place and outer size at 96 dots per inch, its frame included.
const QRect kPlacedFrame(154, 312, 1018, 547);
const QPoint kPlace(154, 312);
const QSize kClientSize(1002, 509);

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void fitFrameInto_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    // A screen at scale 2 offers half its pixels in each direction.
    QTest::newRow("1920x1080 scale 1: unchanged") << kPlacedFrame << QRect(0, 0, 1920, 1080) << kPlacedFrame;
    QTest::newRow("1366x768 scale 1: moves up")
        << kPlacedFrame << QRect(0, 0, 1366, 768) << QRect(154, 221, 1018, 547);
    QTest::newRow("1280x720 scale 1: moves up")
        << kPlacedFrame << QRect(0, 0, 1280, 720) << QRect(154, 173, 1018, 547);
    QTest::newRow("1920x1080 scale 2: shrinks to the area")
        << kPlacedFrame << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540);
    QTest::newRow("1366x768 scale 2: shrinks to the area")
        << kPlacedFrame << QRect(0, 0, 683, 384) << QRect(0, 0, 683, 384);
    QTest::newRow("1280x720 scale 2: shrinks to the area")
        << kPlacedFrame << QRect(0, 0, 640, 360) << QRect(0, 0, 640, 360);
    QTest::newRow("panel at the bottom: moves above it")
        << kPlacedFrame << QRect(0, 0, 1366, 740) << QRect(154, 193, 1018, 547);
    QTest::newRow("panel at the top: stays below it")
        << QRect(154, 10, 1018, 547) << QRect(0, 32, 1366, 736) << QRect(154, 32, 1018, 547);
    QTest::newRow("left of the area: moves right")
        << QRect(-40, 312, 1018, 547) << QRect(0, 0, 1920, 1080) << QRect(0, 312, 1018, 547);
    QTest::newRow("second screen on the right")
        << kPlacedFrame << QRect(1920, 0, 1280, 1024) << QRect(1920, 312, 1018, 547);
    QTest::newRow("too narrow only: keeps its height and place")
        << kPlacedFrame << QRect(0, 0, 800, 1080) << QRect(0, 312, 800, 547);
    QTest::newRow("exactly the area's size")
        << QRect(0, 0, 1018, 547) << QRect(0, 0, 1018, 547) << QRect(0, 0, 1018, 547);
  }
  void fitFrameInto() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(FitFrameInto(frame, available), fitted);
  }

  // The window as the program starts it, on the offscreen platform's screen.
  void windowStaysWhollyOnItsScreen() {
    TForm1 form;
    Form1 = &form;
    KeepOnScreen(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    VerifyTheScreenAsked(*form.screen());
    const QMargins frameMargins(form.geometry().left() - form.frameGeometry().left(),
                                form.geometry().top() - form.frameGeometry().top(),
                                form.frameGeometry().right() - form.geometry().right(),
                                form.frameGeometry().bottom() - form.geometry().bottom());
    const QRect placed(kPlace, kClientSize.grownBy(frameMargins));
    QTRY_VERIFY2(available.contains(form.frameGeometry()), qPrintable(Describe(form, available)));
    if (available.contains(placed)) {
      QCOMPARE(form.frameGeometry(), placed);
      QCOMPARE(form.size(), kClientSize);
    } else if (placed.width() <= available.width() && placed.height() <= available.height()) {
      QCOMPARE(form.size(), kClientSize);
    } else {
      QCOMPARE(form.frameGeometry().size(), placed.size().boundedTo(available.size()));
    }
    // The result line's status bar runs along the bottom, inside the screen.
    const QRect statusBar(form.StatusBar1->mapToGlobal(QPoint(0, 0)), form.StatusBar1->size());
    QVERIFY2(available.contains(statusBar), qPrintable(Describe(form, available)));
    QCOMPARE(statusBar.bottom(), form.geometry().bottom());
    Form1 = nullptr;
  }

  void windowCarriesTheApplicationIcon() {
    const QIcon icon = ApplicationIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    const QImage small = icon.pixmap(QSize(16, 16), 1.0).toImage();
    QCOMPARE(small.size(), QSize(16, 16));
    // The picture fills the middle and leaves the rounded corners clear.
    QVERIFY(qAlpha(small.pixel(8, 8)) > 200);
    QCOMPARE(qAlpha(small.pixel(0, 0)), 0);
  }

 private:
  // The screen in device pixels that ctest asked the offscreen platform for, if any.
  static void VerifyTheScreenAsked(const QScreen& screen) {
    const QString asked = qEnvironmentVariable("OMBRELIS_TEST_SCREEN");
    if (asked.isEmpty()) return;
    const QSize devicePixels = screen.geometry().size() * screen.devicePixelRatio();
    QCOMPARE(QString("%1x%2").arg(devicePixels.width()).arg(devicePixels.height()), asked);
  }

  static QString Describe(const QWidget& form, const QRect& available) {
    const QRect frame = form.frameGeometry();
    return QString("frame %1,%2 %3x%4 on the available area %5,%6 %7x%8")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(available.x())
        .arg(available.y())
        .arg(available.width())
        .arg(available.height());
  }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
