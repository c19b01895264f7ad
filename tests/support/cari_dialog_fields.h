/*
 * Typed lookups for a dialog's input widgets, so a test names a field as a function call instead
 * of repeating findChild with a string.
 */
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

// The customer dialog's fields, found by their object names.
#define VERESIYE_LINE_FIELD(name)                                                                                      \
    inline QLineEdit* name(const QWidget& dialog) {                                                                    \
        return dialog.findChild<QLineEdit*>(QStringLiteral(#name));                                                    \
    }
// The macro uses its argument as both function name and object name: cari_kodu_input(dialog)
// searches for "cari_kodu_input", and null comes back if no such child exists.
VERESIYE_LINE_FIELD(cari_kodu_input)
VERESIYE_LINE_FIELD(unvan_input)
VERESIYE_LINE_FIELD(yetkili_input)
VERESIYE_LINE_FIELD(telefon_input)
VERESIYE_LINE_FIELD(email_input)
VERESIYE_LINE_FIELD(vergi_dairesi_input)
VERESIYE_LINE_FIELD(vergi_no_input)
#undef VERESIYE_LINE_FIELD

inline QPlainTextEdit* adres_input(const QWidget& dialog) {
    return dialog.findChild<QPlainTextEdit*>(QStringLiteral("adres_input"));
}
