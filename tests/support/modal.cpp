/*
 * Waits for a modal window by polling with timers rather than blocking. when_modal_opens() stores
 * the request and returns; poll() then re-arms itself, and because timers also fire inside a
 * dialog's own exec() loop, it can reach a window that is blocking its caller. The shared
 * Expectation lives as long as a pending timer holds it.
 */
#include "support/modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A window that opens after the wait has failed the test is closed, so its exec() cannot hang the run.
constexpr int kLateWindowWatchMs = 60000;

struct Expectation {
    // A QPointer turns null if that widget is destroyed, so no stale address is compared.
    QPointer<QWidget> before;
    std::function<void(QWidget*)> action;
    QElapsedTimer clock;
    int timeout_ms = 0;
    QByteArray test_function;
    bool failed = false;
};

void poll(const std::shared_ptr<Expectation>& expected) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != expected->before.data()) {
        if (expected->failed) {
            modal->close();
        } else {
            expected->action(modal);
        }
        // Not re-arming ends the watch: one request handles one window.
        return;
    }
    if (!expected->failed && expected->clock.elapsed() > expected->timeout_ms) {
        expected->failed = true;
        const QByteArray message = "when_modal_opens: no modal window opened within " +
                                   QByteArray::number(expected->timeout_ms) + " ms (waited in " +
                                   expected->test_function + ")";
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
    // With the default 5000 ms the failure is recorded after 5 s, yet polling goes on until 65 s.
    if (expected->clock.elapsed() > expected->timeout_ms + kLateWindowWatchMs) {
        return;
    }
    QTimer::singleShot(10, qApp, [expected] { poll(expected); });
}

} // namespace

void when_modal_opens(std::function<void(QWidget*)> action, int timeout_ms) {
    auto expected = std::make_shared<Expectation>();
    expected->before = QApplication::activeModalWidget();
    expected->action = std::move(action);
    expected->timeout_ms = timeout_ms;
    expected->test_function = QTest::currentTestFunction() ? QTest::currentTestFunction() : "";
    expected->clock.start();
    QTimer::singleShot(0, qApp, [expected] { poll(expected); });
}
