#pragma once

#include <QDialog>

#include <optional>

class DatabaseManager;
class QLineEdit;
class QPlainTextEdit;

// Creates an account of the company, or edits the master data of an existing one.
class CariDialog final : public QDialog {
    Q_OBJECT

public:
    // New account without cari_id, edit mode with it.
    explicit CariDialog(std::optional<qint64> company_id, std::optional<qint64> account_id = std::nullopt,
                        QWidget* parent = nullptr);

public slots:
    void save_cari();

private:
    void setup_ui();
    void load_cari_data();

    QLineEdit* cari_kodu_input = nullptr;
    QLineEdit* unvan_input = nullptr;
    QLineEdit* yetkili_input = nullptr;
    QLineEdit* telefon_input = nullptr;
    QLineEdit* email_input = nullptr;
    QLineEdit* vergi_dairesi_input = nullptr;
    QLineEdit* vergi_no_input = nullptr;
    QPlainTextEdit* adres_input = nullptr;

    DatabaseManager* db = nullptr;
    std::optional<qint64> firma_id;
    std::optional<qint64> cari_id;
    bool is_edit = false;
};
