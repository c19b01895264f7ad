// The real start-up sequence on the ledger of $HOME, logged in by itself: once the main window shows,
// prints the process's peak memory and ends. Run by bench_memory.
//
//   memory_program PASSWORD
#include "memory_report.h"
#include "startup.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kuvelta Veresiye 2.0"));
    QApplication::setOrganizationName(QStringLiteral("Kuvelta"));
    const QString password = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    // Types the password into the login dialog and presses Return, as the operator would.
    auto* login = new QTimer(&app);
    QObject::connect(login, &QTimer::timeout, &app, [login, password] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* field = modal ? modal->findChild<QLineEdit*>() : nullptr;
        if (!field) {
            return;
        }
        login->stop();
        field->setText(password);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    });
    login->start(20);
    report_peak_when([]() -> QWidget* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<MainWindow*>(widget)) {
                return window;
            }
        }
        return nullptr;
    });
    return run_startup();
}
