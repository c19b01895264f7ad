#include "startup.h"

#include "database/db_manager.h"
#include "ui/main_window.h"
#include "ui/prompts.h"

#include <QApplication>

int run_startup() {
    try {
        DatabaseManager::instance();
        MainWindow window;
        window.show();
        return QApplication::exec();
    } catch (const std::exception& failure) {
        prompts::critical(nullptr, QStringLiteral("Kritik Hata"),
                          QStringLiteral("Uygulama başlatılırken hata oluştu:\n\n") + QString::fromUtf8(failure.what()) +
                              QStringLiteral("\n\nLütfen destek ekibiyle iletişime geçin."));
        return 1;
    }
}
