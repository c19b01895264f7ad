// Every debtor's statement in one run, without a window: the placeholders, which accounts a run goes
// over, and runs against the real local STARTTLS + AUTH server, each message read back strictly.
#include "database/db_manager.h"
#include "support/smtp_fixture.h"
#include "support/temp_home.h"
#include "utils/bulk_statement.h"
#include "utils/credential_store.h"
#include "utils/settings.h"
#include "utils/statement.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using bulk_statement::Account;
using bulk_statement::Entry;
using bulk_statement::Outcome;

namespace {

// Builds an account whose code and name both carry the id, so account 7 is K7, "Şükrü Öztürk 7".
// The amount is in whole kuruş: 123450 stands for 1,234.50. The bucket is worked out from the age,
// so the two can't disagree.
Account account(qint64 id, const QString& email, qint64 kurus = 123450, int yas = 40) {
    return {id, u"K%1"_s.arg(id), u"Şükrü Öztürk %1"_s.arg(id), email, kurus, yas, AgingRow::bucket_of(yas)};
}

// A store that counts its reads, over a plain map.
class CountingStore final : public CredentialStore {
public:
    CredentialRead fetch(const QString& name) override {
        // Counted before the lookup, so a read that finds nothing counts as well.
        ++reads;
        const auto found = secrets.find(name);
        return found == secrets.end() ? CredentialRead{} : CredentialRead{CredentialRead::State::Found, *found, {}};
    }
    std::pair<bool, QString> write(const QString& name, const QString& secret) override {
        secrets.insert(name, secret);
        return {true, {}};
    }
    QMap<QString, QString> secrets;
    int reads = 0;
};

// Needs pdftotext on the PATH; the "-" argument sends the text to standard output. The file is
// closed before the process starts, so the tool sees all of its bytes. If the tool can't run, the
// result is an empty string, so a caller should look for text that must be there before checking
// for text that must not.
QString pdf_text(const QByteArray& pdf) {
    QTemporaryDir dir;
    QFile file(dir.filePath(u"a.pdf"_s));
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    QProcess process;
    process.start(u"pdftotext"_s, {file.fileName(), u"-"_s});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A ledger with debtors: four with an address (one the server refuses), one without.
struct Ledger {
    // Members are built in the order written and destroyed in reverse: the temporary home is in
    // place before instance() is called and outlives the rest. old_tmpdir is read here too, before
    // the constructor body changes the variable.
    TempHome home;
    QTemporaryDir temp;
    DatabaseManager& db = DatabaseManager::instance();
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
    qint64 firma = db.firma_ekle(u"Kuvelta Örnek Ltd."_s);
    SmtpTestServer server;
    QByteArray old_tmpdir = qgetenv("TMPDIR");

    Ledger() {
        // The run's private folders go here, so the test sees that none is left.
        qputenv("TMPDIR", temp.path().toUtf8());
        // Set before the password below, so that the password goes to this store and later reads
        // of it can be counted.
        db.set_credential_store(store);
        settings::set(db, settings::kSmtpServer, server.host());
        settings::set(db, settings::kSmtpPort, server.port());
        settings::set(db, settings::kSmtpUser, server.user());
        settings::set_smtp_password(db, server.password());
        const QStringList emails = {u"ayse@example.test"_s, u"mehmet@example.test"_s, u"reddet@example.test"_s,
                                    QString(), u"zeynep@example.test"_s};
        // Each debtor owes 100 × (i + 1) less a payment of 10, so C1 is left with 90 and C5 with
        // 490. The payment is smaller than the smallest debt, which keeps all five in the list.
        // The debts are one day apart, from 100 to 96 days old, so no two share an age and the
        // order is fixed.
        for (int i = 0; i < emails.size(); ++i) {
            const qint64 cari =
                db.cari_ekle(firma, u"C%1"_s.arg(i + 1), u"Müşteri %1 Çağlar"_s.arg(i + 1), {{u"email"_s, emails[i]}});
            // Oldest first, so the run goes C1, C2, ... in this order.
            db.hareket_ekle(cari, QDate::currentDate().addDays(-100 + i).toString(u"yyyy-MM-dd"_s), u"BORC"_s,
                            100.0 * (i + 1));
            db.hareket_ekle(cari, QDate::currentDate().toString(u"yyyy-MM-dd"_s), u"TAHSILAT"_s, 10);
        }
    }
    // A failed QCOMPARE returns from the test early; doing this in the destructor puts the
    // variable back then too, and before the temp member deletes its folder.
    ~Ledger() { qputenv("TMPDIR", old_tmpdir); }

    QList<Account> debtors() { return bulk_statement::accounts_from(db.yaslandirma(firma)); }

    // A run over the plan, waited for.
    QList<Entry> run(bulk_statement::Session& session, bulk_statement::Plan plan, QList<int>* progress = nullptr,
                     bool cancel_after_first = false) {
        auto [smtp, problem] = bulk_statement::read_smtp(db);
        if (!smtp) {
            // The QtTest check macros return without a value, so they can't be used in this
            // helper. Problems are logged, and the caller's checks on the entries fail instead.
            qWarning("%s", qPrintable(problem));
            return {};
        }
        // Set on the settings just read, not stored in the database, so each run has to set it
        // again.
        smtp->ca_file = server.ca_file();
        // The run holds on to the session and records its outcomes there, which is how a later
        // plan knows whom to skip. The date is fixed so the test can look for 05.03.2025 in the
        // body.
        bulk_statement::Run run(session, std::move(plan), *smtp, u"{firma} - Ekstre: {unvan}"_s,
                                u"Sayın {unvan},\nbakiyeniz {bakiye} ({tarih}).\n<b>{firma}</b>"_s,
                                {u"Kuvelta Örnek Ltd."_s, QDate(2025, 3, 5)});
        // Progress starts with 0, before any message is done, so a cancel on 1 comes once the
        // first message has been dealt with.
        QObject::connect(&run, &bulk_statement::Run::progress, &run, [&](int done, int) {
            if (progress) {
                progress->append(done);
            }
            if (cancel_after_first && done == 1) {
                run.cancel();
            }
        });
        // The spy's wait() only sees a signal emitted while it is waiting, so finished has to
        // arrive through the event loop after start() has returned.
        QSignalSpy finished(&run, &bulk_statement::Run::finished);
        run.start();
        if (!finished.wait(120000)) {
            qWarning("the run did not finish");
        }
        return run.entries();
    }
};

// A code that occurs twice keeps its last entry, and looking up a missing code gives a default
// Entry, so compare the list's size as well where a lost or doubled entry matters.
QMap<QString, Entry> by_code(const QList<Entry>& entries) {
    QMap<QString, Entry> map;
    for (const Entry& entry : entries) {
        map.insert(entry.account.cari_kodu, entry);
    }
    return map;
}

} // namespace

class BulkStatementTest final : public QObject {
    Q_OBJECT

private slots:
    void expand_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every placeholder") << u"{unvan} / {bakiye} / {firma} / {tarih}"_s
                                           << u"Şükrü Öztürk 7 / 1,234.50 ₺ / Firma {unvan} / 05.03.2025"_s;
        // Names are matched by exact case, and a brace that is never closed is left as it is.
        QTest::newRow("unknown braces stay") << u"{adres} {UNVAN} {unvan"_s << u"{adres} {UNVAN} {unvan"_s;
        // Doubling is not an escape: the inner {unvan} is replaced and the outer pair stays.
        QTest::newRow("doubled braces") << u"{{unvan}}"_s << u"{Şükrü Öztürk 7}"_s;
        QTest::newRow("a placeholder twice") << u"{tarih}{tarih}"_s << u"05.03.202505.03.2025"_s;
        // Expansion does no HTML escaping. That happens later, when the body is built, as the
        // server test checks.
        QTest::newRow("markup is kept as text") << u"<b>{unvan}</b> & co"_s << u"<b>Şükrü Öztürk 7</b> & co"_s;
    }
    void expand() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A company name holding a placeholder's name is put in once, not expanded again.
        const bulk_statement::Values values{u"Firma {unvan}"_s, QDate(2025, 3, 5)};
        QCOMPARE(bulk_statement::expand(text, account(7, u"a@b.c"_s), values), expected);
    }

    void subject_is_one_line() {
        Account a = account(1, u"a@b.c"_s);
        // A line break in a name could otherwise start a header of its own, here Bcc. The break
        // comes in with the value, so cleaning only the template would miss it. Each run of breaks
        // becomes one space, \r\n included, and the trailing tab is dropped.
        a.unvan = u"Satır\r\nBcc: x@y.z"_s;
        QCOMPARE(bulk_statement::expand_subject(u"Ekstre\n{unvan}\t"_s, a, {u"F"_s, QDate(2025, 1, 2)}),
                 u"Ekstre Satır Bcc: x@y.z"_s);
    }

    void filters_data() {
        QTest::addColumn<double>("min_bakiye");
        QTest::addColumn<int>("min_yas");
        QTest::addColumn<bool>("passes");
        // The account: 1,234.50 owed for 40 days.
        QTest::newRow("no filter") << 0.0 << 0 << true;
        // Both limits are inclusive, and 0 sets no limit. The minimum is given in lira while the
        // account holds kuruş, so 1234.50 has to match 123450 exactly, and 1234.51 is one kuruş
        // too many.
        QTest::newRow("balance exactly the minimum") << 1234.50 << 0 << true;
        QTest::newRow("balance a kuruş short") << 1234.51 << 0 << false;
        QTest::newRow("age exactly the minimum") << 0.0 << 40 << true;
        QTest::newRow("younger than the minimum") << 0.0 << 61 << false;
    }
    void filters() {
        QFETCH(double, min_bakiye);
        QFETCH(int, min_yas);
        QFETCH(bool, passes);
        QCOMPARE(bulk_statement::passes(account(1, u"a@b.c"_s), {min_bakiye, min_yas}), passes);
    }

    // Without an address an account is never sent; one sent in this window is skipped unless asked.
    void plan() {
        bulk_statement::Session session;
        // Three forms of no address: empty, only spaces, and a word without an @. All of them get
        // the same reason.
        const QList<Account> selected = {account(1, u"a@b.c"_s), account(2, QString()), account(3, u"  "_s),
                                         account(4, u"yok"_s), account(5, u"e@f.g"_s)};
        bulk_statement::Plan first = session.plan(selected, false);
        QCOMPARE(first.to_send.size(), 2);
        QCOMPARE(first.skipped.size(), 3);
        for (const Entry& entry : first.skipped) {
            QCOMPARE(entry.reason, bulk_statement::kNoAddress);
        }
        // Only a Sent outcome holds an account back. Account 5 failed, so it is planned again,
        // while account 1 is skipped. Skipped entries keep the order of the selection, which puts
        // account 1 first among them.
        session.record({selected[0], Outcome::Sent, {}});
        session.record({selected[4], Outcome::Failed, u"550"_s});
        const bulk_statement::Plan second = session.plan(selected, false);
        QCOMPARE(second.to_send.size(), 1);
        QCOMPARE(second.to_send.first().cari_id, 5);
        QCOMPARE(second.skipped.first().reason, bulk_statement::kAlreadySent);
        // Asking for a resend brings account 1 back beside account 5, but the three without an
        // address stay out.
        QCOMPARE(session.plan(selected, true).to_send.size(), 2);
    }

    // The whole run against the real server: three sent, one refused with the server's reason, one
    // skipped; every message its own account's, read strictly, with that account's PDF.
    void run_against_the_server() {
        Ledger l;
        QVERIFY(l.server.is_running());
        bulk_statement::Session session;
        const QList<Account> debtors = l.debtors();
        QCOMPARE(debtors.size(), 5);
        QList<int> progress;
        // Taken after the ledger is set up, so only reads made by the run are counted, including
        // the one in read_smtp.
        const int reads_before = l.store->reads;
        const QList<Entry> entries = l.run(session, session.plan(debtors, false), &progress);
        QCOMPARE(entries.size(), 5);
        // Four accounts are in the plan to send. The refused C3 counts as done, while C4, skipped
        // for want of an address, is not counted.
        QCOMPARE(progress, (QList<int>{0, 1, 2, 3, 4}));
        // The password once for the whole run, not once per message.
        QCOMPARE(l.store->reads - reads_before, 1);

        const QMap<QString, Entry> found = by_code(entries);
        for (const QString& code : {u"C1"_s, u"C2"_s, u"C5"_s}) {
            QCOMPARE(found[code].outcome, Outcome::Sent);
        }
        QCOMPARE(found[u"C3"_s].outcome, Outcome::Failed);
        // Both the reply code and the server's own text must reach the operator.
        QVERIFY2(found[u"C3"_s].reason.contains(u"550"_s), qPrintable(found[u"C3"_s].reason));
        QVERIFY2(found[u"C3"_s].reason.contains(u"Alici yok"_s), qPrintable(found[u"C3"_s].reason));
        QCOMPARE(found[u"C4"_s].outcome, Outcome::Skipped);
        QCOMPARE(found[u"C4"_s].reason, bulk_statement::kNoAddress);

        QCOMPARE(l.server.message_count(), 3);
        const QStringList to = {u"ayse@example.test"_s, u"mehmet@example.test"_s, u"zeynep@example.test"_s};
        // Message n belongs to the debtor numbers[n]. C3 and C4 leave no message, so the third one
        // is C5's.
        const QList<int> numbers = {1, 2, 5};
        for (int n = 0; n < 3; ++n) {
            const QJsonObject message = l.server.message(n);
            QCOMPARE(message.value(u"defects"_s).toArray(), QJsonArray());
            QCOMPARE(message.value(u"to"_s).toString(), to[n]);
            const QString unvan = u"Müşteri %1 Çağlar"_s.arg(numbers[n]);
            QCOMPARE(message.value(u"subject"_s).toString(), u"Kuvelta Örnek Ltd. - Ekstre: "_s + unvan);
            QCOMPARE(message.value(u"from_name"_s).toString(), u"Kuvelta Örnek Ltd."_s);
            const QJsonArray parts = message.value(u"parts"_s).toArray();
            QCOMPARE(parts.size(), 2);
            const QString body = QString::fromUtf8(
                QByteArray::fromBase64(parts[0].toObject().value(u"payload_base64"_s).toString().toLatin1()));
            QVERIFY2(body.contains(u"Sayın "_s + unvan), qPrintable(body));
            // The template's own tags arrive escaped, so an operator's markup shows as text in the
            // mail.
            QVERIFY2(body.contains(u"&lt;b&gt;Kuvelta Örnek Ltd.&lt;/b&gt;"_s), qPrintable(body));
            QVERIFY(body.contains(u"05.03.2025"_s));
            const QJsonObject pdf = parts[1].toObject();
            QCOMPARE(pdf.value(u"filename"_s).toString(), statement::file_name(u"C%1"_s.arg(numbers[n])));
            const QString text = pdf_text(QByteArray::fromBase64(pdf.value(u"payload_base64"_s).toString().toLatin1()));
            // This comes before the loop below, since empty text from a failed conversion would
            // pass every "does not contain" check.
            QVERIFY2(text.contains(unvan), qPrintable(text));
            for (int other : {1, 2, 3, 4, 5}) {
                if (other != numbers[n]) {
                    QVERIFY(!text.contains(u"Müşteri %1 Çağlar"_s.arg(other)));
                }
            }
        }
        // No private folder is left behind.
        QCOMPARE(QDir(l.temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // A second run skips those sent; the refused one is tried again.
        const QList<Entry> again = l.run(session, session.plan(debtors, false));
        const QMap<QString, Entry> second = by_code(again);
        for (const QString& code : {u"C1"_s, u"C2"_s, u"C5"_s}) {
            QCOMPARE(second[code].outcome, Outcome::Skipped);
            QCOMPARE(second[code].reason, bulk_statement::kAlreadySent);
        }
        QCOMPARE(second[u"C3"_s].outcome, Outcome::Failed);
        // C3 is tried and refused again, so the count stays at 3.
        QCOMPARE(l.server.message_count(), 3);
        // Unless the operator asks.
        const QList<Entry> resent = l.run(session, session.plan({debtors.first()}, true));
        QCOMPARE(resent.size(), 1);
        QCOMPARE(resent.first().outcome, Outcome::Sent);
        QCOMPARE(l.server.message_count(), 4);
    }

    // A cancel stops after the message in flight; the rest are listed as not sent.
    void cancel_after_the_first() {
        Ledger l;
        QVERIFY(l.server.is_running());
        bulk_statement::Session session;
        const QList<Entry> entries = l.run(session, session.plan(l.debtors(), false), nullptr, true);
        const QMap<QString, Entry> found = by_code(entries);
        QCOMPARE(found[u"C1"_s].outcome, Outcome::Sent);
        // C3 would have been refused, but the cancel came before its turn, so it is listed as
        // cancelled and not as failed. C4 keeps its own reason, because the plan had already left
        // it out.
        for (const QString& code : {u"C2"_s, u"C3"_s, u"C5"_s}) {
            QCOMPARE(found[code].outcome, Outcome::Skipped);
            QCOMPARE(found[code].reason, bulk_statement::kCancelled);
        }
        QCOMPARE(found[u"C4"_s].reason, bulk_statement::kNoAddress);
        QCOMPARE(l.server.message_count(), 1);
        // The cancelled ones were never sent, so the next run sends them.
        QCOMPARE(session.plan(l.debtors(), false).to_send.size(), 3);
    }

    void settings_missing() {
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        // The database manager is shared by all tests in the process, so an empty store replaces
        // the one from an earlier ledger, which holds a password.
        db.set_credential_store(std::make_shared<CountingStore>());
        settings::set(db, settings::kSmtpServer, u"smtp.example.test"_s);
        settings::set(db, settings::kSmtpUser, u"kullanici"_s);
        // Server and user are set but there is no password, so no settings come back, only a
        // message to show.
        const auto [smtp, problem] = bulk_statement::read_smtp(db);
        QVERIFY(!smtp);
        QVERIFY(problem.startsWith(u"SMTP ayarları eksik!"_s));
    }
};

// Supplies main() with an application object, which the event loop inside QSignalSpy::wait()
// needs. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(BulkStatementTest)
#include "test_bulk_statement.moc"
