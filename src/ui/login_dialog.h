#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The password dialog shown before the main window; it ends accepted only after a successful login.
class LoginDialog final : public QDialog {
    Q_OBJECT

public:
    explicit LoginDialog(QWidget* parent = nullptr);

signals:
    void login_successful();

private slots:
    void attempt_login();

private:
    void setup_ui();
    void load_logo();

    QLabel* logo_label_ = nullptr;
    QLineEdit* password_input_ = nullptr;
    QPushButton* login_button_ = nullptr;
};
