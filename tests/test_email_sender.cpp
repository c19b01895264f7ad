/*
 * Runs EmailSender against an SMTP server fixture and checks what arrived, instead of trusting the
 * sender's own report. A test that needs the server starts its own, checks that it runs, sends or
 * tests the connection through a sender built from the server's host, port, user and CA file, then
 * reads back the logins, the envelope and the parsed message as JSON. Other tests call only the
 * recipient parser, or replace the mail module with nothing or with a wrong file. Tests share no
 * state, so they can run singly; tables in the _data slots supply the rows for the slot of the
 * same name.
 */
#include "support/smtp_fixture.h"
#include "utils/email_sender.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The password is a separate argument so that failures() can log in with a wrong one while host,
// port and user still match the server. The CA file has to be set before the sender is used,
// because the client verifies the server's certificate.
EmailSender sender_for(const SmtpTestServer& server, const QString& password) {
    EmailSender sender(server.host(), server.port(), server.user(), password);
    sender.set_ca_file(server.ca_file());
    return sender;
}

EmailSender sender_for(const SmtpTestServer& server) {
    return sender_for(server, server.password());
}

// Every byte value, CR LF pairs and a lone dot on a line: what a naive DATA phase would mangle.
QByteArray awkward_bytes() {
    // The result has 277 bytes: 256 from the loop and 21 from the literal. In the loop 0x0A is
    // followed by 0x0B and 0x0D by 0x0E, so both occur bare; the zero byte is there too.
    QByteArray bytes;
    // The counter is an int because a char cannot hold 256, so the end condition would never be
    // met.
    for (int i = 0; i < 256; ++i) {
        bytes += char(i);
    }
    // CR LF, dot, CR LF is the sequence that ends DATA in SMTP. Sent raw, it would cut the message
    // off here, and the doubled dot could lose one to dot-unstuffing.
    bytes += QByteArrayLiteral("\r\n.\r\n..\n.\r\n%PDF-1.4\r\n");
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// runs before its namesake and fills the table, and the namesake then runs once for each row,
// reading the columns with QFETCH. Renaming one of a pair without the other breaks that link.
class TestEmailSender final : public QObject {
    Q_OBJECT

private slots:
    void sends_the_message_as_built_data();
    void sends_the_message_as_built();
    void sends_to_every_recipient();
    void goes_without_a_missing_attachment();
    void header_values_stay_on_one_line();
    void reads_recipient_addresses_data();
    void reads_recipient_addresses();
    void refuses_what_is_not_a_mailbox_data();
    void refuses_what_is_not_a_mailbox();
    void headers_read_back_strictly_data();
    void headers_read_back_strictly();
    void connection_test_logs_in();
    void failures_data();
    void failures();
    void says_why_without_the_mail_module_data();
    void says_why_without_the_mail_module();
};

void TestEmailSender::sends_the_message_as_built_data() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("disposition");
    // The expected header is compared character by character, the blank after the equals sign
    // included. An empty disposition, as in the second row, leaves out that check and relies on
    // the decoded file name alone.
    QTest::newRow("token name") << QStringLiteral("ekstre_C1_20261221.pdf")
                                << QStringLiteral("attachment; filename= ekstre_C1_20261221.pdf");
    // A blank or a Turkish letter is not a MIME token: the name travels in the RFC 2231 form.
    QTest::newRow("blank and Turkish") << QStringLiteral("ekstre_Çağ 1_20261221.pdf") << QString();
}

void TestEmailSender::sends_the_message_as_built() {
    QFETCH(QString, file_name);
    QFETCH(QString, disposition);
    SmtpTestServer server;
    QVERIFY(server.is_running());
    QTemporaryDir dir;
    const QString attachment = QDir(dir.path()).filePath(file_name);
    QFile file(attachment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(awkward_bytes());
    // QFile buffers its writes, so the file is closed here to put all the bytes on disk before the
    // sender opens it by path.
    file.close();

    // Long enough that the subject needs several encoded words.
    const QString subject =
        QStringLiteral("Çağdaş Işık Gıda Şirketi İç ve Dış Ticaret - Cari Hesap Ekstresi ğüşöçİı ₺");
    // The bare line feeds in the body must come back unchanged, while the message itself must hold
    // only CR LF line ends. Both can be true because the part travels as base64.
    const QString body = QStringLiteral("<html><body><pre>Sayın Ömer Şahin,\n\nEkstreniz ektedir: 1,234.56 ₺</pre>"
                                        "</body></html>");
    const QString from_name = QStringLiteral("Yıldız Ağaç İşleri");

    const auto [ok, text] =
        sender_for(server).send_email(QStringLiteral("musteri@example.test"), subject, body, attachment, from_name);
    // The text is compared before the flag: on failure QCOMPARE prints the error the sender gave,
    // where QVERIFY(ok) would only say false. The other success checks print the text for the same
    // reason.
    QCOMPARE(text, QStringLiteral("E-posta başarıyla gönderildi"));
    QVERIFY(ok);
    QCOMPARE(server.message_count(), 1);
    QCOMPARE(server.logins().size(), 1);

    const QJsonObject m = server.message(0);
    // These are the problems the receiving parser noted while reading the message. An empty list
    // means the structure was accepted without repairs, which the field checks below would not
    // reveal.
    QCOMPARE(json_strings(m[QStringLiteral("defects")]), QStringList());
    QCOMPARE(m[QStringLiteral("mime_version")].toString(), QStringLiteral("1.0"));
    QCOMPARE(m[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/mixed"));
    QCOMPARE(m[QStringLiteral("subject")].toString(), subject);
    QCOMPARE(m[QStringLiteral("from_name")].toString(), from_name);
    QCOMPARE(m[QStringLiteral("from_address")].toString(), server.user());
    QCOMPARE(m[QStringLiteral("to")].toString(), QStringLiteral("musteri@example.test"));
    // The message is expected to carry neither a Date nor a Message-ID header. If the sender
    // starts to write them, these two checks have to change with it.
    QVERIFY(!m[QStringLiteral("has_date")].toBool());
    QVERIFY(!m[QStringLiteral("has_message_id")].toBool());
    QVERIFY(m[QStringLiteral("crlf_only")].toBool());

    const QJsonArray parts = m[QStringLiteral("parts")].toArray();
    // The order is fixed: the HTML body is part 0 and the attachment part 1. The size is checked
    // first, so the indexes below refer to parts that exist.
    QCOMPARE(parts.size(), 2);
    const QJsonObject html = parts[0].toObject();
    QCOMPARE(html[QStringLiteral("content_type")].toString(), QStringLiteral("text/html"));
    QCOMPARE(html[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
    QCOMPARE(html[QStringLiteral("transfer_encoding")].toString(), QStringLiteral("base64"));
    // The payload is decoded to bytes and only then read as UTF-8, which matches the charset
    // checked above. QByteArray::fromBase64 skips characters outside the alphabet by default, so
    // line breaks in the encoded text do not matter.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(html[QStringLiteral("payload_base64")].toString().toLatin1())),
             body);

    const QJsonObject pdf = parts[1].toObject();
    // The attachment is declared as plain bytes whatever its extension; a .pdf name does not turn
    // the type into application/pdf.
    QCOMPARE(pdf[QStringLiteral("content_type")].toString(), QStringLiteral("application/octet-stream"));
    QCOMPARE(pdf[QStringLiteral("transfer_encoding")].toString(), QStringLiteral("base64"));
    QCOMPARE(pdf[QStringLiteral("filename")].toString(), file_name);
    if (!disposition.isEmpty()) {
        QCOMPARE(pdf[QStringLiteral("disposition")].toString(), disposition);
    }
    QCOMPARE(QByteArray::fromBase64(pdf[QStringLiteral("payload_base64")].toString().toLatin1()), awkward_bytes());

    // The envelope is what the client gave in MAIL FROM and RCPT TO, and it decides delivery. The
    // From and To headers are separate text, so agreement in one says nothing of the other and
    // both are checked.
    const QJsonObject envelope = server.envelope(0);
    QCOMPARE(envelope[QStringLiteral("mail_from")].toString(), server.user());
    QCOMPARE(json_strings(envelope[QStringLiteral("rcpt_tos")]), QStringList{QStringLiteral("musteri@example.test")});
}

void TestEmailSender::sends_to_every_recipient() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    // Three entries mix the bare and the bracketed form, one with no blank after the comma. The
    // envelope must hold only the addresses, in the order typed, with the Turkish display name
    // left out.
    const QString to = QStringLiteral("a@example.test, Bülent Öz <b@example.test>,c@example.test");
    const auto [ok, text] = sender_for(server).send_email(to, QStringLiteral("Konu"), QStringLiteral("<p>x</p>"));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(json_strings(server.envelope(0)[QStringLiteral("rcpt_tos")]),
             (QStringList{QStringLiteral("a@example.test"), QStringLiteral("b@example.test"),
                          QStringLiteral("c@example.test")}));
    const QJsonObject m = server.message(0);
    // No from_name was passed, so the From header must show the sender's default display name.
    QCOMPARE(m[QStringLiteral("from_name")].toString(), QStringLiteral("Kuvelta Veresiye"));
    QCOMPARE(m[QStringLiteral("subject")].toString(), QStringLiteral("Konu"));
}

void TestEmailSender::goes_without_a_missing_attachment() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    QTemporaryDir dir;
    // The temporary folder is new and empty, so the path cannot exist. The send still succeeds
    // with the usual text, and only the part count, 1 instead of 2, shows that the attachment was
    // left out.
    const auto [ok, text] =
        sender_for(server).send_email(QStringLiteral("a@example.test"), QStringLiteral("Konu"), QStringLiteral("x"),
                                      QDir(dir.path()).filePath(QStringLiteral("yok.pdf")));
    QCOMPARE(text, QStringLiteral("E-posta başarıyla gönderildi"));
    QVERIFY(ok);
    QCOMPARE(server.message(0)[QStringLiteral("parts")].toArray().size(), 1);
}

// A line break typed into a header field must not add a header or a recipient.
void TestEmailSender::header_values_stay_on_one_line() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    // Each value holds a CR LF followed by what would be a header of its own: Bcc in the subject,
    // Reply-To in the sender name.
    const auto [ok, text] = sender_for(server).send_email(
        QStringLiteral("a@example.test"), QStringLiteral("Ekstre\r\nBcc: gizli@example.test"), QStringLiteral("x"),
        QString(), QStringLiteral("Firma\r\nReply-To: kotu@example.test"));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(json_strings(server.envelope(0)[QStringLiteral("rcpt_tos")]),
             QStringList{QStringLiteral("a@example.test")});
    const QJsonObject m = server.message(0);
    // CR and LF each turn into one blank, so "Ekstre\r\nBcc:" becomes "Ekstre  Bcc:" with two. The
    // rest of the text is kept as part of the value, not dropped.
    QCOMPARE(m[QStringLiteral("subject")].toString(), QStringLiteral("Ekstre  Bcc: gizli@example.test"));
    QCOMPARE(m[QStringLiteral("from_name")].toString(), QStringLiteral("Firma  Reply-To: kotu@example.test"));
    QCOMPARE(m[QStringLiteral("from_address")].toString(), server.user());
}

void TestEmailSender::reads_recipient_addresses_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("one") << QStringLiteral(" a@b.test ") << QStringList{QStringLiteral("a@b.test")};
    // A comma and a semicolon separate equally and may be mixed in one list; the blank after the
    // semicolon is trimmed.
    QTest::newRow("commas and semicolons")
        << QStringLiteral("a@b.test,c@d.test; e@f.test")
        << QStringList{QStringLiteral("a@b.test"), QStringLiteral("c@d.test"), QStringLiteral("e@f.test")};
    QTest::newRow("display names") << QStringLiteral("Ali Veli <ali@b.test>, <veli@b.test>")
                                   << QStringList{QStringLiteral("ali@b.test"), QStringLiteral("veli@b.test")};
    // Empty entries are skipped as long as one address remains. A list made of nothing but
    // separators is refused, see the "nothing" row of the refusal table.
    QTest::newRow("empty entries") << QStringLiteral(" , a@b.test,,") << QStringList{QStringLiteral("a@b.test")};
    // A comma or semicolon inside a quoted name separates nothing.
    QTest::newRow("quoted names") << QStringLiteral("\"Doe, John\" <j@d.test>; \"x; \\\"y\\\"\" <k@d.test>")
                                  << QStringList{QStringLiteral("j@d.test"), QStringLiteral("k@d.test")};
    // Text in parentheses is a comment in mail address syntax. It is dropped both after a bare
    // address and between a name and its bracket.
    QTest::newRow("comments") << QStringLiteral("a@b.test (muhasebe), Ali (ofis) <ali@b.test>")
                              << QStringList{QStringLiteral("a@b.test"), QStringLiteral("ali@b.test")};
    // A domain outside ASCII is turned into its xn-- form, which a server without UTF-8 address
    // support can take. Nothing similar exists for the part before the @, so there a Turkish
    // letter is refused.
    QTest::newRow("Turkish domain") << QStringLiteral("ali@çiçek.test")
                                    << QStringList{QStringLiteral("ali@xn--iek-1lab.test")};
}

void TestEmailSender::refuses_what_is_not_a_mailbox_data() {
    QTest::addColumn<QString>("to");
    QTest::newRow("envelope parameters") << QStringLiteral("x@y.test> NOTIFY=SUCCESS ORCPT=rfc822;z@q.test");
    QTest::newRow("parameters after the brackets") << QStringLiteral("<x@y.test> NOTIFY=SUCCESS");
    QTest::newRow("blank inside") << QStringLiteral("ali veli@b.test");
    QTest::newRow("name without brackets") << QStringLiteral("Ali Veli ali@b.test");
    QTest::newRow("quoted name alone") << QStringLiteral("\"Doe, John\"");
    // The quote never closes, so the "<" after it counts as quoted text and there is no bracketed
    // address to take.
    QTest::newRow("unclosed quote") << QStringLiteral("\"Doe <j@d.test>");
    QTest::newRow("unclosed bracket") << QStringLiteral("Doe <j@d.test");
    QTest::newRow("two brackets") << QStringLiteral("<a@b.test> <c@d.test>");
    QTest::newRow("no domain") << QStringLiteral("ali@");
    QTest::newRow("address literal") << QStringLiteral("ali@[127.0.0.1]");
    QTest::newRow("dots") << QStringLiteral("ali..veli@b.test");
    QTest::newRow("Turkish local part") << QStringLiteral("çağrı@b.test");
    // One bad entry refuses the whole list. Sending to the good ones alone would leave the user
    // believing that everybody got the mail.
    QTest::newRow("one bad among good") << QStringLiteral("a@b.test, b@@c.test");
    QTest::newRow("nothing") << QStringLiteral(" ;, ");
}

// Refused before anything is sent, with a Turkish text that says what to type.
void TestEmailSender::refuses_what_is_not_a_mailbox() {
    QFETCH(QString, to);
    // A result holds either addresses or an error, not both. recipient_addresses() has no way to
    // give the reason, so it answers the same input with an empty list.
    const EmailSender::Recipients parsed = EmailSender::parse_recipients(to);
    QVERIFY2(!parsed.error.isEmpty(), qPrintable(to));
    QVERIFY(parsed.list.isEmpty());
    QVERIFY(EmailSender::recipient_addresses(to).isEmpty());
    SmtpTestServer server;
    // The server is up and would accept a login, so the zero logins below show that the refusal
    // came from the recipient check and not from a failed connection.
    QVERIFY(server.is_running());
    const auto [ok, text] = sender_for(server).send_email(to, QStringLiteral("Konu"), QStringLiteral("x"));
    QVERIFY(!ok);
    // send_email() passes on the parser's own reason behind its usual prefix, so the user reads
    // the same explanation from either call.
    QCOMPARE(text, QStringLiteral("E-posta gönderme hatası: ") + parsed.error);
    QCOMPARE(server.logins().size(), 0);
    QCOMPARE(server.message_count(), 0);
}

// The To header names exactly the envelope's addresses, with their names as typed, and every header
// reads back strictly, each line within 78 characters.
void TestEmailSender::headers_read_back_strictly_data() {
    QTest::addColumn<QString>("to");
    // names and addresses run in parallel, one entry of each per recipient. An address typed
    // without a name has an empty string at its place, which keeps the two lists equally long.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("file_name");
    const QString pdf = QStringLiteral("ekstre_C1_20261221.pdf");
    QTest::newRow("quoted comma, Turkish name, semicolon")
        << QStringLiteral("\"Doe, John\" <j@example.test>; Çağla Öz <c@example.test>, p@example.test")
        << QStringList{QStringLiteral("Doe, John"), QStringLiteral("Çağla Öz"), QString()}
        << QStringList{QStringLiteral("j@example.test"), QStringLiteral("c@example.test"),
                       QStringLiteral("p@example.test")}
        << QStringLiteral("Konu") << pdf;
    QTest::newRow("1,512-character subject")
        << QStringLiteral("a@example.test") << QStringList{QString()} << QStringList{QStringLiteral("a@example.test")}
        << QStringLiteral("Cari Hesap Ekstresi ").repeated(75) + QStringLiteral("Son.") << pdf;
    // The 200 letters offer no blank to fold at, so the subject cannot meet the 78-character limit
    // as plain text. Its end looks like an encoded word but was typed as text, and must come back
    // as typed instead of being decoded.
    QTest::newRow("long word in the subject")
        << QStringLiteral("a@example.test") << QStringList{QString()} << QStringList{QStringLiteral("a@example.test")}
        << QStringLiteral("Ekstre ") + QString(200, QLatin1Char('x')) + QStringLiteral(" =?utf-8?b?eA==?=") << pdf;
    // The subject has 16 x 30 = 480 characters, or 690 bytes in UTF-8, while RFC 2047 allows 75
    // characters for one encoded word, so it has to be split. It ends in a blank, and the exact
    // comparison requires that blank to survive.
    QTest::newRow("long Turkish subject and file name")
        << QStringLiteral("Işıl Şahin Çağlayan Öğütçü Gıda İç ve Dış Ticaret Limited Şirketi <i@example.test>")
        << QStringList{QStringLiteral("Işıl Şahin Çağlayan Öğütçü Gıda İç ve Dış Ticaret Limited Şirketi")}
        << QStringList{QStringLiteral("i@example.test")} << QStringLiteral("Çağlayan Öğütçü ").repeated(30)
        << QStringLiteral("ekstre_") + QStringLiteral("ŞİRKET ").repeated(8) + QStringLiteral("_20261221.pdf");
    // The name has 7 + 100 + 4 = 111 characters, all ASCII and without a blank. It needs no
    // encoding for its letters, yet it is too long for one line and has to be split and joined
    // again by the reader.
    QTest::newRow("long plain file name")
        << QStringLiteral("a@example.test") << QStringList{QString()} << QStringList{QStringLiteral("a@example.test")}
        << QStringLiteral("Konu")
        << QStringLiteral("ekstre_") + QString(100, QLatin1Char('K')) + QStringLiteral(".pdf");
}

void TestEmailSender::headers_read_back_strictly() {
    QFETCH(QString, to);
    QFETCH(QStringList, names);
    QFETCH(QStringList, addresses);
    QFETCH(QString, subject);
    QFETCH(QString, file_name);
    SmtpTestServer server;
    QVERIFY(server.is_running());
    QTemporaryDir dir;
    const QString attachment = QDir(dir.path()).filePath(file_name);
    QFile file(attachment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
    file.close();
    const auto [ok, text] = sender_for(server).send_email(to, subject, QStringLiteral("<p>x</p>"), attachment,
                                                          QStringLiteral("Yıldız Ağaç İşleri Ltd. Şti."));
    QVERIFY2(ok, qPrintable(text));
    const QJsonObject m = server.message(0);
    QCOMPARE(json_strings(m[QStringLiteral("defects")]), QStringList());
    // Lists the lines over the length limit. Unlike the field checks, this one catches a header
    // that decodes correctly but was not folded.
    QCOMPARE(json_strings(m[QStringLiteral("long_lines")]), QStringList());
    // Python keeps the fold between two encoded words of a long name as a blank (RFC 2047 drops it): the
    // words are compared, each whole.
    QStringList read_names;
    for (const QString& name : json_strings(m[QStringLiteral("to_names")])) {
        // simplified() also trims the ends and turns runs of blanks into one, so this comparison
        // does not see differences in the number of blanks. Subject and file name are compared
        // exactly.
        read_names << name.simplified();
    }
    QCOMPARE(read_names, names);
    // Header and envelope are both held against the same list, so a recipient missing from one,
    // added to it or in another order is noticed.
    QCOMPARE(json_strings(m[QStringLiteral("to_addresses")]), addresses);
    QCOMPARE(json_strings(server.envelope(0)[QStringLiteral("rcpt_tos")]), addresses);
    QCOMPARE(m[QStringLiteral("subject")].toString(), subject);
    QCOMPARE(m[QStringLiteral("from_name")].toString(), QStringLiteral("Yıldız Ağaç İşleri Ltd. Şti."));
    // Indexing a missing part or key yields an undefined JSON value and then an empty string, so a
    // lost attachment fails the comparison instead of crashing the test.
    QCOMPARE(m[QStringLiteral("parts")][1][QStringLiteral("filename")].toString(), file_name);
}

void TestEmailSender::reads_recipient_addresses() {
    QFETCH(QString, to);
    QFETCH(QStringList, addresses);
    QCOMPARE(EmailSender::recipient_addresses(to), addresses);
}

void TestEmailSender::connection_test_logs_in() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    // The connection test goes through the full login, so it checks the credentials too, and ends
    // without handing over a message.
    const auto [ok, text] = sender_for(server).test_connection();
    QCOMPARE(text, QStringLiteral("Bağlantı başarılı"));
    QVERIFY(ok);
    QCOMPARE(server.logins().size(), 1);
    QCOMPARE(server.message_count(), 0);
}

void TestEmailSender::failures_data() {
    // Holds an SmtpTestServer::Mode as an int, so that -1 can stand for no server at all.
    // failures() casts it back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("wrong_password");
    // Chooses between send_email() and test_connection(). Most failures appear once for each,
    // because the two word the same cause differently.
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("detail"); // part of the client's own text, when it matters
    QTest::addColumn<QString>("to");     // a@example.test when empty

    using M = SmtpTestServer::Mode;
    // A send reports a rejected login with a sentence of its own, other refusals in the mail
    // dialogue with "E-posta gönderme hatası: ", and connection or certificate trouble with
    // "Beklenmeyen hata: ". The connection test has one text for a rejected login and "Bağlantı
    // hatası: " for the rest.
    QTest::newRow("wrong password, send")
        << int(M::StartTls) << true << true
        << QStringLiteral("SMTP kimlik doğrulama hatası. Kullanıcı adı veya şifre hatalı.") << QString() << QString();
    QTest::newRow("wrong password, test")
        << int(M::StartTls) << true << false << QStringLiteral("Kimlik doğrulama hatası") << QString() << QString();
    // Without STARTTLS the password would cross the network unencrypted, so the client must stop
    // there and name the missing feature instead of going on in plain text.
    QTest::newRow("no STARTTLS, send") << int(M::Plain) << false << true << QStringLiteral("E-posta gönderme hatası: ")
                                       << QStringLiteral("STARTTLS") << QString();
    QTest::newRow("no STARTTLS, test") << int(M::Plain) << false << false << QStringLiteral("Bağlantı hatası: ")
                                       << QStringLiteral("STARTTLS") << QString();
    QTest::newRow("certificate for another host, send")
        << int(M::WrongHost) << false << true << QStringLiteral("Beklenmeyen hata: ") << QStringLiteral("localhost")
        << QString();
    QTest::newRow("certificate for another host, test")
        << int(M::WrongHost) << false << false << QStringLiteral("Bağlantı hatası: ") << QStringLiteral("localhost")
        << QString();
    // curl would skip the login silently and call it a success.
    QTest::newRow("no AUTH offered, test") << int(M::NoAuth) << false << false << QStringLiteral("Bağlantı hatası: ")
                                           << QStringLiteral("kimlik") << QString();
    // Both sides wait here: the client for the server's plain greeting, the server for the
    // client's TLS handshake. Only a timeout ends it, so the row takes as long as that timeout,
    // and "time" is the part of the message it looks for.
    QTest::newRow("TLS-only port, test") << int(M::Implicit) << false << false << QStringLiteral("Bağlantı hatası: ")
                                         << QStringLiteral("time") << QString();
    QTest::newRow("TLS-only port, send") << int(M::Implicit) << false << true << QStringLiteral("Beklenmeyen hata: ")
                                         << QStringLiteral("time") << QString();
    // The first letter is left out of "onnect" so that it matches both "Connect" and "connect" in
    // the client's text.
    QTest::newRow("nothing listening, send")
        << -1 << false << true << QStringLiteral("Beklenmeyen hata: ") << QStringLiteral("onnect") << QString();
    QTest::newRow("nothing listening, test")
        << -1 << false << false << QStringLiteral("Bağlantı hatası: ") << QStringLiteral("onnect") << QString();
    // A login the server offers none of, or refuses for now, sends nothing.
    QTest::newRow("no AUTH offered, send") << int(M::NoAuth) << false << true
                                           << QStringLiteral("E-posta gönderme hatası: Sunucu kimlik doğrulama "
                                                             "sunmadı, giriş yapılamadı.")
                                           << QString() << QString();
    // An SMTP reply starting with 4 is temporary, so 454 must not be reported as a wrong password:
    // the user would change one that is right. This row looks for the server's code, the next one
    // for the advice to try again later.
    QTest::newRow("AUTH refused for now, send")
        << int(M::AuthBusy) << false << true
        << QStringLiteral("E-posta gönderme hatası: Sunucu girişi şu an geçici olarak kabul etmiyor")
        << QStringLiteral("454 4.7.0") << QString();
    QTest::newRow("AUTH refused for now, test")
        << int(M::AuthBusy) << false << false
        << QStringLiteral("Bağlantı hatası: Sunucu girişi şu an geçici olarak kabul etmiyor")
        << QStringLiteral("Lütfen bir süre sonra tekrar deneyin.") << QString();
    // Peer verification stays on: an authority nobody told us to trust is refused.
    QTest::newRow("untrusted authority, send")
        << int(M::Untrusted) << false << true << QStringLiteral("Beklenmeyen hata: ") << QStringLiteral("certificate")
        << QString();
    QTest::newRow("untrusted authority, test")
        << int(M::Untrusted) << false << false << QStringLiteral("Bağlantı hatası: ") << QStringLiteral("certificate")
        << QString();
    // The server's own code and text, not curl's summary of them.
    QTest::newRow("recipient refused, send")
        << int(M::StartTls) << false << true << QStringLiteral("E-posta gönderme hatası: ")
        << QString::fromLatin1(SmtpTestServer::kReddetReply) << QString::fromLatin1(SmtpTestServer::kReddet);
}

void TestEmailSender::failures() {
    QFETCH(int, mode);
    QFETCH(bool, wrong_password);
    QFETCH(bool, sending);
    QFETCH(QString, expected);
    QFETCH(QString, detail);
    QFETCH(QString, to);

    // Has to equal the fixture's password, which is compared below; otherwise the rows meant to
    // log in correctly would fail for the wrong reason. The Turkish letter and the blank also test
    // how the password is encoded for the login.
    const QString secret = QStringLiteral("Gizli-Şifre 1");
    // Without a server: port 1 on loopback, where nobody listens.
    EmailSender sender(QStringLiteral("localhost"), 1, QStringLiteral("kullanici@localhost"), secret);
    // Declared outside the if so that the server lives until the end of the test. Created inside,
    // it would be gone before the call that should reach it.
    std::unique_ptr<SmtpTestServer> server;
    if (mode >= 0) {
        server = std::make_unique<SmtpTestServer>(SmtpTestServer::Mode(mode));
        QVERIFY(server->is_running());
        QCOMPARE(server->password(), secret);
        // Replaces the whole sender, so host, port, user and CA file now come from the running
        // server and nothing of the port 1 setup remains.
        sender = sender_for(*server, wrong_password ? QStringLiteral("yanlış") : secret);
    }
    const auto [ok, text] = sending ? sender.send_email(to.isEmpty() ? QStringLiteral("a@example.test") : to,
                                                        QStringLiteral("Konu"), QStringLiteral("x"))
                                    : sender.test_connection();
    QVERIFY(!ok);
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    // An empty detail matches any text, so rows without one check only the beginning of the
    // message.
    QVERIFY2(text.contains(detail), qPrintable(text));
    QVERIFY2(!text.contains(secret), "the password is never shown");
    if (server) {
        // Whatever the failure, no message may have been accepted. Without a server there is
        // nothing to ask, hence the condition.
        QCOMPARE(server->message_count(), 0);
    }
}

void TestEmailSender::says_why_without_the_mail_module_data() {
    QTest::addColumn<QString>("module");  // copied in as the mail module; none when empty
    QTest::addColumn<QString>("because"); // part of the reason given
    QTest::newRow("no module") << QString() << QString();
    // A text file under the module's name stands for a damaged library. QFINDTESTDATA has to find
    // the source at run time: it returns an empty string otherwise, which would make this row the
    // same as the one above.
    QTest::newRow("not a library") << QFINDTESTDATA("test_email_sender.cpp") << QString();
    // This file is a real plugin that loads but offers a different interface, so the check after
    // loading has to refuse it. Qt's GIF plugin must be installed; without it the copy fails and
    // the test prints its path.
    QTest::newRow("another Qt plugin")
        << QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).filePath(QStringLiteral("imageformats/libqgif.so"))
        << QStringLiteral("beklenen arayüz yok");
}

// Mail is loaded on the first send: a module that is missing or broken is said to be so, with its path.
void TestEmailSender::says_why_without_the_mail_module() {
    QFETCH(QString, module);
    QFETCH(QString, because);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (!module.isEmpty()) {
        // The copy gets the file name the sender looks for in its module folder, so whatever the
        // source is, it is taken for the mail module.
        QVERIFY2(QFile::copy(module, folder.filePath(QStringLiteral("libveresiye_mail.so"))), qPrintable(module));
    }
    EmailSender sender(QStringLiteral("localhost"), 1, QStringLiteral("kullanici@localhost"), QStringLiteral("x"));
    // Must come before the first send or connection test, because that is when the module is
    // looked up. Port 1 is never reached in this test.
    sender.set_module_folder(folder.path());
    const auto [sent, send_text] =
        sender.send_email(QStringLiteral("a@example.test"), QStringLiteral("Konu"), QStringLiteral("x"));
    // The same sender is asked a second time. The failed load must be reported again, with the
    // same reason behind the prefix of the connection test.
    const auto [tested, test_text] = sender.test_connection();
    QVERIFY(!sent);
    QVERIFY(!tested);
    // The text stops after the folder, since what follows, the file name and the loader's own
    // words, differs by row.
    const QString reason = QStringLiteral("E-posta modülü yüklenemedi (") + folder.path();
    QVERIFY2(send_text.startsWith(QStringLiteral("E-posta gönderme hatası: ") + reason), qPrintable(send_text));
    QVERIFY2(test_text.startsWith(QStringLiteral("Bağlantı hatası: ") + reason), qPrintable(test_text));
    QVERIFY2(send_text.contains(because), qPrintable(send_text));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include
// belongs below the class, as the generated code needs its full definition, which exists only in
// this source.
QTEST_GUILESS_MAIN(TestEmailSender)
#include "test_email_sender.moc"
