// The reports command of the main window.
#include "ui/main_window.h"

#include "ui/prompts.h"
#include "ui/reports_dialog.h"

void MainWindow::raporlar_ac() {
    try {
        ReportsDialog dialog(this);
        dialog.exec();
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Raporlar açılamadı:"), failure));
    }
}
