#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server (aiosmtpd, tests/support/smtp_server.py) on a free 127.0.0.1 port, with its own
// throwaway certificate authority for "localhost". Reach it as host() / port(), trust ca_file().
// The server is stopped when the fixture goes. In every mode the recipient kReddet is refused with
// kReddetReply.
class SmtpTestServer final {
public:
    enum class Mode {
        StartTls,  // STARTTLS required, then AUTH required
        Plain,     // no STARTTLS offered
        Implicit,  // TLS from the first byte
        WrongHost, // a certificate for another host name
        NoAuth,    // STARTTLS, but no AUTH offered
        AuthBusy,  // every AUTH refused for now: 454
        Untrusted, // a certificate from an authority other than ca_file()'s
    };

    static constexpr const char* kReddet = "reddet@example.test";
    static constexpr const char* kReddetReply = "550 5.1.1 Alici yok";

    explicit SmtpTestServer(Mode mode = Mode::StartTls);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    // False (with a test warning) when the server did not come up.
    bool is_running() const { return port_ > 0; }
    QString host() const { return QStringLiteral("localhost"); }
    int port() const { return port_; }
    QString user() const { return QStringLiteral("kullanici@localhost"); }
    QString password() const { return QStringLiteral("Gizli-Şifre 1"); }
    QString ca_file() const;

    // Messages received so far, oldest first.
    int message_count() const;
    // Message number n (0-based) read back with Python's email package (tests/support/mail_reader.py):
    // from_name, from_address, to, subject, has_date, has_message_id, crlf_only, defects, and parts
    // [{content_type, charset, transfer_encoding, disposition, filename, payload_base64}].
    QJsonObject message(int n) const;
    // The envelope of message n: mail_from, rcpt_tos.
    QJsonObject envelope(int n) const;
    // The mechanisms of the successful logins so far, one per login.
    QStringList logins() const;

private:
    QString file(int n, const QString& extension) const;

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// The strings of a JSON array the server's reader wrote (recipients, defects, names).
QStringList json_strings(const QJsonValue& array);
