#include "support/modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

void poll(QPointer<QWidget> before, std::function<void(QWidget*)> action, std::shared_ptr<QElapsedTimer> clock,
          int timeout_ms) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != before.data()) {
        action(modal);
        return;
    }
    if (clock->elapsed() > timeout_ms) {
        qWarning("when_modal_opens: no modal window appeared");
        return;
    }
    QTimer::singleShot(10, qApp, [=] { poll(before, action, clock, timeout_ms); });
}

} // namespace

void when_modal_opens(std::function<void(QWidget*)> action, int timeout_ms) {
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QTimer::singleShot(0, qApp, [=] { poll(before, action, clock, timeout_ms); });
}
