#pragma once

#include "database/db_manager.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

// Theme, logo, master password and recovery phrase, SMTP account, automatic backups, and backup and
// restore at once. Theme, logo, SMTP and backup choices are written by "Kaydet" only.
class AyarlarDialog final : public QDialog {
    Q_OBJECT

public:
    explicit AyarlarDialog(QWidget* parent = nullptr);

    // Whether a restore replaced the ledger while the dialog was open: its opener then reloads what it shows.
    bool restored() const { return restored_; }
    // Tests only: the connection test trusts the authority in this PEM file instead of the system's.
    void set_smtp_ca_file(const QString& path) { smtp_ca_file_ = path; }

protected:
    // Return in the password-change fields runs the password change, in the recovery-phrase fields the
    // phrase change, instead of the dialog's "Kaydet".
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After a save that changed the theme; true for the dark one.
    void tema_degisti(bool dark);

public slots:
    void load_settings();
    void change_logo();
    void remove_logo();
    void test_smtp();
    void change_password();
    void change_recovery_phrase();
    void backup_now();
    void restore_backup();
    void save_settings();

private:
    // The pending logo choice, a property of the preview: no value for no change, an empty text for
    // removal, else the chosen file.
    static constexpr char kPendingLogo[] = "new_logo_path";

    void setup_ui();
    QWidget* create_appearance_tab();
    QWidget* create_security_tab();
    QWidget* create_smtp_tab();
    QWidget* create_backup_tab();
    QWidget* create_company_tab();

    // Reads the SMTP password into its field without holding the window; says in the tab when it cannot.
    void read_smtp_password();
    void show_logo_file(const QString& path);
    void update_recovery_notice();
    QString recovery_phrase() const;

    DatabaseManager& db;
    std::optional<RowMap> firma;
    QMap<QString, QString> settings_;

    QComboBox* tema_combo = nullptr;
    QLineEdit* firma_adi_input_ = nullptr;
    QLineEdit* yetkili_input_ = nullptr;
    QLineEdit* telefon_input_ = nullptr;
    QPlainTextEdit* adres_input_ = nullptr;
    QLabel* logo_preview = nullptr;
    QLineEdit* current_password_input = nullptr;
    QLineEdit* new_password_input = nullptr;
    QLineEdit* new_password_confirm_input = nullptr;
    QLineEdit* recovery_password_input_ = nullptr;
    QLineEdit* recovery_phrase_input_ = nullptr;
    QLabel* recovery_notice_ = nullptr;
    QLineEdit* smtp_server_input = nullptr;
    QSpinBox* smtp_port_input = nullptr;
    QLineEdit* smtp_user_input = nullptr;
    QLineEdit* smtp_password_input = nullptr;
    QLabel* smtp_password_status_ = nullptr;
    QCheckBox* auto_backup_checkbox = nullptr;
    QComboBox* backup_interval_combo = nullptr;

    // The theme in force when the dialog opened: a save restyles only when it differs.
    bool applied_dark_ = false;
    bool restored_ = false;
    // What the SMTP password field was filled with: a save writes the password only when the field differs.
    QString loaded_password_;
    // Counts the password reads, so that an answer to an earlier one is dropped.
    quint64 password_read_ = 0;
    QString smtp_ca_file_;
};
