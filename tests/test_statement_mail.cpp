/*
 * Sends account statements through an SMTP test server and checks both what arrives and what stays
 * on disk. Each case runs with a fresh TMPDIR, lists that folder once the server is up, calls
 * statement_mail::send, then compares the listing, the returned result and the messages and logins
 * the server recorded. Where a send succeeds, the PDF attachment is turned back into text with
 * pdftotext, so the checks reach the printed content. The rows come from maps built here or, in
 * the last case, from the database by account id.
 */
#include "database/db_manager.h"
#include "support/smtp_fixture.h"
#include "support/temp_home.h"
#include "utils/statement_mail.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using statement_mail::Failure;

const QVariantMap kFirma{{QStringLiteral("firma_adi"), QStringLiteral("Yıldız Ağaç")}};
// The slash must not survive into the attachment's name: C/7 has to give ekstre_C_7_, then the
// date and .pdf.
const QVariantMap kCari{{QStringLiteral("cari_kodu"), QStringLiteral("C/7")},
                        {QStringLiteral("unvan"), QStringLiteral("Şükrü Öğün")}};

// Builds one transaction in the map form that send accepts directly, so a case needs no database.
// The date is text with the year first, as in 2026-03-01.
QVariantMap hareket(const QString& tarih, const QString& kind, double tutar, const QString& aciklama) {
    return {{QStringLiteral("tarih"), tarih},
            {QStringLiteral("islem_turu"), kind},
            {QStringLiteral("tutar"), tutar},
            {QStringLiteral("aciklama"), aciklama}};
}

// The password is passed separately so that a case can give a wrong or empty one while the rest
// still matches the running server. The values are positional and must follow the field order of
// Smtp.
statement_mail::Smtp smtp_of(const SmtpTestServer& server, const QString& password) {
    return {server.host(), server.port(), server.user(), password, server.ca_file()};
}

// Writes the bytes to received.pdf in the folder and returns what pdftotext prints for them; the
// final "-" sends the text to standard output. The folder must not be the watched temporary one,
// or this copy would show up as a leftover. If the file can't be opened the result is empty, and a
// check for an expected word then fails.
QString pdf_text(const QByteArray& pdf, const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("received.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    file.write(pdf);
    // Closing flushes the buffered bytes before the other process reads the file.
    file.close();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestStatementMail final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sends_the_statement_and_leaves_nothing();
    void failures_send_nothing_and_leave_nothing_data();
    void failures_send_nothing_and_leave_nothing();
    void sends_an_account_of_the_ledger();

private:
    // Hidden entries count too, so a leftover whose name starts with a dot is also noticed.
    QStringList temp_entries() const {
        return QDir(temp_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<QTemporaryDir> scratch_; // for the tests' own files, outside temp_
    // TMPDIR as it was before init changed it.
    QByteArray old_tmpdir_;
};

// Each case gets its own temporary folder, so anything a send leaves behind there shows.
void TestStatementMail::init() {
    temp_ = std::make_unique<QTemporaryDir>();
    scratch_ = std::make_unique<QTemporaryDir>();
    old_tmpdir_ = qgetenv("TMPDIR");
    // Set only after both folders exist: Qt takes its temporary path from TMPDIR, so a scratch_
    // created later would land inside temp_ and appear in the listings.
    qputenv("TMPDIR", temp_->path().toUtf8());
}

void TestStatementMail::cleanup() {
    // The variable is put back before the folder it names is deleted.
    qputenv("TMPDIR", old_tmpdir_);
    temp_.reset();
    scratch_.reset();
}

void TestStatementMail::sends_the_statement_and_leaves_nothing() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    const QStringList before = temp_entries(); // the server's own folders
    // The quoted display name contains a comma, so splitting the text at commas would yield two
    // recipients. The checks below expect one address and one name.
    const statement_mail::Letter letter{QStringLiteral("\"Öğün, Şükrü\" <sukru@example.test>"),
                                        QStringLiteral("Yıldız Ağaç - Cari Hesap Ekstresi"),
                                        QStringLiteral("Sayın Şükrü Öğün,\n\n<ekte> & saygılar")};
    const auto result = statement_mail::send(
        kFirma, kCari,
        {hareket(QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 250, QStringLiteral("Kırtasiye"))}, letter,
        smtp_of(server, server.password()));
    QCOMPARE(result.message, QStringLiteral("E-posta başarıyla gönderildi!"));
    QVERIFY(result.ok);
    QCOMPARE(result.failure, Failure::None);
    QCOMPARE(temp_entries(), before);

    QCOMPARE(server.message_count(), 1);
    const QJsonObject m = server.message(0);
    QCOMPARE(json_strings(m[QStringLiteral("defects")]), QStringList());
    QCOMPARE(json_strings(m[QStringLiteral("to_addresses")]), QStringList{QStringLiteral("sukru@example.test")});
    QCOMPARE(json_strings(m[QStringLiteral("to_names")]), QStringList{QStringLiteral("Öğün, Şükrü")});
    // The envelope is separate from the To header and has to carry the bare address, without the
    // display name.
    QCOMPARE(json_strings(server.envelope(0)[QStringLiteral("rcpt_tos")]),
             QStringList{QStringLiteral("sukru@example.test")});
    QCOMPARE(m[QStringLiteral("from_name")].toString(), QStringLiteral("Yıldız Ağaç"));
    const QJsonArray parts = m[QStringLiteral("parts")].toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(
        QString::fromUtf8(QByteArray::fromBase64(parts[0][QStringLiteral("payload_base64")].toString().toLatin1())),
        statement_mail::html_body(letter.message));
    // The comparison above uses html_body on both sides and would miss lost escaping; this one
    // pins the entities themselves.
    QVERIFY(statement_mail::html_body(letter.message).contains(QStringLiteral("&lt;ekte&gt; &amp; saygılar")));
    QCOMPARE(parts[1][QStringLiteral("filename")].toString(),
             QStringLiteral("ekstre_C_7_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                 QStringLiteral(".pdf"));
    const QString text = pdf_text(
        QByteArray::fromBase64(parts[1][QStringLiteral("payload_base64")].toString().toLatin1()), scratch_->path());
    QVERIFY2(text.contains(QStringLiteral("Kırtasiye")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Ünvan: Şükrü Öğün")));
    // The rows were passed without any description of a range, so no scope line may be printed.
    QVERIFY(!text.contains(QStringLiteral("Kapsam")));
}

// Each row breaks one thing and keeps the rest valid. The logins column tells how far the send
// got: a refused recipient is noticed after a successful login and counts 1, while a wrong
// password or a problem found earlier counts 0.
void TestStatementMail::failures_send_nothing_and_leave_nothing_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("password"); // "*" for the right one
    QTest::addColumn<QString>("tmpdir");   // "file": a file where the temporary folder should be
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message"); // the start of the text shown
    QTest::addColumn<QString>("reason");  // part of the reason alone
    QTest::addColumn<int>("logins");

    const QString to = QStringLiteral("a@example.test");
    QTest::newRow("wrong password") << to << QStringLiteral("yanlış") << QString() << int(Failure::Send)
                                    << QStringLiteral("E-posta gönderilemedi:\nSMTP kimlik doğrulama hatası.")
                                    << QStringLiteral("Kullanıcı adı veya şifre hatalı") << 0;
    QTest::newRow("recipient refused") << QString::fromLatin1(SmtpTestServer::kReddet) << QStringLiteral("*")
                                       << QString() << int(Failure::Send)
                                       << QStringLiteral("E-posta gönderilemedi:\nE-posta gönderme hatası: ")
                                       << QString::fromLatin1(SmtpTestServer::kReddetReply) << 1;
    QTest::newRow("no password") << to << QString() << QString() << int(Failure::Settings)
                                 << QStringLiteral("SMTP ayarları eksik!") << QStringLiteral("SMTP ayarları eksik!")
                                 << 0;
    // Passed on unchecked, the text after the first address would read as extra parameters of the
    // recipient command, so it has to fail as an address, before any login.
    QTest::newRow("parameters in the address")
        << QStringLiteral("x@y.test> NOTIFY=SUCCESS ORCPT=rfc822;z@q.test") << QStringLiteral("*") << QString()
        << int(Failure::Address) << QStringLiteral("Geçerli bir e-posta adresi girin!\n\n")
        << QStringLiteral("ornek@firma.com") << 0;
    QTest::newRow("no temporary folder") << to << QStringLiteral("*") << QStringLiteral("file") << int(Failure::Folder)
                                         << QStringLiteral("E-posta gönderme hatası:\nGeçici klasör oluşturulamadı: ")
                                         << QStringLiteral("Geçici klasör") << 0;
}

void TestStatementMail::failures_send_nothing_and_leave_nothing() {
    QFETCH(QString, to);
    QFETCH(QString, password);
    QFETCH(QString, tmpdir);
    QFETCH(int, failure);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QFETCH(int, logins);
    SmtpTestServer server;
    QVERIFY(server.is_running());
    // With a plain file as TMPDIR, no folder can be created beneath it. The switch comes after the
    // server has started, since the server needs folders of its own, and before the listing, so
    // that dosya counts as expected.
    if (tmpdir == QLatin1String("file")) {
        const QString not_a_folder = QDir(temp_->path()).filePath(QStringLiteral("dosya"));
        QFile file(not_a_folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", not_a_folder.toUtf8());
    }
    const QStringList before = temp_entries();
    const auto result = statement_mail::send(
        kFirma, kCari, {hareket(QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 1, QStringLiteral("x"))},
        {to, QStringLiteral("Konu"), QStringLiteral("Mesaj")},
        smtp_of(server, password == QLatin1String("*") ? server.password() : password));
    QVERIFY(!result.ok);
    QCOMPARE(int(result.failure), failure);
    QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
    QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    QVERIFY2(!result.message.contains(server.password()), "the password is never shown");
    QCOMPARE(temp_entries(), before);
    QCOMPARE(server.message_count(), 0);
    QCOMPARE(server.logins().size(), logins);
}

// Uses the overload that takes an account id, so the sender's name and the rows have to be read
// from the database.
void TestStatementMail::sends_an_account_of_the_ledger() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    TempHome home;
    const QStringList before = temp_entries();
    DatabaseManager& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Işık Gıda"));
    const qint64 cari = db.cari_ekle(firma, QStringLiteral("K-1"), QStringLiteral("Ayşe Çınar"));
    db.hareket_ekle(cari, QStringLiteral("2026-01-02"), QStringLiteral("BORC"), 100, QStringLiteral("Un"));
    db.hareket_ekle(cari, QStringLiteral("2026-01-03"), QStringLiteral("TAHSILAT"), 40, QStringLiteral("Nakit"));
    const statement_mail::Letter letter{QStringLiteral("ayse@example.test"), QStringLiteral("Ekstre"),
                                        QStringLiteral("Merhaba")};
    const auto result = statement_mail::send(cari, letter, smtp_of(server, server.password()));
    QVERIFY2(result.ok, qPrintable(result.message));
    const QJsonObject m = server.message(0);
    QCOMPARE(m[QStringLiteral("from_name")].toString(), QStringLiteral("Işık Gıda"));
    const QString text = pdf_text(
        QByteArray::fromBase64(m[QStringLiteral("parts")][1][QStringLiteral("payload_base64")].toString().toLatin1()),
        scratch_->path());
    QVERIFY2(text.contains(QStringLiteral("Un")) && text.contains(QStringLiteral("Nakit")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Ünvan: Ayşe Çınar")));
    QCOMPARE(temp_entries(), before);

    // No account was added under this id. The message count stays at 1, from the first send.
    const auto missing = statement_mail::send(cari + 100, letter, smtp_of(server, server.password()));
    QVERIFY(!missing.ok);
    QCOMPARE(missing.message, QStringLiteral("E-posta gönderme hatası:\nCari bulunamadı!"));
    QCOMPARE(server.message_count(), 1);
    DatabaseManager::close();
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here.
QTEST_MAIN(TestStatementMail)
#include "test_statement_mail.moc"
