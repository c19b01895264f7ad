#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <utility>

// The SMTP account a message goes through.
struct SmtpAccount {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString ca_file; // tests only: the authority trusted instead of the system's
};

// The wire side of sending mail: libcurl, in a module of its own (src/mail) that the program loads on the
// first send, so the start-up does not map libcurl and its TLS and directory libraries. The line always
// starts in the clear and is upgraded with STARTTLS; certificate and host are verified. Never throws:
// every outcome is a (success, Turkish message) pair.
class MailTransport {
public:
    virtual ~MailTransport() = default;

    // Sends one message (headers and body, CRLF lines) from the envelope sender to each mailbox; nothing is
    // sent unless the server accepted the login.
    virtual std::pair<bool, QString> send(const SmtpAccount& account, const QByteArray& mail_from,
                                          const QStringList& mailboxes, const QByteArray& message) const = 0;
    // Greeting, STARTTLS and login only; succeeds only when the server accepted the login.
    virtual std::pair<bool, QString> test_login(const SmtpAccount& account) const = 0;
};

#define VERESIYE_MAIL_TRANSPORT_IID "com.kuvelta.veresiye.MailTransport/1"
Q_DECLARE_INTERFACE(MailTransport, VERESIYE_MAIL_TRANSPORT_IID)

namespace mail_module {

struct Loaded {
    const MailTransport* transport = nullptr; // null when the module could not be loaded
    QString error;                            // why, in Turkish, with the file's path
};

// The module from the folder it is installed in beside the program, loaded once and kept.
Loaded load();
// The module from another folder (tests).
Loaded load_from(const QString& folder);
// The folder the program looks in.
QString folder();

} // namespace mail_module
