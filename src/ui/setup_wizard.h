#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The first-run wizard: company, logo and master password in four pages. It ends accepted only when
// everything it collected has been stored.
class SetupWizard final : public QDialog {
    Q_OBJECT

public:
    explicit SetupWizard(QWidget* parent = nullptr);
    void setVisible(bool visible) override;

private slots:
    void next_page();
    void previous_page();
    void show_password_strength(const QString& password);
    void choose_logo();

private:
    void setup_ui();
    void fit_height();
    QWidget* create_welcome_page();
    QWidget* create_company_page();
    QWidget* create_logo_page();
    QWidget* create_password_page();

    void show_page(int index);
    void name_next_button(const QString& text, const QString& object_name);
    void finish_setup();

    std::optional<QString> logo_path_;
    // This ledger's own recovery phrase, shown on the last page and stored by the finish.
    QString recovery_phrase_;

    QProgressBar* progress_bar_ = nullptr;
    QLabel* title_label_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* pages_area_ = nullptr;
    QPushButton* back_button_ = nullptr;
    QPushButton* next_button_ = nullptr;

    QLineEdit* firma_adi_input_ = nullptr;
    QLineEdit* yetkili_input_ = nullptr;
    QLineEdit* telefon_input_ = nullptr;
    QPlainTextEdit* adres_input_ = nullptr;

    QLabel* logo_preview_ = nullptr;

    QLineEdit* password_input_ = nullptr;
    QLineEdit* password_confirm_input_ = nullptr;
    QLabel* strength_label_ = nullptr;
};
