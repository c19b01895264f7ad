#pragma once

#include "utils/mail_transport.h"

#include <QString>
#include <QStringList>

#include <utility>

// Sends one HTML e-mail (optionally with one file attached) over SMTP, and tests a login. The connection
// always starts in the clear and is upgraded with STARTTLS; the server's certificate and host name are
// verified. Never throws: every outcome is a (success, Turkish message) pair. Stores nothing. The exchange
// with the server goes through the mail module (utils/mail_transport.h); when it cannot be loaded, the pair
// says why.
class EmailSender final {
public:
    EmailSender(const QString& host, int port, const QString& user, const QString& secret);

    std::pair<bool, QString> send_email(const QString& to_email, const QString& subject, const QString& body,
                                        const QString& attachment_path = QString(),
                                        const QString& from_name = QStringLiteral("Kuvelta Veresiye"));
    // Succeeds only when the server accepted the login: a server that offers no AUTH is a failure.
    std::pair<bool, QString> test_connection();

    // Tests only: trust the authority in this PEM file instead of the system's. Verification stays on.
    void set_ca_file(const QString& path) { ca_file_ = path; }
    // Tests only: load the mail module from this folder instead of the program's.
    void set_module_folder(const QString& folder) { module_folder_ = folder; }

    struct Recipient {
        QString name;    // the display name, empty when none
        QString mailbox; // local-part@domain, the domain in its ASCII form
    };
    struct Recipients {
        QList<Recipient> list;
        QString error; // why the text is refused, in Turkish; empty when every entry is a mailbox
    };
    // A To text read as an address list: "Name <a@b>", "\"Doe, John\" <a@b>" or bare "a@b", with a comma or
    // a semicolon between addresses. An entry that is not a plain mailbox (no blanks, no parameters, a
    // host name as domain) refuses the whole text, so nothing but mailboxes can reach the envelope.
    static Recipients parse_recipients(const QString& to_email);
    // The mailboxes of a To text; empty when it is refused.
    static QStringList recipient_addresses(const QString& to_email);
    // Whether text is one plain mailbox (local-part@domain) that an SMTP envelope can carry as it is.
    static bool is_mailbox(const QString& text);

    // Limits of one send: a stalled server ends the attempt instead of freezing the window for ever.
    static constexpr long kSendConnectSeconds = 15;
    static constexpr long kSendReplySeconds = 30;
    static constexpr long kSendTotalSeconds = 120;
    // The connection test: on the connection and on each exchange with the server.
    static constexpr long kTestSeconds = 10;

private:
    SmtpAccount account() const;
    mail_module::Loaded transport() const;

    QString smtp_server;
    int smtp_port;
    QString username;
    QString password;
    QString ca_file_;
    QString module_folder_;
};
