#pragma once

#include <QDialog>
#include <QVariantMap>

class DatabaseManager;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Sends one account's statement of every transaction as a PDF attachment, with the SMTP settings of
// the settings store. exec() is accepted only after a successful send.
class EmailDialog final : public QDialog {
    Q_OBJECT

public:
    explicit EmailDialog(qint64 cari_id, QWidget* parent = nullptr);

    // Tests only: the authority the local test server's certificate is signed by.
    void set_ca_file(const QString& path) { ca_file_ = path; }

public slots:
    void send_email();

private:
    void setup_ui();

    DatabaseManager& db;
    qint64 cari_id;
    QVariantMap cari;
    QVariantMap firma;
    QString ca_file_;

    QLineEdit* email_input = nullptr;
    QLineEdit* subject_input = nullptr;
    QPlainTextEdit* message_input = nullptr;
};
