#include "startup.h"

#include "database/db_manager.h"
#include "ui/accessibility.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/prompts.h"
#include "ui/setup_wizard.h"
#include "ui/styles.h"
#include "utils/auto_backup.h"
#include "utils/backup_manager.h"
#include "utils/security.h"
#include "utils/settings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace {

// Qt's own texts (the Yes and No of a question, the file dialog, the calendar) in Turkish too.
void install_qt_translation() {
    static QTranslator translator;
    static const bool installed =
        translator.load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&translator);
    Q_UNUSED(installed);
}

// Ledgers set up before the recovery phrase became a setting get the phrase they always had, once.
void store_missing_recovery_phrase(DatabaseManager& db) {
    if (settings::stored(db, settings::kRecoveryPhrase)) {
        return;
    }
    const std::optional<RowMap> firma = db.firma_getir();
    std::optional<qint64> firma_id;
    if (firma) {
        firma_id = firma->value(QStringLiteral("id")).toLongLong();
    }
    settings::set(db, settings::kRecoveryPhrase, settings_value::kDefaultRecoveryPhrase, firma_id);
}

// A backup that could not be taken is said once; the start goes on either way.
void take_automatic_backup(DatabaseManager& db) {
    const auto_backup::Result backup = auto_backup::run(db, DatabaseManager::_get_db_path());
    if (backup.status == auto_backup::Result::Status::Failed) {
        prompts::warning(nullptr, QStringLiteral("Hata"),
                         QStringLiteral("Otomatik yedek alınamadı:\n") + backup.message);
    }
}

} // namespace

// The full check of the ledger runs beside the first windows. When it finds damage, whichever loop
// runs (the wizard, the login, the main window or a box above them) ends, and the start fails.
class DamageWatch final {
public:
    explicit DamageWatch(DatabaseManager& db) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, &db] {
            const std::optional<QString> result = db.startup_check_result();
            if (!result) {
                return;
            }
            timer_.stop();
            if (!result->isEmpty()) {
                damage_ = *result;
                QCoreApplication::exit(1);
            }
        });
        timer_.start();
    }
    // Throws the start-up failure once damage was found.
    void raise_if_damaged() const {
        if (!damage_.isEmpty()) {
            throw DatabaseError(QStringLiteral("Veritabanı başlatma hatası: ") + damage_);
        }
    }

private:
    QTimer timer_;
    QString damage_;
};

int run_startup() {
    install_qt_translation();
    install_accessible_names();
    try {
        DatabaseManager& db = DatabaseManager::instance();
        // Held by this program now, so nothing here belongs to a copy still running.
        BackupManager::remove_leftovers(DatabaseManager::data_folder());
        DamageWatch damage(db);

        if (!db.kurulum_tamamlandi_mi()) {
            apply_theme(false);
            SetupWizard wizard;
            const int result = wizard.exec();
            damage.raise_if_damaged();
            if (result != QDialog::Accepted) {
                return 0;
            }
        }
        store_missing_recovery_phrase(db);
        // Before any backup is taken: a password an earlier version kept in the ledger must not reach one.
        if (const auto [moved, message] = settings::move_clear_text_password(db); !moved) {
            prompts::warning(nullptr, QStringLiteral("Uyarı"),
                             QStringLiteral("SMTP şifresi veritabanından parola deposuna taşınamadı:\n") + message);
        }

        // The look goes first: widgets made under the sheet are polished once, not again when it arrives.
        apply_theme(settings::get(db, settings::kDarkMode));
        LoginDialog login;
        const int result = login.exec();
        damage.raise_if_damaged();
        if (result != QDialog::Accepted) {
            return 0;
        }
        take_automatic_backup(db);

        MainWindow window;
        window.show();
        const int code = QApplication::exec();
        damage.raise_if_damaged();
        return code;
    } catch (const AlreadyRunningError& running) {
        // Not a failure: the operator started the program twice. Nothing was touched.
        prompts::warning(nullptr, QStringLiteral("Program Zaten Açık"), running.message());
        return 0;
    } catch (const std::exception& failure) {
        prompts::critical(nullptr, QStringLiteral("Kritik Hata"),
                          QStringLiteral("Uygulama başlatılırken hata oluştu:\n\n") +
                              QString::fromUtf8(failure.what()) +
                              QStringLiteral("\n\nLütfen destek ekibiyle iletişime geçin."));
        return 1;
    }
}
