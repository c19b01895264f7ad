/*
 * Turns one account's statement into an e-mail and reports the outcome as a value. The overload
 * that takes an account id only reads the data, then hands it to the overload that takes rows,
 * which does the work. That one goes from the cheapest check to the costliest step: account
 * fields, recipients, folder, PDF, server. The first step that fails ends the send, and its
 * Failure kind tells the caller which one it was.
 */
#include "utils/statement_mail.h"

#include "database/db_manager.h"
#include "utils/email_sender.h"
#include "utils/pdf_generator.h"
#include "utils/settings.h"
#include "utils/statement.h"

#include <QDir>
#include <QTemporaryDir>

namespace statement_mail {

namespace {

// A missing key gives an empty string, so optional fields such as the logo path need no check of
// their own.
QString text_of(const QVariantMap& row, const QString& key) {
    return row.value(key).toString();
}

// The reason is stored twice, after the lead in message and alone in reason. With an empty lead,
// message is the bare reason, without a line break in front.
Result failed(Failure failure, const QString& lead, const QString& reason) {
    return {false, failure, lead.isEmpty() ? reason : lead + QLatin1Char('\n') + reason, reason};
}

Result settings_missing() {
    return failed(Failure::Settings, QString(),
                  QStringLiteral("SMTP ayarları eksik!\n\nLütfen Ayarlar menüsünden SMTP bilgilerini girin."));
}

} // namespace

// The password is taken as it is, since blanks may belong to it, while server and user are
// trimmed. ca_file stays empty, so send() leaves the sender's authority alone.
Smtp from_settings(const QMap<QString, QString>& ayarlar, const QString& password) {
    Smtp smtp;
    smtp.server = settings::get(ayarlar, settings::kSmtpServer).trimmed();
    smtp.port = settings::get(ayarlar, settings::kSmtpPort);
    smtp.user = settings::get(ayarlar, settings::kSmtpUser).trimmed();
    smtp.password = password;
    return smtp;
}

// Trims again because an Smtp need not come from from_settings. A password of blanks alone counts
// as present.
bool is_complete(const Smtp& smtp) {
    return !smtp.server.trimmed().isEmpty() && smtp.port > 0 && !smtp.user.trimmed().isEmpty() &&
           !smtp.password.isEmpty();
}

// Escaping comes before wrapping: a typed "<b>" becomes "&lt;b&gt;" and shows as text. pre-wrap
// keeps line breaks yet still folds long lines.
QString html_body(const QString& message) {
    return QStringLiteral("<html><body style=\"font-family: Arial, sans-serif;\">"
                          "<pre style=\"font-family: Arial, sans-serif; white-space: pre-wrap;\">") +
           message.toHtmlEscaped() + QStringLiteral("</pre></body></html>");
}

Result send(const QVariantMap& firma, const QVariantMap& cari, const QList<QVariantMap>& hareketler,
            const Letter& letter, const Smtp& smtp) {
    try {
        if (!is_complete(smtp)) {
            return settings_missing();
        }
        // Parsed only for its error, so that a mistyped address is reported as Address before a
        // PDF is built; send_email gets the text as typed.
        const EmailSender::Recipients recipients = EmailSender::parse_recipients(letter.to);
        if (!recipients.error.isEmpty()) {
            // This lead ends in a line break and failed() adds another, which leaves a blank line
            // before the reason.
            return failed(Failure::Address, QStringLiteral("Geçerli bir e-posta adresi girin!\n"), recipients.error);
        }

        // A folder of its own, readable only by this user and removed with everything in it on every path
        // before the result goes back: a fixed name in the shared temporary folder could be planted in
        // advance, and a customer's statement must not stay behind.
        QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("kuvelta-eposta-XXXXXX")));
        if (!folder.isValid()) {
            return failed(Failure::Folder, QStringLiteral("E-posta gönderme hatası:"),
                          QStringLiteral("Geçici klasör oluşturulamadı: ") + folder.errorString());
        }
        const QString pdf_path = folder.filePath(statement::file_name(text_of(cari, QStringLiteral("cari_kodu"))));
        // Removed with its folder once sent: nothing to sync.
        PDFGenerator generator;
        if (!generator.cari_ekstre_olustur(pdf_path, firma, cari, hareketler,
                                           text_of(firma, QStringLiteral("logo_yolu")), QString(),
                                           PDFGenerator::Keep::Scratch)) {
            return failed(Failure::Pdf, QString(), QStringLiteral("PDF oluşturulamadı!"));
        }

        EmailSender sender(smtp.server, smtp.port, smtp.user, smtp.password);
        if (!smtp.ca_file.isEmpty()) {
            sender.set_ca_file(smtp.ca_file);
        }
        // The PDF lives in folder, so this call must stay within folder's scope.
        const auto [ok, text] = sender.send_email(letter.to, letter.subject, html_body(letter.message), pdf_path,
                                                  text_of(firma, QStringLiteral("firma_adi")));
        if (!ok) {
            return failed(Failure::Send, QStringLiteral("E-posta gönderilemedi:"), text);
        }
        return {true, Failure::None, QStringLiteral("E-posta başarıyla gönderildi!"), QString()};
    } catch (const std::exception& e) {
        return failed(Failure::Other, QStringLiteral("E-posta gönderme hatası:"), QString::fromUtf8(e.what()));
    }
}

Result send(qint64 cari_id, const Letter& letter, const Smtp& smtp) {
    try {
        // Checked here too, so an incomplete account is reported before the database is read.
        if (!is_complete(smtp)) {
            return settings_missing();
        }
        DatabaseManager& db = DatabaseManager::instance();
        const std::optional<QVariantMap> cari = db.cari_getir(cari_id);
        if (!cari) {
            return failed(Failure::Other, QStringLiteral("E-posta gönderme hatası:"),
                          QStringLiteral("Cari bulunamadı!"));
        }
        // Without a company record the send goes on with an empty map, whose name and logo read as
        // empty.
        const QVariantMap firma = db.firma_getir().value_or(QVariantMap());
        return send(firma, *cari, statement::row_maps(db.hareket_listele(cari_id)), letter, smtp);
    } catch (const std::exception& e) {
        // Covers the reads above; the inner send() has its own handler.
        return failed(Failure::Other, QStringLiteral("E-posta gönderme hatası:"), QString::fromUtf8(e.what()));
    }
}

} // namespace statement_mail
