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
#include <QFutureWatcher>
#include <QLibraryInfo>
#include <QLocale>
#include <QPromise>
#include <QTranslator>

#include <optional>
#include <thread>
#include <variant>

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

const QString kFailureLead = QStringLiteral("Uygulama başlatılırken hata oluştu:\n\n");
const QString kFailureTail = QStringLiteral("\n\nLütfen destek ekibiyle iletişime geçin.");

void show_fatal(const QString& message) {
    prompts::critical(nullptr, QStringLiteral("Kritik Hata"), kFailureLead + message + kFailureTail);
}

} // namespace

// The full check of the ledger runs beside the first windows and reports here, on the GUI thread. On damage
// the "Kritik Hata" box shows above whichever window is open; once it is closed every loop that runs (the
// wizard's, the login's, the main window's or a box's) ends, and the start returns 1. The ledger is left
// as it was: every write waits for the verdict.
class DamageWatch final {
public:
    void watch(DatabaseManager& db) {
        db_ = &db;
        QObject::connect(&watcher_, &QFutureWatcher<QString>::finished, &watcher_,
                         [this] { report(watcher_.future().result()); });
        watcher_.setFuture(db.startup_check());
    }
    // True once damage was reported.
    bool damaged() const { return reported_; }
    // Waits for a check still running, so damage is never left unsaid; true when the ledger is damaged.
    bool settle() { return db_ && report(db_->startup_verdict()); }

private:
    bool report(const QString& damage) {
        if (damage.isEmpty()) {
            return false;
        }
        if (!reported_) {
            reported_ = true;
            show_fatal(QStringLiteral("Veritabanı başlatma hatası: ") + damage);
            // Only after the box: once exit() is called every nested loop returns at once, a box's too.
            QCoreApplication::exit(1);
        }
        return true;
    }

    DatabaseManager* db_ = nullptr;
    QFutureWatcher<QString> watcher_;
    bool reported_ = false;
};

// The due automatic backup, copied on a thread of its own once the check's verdict is known, so the main
// window does not wait for it. A failure is said once, when it is known, or at the end at the latest;
// damage is the DamageWatch's to report.
class BackupJob final {
public:
    explicit BackupJob(auto_backup::Plan planned, QFuture<QString> verdict) {
        promise_.start();
        QObject::connect(&watcher_, &QFutureWatcher<auto_backup::Result>::finished, &watcher_, [this] { report(); });
        watcher_.setFuture(promise_.future());
        thread_ = std::thread([this, planned = std::move(planned), verdict = std::move(verdict)] {
            promise_.addResult(auto_backup::take(planned, verdict));
            promise_.finish();
        });
    }
    ~BackupJob() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    BackupJob(const BackupJob&) = delete;
    BackupJob& operator=(const BackupJob&) = delete;

    // Waits for the copy (the program does not end in the middle of one) and says what is still unsaid.
    void finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
        report();
    }

private:
    void report() {
        if (reported_) {
            return;
        }
        reported_ = true;
        const auto_backup::Result backup = promise_.future().result();
        if (backup.status == auto_backup::Result::Status::Failed && !backup.damaged) {
            // A backup that could not be taken is said once; the program goes on either way.
            prompts::warning(nullptr, QStringLiteral("Hata"),
                             QStringLiteral("Otomatik yedek alınamadı:\n") + backup.message);
        }
    }

    QPromise<auto_backup::Result> promise_;
    QFutureWatcher<auto_backup::Result> watcher_;
    std::thread thread_;
    bool reported_ = false;
};

std::future<void> open_ledger_early() {
    return std::async(std::launch::async, [] { DatabaseManager::instance(); });
}

int run_startup(std::future<void> ledger) {
    install_qt_translation();
    install_accessible_names();
    DamageWatch damage;
    try {
        if (ledger.valid()) {
            ledger.get();
        }
        DatabaseManager& db = DatabaseManager::instance();
        // Held by this program now, so nothing here belongs to a copy still running.
        BackupManager::remove_leftovers(DatabaseManager::data_folder());
        damage.watch(db);

        if (!db.kurulum_tamamlandi_mi()) {
            apply_theme(false);
            SetupWizard wizard;
            const int result = wizard.exec();
            if (damage.damaged()) {
                return 1;
            }
            if (result != QDialog::Accepted) {
                return damage.settle() ? 1 : 0;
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
        if (damage.damaged()) {
            return 1;
        }
        if (result != QDialog::Accepted) {
            return damage.settle() ? 1 : 0;
        }

        // Settings and folder read here; the copy itself goes beside the main window.
        std::optional<BackupJob> backup;
        std::variant<auto_backup::Plan, auto_backup::Result> planned =
            auto_backup::plan(db, DatabaseManager::_get_db_path(), QDateTime::currentDateTime());
        if (auto_backup::Plan* due = std::get_if<auto_backup::Plan>(&planned)) {
            backup.emplace(std::move(*due), db.startup_check());
        } else if (std::get<auto_backup::Result>(planned).status == auto_backup::Result::Status::Failed) {
            prompts::warning(nullptr, QStringLiteral("Hata"),
                             QStringLiteral("Otomatik yedek alınamadı:\n") +
                                 std::get<auto_backup::Result>(planned).message);
        }

        MainWindow window;
        window.show();
        const int code = QApplication::exec();
        if (damage.damaged() || damage.settle()) {
            return 1;
        }
        if (backup) {
            backup->finish();
        }
        return code;
    } catch (const AlreadyRunningError& running) {
        // Not a failure: the operator started the program twice. Nothing was touched.
        prompts::warning(nullptr, QStringLiteral("Program Zaten Açık"), running.message());
        return 0;
    } catch (const std::exception& failure) {
        // A write refused because the check found damage says so through the one box of the check.
        if (damage.damaged() || damage.settle()) {
            return 1;
        }
        show_fatal(QString::fromUtf8(failure.what()));
        return 1;
    }
}
