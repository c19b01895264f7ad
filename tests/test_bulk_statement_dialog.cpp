// The bulk statement window: the debtors it lists, its filters and preview, and a run through it against
// the real local SMTP server, ending in the summary.
#include "database/db_manager.h"
#include "support/contrast.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"
#include "support/smtp_fixture.h"
#include "support/temp_home.h"
#include "ui/bulk_statement_dialog.h"
#include "ui/main_window.h"
#include "ui/styles.h"
#include "utils/credential_store.h"
#include "utils/settings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps secrets in memory, so the SMTP password written during a run stays inside the test. An
// unknown name yields a default-built CredentialRead, and write reports success with an empty
// message.
class MapStore final : public CredentialStore {
public:
    CredentialRead fetch(const QString& name) override {
        const auto found = secrets.find(name);
        return found == secrets.end() ? CredentialRead{} : CredentialRead{CredentialRead::State::Found, *found, {}};
    }
    std::pair<bool, QString> write(const QString& name, const QString& secret) override {
        secrets.insert(name, secret);
        return {true, {}};
    }
    QMap<QString, QString> secrets;
};

// Members are initialised in declaration order: the temporary home and the scripted prompts exist
// before DatabaseManager::instance() is called and the company row is added. Keep home and prompts
// above db and firma.
struct Ledger {
    TempHome home;
    ScriptedPrompts prompts;
    DatabaseManager& db = DatabaseManager::instance();
    qint64 firma = db.firma_ekle(u"Deniz Ticaret"_s);

    // code, e-mail, debt, its age in days
    void debtor(const QString& code, const QString& email, double borc, int days) {
        // The title is built from the code, so debtor "A" becomes "Ünvan A", the name the preview
        // greets. An empty e-mail makes the account one that cannot be mailed.
        const qint64 cari = db.cari_ekle(firma, code, u"Ünvan "_s + code, {{u"email"_s, email}});
        // The date is counted back from today, so an age of 40 days stays in the 31-60 band
        // whenever the test runs.
        db.hareket_ekle(cari, QDate::currentDate().addDays(-days).toString(u"yyyy-MM-dd"_s), u"BORC"_s, borc);
    }
};

// Reads item texts from top to bottom. Filtered rows stay in the table as hidden rows, so
// shown_only must be set to see the effect of a filter. Each cell read must hold an item, as the
// pointer is used unchecked.
QStringList column(const QTableWidget* table, int col, bool shown_only = false) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!shown_only || !table->isRowHidden(row)) {
            texts << table->item(row, col)->text();
        }
    }
    return texts;
}

} // namespace

class BulkStatementDialogTest final : public QObject {
    Q_OBJECT

private slots:
    // The command sits after the reports in the "Raporlar" menu.
    void menu_entry() {
        // Comes before the window, which then opens on the temporary home and its company.
        Ledger l;
        MainWindow window;
        QMenu* menu = nullptr;
        for (QAction* action : window.menuBar()->actions()) {
            if (action->text() == u"Raporlar"_s) {
                menu = action->menu();
            }
        }
        // A failed QVERIFY returns from the test, so the loop below never runs on a null menu.
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << action->text();
        }
        QCOMPARE(texts, (QStringList{u"📊 Detaylı Raporlar"_s, u"📧 Toplu Ekstre Gönder"_s}));
    }

    void list_filters_and_preview() {
        Ledger l;
        l.debtor(u"A"_s, u"a@example.test"_s, 500, 100);
        l.debtor(u"B"_s, QString(), 80, 40);
        l.debtor(u"C"_s, u"c@example.test"_s, 20.5, 3);
        BulkStatementDialog dialog;
        auto* table = dialog.findChild<QTableWidget*>(u"accounts_table"_s);
        QCOMPARE(column(table, 1), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(column(table, 3), (QStringList{u"500.00"_s, u"80.00"_s, u"20.50"_s}));
        // Ages of 100, 40 and 3 days land in three different bands, which lets the age filter
        // below separate them.
        QCOMPARE(column(table, 4), (QStringList{u"90+ Gün"_s, u"31-60 Gün"_s, u"0-30 Gün"_s}));
        QCOMPARE(column(table, 5), (QStringList{u"a@example.test"_s, u"⚠ E-posta adresi yok"_s, u"c@example.test"_s}));
        // Without an address: listed, unticked, and it cannot be ticked.
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
        QVERIFY(!(table->item(1, 0)->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);

        auto* preview = dialog.findChild<QTextBrowser*>(u"preview"_s);
        QVERIFY2(preview->toPlainText().contains(u"Sayın Ünvan A,"_s), qPrintable(preview->toPlainText()));
        QVERIFY(preview->toPlainText().contains(u"500.00 ₺"_s));
        QVERIFY(preview->toPlainText().contains(u"Konu: Deniz Ticaret - Cari Hesap Ekstresi"_s));
        // The preview follows the first ticked account.
        table->item(0, 0)->setCheckState(Qt::Unchecked);
        // B comes next in the table but has no tick, so the preview passes over it to C.
        QVERIFY(preview->toPlainText().contains(u"Sayın Ünvan C,"_s));

        // C is 3 days old and gets hidden; A at 100 days and B at 40 stay.
        dialog.findChild<QComboBox*>(u"min_yas"_s)->setCurrentIndex(1); // 31 days and more
        QCOMPARE(column(table, 1, true), (QStringList{u"A"_s, u"B"_s}));
        // Both filters apply together: B owes 80, below 100, and goes too. A is the one row left
        // and was unticked above, so the preview falls back to its placeholder text, although C
        // had been ticked before it was hidden.
        dialog.findChild<QDoubleSpinBox*>(u"min_bakiye"_s)->setValue(100);
        QCOMPARE(column(table, 1, true), (QStringList{u"A"_s}));
        QVERIFY(preview->toPlainText().startsWith(u"Önizleme için"_s));
    }

    // The warning of an account without an address reads on its row in either look (it did not in the dark).
    void warning_reads_on_either_look_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void warning_reads_on_either_look() {
        QFETCH(bool, dark);
        // Set before the dialog is built, so its colours are chosen under the look being tested.
        apply_theme(dark);
        Ledger l;
        l.debtor(u"A"_s, u"a@example.test"_s, 500, 100);
        l.debtor(u"B"_s, QString(), 80, 40);
        BulkStatementDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* table = dialog.findChild<QTableWidget*>(u"accounts_table"_s);
        // Grabbed while the tested look is still active; the reset on the next line would
        // otherwise change the pixels. The reset precedes the colour checks because a failing
        // check returns at once and would leave the dark look to later tests.
        const QImage rows = table->viewport()->grab().toImage();
        apply_theme(false);
        const QTableWidgetItem* warning = table->item(1, 5);
        QCOMPARE(warning->text(), u"⚠ E-posta adresi yok"_s);
        const QRect cell = table->visualItemRect(warning);
        // Samples the background close to the right edge of the cell, away from the start of the
        // text. visualItemRect gives viewport coordinates, which match the grabbed viewport image.
        const QColor behind = rows.pixelColor(cell.right() - 2, cell.center().y());
        const double ratio = contrast(warning->foreground().color(), behind);
        // 4.5:1 is the WCAG AA minimum for text of normal size.
        QVERIFY2(ratio >= 4.5,
                 qPrintable(u"%1 on %2: %3:1"_s.arg(warning->foreground().color().name(), behind.name()).arg(ratio)));
    }

    // A run through the window: the question, the progress, and the summary with the server's reason.
    void run_and_summary() {
        Ledger l;
        SmtpTestServer server;
        QVERIFY(server.is_running());
        auto store = std::make_shared<MapStore>();
        // The store must be replaced before set_smtp_password below, so that the password goes
        // into the map.
        l.db.set_credential_store(store);
        settings::set(l.db, settings::kSmtpServer, server.host());
        settings::set(l.db, settings::kSmtpPort, server.port());
        settings::set(l.db, settings::kSmtpUser, server.user());
        settings::set_smtp_password(l.db, server.password());
        l.debtor(u"A"_s, u"a@example.test"_s, 500, 100);
        l.debtor(u"B"_s, QString(), 80, 40);
        // The server refuses this recipient, which gives the run one failure between two
        // successes.
        l.debtor(u"R"_s, QString::fromLatin1(SmtpTestServer::kReddet), 60, 20);
        l.debtor(u"C"_s, u"c@example.test"_s, 20.5, 3);

        BulkStatementDialog dialog;
        dialog.set_ca_file(server.ca_file());
        // The answer is queued first because send_all asks its question before it returns. Of the
        // four debtors B has no address, hence 3 to send and 1 to skip.
        l.prompts.answer_button(QMessageBox::Yes);
        dialog.send_all();
        QVERIFY2(l.prompts.last().text.startsWith(u"3 cariye ekstre e-postası gönderilecek. 1 cari atlanacak."_s),
                 qPrintable(l.prompts.last().text));
        auto* send = dialog.findChild<QPushButton*>(u"successButton"_s);
        // send_all returns while the mails are still going out; the button stays disabled until
        // the run ends, and the wait below keeps the event loop turning for up to 60 seconds.
        QVERIFY(!send->isEnabled());
        auto* summary = dialog.findChild<QTableWidget*>(u"summary_table"_s);
        QTRY_VERIFY_WITH_TIMEOUT(summary->rowCount() == 4, 60000);
        QVERIFY(send->isEnabled());
        auto* progress = dialog.findChild<QProgressBar*>(u"progress"_s);
        // The counter includes the refused mail: A, R and C were attempted, though two of them
        // arrived.
        QCOMPARE(progress->text(), u"3 / 3 gönderildi"_s);
        // The skipped account heads the summary, followed by the attempted ones in table order.
        QCOMPARE(column(summary, 0), (QStringList{u"B"_s, u"A"_s, u"R"_s, u"C"_s}));
        QCOMPARE(column(summary, 3), (QStringList{u"Atlandı"_s, u"Gönderildi"_s, u"Gönderilemedi"_s, u"Gönderildi"_s}));
        QVERIFY(summary->item(2, 4)->text().contains(u"550"_s));
        QCOMPARE(server.message_count(), 2);

        // Again without the box ticked: nothing new goes to A and C.
        l.prompts.answer_button(QMessageBox::Yes);
        dialog.send_all();
        // The old summary holds one "Atlandı", so waiting for three cannot succeed before the new
        // one is in. A and C are now skipped along with B, while R is tried again and refused,
        // leaving the server's count at 2.
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && column(summary, 3).count(u"Atlandı"_s) == 3, 60000);
        QCOMPARE(server.message_count(), 2);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(BulkStatementDialogTest)
#include "test_bulk_statement_dialog.moc"
