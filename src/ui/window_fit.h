#pragma once

#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

// Keeps every window within the screen it opens on. A window keeps its preferred size where the screen has
// room; where it has not, it asks for no more than the screen's available geometry and opens at that size,
// and its content scrolls (or its tables shrink) so that every button stays reachable.
namespace window_fit {

// The available geometry (without panels and docks) of the screen `window` opens on.
QRect available_geometry(const QWidget* window);

// Sets the window's least size to `least` bounded by the screen, and its size to `preferred` (at least
// `least`) bounded likewise. Call once the window's layout is built.
void fit(QWidget* window, QSize least, QSize preferred = {});

// Puts content into a frameless scroll area that scrolls only where the window is smaller than content's
// least size; its parts grow with the window as before.
QScrollArea* scrolling(QWidget* content);

} // namespace window_fit
