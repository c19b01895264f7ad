// The transaction export of the detail window.
#include "ui/cari_detay.h"

#include "database/db_manager.h"
#include "ui/prompts.h"
#include "utils/excel_exporter.h"
#include "utils/files.h"
#include "utils/format.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

// Last in the commands row, after the statement buttons.
void CariDetayDialog::add_excel_button() {
    // Needs button_row_, so setup_ui has to create the row before calling this.
    auto* excel = new QPushButton(QStringLiteral("📊 Excel"), this);
    excel->setObjectName(QStringLiteral("secondaryButton"));
    excel->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 10px; font-size: 9pt; }"));
    connect(excel, &QPushButton::clicked, this, &CariDetayDialog::hareketleri_excele_aktar);
    button_row_->addWidget(excel);
}

void CariDetayDialog::hareketleri_excele_aktar() {
    try {
        // The account code C001 gives a name starting with hareketler_C001_, followed by the day
        // and .xlsx. The whole name passes through safe_file_name, because the code may hold
        // characters a file name cannot.
        const QString name =
            files::safe_file_name(QStringLiteral("hareketler_") + cari.value(QStringLiteral("cari_kodu")).toString() +
                                  QLatin1Char('_') + format::file_day(QDate::currentDate()) + QStringLiteral(".xlsx"));
        const std::optional<QString> path = prompts::save_file(this, QStringLiteral("Excel Dosyası Kaydet"),
                                                               QDir::home().filePath(QStringLiteral("Desktop/") + name),
                                                               QStringLiteral("Excel Dosyaları (*.xlsx)"));
        if (!path) {
            return;
        }
        // Rows come fresh from the database, not from the table, so the sorting chosen on screen
        // does not carry over. The empty check follows the file choice; an account without
        // transactions ends here with no export started.
        const auto hareketler = db.hareket_listele(cari_id);
        if (hareketler.size() == 0) {
            prompts::information(this, QStringLiteral("Bilgi"), QStringLiteral("Bu cariye ait hareket bulunamadı."));
            return;
        }
        ExcelExporter exporter;
        const QString baslik = cari.value(QStringLiteral("unvan")).toString() + QStringLiteral(" - Hareket Listesi");
        // Failure arrives in two ways: a false result shows the exporter's own text, an exception
        // goes to the handler below.
        if (exporter.hareket_listesi_aktar(*path, hareketler, baslik)) {
            // The path is filled in last, because a percent marker inside it, such as %2, would
            // otherwise be replaced by a later arg call.
            prompts::information(
                this, QStringLiteral("Başarılı"),
                QStringLiteral("✅ %1 hareket Excel'e aktarıldı!\n\n📁 %2").arg(hareketler.size()).arg(*path));
        } else {
            prompts::warning(this, QStringLiteral("Hata"), ExcelExporter::failure_text());
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Excel export hatası:"), failure));
    }
}
