#include "window/ScreenFit.h"

#include <algorithm>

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

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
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
      Fit();
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
               FrameMargins(window_) != fittedMargins_) {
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
      Fit();
    });
    WatchAvailableArea();
  }

  void WatchAvailableArea() {
    if (watchedScreen_) disconnect(watchedScreen_, nullptr, this, nullptr);
    watchedScreen_ = window_.screen();
    if (watchedScreen_) connect(watchedScreen_, &QScreen::availableGeometryChanged, this, [this] { Fit(); });
  }

  void Fit() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QMargins margins = FrameMargins(window_);
    fittedMargins_ = margins;
    const QRect frame = window_.frameGeometry();
    const QRect target = FitFrameInto(frame, screen->availableGeometry());
    if (target == frame) return;
    const QSize client = target.size().shrunkBy(margins);
    // The layout's minimum size stands only as long as the screen can show it.
    const QSize minimum = window_.minimumSize();
    if (minimum.boundedTo(client) != minimum) window_.setMinimumSize(minimum.boundedTo(client));
    window_.resize(client);
    window_.move(target.topLeft());
  }

  QWidget& window_;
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
