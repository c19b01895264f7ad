/*
 * Runs a Python mail server as a child process and reads its results back from files. The
 * constructor blocks until the server prints its port; after that the server writes each message,
 * its envelope and the logins into dir_, and the accessors read that folder afresh on each call.
 * Certificates live in a separate folder shared by the servers of the test program, while dir_
 * belongs to one server, so message numbers start again with each fixture.
 */
#include "support/smtp_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

namespace {

QString support_file(const QString& name) {
    return QDir(QString::fromUtf8(VERESIYE_TEST_SUPPORT_DIR)).filePath(name);
}

// Gives the spelling that goes to the script's --mode option. The switch has no default, so a
// compiler can warn about a Mode added without a name here.
QString mode_name(SmtpTestServer::Mode mode) {
    switch (mode) {
    case SmtpTestServer::Mode::StartTls:
        return QStringLiteral("starttls");
    case SmtpTestServer::Mode::Plain:
        return QStringLiteral("plain");
    case SmtpTestServer::Mode::Implicit:
        return QStringLiteral("implicit");
    case SmtpTestServer::Mode::WrongHost:
        return QStringLiteral("wrong-host");
    case SmtpTestServer::Mode::NoAuth:
        return QStringLiteral("no-auth");
    case SmtpTestServer::Mode::AuthBusy:
        return QStringLiteral("auth-busy");
    case SmtpTestServer::Mode::Untrusted:
        return QStringLiteral("untrusted");
    }
    return QString();
}

// One authority and one certificate per host name for every server of the test program: openssl runs
// once, not once per server.
const QTemporaryDir& certificates() {
    // Created on first use and removed when the program exits, so the certificates outlast any
    // single server.
    static const QTemporaryDir shared;
    return shared;
}

// Malformed input gives a warning and an empty object, so a test sees absent keys rather than a
// crash.
QJsonObject read_json(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("SmtpTestServer: unreadable JSON: %s", qPrintable(error.errorString()));
    }
    return document.object();
}

} // namespace

SmtpTestServer::SmtpTestServer(Mode mode) {
    // Debian's interpreter: it sees python3-aiosmtpd, which a private python3 on PATH may not.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {support_file(QStringLiteral("smtp_server.py")), QStringLiteral("--dir"), dir_.path(),
                    QStringLiteral("--certs"), certificates().path(), QStringLiteral("--mode"), mode_name(mode),
                    QStringLiteral("--user"), user(), QStringLiteral("--password"), password()});
    // Generous limits: on a loaded machine the first start makes the certificates.
    if (!process_.waitForStarted(30000)) {
        qWarning("SmtpTestServer: could not start python3: %s", qPrintable(process_.errorString()));
        // port_ stays 0, which is how is_running() learns of the failure.
        return;
    }
    QByteArray seen;
    // Output can arrive in pieces, so it is collected until a whole line is there. The 60 s limit
    // applies to each wait, not to the start as a whole.
    while (process_.state() == QProcess::Running && process_.waitForReadyRead(60000)) {
        seen += process_.readAllStandardOutput();
        const qsizetype at = seen.indexOf("PORT ");
        const qsizetype end = seen.indexOf('\n', at);
        // Requires the newline too, or a port cut off in mid-number would be accepted. For "PORT
        // 40123\n" at is 0 and end is 10, so mid(5, 5) gives "40123".
        if (at >= 0 && end > at) {
            port_ = seen.mid(at + 5, end - at - 5).trimmed().toInt();
            return;
        }
    }
    qWarning("SmtpTestServer: the server did not start: %s", process_.readAllStandardError().constData());
}

SmtpTestServer::~SmtpTestServer() {
    // Stops the child before dir_ is deleted with its members; kill() follows if it has not ended
    // within 5 s of the request.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QString SmtpTestServer::ca_file() const {
    return QDir(certificates().path()).filePath(QStringLiteral("ca.pem"));
}

// Files are numbered from 1 with three digits while callers count from 0: n = 0 with "eml" gives
// 001.eml, n = 11 gives 012.eml.
QString SmtpTestServer::file(int n, const QString& extension) const {
    return QDir(dir_.path()).filePath(QStringLiteral("%1.%2").arg(n + 1, 3, 10, QLatin1Char('0')).arg(extension));
}

int SmtpTestServer::message_count() const {
    return int(QDir(dir_.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

// Starts a new Python process for each call and blocks until it ends, so keep the result instead
// of asking repeatedly. A failure gives an empty object.
QJsonObject SmtpTestServer::message(int n) const {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {support_file(QStringLiteral("mail_reader.py")), file(n, QStringLiteral("eml"))});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("SmtpTestServer: mail_reader failed: %s", reader.readAllStandardError().constData());
        return {};
    }
    return read_json(reader.readAllStandardOutput());
}

QJsonObject SmtpTestServer::envelope(int n) const {
    QFile json(file(n, QStringLiteral("json")));
    if (!json.open(QIODevice::ReadOnly)) {
        return {};
    }
    return read_json(json.readAll());
}

QStringList SmtpTestServer::logins() const {
    QFile list(QDir(dir_.path()).filePath(QStringLiteral("logins.txt")));
    if (!list.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Skipping empty parts drops the piece after the final newline, so the list length equals the
    // number of logins.
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList json_strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray()) {
        // An entry that is not a string becomes an empty one, which keeps the positions; a value
        // that is not an array gives an empty list.
        out << v.toString();
    }
    return out;
}
