/*
 * Asks for the password in a fixed-size modal dialog and closes as accepted once decide_login
 * accepts it. The constructor builds the widgets first and then loads the logo into one of them.
 * Return in the field and a click on the button both lead to attempt_login, which leaves the
 * decision to decide_login and only turns its outcome into messages, focus and closing. Every
 * outcome but acceptance leaves the dialog open.
 */
#include "ui/login_dialog.h"

#include "database/db_manager.h"
#include "ui/prompts.h"
#include "utils/files.h"
#include "utils/security.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent) {
    // Called outside the try block of load_logo, so an exception raised here leaves the
    // constructor instead of being taken for an unreadable logo.
    DatabaseManager::instance();
    setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - Giriş"));
    setFixedSize(400, 500);
    setModal(true);
    setup_ui();
    load_logo();
}

void LoginDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(40, 40, 40, 40);

    logo_label_ = new QLabel(this);
    logo_label_->setObjectName(QStringLiteral("logoLabel"));
    logo_label_->setAccessibleName(QStringLiteral("Firma logosu"));
    logo_label_->setAlignment(Qt::AlignCenter);
    logo_label_->setMinimumHeight(120);
    logo_label_->setMaximumHeight(200);
    layout->addWidget(logo_label_);

    auto* title = new QLabel(QStringLiteral("Kuvelta Veresiye 2.0"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);
    // Wide fonts do not fit the large title into the fixed width on one line; it wraps instead of clipping.
    title->setWordWrap(true);
    layout->addWidget(title);

    layout->addSpacing(20);

    auto* password_label = new QLabel(QStringLiteral("Şifre"), this);
    password_label->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 11pt;"));
    layout->addWidget(password_label);

    password_input_ = new QLineEdit(this);
    password_input_->setPlaceholderText(QStringLiteral("Şifrenizi girin..."));
    password_input_->setEchoMode(QLineEdit::Password);
    password_input_->setAccessibleName(QStringLiteral("Şifre"));
    // Ties the caption to the field, so assistive tools can relate the two.
    password_label->setBuddy(password_input_);
    connect(password_input_, &QLineEdit::returnPressed, this, &LoginDialog::attempt_login);
    layout->addWidget(password_input_);

    layout->addSpacing(20);

    login_button_ = new QPushButton(QStringLiteral("Giriş"), this);
    login_button_->setFixedHeight(40);
    // Return in the field already logs in; as a default button it would try a second time.
    login_button_->setAutoDefault(false);
    connect(login_button_, &QPushButton::clicked, this, &LoginDialog::attempt_login);
    layout->addWidget(login_button_);

    layout->addStretch();

    password_input_->setFocus();
}

void LoginDialog::load_logo() {
    try {
        // No company record, an empty result from read_logo and an exception all end at the
        // placeholder below; only a readable image returns early.
        const std::optional<RowMap> firma = DatabaseManager::instance().firma_getir();
        const QString path = firma ? firma->value(QStringLiteral("logo_yolu")).toString() : QString();
        const QImage logo = files::read_logo(path);
        if (!logo.isNull()) {
            // Scaled to fit a 180 by 180 square with its proportions kept, which stays under the
            // label's maximum height of 200. A 360 by 90 logo becomes 180 by 45.
            logo_label_->setPixmap(
                QPixmap::fromImage(logo.scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            return;
        }
    } catch (const std::exception&) {
        // A logo that cannot be read is no reason to keep the operator out: the placeholder shows.
    }
    logo_label_->setText(QStringLiteral("🏢"));
    logo_label_->setStyleSheet(QStringLiteral("font-size: 50pt;"));
}

void LoginDialog::attempt_login() {
    // The text is passed exactly as typed, without trimming, so spaces count as part of the
    // password.
    const LoginDecision decision = decide_login(password_input_->text());
    switch (decision.outcome) {
    case LoginOutcome::Accepted:
        // Emitted before accept(), so directly connected slots run while the dialog is still open.
        emit login_successful();
        accept();
        return;
    case LoginOutcome::EmptyPassword:
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Lütfen şifrenizi girin."));
        password_input_->setFocus();
        return;
    case LoginOutcome::NoMasterPassword:
        // Typing again cannot help in this case, so the field is neither cleared nor focused.
        prompts::critical(this, QStringLiteral("Hata"), QStringLiteral("Sistem şifresi bulunamadı. Kurulum gerekli."));
        return;
    case LoginOutcome::ReadFailed:
        // This attempt ends; the dialog stays open for the next one.
        qWarning("Giriş: ayarlar okunamadı: %s", qPrintable(decision.error));
        return;
    case LoginOutcome::WrongPassword:
        prompts::warning(this, QStringLiteral("Giriş Başarısız"),
                         QStringLiteral("Hatalı şifre. Lütfen tekrar deneyin."));
        // The field is masked, so the operator could not see what to correct; it is emptied for a
        // fresh attempt.
        password_input_->clear();
        password_input_->setFocus();
        return;
    }
}
