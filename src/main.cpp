#include "startup.h"
#include "utils/maker.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <utility>

// The window icon's pixels, compiled in (data/icon_pixels.cpp writes them): nothing is decoded or looked up
// before the first frame.
extern const int kWindowIconSize;
extern const unsigned char kWindowIconPixels[];

namespace {

QIcon application_icon() {
    const QImage pixels(kWindowIconPixels, kWindowIconSize, kWindowIconSize, QImage::Format_ARGB32_Premultiplied);
    return QIcon(QPixmap::fromImage(pixels));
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
