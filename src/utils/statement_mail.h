#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// Sends one account's statement by e-mail: the statement PDF of the rows is built in a folder of its own
// (readable by this user only), attached to the message, sent through EmailSender, and the folder is removed
// with everything in it, whatever happens. Widget-free and never throws; a window gathers the fields and
// shows the result, a run over many accounts calls it once per account.
namespace statement_mail {

// The SMTP account of one send. The caller reads the password (once for a run over many accounts).
struct Smtp {
    QString server;
    int port = 0;
    QString user;
    QString password;
    QString ca_file; // tests only: the authority to trust instead of the system's; verification stays on
};

// The account from the stored settings (the keys of tum_ayarlari_getir) and the password the caller read.
Smtp from_settings(const QMap<QString, QString>& ayarlar, const QString& password);

// Server, a port above zero, user and password are all there.
bool is_complete(const Smtp& smtp);

struct Letter {
    QString to;      // one or more addresses, as typed
    QString subject; // one line
    QString message; // plain text; sent as HTML that keeps its lines and blanks
};

enum class Failure {
    None,
    Settings, // the SMTP account is incomplete
    Address,  // the recipient text is not a list of plain mailboxes
    Folder,   // no private folder for the PDF
    Pdf,      // the statement could not be written
    Send,     // the server or the connection refused the message
    Other,    // reading the account or anything else unexpected
};

struct Result {
    bool ok = false;
    Failure failure = Failure::None;
    QString message; // what the operator is shown: the success, or the failure after its lead phrase
    QString reason;  // the failure alone, without a lead phrase (a summary line of a run)
};

// The HTML body of a plain-text message: every character shown as typed, lines kept.
QString html_body(const QString& message);

// The statement of the given rows (listed in the order given, without a scope line).
Result send(const QVariantMap& firma, const QVariantMap& cari, const QList<QVariantMap>& hareketler,
            const Letter& letter, const Smtp& smtp);

// The statement of every current transaction of an account: the account, the current company and the rows
// are read from the shared data layer, so this runs on the thread that owns it.
Result send(qint64 cari_id, const Letter& letter, const Smtp& smtp);

} // namespace statement_mail
