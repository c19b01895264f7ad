/*
 * Lets the user address and word an e-mail, then sends the account's statement with it. The
 * constructor reads the account and company records once, and setup_ui fills the form from them.
 * send_email checks the input, reads the SMTP settings afresh, fetches the password and passes
 * records, transactions and letter to statement_mail::send. The send blocks the window until it
 * returns; success closes the dialog, and a failure leaves it open with the text intact.
 */
#include "ui/email_dialog.h"

#include "database/db_manager.h"
#include "ui/prompts.h"
#include "ui/window_fit.h"
#include "utils/email_sender.h"
#include "utils/settings.h"
#include "utils/statement.h"
#include "utils/statement_mail.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A missing key or a null value gives an empty string, so the form can be built from an empty
// record.
QString text_of(const QVariantMap& row, const QString& key) {
    return row.value(key).toString();
}

// The wait cursor for as long as the window waits on the server, whichever way the send ends.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop, which the
    // destructor gives even when an exception leaves the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time when destroyed, popping an entry it never
    // pushed.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

EmailDialog::EmailDialog(qint64 id, QWidget* parent) : QDialog(parent), db(DatabaseManager::instance()), cari_id(id) {
    try {
        // An account that is not found becomes an empty map, as does the company below, so later
        // code needs no separate test for absence.
        cari = db.cari_getir(cari_id).value_or(QVariantMap());
        firma = db.firma_getir().value_or(QVariantMap());
    } catch (const std::exception& e) {
        // Shown over the parent because this dialog is not on screen yet. Construction then goes
        // on with whatever was read before the failure.
        prompts::critical(parent, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("E-posta penceresi açılamadı:"), e));
    }
    setWindowTitle(QStringLiteral("E-posta Gönder - ") + text_of(cari, QStringLiteral("unvan")));
    setModal(true);
    // Must follow the loading above, since the intro, recipient, subject and message are all
    // prefilled from cari and firma.
    setup_ui();
    window_fit::fit(this, QSize(600, 500));
}

void EmailDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    // The title is escaped because the label renders rich text: a "<" or "&" in it would otherwise
    // be read as markup. The window title and the message are plain text and take it unchanged.
    auto* intro = new QLabel(QStringLiteral("<b>") + text_of(cari, QStringLiteral("unvan")).toHtmlEscaped() +
                                 QStringLiteral("</b> için ekstre e-postası gönderilecek."),
                             this);
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight);
    email_input = new QLineEdit(text_of(cari, QStringLiteral("email")), this);
    email_input->setObjectName(QStringLiteral("email_input"));
    email_input->setPlaceholderText(QStringLiteral("ornek@firma.com"));
    email_input->setAccessibleName(QStringLiteral("Alıcı E-posta"));
    auto* email_label = new QLabel(QStringLiteral("<b>Alıcı E-posta *:</b>"), this);
    email_label->setBuddy(email_input);
    form->addRow(email_label, email_input);
    subject_input =
        new QLineEdit(text_of(firma, QStringLiteral("firma_adi")) + QStringLiteral(" - Cari Hesap Ekstresi"), this);
    subject_input->setObjectName(QStringLiteral("subject_input"));
    subject_input->setAccessibleName(QStringLiteral("Konu"));
    auto* subject_label = new QLabel(QStringLiteral("<b>Konu *:</b>"), this);
    subject_label->setBuddy(subject_input);
    form->addRow(subject_label, subject_input);
    layout->addLayout(form);

    auto* message_label = new QLabel(QStringLiteral("<b>Mesaj:</b>"), this);
    layout->addWidget(message_label);
    message_input = new QPlainTextEdit(this);
    message_input->setObjectName(QStringLiteral("message_input"));
    message_input->setAccessibleName(QStringLiteral("Mesaj"));
    message_input->setMaximumHeight(200);
    message_input->setPlainText(QStringLiteral("Sayın ") + text_of(cari, QStringLiteral("unvan")) +
                                QStringLiteral(",\n\nCari hesap ekstreniz ekte yer almaktadır.\n\n"
                                               "Lütfen PDF dosyasını inceleyiniz.\n\n"
                                               "Herhangi bir sorunuz olması durumunda bizimle iletişime "
                                               "geçebilirsiniz.\n\nSaygılarımızla,\n") +
                                text_of(firma, QStringLiteral("firma_adi")) + QLatin1Char('\n'));
    message_label->setBuddy(message_input);
    layout->addWidget(message_input);

    QString smtp_server;
    try {
        smtp_server = settings::get(db, settings::kSmtpServer);
    } catch (const std::exception&) {
        // Unreadable settings read as not configured; the send checks them again.
    }
    auto* status = new QLabel(this);
    status->setObjectName(QStringLiteral("smtp_status"));
    // Only a hint for the user, based on the server name alone. The send button stays enabled
    // either way, and send_email makes the full check with is_complete.
    if (smtp_server.trimmed().isEmpty()) {
        status->setText(
            QStringLiteral("⚠️ SMTP ayarları yapılmamış! Lütfen önce ayarlardan SMTP bilgilerini girin."));
        status->setStyleSheet(QStringLiteral("color: #dc3545; font-weight: bold;"));
    } else {
        status->setText(QStringLiteral("✅ SMTP ayarları yapılandırılmış."));
        status->setStyleSheet(QStringLiteral("color: #198754;"));
    }
    status->setWordWrap(true);
    layout->addWidget(status);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("İptal"), this);
    cancel->setObjectName(QStringLiteral("secondaryButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* send = new QPushButton(QStringLiteral("📧 Gönder"), this);
    send->setObjectName(QStringLiteral("successButton"));
    connect(send, &QPushButton::clicked, this, &EmailDialog::send_email);
    buttons->addWidget(send);
    layout->addLayout(buttons);
}

// Runs the checks from cheap to costly: the form fields first, then the stored settings, then the
// password, and the server last. Each failed check returns with the dialog still open.
void EmailDialog::send_email() {
    const QString to = email_input->text().trimmed();
    const QString subject = subject_input->text().trimmed();
    if (to.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Alıcı e-posta adresi gereklidir!"));
        email_input->setFocus();
        return;
    }
    // Catches plain typing slips with a short message; the parser below does the real check and
    // adds its own reason.
    if (!to.contains(QLatin1Char('@'))) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Geçerli bir e-posta adresi girin!"));
        email_input->setFocus();
        return;
    }
    if (subject.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Konu gereklidir!"));
        subject_input->setFocus();
        return;
    }

    // Used here for its error only. The letter gets the address text as typed, apart from the
    // trimming.
    const EmailSender::Recipients recipients = EmailSender::parse_recipients(to);
    if (!recipients.error.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"),
                         QStringLiteral("Geçerli bir e-posta adresi girin!\n\n") + recipients.error);
        email_input->setFocus();
        return;
    }

    try {
        // Read at every attempt rather than when the dialog opens, so corrected settings count at
        // the next click.
        const QMap<QString, QString> stored_settings = db.tum_ayarlari_getir();
        // The keyring is asked only when the rest of the account is there.
        const statement_mail::Smtp account = statement_mail::from_settings(stored_settings, QString());
        const CredentialRead stored =
            account.server.isEmpty() || account.user.isEmpty() ? CredentialRead{} : settings::smtp_password(db);
        // A password that cannot be read is reported with its reason, apart from the incomplete
        // settings below, because entering the settings again would be the wrong advice.
        if (stored.unreadable()) {
            prompts::warning(this, QStringLiteral("Hata"),
                             QStringLiteral("SMTP şifresi parola deposundan okunamadı:\n") + stored.reason);
            return;
        }
        // Built a second time from the same settings map, now with the password, so server, user
        // and secret come from one attempt.
        statement_mail::Smtp smtp = statement_mail::from_settings(stored_settings, stored.secret);
        smtp.ca_file = ca_file_;
        if (!statement_mail::is_complete(smtp)) {
            prompts::warning(
                this, QStringLiteral("Hata"),
                QStringLiteral("SMTP ayarları eksik!\n\nLütfen Ayarlar menüsünden SMTP bilgilerini girin."));
            return;
        }
        // The message goes out untrimmed and may be empty; only recipient and subject are
        // required.
        const statement_mail::Letter letter{to, subject, message_input->toPlainText()};
        // Declared outside the block so that the outcome outlives the wait cursor. The block ends
        // before any message box opens, which therefore appears with the normal cursor; an
        // exception also restores it before the handler runs.
        statement_mail::Result result;
        {
            const WaitCursor waiting;
            // The transactions are fetched at this moment, while cari and firma are still the
            // records read when the dialog was opened.
            result = statement_mail::send(firma, cari, statement::row_maps(db.hareket_listele(cari_id)), letter, smtp);
        }
        if (result.ok) {
            prompts::information(this, QStringLiteral("Başarılı"), result.message);
            accept();
        } else {
            // A send that fails without an exception arrives here with the sender's own message,
            // and skipping accept() allows another try.
            prompts::critical(this, QStringLiteral("Hata"), result.message);
        }
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("E-posta gönderme hatası:"), e));
    }
}
