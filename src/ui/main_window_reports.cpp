// The reports command of the main window.
#include "ui/main_window.h"

#include "ui/bulk_statement_dialog.h"
#include "ui/prompts.h"
#include "ui/reports_dialog.h"

// ReportsDialog queries the ledger while it is being constructed and throws when no company is
// stored, so the constructor belongs inside the try together with exec().
void MainWindow::raporlar_ac() {
    try {
        ReportsDialog dialog(this);
        dialog.exec();
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Raporlar açılamadı:"), failure));
    }
}

// As above, a throw while the dialog is being built ends in a message box.
void MainWindow::toplu_ekstre_ac() {
    try {
        BulkStatementDialog dialog(this);
        dialog.exec();
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Toplu ekstre penceresi açılamadı:"), failure));
    }
}
