#include "startup.h"
#include "utils/maker.h"

#include <QApplication>
#include <QIcon>

#include <utility>

namespace {

// The one size the program carries, named with its size so nothing is read before a window needs it.
QIcon application_icon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/64/") + QString::fromLatin1(maker::kAppId) + QStringLiteral(".png"),
                 QSize(64, 64));
    return icon;
}

} // namespace

int main(int argc, char* argv[]) {
    std::future<void> ledger = open_ledger_early();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kuvelta Veresiye 2.0"));
    QApplication::setOrganizationName(QStringLiteral("Kuvelta"));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(maker::kAppId));
    QApplication::setWindowIcon(application_icon());
    return run_startup(std::move(ledger));
}
