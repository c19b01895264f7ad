// The year-end carry-over command of the main window.
#include "ui/main_window.h"

#include "ui/prompts.h"
#include "utils/backup_manager.h"

#include <QDate>

void MainWindow::yil_devri_baslat() {
    const QMessageBox::StandardButton answer = prompts::warning_question(
        this, QStringLiteral("Yıl Sonu Devir İşlemi"),
        QStringLiteral("Bu işlem veritabanını temizleyecek ve tüm geçmiş hareketleri ARŞİVE taşıyacaktır.\n\n"
                       "Yeni yıla sadece 'Devir Bakiyeleri' ile başlanacaktır.\n\n"
                       "Bu işlem geri alınamaz! Devam etmek istiyor musunuz?"));
    if (answer != QMessageBox::Yes) {
        return;
    }
    const int this_year = QDate::currentDate().year();
    const std::optional<QString> year = prompts::item(
        this, QStringLiteral("Devir Yılı Seçimi"), QStringLiteral("Hangi yılı arşive kaldırıp kapatmak istiyorsunuz?"),
        {QString::number(this_year), QString::number(this_year - 1)}, 0, false);
    if (!year) {
        return;
    }
    // The carry-over cannot be undone: it runs only once a backup of the ledger exists.
    const auto [backed_up, backup] = BackupManager(DatabaseManager::_get_db_path()).yedek_al();
    if (!backed_up) {
        // The backup manager only reports its failure, so the box is a warning, as in the settings dialog.
        prompts::warning(this, QStringLiteral("Hata"),
                         QStringLiteral("Devir öncesi yedek alınamadığı için devir işlemi yapılmadı:\n") + backup);
        return;
    }
    try {
        db->yil_devri_yap(*year);
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Devir işlemi sırasında hata oluştu:"), failure));
        return;
    }
    prompts::information(this, QStringLiteral("Başarılı"),
                         *year +
                             QStringLiteral(" yılı başarıyla arşivlendi ve devir işlemi tamamlandı.\n"
                                            "Program yeni dönem için hazır.\n") +
                             QStringLiteral("Devir öncesi yedek: ") + backup);
    load_cariler();
    update_status_bar();
}
