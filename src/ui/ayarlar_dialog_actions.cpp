// The settings dialog's commands: logo choice, connection test, password and recovery phrase, backup,
// restore and the save.
#include "ui/ayarlar_dialog.h"

#include "ui/prompts.h"
#include "utils/backup_manager.h"
#include "utils/email_sender.h"
#include "utils/password_rules.h"
#include "utils/settings.h"
#include "utils/settings_save.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

// Warns about a refused change of the password or the recovery phrase; true when the change may go on.
// The texts naming what is changed come from the caller.
bool change_allowed(QWidget* parent, password_rules::Check check, const QString& too_short, const QString& otherwise) {
    // Ok alone lets the change go on; each other result shows one message box and returns false,
    // so a caller needs no message of its own for a refusal.
    switch (check) {
    case password_rules::Check::Ok:
        return true;
    case password_rules::Check::Missing:
        prompts::warning(parent, QStringLiteral("Uyarı"), QStringLiteral("Lütfen tüm alanları doldurun!"));
        return false;
    case password_rules::Check::WrongCurrent:
        prompts::warning(parent, QStringLiteral("Hata"), QStringLiteral("Mevcut şifre hatalı!"));
        return false;
    case password_rules::Check::TooShort:
        prompts::warning(parent, QStringLiteral("Hata"), too_short);
        return false;
    case password_rules::Check::Mismatch:
        prompts::warning(parent, QStringLiteral("Hata"), QStringLiteral("Yeni şifreler eşleşmiyor!"));
        return false;
    case password_rules::Check::BlankEdges:
        prompts::warning(parent, QStringLiteral("Hata"),
                         QStringLiteral("Kurtarma ifadesi boşlukla başlayamaz veya bitemez!"));
        return false;
    // Takes the results not named above. Both callers pass a text saying that the new value must
    // differ from the one it may not repeat, so a new result added to Check would show that text
    // until it gets its own case.
    default:
        prompts::warning(parent, QStringLiteral("Uyarı"), otherwise);
        return false;
    }
}

} // namespace

// Writes nothing to the ledger: the choice waits as a property on the preview until save_settings
// reads it. Cancelling the file dialog leaves an earlier pending choice as it was.
void AyarlarDialog::change_logo() {
    const std::optional<QString> path = prompts::open_file(
        this, QStringLiteral("Logo Seç"), QString(), QStringLiteral("Resim Dosyaları (*.png *.jpg *.jpeg *.bmp)"));
    if (!path) {
        return;
    }
    show_logo_file(*path);
    // Replaces an earlier pending choice, a removal included, so only the last choice before the
    // save counts.
    logo_preview->setProperty(kPendingLogo, *path);
}

// Like change_logo, this only marks the preview; the stored logo stays until save_settings runs.
// Any answer but Yes leaves the preview and the pending choice untouched.
void AyarlarDialog::remove_logo() {
    if (prompts::question(this, QStringLiteral("Logo Kaldır"),
                          QStringLiteral("Logoyu kaldırmak istediğinizden emin misiniz?")) != QMessageBox::Yes) {
        return;
    }
    logo_preview->clear();
    logo_preview->setText(QStringLiteral("Logo kaldırıldı"));
    // An empty path stands for removal; no value for no change.
    logo_preview->setProperty(kPendingLogo, QString(QLatin1String("")));
}

// Tests what stands in the fields, not what is stored, so an account can be tried before it is
// saved. Nothing is written here, whether the test succeeds or fails.
void AyarlarDialog::test_smtp() {
    const QString server = smtp_server_input->text().trimmed();
    const QString user = smtp_user_input->text().trimmed();
    const QString password = smtp_password_input->text().trimmed();
    // The port needs no check of its own, as a spin box always holds a number within its range.
    if (server.isEmpty() || user.isEmpty() || password.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Tüm alan SMTP alanlarını doldurun!"));
        return;
    }
    EmailSender sender(server, smtp_port_input->value(), user, password);
    // Set only when a test has given a file; otherwise the sender is left with its own default.
    if (!smtp_ca_file_.isEmpty()) {
        sender.set_ca_file(smtp_ca_file_);
    }
    const auto [connected, message] = sender.test_connection();
    if (connected) {
        prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("SMTP bağlantısı başarılı!"));
    } else {
        prompts::warning(this, QStringLiteral("Bağlantı Hatası"), message);
    }
}

// Takes effect at once, apart from save_settings. settings_save::change_password both checks and
// writes; this method turns its result into a message. After a refusal or an exception the fields
// keep their text, so the user can correct one of them; only a success clears them.
void AyarlarDialog::change_password() {
    // The three texts are passed on untrimmed, because a space at either end may be part of a
    // password.
    const QString current = current_password_input->text();
    const QString fresh = new_password_input->text();
    const QString repeat = new_password_confirm_input->text();
    try {
        if (!change_allowed(this, settings_save::change_password(db, current, fresh, repeat),
                            QStringLiteral("Yeni şifre en az 6 karakter olmalıdır!"),
                            QStringLiteral("Yeni şifre eski şifreden farklı olmalıdır!"))) {
            return;
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Şifre değiştirme hatası:"), failure));
        return;
    }
    current_password_input->clear();
    new_password_input->clear();
    new_password_confirm_input->clear();
    prompts::information(this, QStringLiteral("Başarılı"),
                         QStringLiteral("Master password başarıyla değiştirildi!\n\n"
                                        "Bir sonraki girişte yeni şifrenizi kullanmanız gerekecektir."));
}

// Works as change_password does, with one difference: the phrase is typed once, so there is no
// repeat to compare it with.
void AyarlarDialog::change_recovery_phrase() {
    const QString current = recovery_password_input_->text();
    const QString phrase = recovery_phrase_input_->text();
    try {
        if (!change_allowed(this, settings_save::change_recovery_phrase(db, current, phrase),
                            QStringLiteral("Kurtarma ifadesi en az 6 karakter olmalıdır!"),
                            QStringLiteral("Kurtarma ifadesi master password'den farklı olmalıdır!"))) {
            return;
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Kurtarma ifadesi değiştirme hatası:"), failure));
        return;
    }
    // The database was changed through settings_save, which does not know this dialog's settings_
    // copy. The copy is brought into line before the notice is refreshed, so that the two do not
    // disagree.
    settings_.insert(settings::kRecoveryPhrase.key, phrase);
    update_recovery_notice();
    recovery_password_input_->clear();
    recovery_phrase_input_->clear();
    prompts::information(this, QStringLiteral("Başarılı"),
                         QStringLiteral("Kurtarma ifadesi başarıyla değiştirildi!\n\n"
                                        "Şifrenizi unutursanız giriş ekranında yeni ifadeyi kullanın."));
}

// Failure can come in two ways: a false result with its reason in text, shown as a warning, or an
// exception, shown as an error. On success the same text is shown below "Yedek alındı:".
void AyarlarDialog::backup_now() {
    try {
        const auto [taken, text] = BackupManager(DatabaseManager::_get_db_path()).yedek_al();
        if (taken) {
            prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("Yedek alındı:\n") + text);
        } else {
            prompts::warning(this, QStringLiteral("Hata"), text);
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Yedekleme hatası:"), failure));
    }
}

// Runs in a fixed order: choose the file, confirm, replace the ledger, note that it was replaced,
// move the password, then refill the fields. Leaving at either of the first two steps changes
// nothing.
void AyarlarDialog::restore_backup() {
    try {
        const QString db_path = DatabaseManager::_get_db_path();
        BackupManager manager(db_path);
        const std::optional<QString> path =
            prompts::open_file(this, QStringLiteral("Yedek Dosyası Seç"), manager.backup_dir(),
                               QStringLiteral("Veritabanı Dosyaları (*.db)"));
        if (!path) {
            return;
        }
        if (prompts::warning_question(this, QStringLiteral("Dikkat!"),
                                      QStringLiteral("Mevcut veritabanı seçilen yedekle değiştirilecek!\n\n"
                                                     "Bu işlem geri alınamaz. Devam etmek istiyor musunuz?")) !=
            QMessageBox::Yes) {
            return;
        }
        const auto [restored, message] = manager.geri_yukle(*path);
        // A refused restore ends here, so restored_ is not set and the fields keep what the user
        // has typed.
        if (!restored) {
            prompts::warning(this, QStringLiteral("Hata"), message);
            return;
        }
        // Set before the steps below, which may throw. If reading the restored ledger fails, the
        // opener still learns from restored() that it has to reload.
        restored_ = true;
        // A backup from an earlier version may still hold the SMTP password in clear text.
        if (const auto [moved, text] = settings::move_clear_text_password(db); !moved) {
            // Only a warning: the ledger has already been replaced, so the method goes on and
            // refills the fields.
            prompts::warning(this, QStringLiteral("Uyarı"),
                             QStringLiteral("SMTP şifresi veritabanından parola deposuna taşınamadı:\n") + text);
        }
        // The fields now show the restored ledger, so a later save cannot carry the replaced one's
        // settings into it. The look in force stays the reference for a theme change.
        firma = db.firma_getir();
        // Both firma and settings_ are renewed before load_settings runs, so neither still holds
        // data of the replaced ledger when the fields are refilled.
        settings_ = db.tum_ayarlari_getir();
        load_settings();
        prompts::information(this, QStringLiteral("Başarılı"),
                             QStringLiteral("Veritabanı geri yüklendi!\n\nProgramı yeniden başlatmanız önerilir."));
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Geri yükleme hatası:"), failure));
    }
}

// Collects the fields into one Values, writes them with a single call and closes the dialog only
// after that has succeeded. A missing company name or an exception returns early, leaving the
// dialog open with the entries and the pending logo choice intact.
void AyarlarDialog::save_settings() {
    const bool dark = tema_combo->currentIndex() == 1;
    const QVariant pending = logo_preview->property(kPendingLogo);
    // The name is required only when a company record exists. Without one the company fields are
    // not read at all and values.company stays unset.
    if (firma && firma_adi_input_->text().trimmed().isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Firma adı zorunludur!"));
        firma_adi_input_->setFocus();
        return;
    }
    settings_save::Values values;
    if (firma) {
        values.company = settings_save::Company{firma_adi_input_->text(), yetkili_input_->text(),
                                                telefon_input_->text(), adres_input_->toPlainText()};
    }
    values.dark_mode = dark;
    // Validity decides, not emptiness: an empty text is still a valid QVariant and is passed on as
    // a removal, while a property that was never set, or was reset after a save, leaves
    // values.logo alone.
    if (pending.isValid()) {
        values.logo = pending.toString();
    }
    values.smtp_server = smtp_server_input->text();
    values.smtp_port = smtp_port_input->value();
    values.smtp_user = smtp_user_input->text();
    // The password is handed over only when it was edited, so saving another setting does not
    // rewrite it. Emptying a field that was filled with a password counts as an edit too, and
    // passes an empty text.
    if (smtp_password_input->text() != loaded_password_) {
        values.smtp_password = smtp_password_input->text();
    }
    values.auto_backup = auto_backup_checkbox->isChecked();
    values.backup_interval = backup_interval_combo->currentIndex();
    try {
        settings_save::save(db, values);
        // The saved password becomes the new reference for the comparison above, so a second save
        // without an edit leaves it out.
        if (values.smtp_password) {
            loaded_password_ = *values.smtp_password;
        }
        firma = db.firma_getir();
        if (pending.isValid()) {
            // Saved: a second save in the same showing must not repeat it.
            logo_preview->setProperty(kPendingLogo, QVariant());
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Ayarlar kaydedilirken hata:"), failure));
        return;
    }
    prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("Ayarlar kaydedildi!"));
    // Announced only after a successful save. Opened light and saved dark, the dialog emits true
    // once; applied_dark_ is then true as well, so saving dark again emits nothing. It is updated
    // before the signal, so a connected slot already finds the new state.
    if (dark != applied_dark_) {
        applied_dark_ = dark;
        emit tema_degisti(dark);
    }
    accept();
}
