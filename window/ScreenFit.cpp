#include "window/ScreenFit.h"

#include <algorithm>
#include <optional>

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ombrelis {

namespace {

// One side of the frame along one axis: kept where it fits, moved back inside where it sticks out,
// and cut to the area's length where it is longer.
struct Span {
  int start;
  int length;
};

Span FitSpan(Span frame, Span available) {
  const int length = std::min(frame.length, available.length);
  const int start = std::clamp(frame.start, available.start, available.start + available.length - length);
  return {start, length};
}

// The window manager's frame around the window as the platform window knows it: none until a window
// manager has framed the window.
QMargins FrameMargins(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

class ScreenKeeper : public QObject {
 public:
  explicit ScreenKeeper(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    if (event->type() == QEvent::Show) {
      FollowScreen();
      KeepPlaceAndFit();
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && placed_ &&
               FrameMargins(window_) != fittedMargins_) {
      // The place and size asked for hold until the frame is known; what was made of them with the
      // frame unknown does not.
      Fit();
    }
    return false;
  }

 private:
  void FollowScreen() {
    QWindow* handle = window_.windowHandle();
    if (!handle || followed_ == handle) return;
    followed_ = handle;
    connect(handle, &QWindow::screenChanged, this, [this] {
      WatchAvailableArea();
      KeepPlaceAndFit();
    });
    WatchAvailableArea();
  }

  void WatchAvailableArea() {
    if (watchedScreen_) disconnect(watchedScreen_, nullptr, this, nullptr);
    watchedScreen_ = window_.screen();
    if (watchedScreen_)
      connect(watchedScreen_, &QScreen::availableGeometryChanged, this, [this] { KeepPlaceAndFit(); });
  }

  // The window's place (its frame's top-left corner) and client size as they are now, which later
  // fits start from.
  void KeepPlaceAndFit() {
    placed_ = QRect(window_.pos(), window_.size());
    Fit();
  }

  void Fit() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QMargins margins = FrameMargins(window_);
    fittedMargins_ = margins;
    const QRect frame(placed_->topLeft(), placed_->size().grownBy(margins));
    const QRect target = FitFrameInto(frame, screen->availableGeometry());
    if (target == window_.frameGeometry()) return;
    const QSize client = target.size().shrunkBy(margins);
    // The layout's minimum size stands only as long as the screen can show it.
    const QSize minimum = window_.minimumSize();
    if (minimum.boundedTo(client) != minimum) window_.setMinimumSize(minimum.boundedTo(client));
    // The client area's own geometry, its place worked out from the frame's, so that the platform
    // need not tell whether a place includes the frame.
    window_.setGeometry(QRect(target.topLeft() + QPoint(margins.left(), margins.top()), client));
  }

  QWidget& window_;
  std::optional<QRect> placed_;  // from the first show on
  QMargins fittedMargins_;
  QPointer<QWindow> followed_;
  QPointer<QScreen> watchedScreen_;
};

}  // namespace

QRect FitFrameInto(const QRect& frame, const QRect& available) {
  const Span x = FitSpan({frame.x(), frame.width()}, {available.x(), available.width()});
  const Span y = FitSpan({frame.y(), frame.height()}, {available.y(), available.height()});
  return {x.start, y.start, x.length, y.length};
}

void KeepOnScreen(QWidget& window) { new ScreenKeeper(window); }

}  // namespace ombrelis
