// The account-list export of the main window.
#include "ui/main_window.h"

#include "ui/prompts.h"
#include "utils/excel_exporter.h"
#include "utils/files.h"

void MainWindow::export_to_excel() {
    const QString firma_adi = firma ? firma->value(QStringLiteral("firma_adi")).toString() : QString();
    // A bare name: the dialog starts in the working folder.
    const std::optional<QString> path =
        prompts::save_file(this, QStringLiteral("Excel Dosyası Kaydet"),
                           files::safe_file_name(QStringLiteral("cari_listesi_") + firma_adi + QStringLiteral(".xlsx")),
                           QStringLiteral("Excel Dosyaları (*.xlsx)"));
    if (!path) {
        return;
    }
    try {
        // The whole list, whatever the search field narrows the window to.
        const auto cariler = db->cari_listele(firma_id);
        ExcelExporter exporter;
        if (exporter.cari_listesini_export(*path, cariler, firma_adi)) {
            prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("Excel dosyası oluşturuldu!"));
        } else {
            prompts::warning(this, QStringLiteral("Hata"), ExcelExporter::failure_text());
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Export hatası:"), failure));
    }
}
