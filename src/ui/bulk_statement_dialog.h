#pragma once

#include "utils/bulk_statement.h"

#include <QDialog>
#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QCloseEvent;

// Every debtor's statement by e-mail in one run: the accounts with a balance above zero to tick, one
// subject and message for all, a preview, the run with its progress and a summary at the end.
class BulkStatementDialog final : public QDialog {
    Q_OBJECT

public:
    explicit BulkStatementDialog(QWidget* parent = nullptr);
    ~BulkStatementDialog() override;

    // Tests only: trust this authority for the SMTP server; verification stays on.
    void set_ca_file(const QString& path) { ca_file_ = path; }
    // Starts a run over the ticked accounts (after the operator confirms).
    void send_all();
    void cancel_run();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void setup_ui();
    void load_accounts();
    void apply_filters();
    void update_preview();
    void update_selection_count();
    void set_all_checked(bool checked);
    QList<bulk_statement::Account> selected_accounts() const;
    void run_progress(int done, int total);
    void run_finished();
    void show_summary(const QList<bulk_statement::Entry>& entries);
    void set_running(bool running);

    QList<bulk_statement::Account> accounts_;
    bulk_statement::Session session_;
    bulk_statement::Values values_;
    std::unique_ptr<bulk_statement::Run> run_;
    QString ca_file_;
    bool close_when_done_ = false;

    QDoubleSpinBox* min_bakiye_ = nullptr;
    QComboBox* min_yas_ = nullptr;
    QLabel* selection_label_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTableWidget* summary_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QTextBrowser* preview_ = nullptr;
    QCheckBox* resend_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};
