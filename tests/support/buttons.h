#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

// The push button among `window`'s children that shows exactly `text`; fails the calling test when there
// is none.
QPushButton* button(const QWidget& window, const QString& text);
QPushButton* button(const QWidget* window, const QString& text);
// The button Return presses; fails the calling test when there is none.
QPushButton* default_button(const QWidget* window);
