// The year-end carry-over command of the main window.
#include "ui/main_window.h"

#include "ui/prompts.h"
#include "utils/year_end.h"

#include <QDate>

// Goes through two prompts before anything is changed: a confirmation and the choice of the year.
// Leaving either one ends the command with the ledger untouched.
void MainWindow::yil_devri_baslat() {
    const QMessageBox::StandardButton answer = prompts::warning_question(
        this, QStringLiteral("Yıl Sonu Devir İşlemi"),
        QStringLiteral("Bu işlem veritabanını temizleyecek ve tüm geçmiş hareketleri ARŞİVE taşıyacaktır.\n\n"
                       "Yeni yıla sadece 'Devir Bakiyeleri' ile başlanacaktır.\n\n"
                       "Bu işlem geri alınamaz! Devam etmek istiyor musunuz?"));
    if (answer != QMessageBox::Yes) {
        return;
    }
    // The list holds this year and the one before, so in 2025 it offers "2025" and "2024" with
    // "2025" preselected. Typed text is refused, which keeps the year passed on to one of these
    // two.
    const int this_year = QDate::currentDate().year();
    const std::optional<QString> year = prompts::item(
        this, QStringLiteral("Devir Yılı Seçimi"), QStringLiteral("Hangi yılı arşive kaldırıp kapatmak istiyorsunuz?"),
        {QString::number(this_year), QString::number(this_year - 1)}, 0, false);
    if (!year) {
        return;
    }
    // The outcome comes back as a status, and the two failures get different boxes. Both return
    // early, so the success text with the backup path is shown for a finished run.
    const year_end::Result run = year_end::run(*db, DatabaseManager::_get_db_path(), *year);
    if (run.status == year_end::Result::Status::BackupFailed) {
        // The backup manager only reports its failure, so the box is a warning, as in the settings dialog.
        prompts::warning(this, QStringLiteral("Hata"),
                         QStringLiteral("Devir öncesi yedek alınamadığı için devir işlemi yapılmadı:\n") + run.message);
        return;
    }
    if (run.status == year_end::Result::Status::CarryOverFailed) {
        prompts::critical(this, QStringLiteral("Hata"),
                          QStringLiteral("Devir işlemi sırasında hata oluştu:\n") + run.message);
        return;
    }
    prompts::information(this, QStringLiteral("Başarılı"),
                         *year +
                             QStringLiteral(" yılı başarıyla arşivlendi ve devir işlemi tamamlandı.\n"
                                            "Program yeni dönem için hazır.\n") +
                             QStringLiteral("Devir öncesi yedek: ") + run.backup_path);
    // The window still shows the figures from before the run, so the list and the status bar are
    // both read again.
    load_cariler();
    update_status_bar();
}
