/*
 * Finds push buttons anywhere below a window, by exact text or by the default flag, and turns a
 * failed search into a recorded test failure plus a null result.
 */
#include "support/buttons.h"

#include <QtTest>

QPushButton* button(const QWidget& window, const QString& text) {
    for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    // qFail records the failure and returns, so the caller still receives null and must check it
    // before use.
    QTest::qFail(qPrintable(QStringLiteral("no button \"%1\" in %2").arg(text, window.objectName())), __FILE__,
                 __LINE__);
    return nullptr;
}

QPushButton* button(const QWidget* window, const QString& text) {
    return button(*window, text);
}

QPushButton* default_button(const QWidget* window) {
    for (QPushButton* candidate : window->findChildren<QPushButton*>()) {
        if (candidate->isDefault()) {
            return candidate;
        }
    }
    QTest::qFail(qPrintable(QStringLiteral("no default button in %1").arg(window->objectName())), __FILE__, __LINE__);
    return nullptr;
}
