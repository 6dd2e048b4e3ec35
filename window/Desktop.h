#pragma once
// What the window needs of the desktop besides its controls: the application's title and icon,
// message boxes, the handler that turns a failed command into an error box, the application-wide cursor
// and the clipboard. Texts are UTF-8.

#include <functional>
#include <string_view>

#include <QIcon>
#include <QString>

namespace ombrelis {

// The title of a program file: its name without folder, cut at the first dot, with its first
// letter as it is and the other letters in lower case.
QString ApplicationTitleFromPath(const QString& programFile);
// The running program's title; message boxes carry it as their caption.
QString ApplicationTitle();

// The application's icon, drawn from its scalable picture at the sizes that desktops ask for.
QIcon ApplicationIcon();

// A modal box with the text, no icon and one "OK" button, centred on the screen; returns when the
// box is closed, however it is closed.
void ShowMessage(std::string_view text);

// Runs an action started from the event loop. A failure ends it and shows its message in an error
// box (a general one for a failure that carries none), so that no exception reaches the event loop
// and the window stays usable.
void RunHandlingExceptions(const std::function<void()>& action);

// The application-wide cursor, with a change showing at once.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;
TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

// Replaces the clipboard's whole contents with the plain text.
void SetClipboardText(std::string_view text);

}  // namespace ombrelis
