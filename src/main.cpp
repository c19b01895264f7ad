#include "startup.h"
#include "utils/maker.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

namespace {

// Every size rendered into the program, so each place (title bar, task switcher) picks a sharp one.
QIcon application_icon() {
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next() + QLatin1Char('/') + QString::fromLatin1(maker::kAppId) + QStringLiteral(".png"));
    }
    return icon;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kuvelta Veresiye 2.0"));
    QApplication::setOrganizationName(QStringLiteral("Kuvelta"));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(maker::kAppId));
    QApplication::setWindowIcon(application_icon());
    return run_startup();
}
