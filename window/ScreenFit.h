#pragma once
// Keeps a top-level window wholly within its screen's available area (the screen less its panels).
// Where the window fits, it stays where it was placed; where only its place is wrong, it moves just
// enough; only along a side longer than the area is it cut down to the area.

#include <QRect>

class QWidget;

namespace ombrelis {

// Where a window's frame of that geometry goes within the available area.
QRect FitFrameInto(const QRect& frame, const QRect& available);

// Fits the window when it is shown, when its frame becomes known or changes (a window manager adds
// its decorations only after the window is shown), when it goes to another screen and when that
// screen's available area changes.
void KeepOnScreen(QWidget& window);

}  // namespace ombrelis
