/*
 * Wraps Qt's application-wide services in plain functions that take UTF-8 text. Both ShowMessage
 * and the exception handler go through ShowBox, which runs its own event loop until the box is
 * closed. SetScreenCursor leaves at most one entry on Qt's stack of override cursors, and
 * ScreenCursor maps the top entry back through the same table.
 */
#include "window/Desktop.h"

#include <new>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>

#include "system/Exceptions.h"

namespace ombrelis {

namespace {

constexpr std::string_view kUnexpectedErrorText = "Erreur interne inattendue";

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message box takes its final size only as it is shown, so it is centred then.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = frameGeometry();
    // Moves by the distance between the centres: on a 1920 x 1080 screen at (0, 0), a 400 x 200
    // frame at (100, 100) moves by (660, 340).
    move(pos() + screen.center() - frame.center());
  }
};

void ShowBox(QMessageBox::Icon icon, std::string_view text) {
  CentredMessageBox box(icon, ApplicationTitle(), FromUtf8(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

struct CursorShape {
  TCursor cursor;
  Qt::CursorShape shape;
};
constexpr CursorShape kCursorShapes[] = {{crArrow, Qt::ArrowCursor}, {crHourGlass, Qt::WaitCursor}};

}  // namespace

QString ApplicationTitleFromPath(const QString& programFile) {
  // The folder goes first, so a dot in its name cuts nothing; a file name that begins with a dot
  // gives an empty title.
  const QString name = QFileInfo(programFile).fileName().section('.', 0, 0);
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return ApplicationTitleFromPath(QCoreApplication::applicationFilePath()); }

QIcon ApplicationIcon() {
  QSvgRenderer picture(QStringLiteral(":/ombrelis.svg"));
  QIcon icon;
  for (const int side : {16, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(side, side);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    picture.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void ShowMessage(std::string_view text) { ShowBox(QMessageBox::NoIcon, text); }

void RunHandlingExceptions(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    ShowBox(QMessageBox::Critical, error.Message());
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it and show the
    // library's what() text.
    ShowBox(QMessageBox::Critical, EOutOfMemory().Message());
  } catch (const std::exception& error) {
    ShowBox(QMessageBox::Critical, error.what());
  } catch (...) {
    ShowBox(QMessageBox::Critical, kUnexpectedErrorText);
  }
}

TCursor ScreenCursor() {
  const QCursor* override = QGuiApplication::overrideCursor();
  if (!override) return crDefault;
  for (const CursorShape& known : kCursorShapes) {
    if (known.shape == override->shape()) return known.cursor;
  }
  // An override of a shape outside the table also reads as crDefault.
  return crDefault;
}

// Empties the whole stack, cursors pushed by other code included. crDefault is not in the table,
// so it leaves no override.
void SetScreenCursor(TCursor cursor) {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  for (const CursorShape& known : kCursorShapes) {
    if (known.cursor == cursor) QGuiApplication::setOverrideCursor(known.shape);
  }
}

void SetClipboardText(std::string_view text) { QGuiApplication::clipboard()->setText(FromUtf8(text)); }

}  // namespace ombrelis
