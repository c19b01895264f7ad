#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kuvelta Veresiye 2.0"));
    QApplication::setOrganizationName(QStringLiteral("Kuvelta"));
    return run_startup();
}
