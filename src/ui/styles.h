#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// The two application-wide looks. Both sheets have the same selectors in the same order and the same
// sizes; they differ in colours only (and the light sheet alone draws the combo-box arrow).
extern const QByteArray LIGHT_THEME;
extern const QByteArray DARK_THEME;

// The sheet of the dark look when dark_mode is true, of the light look otherwise.
QString get_theme_stylesheet(bool dark_mode = false);

// Placeholder text colour of a look. Style sheets have no placeholder rule, so it travels in the palette.
QColor placeholder_color(bool dark_mode);

// Puts a look on the whole application: the sheet and the placeholder colour. Every open window is
// restyled at once; windows created later take the same look.
void apply_theme(bool dark_mode);

// Whether the look last put on the application is the dark one.
bool dark_theme_applied();
