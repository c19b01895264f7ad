/*
 * Drives the account detail window and the e-mail dialog the way a user does, by clicking buttons,
 * and checks the prompts, the saved PDF, the preview pages and the mail that a test server
 * receives. Fixture supplies a database with a company and an account, plus a prompts object that
 * answers and records message boxes and file dialogs. The scope dialog and the preview are real
 * modal windows that block the click which opened them, so their handlers have to be registered
 * with when_modal_opens beforehand. Mail cases also compare the temporary folder before and after
 * the send.
 */
#include "database/db_manager.h"
#include "support/account_fixture.h"
#include "support/buttons.h"
#include "support/modal.h"
#include "support/smtp_fixture.h"
#include "ui/cari_detay.h"
#include "ui/email_dialog.h"
#include "utils/settings.h"

#include <QApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Ampersand and angle brackets show whether the name is shown as text or read as markup, in labels
// as well as in window titles and the PDF.
const QString kUnvan = QStringLiteral("Öz & Oğul <Ltd>");
// The slash would split a file name into folder and file; the expected names have A_B instead.
const QString kCode = QStringLiteral("A/B");

struct Fixture : AccountFixture {
    Fixture() : AccountFixture(kUnvan) {
        db.firma_guncelle(firma, {{QStringLiteral("firma_adi"), QStringLiteral("Yıldız Ağaç")}});
        db.cari_guncelle(cari, {{QStringLiteral("cari_kodu"), kCode},
                                {QStringLiteral("email"), QStringLiteral("musteri@example.test")}});
    }
    // An omitted description is handed to the database as a null value, not as empty text.
    void add(const QString& tarih, const QString& kind, double tutar, const QString& aciklama = QString()) {
        db.hareket_ekle(cari, tarih, kind, tutar, aciklama.isEmpty() ? QVariant() : QVariant(aciklama));
    }
};

// Answers the scope dialog the next command opens: picks a choice (and a range), then OK or Cancel.
void answer_scope(const QString& choice, bool accept = true, QDate from = {}, QDate to = {}) {
    // The handler runs later, when the dialog opens, and by then answer_scope has returned. That
    // is why it captures by copy; references to the parameters would dangle.
    when_modal_opens([=](QWidget* w) {
        // Any other window is closed at once. Left open, it would keep its event loop running and
        // the test would hang.
        if (w->windowTitle() != QStringLiteral("Rapor Seçenekleri")) {
            w->close();
            return;
        }
        // The choice is the radio button's object name: tum_hareketler, son_tahsilat or
        // tarih_araligi.
        w->findChild<QRadioButton*>(choice)->setChecked(true);
        // A default QDate is invalid, so the date fields are left alone unless a range was given.
        if (from.isValid()) {
            w->findChild<QDateEdit*>(QStringLiteral("baslangic"))->setDate(from);
            w->findChild<QDateEdit*>(QStringLiteral("bitis"))->setDate(to);
        }
        auto* box = w->findChild<QDialogButtonBox*>();
        box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

// Returns the text of a PDF that is already on disk. The -layout option keeps the cells of a table
// row on one line, which the header check in the printing test relies on. Without pdftotext the
// text is empty.
QString pdf_text(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The date as the statement file names carry it: 5 March 2026 gives 20260305.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

// QtTest calls init before and cleanup after each case, and for tests with data around each row.
// The cases share nothing but the temporary folder and the saved variable, and both are renewed
// every time.
class TestStatementWindow final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buttons_follow_the_stretch();
    void scope_dialog();
    void scope_dialog_cancelled_or_empty_data();
    void scope_dialog_cancelled_or_empty();
    void pdf_saved_for_the_chosen_scope();
    void pdf_save_cancelled_leaves_nothing();
    void preview_lays_out_the_statement();
    void preview_cursor_busy_while_laying_out();
    void preview_prints_the_pages_it_shows();
    void email_button_opens_the_dialog();
    void email_dialog_proposals_data();
    void email_dialog_proposals();
    void email_checks_data();
    void email_checks();
    void email_sends_the_statement();
    void failed_email_keeps_entries_and_no_file();
    void email_without_a_temporary_folder_says_so();

private:
    void use_server(Fixture& f, const SmtpTestServer& server, const QString& password);
    QStringList temp_entries() const;

    std::unique_ptr<QTemporaryDir> temp_;
    // TMPDIR as it was before init changed it, for cleanup to put back.
    QByteArray old_tmpdir_;
};

// Each case gets its own temporary folder, so anything a send leaves behind there shows.
void TestStatementWindow::init() {
    temp_ = std::make_unique<QTemporaryDir>();
    old_tmpdir_ = qgetenv("TMPDIR");
    // Has to follow the creation of temp_, which still belongs in the usual place. Whatever asks
    // Qt for a temporary path later in the case lands inside temp_.
    qputenv("TMPDIR", temp_->path().toUtf8());
}

void TestStatementWindow::cleanup() {
    // Restored first, so the variable doesn't name a folder that has just been deleted.
    qputenv("TMPDIR", old_tmpdir_);
    temp_.reset();
}

QStringList TestStatementWindow::temp_entries() const {
    return QDir(temp_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Stores the server's details as the application's own SMTP settings, the port as text. The
// password goes through the settings module, not through ayar_kaydet like the others. The CA file
// is not stored here; a test gives it to the dialog with set_ca_file. A failing QVERIFY leaves
// this helper only, not the test that called it.
void TestStatementWindow::use_server(Fixture& f, const SmtpTestServer& server, const QString& password) {
    f.db.ayar_kaydet(QStringLiteral("smtp_server"), server.host());
    f.db.ayar_kaydet(QStringLiteral("smtp_port"), QString::number(server.port()));
    f.db.ayar_kaydet(QStringLiteral("smtp_user"), server.user());
    QVERIFY(settings::set_smtp_password(f.db, password).first);
}

void TestStatementWindow::buttons_follow_the_stretch() {
    Fixture f;
    CariDetayDialog dialog(f.cari);
    dialog.show();
    // Positions mean something only after the layout has run, so the window must be on screen
    // before they are compared.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList texts{QStringLiteral("+ Tahsilat"), QStringLiteral("🖨️ Yazdır"),
                            QStringLiteral("📄 PDF İndir"), QStringLiteral("📧 E-posta")};
    const QStringList looks{QStringLiteral("successButton"), QStringLiteral("primaryButton"),
                            QStringLiteral("secondaryButton"), QStringLiteral("secondaryButton")};
    // Holds the right edge of the previous button. Starting at -1 lets a first button at position
    // 0 pass the comparison. Geometry is relative to the parent widget, so the comparison needs
    // the buttons to share one parent.
    int right_edge = -1;
    for (int i = 0; i < texts.size(); ++i) {
        QPushButton* b = button(dialog, texts[i]);
        QVERIFY2(b, qPrintable(texts[i]));
        QCOMPARE(b->objectName(), looks[i]);
        QVERIFY(b->geometry().left() > right_edge);
        // The stretch sits between the add buttons and the statement buttons.
        if (i == 1) {
            // If the first button ends at 200, the second has to start at 301 or later. Ordinary
            // spacing between neighbours is far smaller, so a gap this wide shows the stretch.
            QVERIFY(b->geometry().left() - right_edge > 100);
        }
        right_edge = b->geometry().right();
    }
}

void TestStatementWindow::scope_dialog() {
    Fixture f;
    // Three debts on 1, 5 and 9 March. The range from 5 to 9 March includes both of its ends, so
    // two rows must come back, the newest first.
    f.add(QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 10);
    f.add(QStringLiteral("2026-03-05"), QStringLiteral("BORC"), 20);
    f.add(QStringLiteral("2026-03-09"), QStringLiteral("BORC"), 30);
    CariDetayDialog dialog(f.cari);
    // Set by the handler just before it presses OK. A failing check inside the lambda returns from
    // the lambda alone, so this flag shows the test that the dialog opened and that the handler
    // ran to its end.
    bool checked = false;
    when_modal_opens([&checked](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Rapor Seçenekleri"));
        QVERIFY(w->minimumWidth() >= 300);
        QVERIFY(w->findChild<QRadioButton*>(QStringLiteral("tum_hareketler"))->isChecked());
        auto* from = w->findChild<QDateEdit*>(QStringLiteral("baslangic"));
        auto* to = w->findChild<QDateEdit*>(QStringLiteral("bitis"));
        QCOMPARE(from->date(), QDate::currentDate());
        QVERIFY(from->calendarPopup());
        QVERIFY(!from->isEnabled() && !to->isEnabled());
        // The date fields follow the radio buttons: off at first, on for the range, off for
        // another choice. The range is picked again at the end because it has to be the active
        // choice when OK is pressed.
        w->findChild<QRadioButton*>(QStringLiteral("tarih_araligi"))->setChecked(true);
        QVERIFY(from->isEnabled() && to->isEnabled());
        w->findChild<QRadioButton*>(QStringLiteral("son_tahsilat"))->setChecked(true);
        QVERIFY(!from->isEnabled());
        w->findChild<QRadioButton*>(QStringLiteral("tarih_araligi"))->setChecked(true);
        from->setDate(QDate(2026, 3, 5));
        to->setDate(QDate(2026, 3, 9));
        checked = true;
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const auto selection = dialog.get_tarih_araligi_ve_hareketler();
    QVERIFY(checked);
    QVERIFY(selection);
    // The description shows the dates day first, while the rows keep them year first.
    QCOMPARE(selection->tarih_aciklama, QStringLiteral("05.03.2026 - 09.03.2026"));
    QCOMPARE(selection->hareketler.size(), 2);
    QCOMPARE(selection->hareketler[0].value(QStringLiteral("tarih")).toString(), QStringLiteral("2026-03-09"));
    QCOMPARE(f.prompts.count(), 0);
}

// An empty warning means that nothing may be shown: someone who cancels gets no message. The other
// two rows end with no transactions for different reasons and expect different texts.
void TestStatementWindow::scope_dialog_cancelled_or_empty_data() {
    QTest::addColumn<bool>("with_rows");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("warning");
    QTest::newRow("cancelled") << true << QStringLiteral("tum_hareketler") << false << QString();
    QTest::newRow("no transactions") << false << QStringLiteral("tum_hareketler") << true
                                     << QStringLiteral("Hareketi olmayan cari için rapor oluşturulamaz.");
    // The debt is dated 1 March and the payment 2 March. Nothing follows the payment, so the scope
    // after the last payment is empty although the account has rows.
    QTest::newRow("newest is a payment") << true << QStringLiteral("son_tahsilat") << true
                                         << QStringLiteral("Seçilen kriterlere uygun hareket bulunamadı.");
}

void TestStatementWindow::scope_dialog_cancelled_or_empty() {
    QFETCH(bool, with_rows);
    QFETCH(QString, choice);
    QFETCH(bool, accept);
    QFETCH(QString, warning);
    Fixture f;
    if (with_rows) {
        f.add(QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 10);
        f.add(QStringLiteral("2026-03-02"), QStringLiteral("TAHSILAT"), 10);
    }
    CariDetayDialog dialog(f.cari);
    answer_scope(choice, accept);
    // Cancelling and finding no rows both give an empty result; the warning is what tells them
    // apart.
    QVERIFY(!dialog.get_tarih_araligi_ve_hareketler());
    if (warning.isEmpty()) {
        QCOMPARE(f.prompts.count(), 0);
    } else {
        QCOMPARE(f.prompts.count(), 1);
        QCOMPARE(f.prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Uyarı"));
        QCOMPARE(f.prompts.last().text, warning);
    }
}

void TestStatementWindow::pdf_saved_for_the_chosen_scope() {
    Fixture f;
    // The payment of 2 March is the dividing line for the chosen scope: the debt of 1 March must
    // be missing from the PDF and the one of 3 March present.
    f.add(QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 100, QStringLiteral("Eski borç"));
    f.add(QStringLiteral("2026-03-02"), QStringLiteral("TAHSILAT"), 60);
    f.add(QStringLiteral("2026-03-03"), QStringLiteral("BORC"), 45.5, QStringLiteral("Yeni şeker"));
    // With a Desktop folder in the home, the save dialog has to propose that folder. The cancelled
    // case below has none and expects the home itself.
    QVERIFY(QDir(f.home.path()).mkdir(QStringLiteral("Desktop")));
    CariDetayDialog dialog(f.cari);
    const QString chosen = QDir(f.home.path()).filePath(QStringLiteral("ekstre.pdf"));
    // Two kinds of answers are prepared before the click: the file dialog takes its path from the
    // prompts object, while the scope dialog is a real window and needs a handler.
    f.prompts.answer_value(chosen);
    answer_scope(QStringLiteral("son_tahsilat"));
    button(dialog, QStringLiteral("📄 PDF İndir"))->click();

    // One prompt asks for the file and one reports success. The scope dialog doesn't pass through
    // prompts and so isn't counted.
    QCOMPARE(f.prompts.count(), 2);
    const prompts::Prompt save = f.prompts.seen()[0];
    QCOMPARE(save.kind, prompts::Kind::SaveFile);
    QCOMPARE(save.title, QStringLiteral("Ekstre Kaydet"));
    QCOMPARE(save.filter, QStringLiteral("PDF Dosyaları (*.pdf)"));
    // The code's slash does not make a folder of its own.
    QCOMPARE(save.directory,
             QDir(QDir::homePath()).filePath(QStringLiteral("Desktop/ekstre_A_B_") + today() + QStringLiteral(".pdf")));
    QCOMPARE(f.prompts.last().kind, prompts::Kind::Information);
    QCOMPARE(f.prompts.last().title, QStringLiteral("Başarılı"));
    QCOMPARE(f.prompts.last().text, QStringLiteral("Ekstre oluşturuldu:\n") + chosen +
                                        QStringLiteral("\n\nKapsam: Son Tahsilat (2026-03-02) Sonrası"));

    // The saved file is read back, so the scope is checked in the document itself and not just in
    // the message.
    const QString text = pdf_text(chosen);
    QVERIFY(text.contains(QStringLiteral("Kapsam: Son Tahsilat (2026-03-02) Sonrası")));
    QVERIFY(text.contains(QStringLiteral("Yeni şeker")));
    QVERIFY(!text.contains(QStringLiteral("Eski borç")));
    QVERIFY(text.contains(QStringLiteral("Ünvan: ") + kUnvan));
}

void TestStatementWindow::pdf_save_cancelled_leaves_nothing() {
    Fixture f;
    f.add(QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 100);
    CariDetayDialog dialog(f.cari);
    // Queued before the command runs, so the file dialog finds its answer waiting.
    f.prompts.answer_cancel();
    answer_scope(QStringLiteral("tum_hareketler"));
    dialog.ekstre_yazdir();
    // The single prompt is the file dialog itself: after a cancel no message may follow, neither
    // success nor error.
    QCOMPARE(f.prompts.count(), 1);
    QCOMPARE(f.prompts.last().kind, prompts::Kind::SaveFile);
    // Without a desktop folder the home folder is proposed.
    QCOMPARE(f.prompts.last().directory,
             QDir(QDir::homePath()).filePath(QStringLiteral("ekstre_A_B_") + today() + QStringLiteral(".pdf")));
    // The proposed path lies directly in the home folder, so a file written in spite of the cancel
    // would be listed here.
    QCOMPARE(QDir(f.home.path()).entryList(QDir::Files), QStringList());
}

void TestStatementWindow::preview_lays_out_the_statement() {
    Fixture f;
    // One debt a day from 1 January to 21 March 2026, 80 rows in all, enough that the statement
    // has to run onto a second page.
    for (int i = 0; i < 80; ++i) {
        f.add(QDate(2026, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("BORC"), 10 + i);
    }
    CariDetayDialog dialog(f.cari);
    QString title;
    QSize size;
    int pages = 0;
    // The handlers are nested because the preview opens only after the scope dialog is accepted:
    // the inner one must be in place before OK is clicked. Capturing by reference works here
    // because the click that starts it all doesn't return until both windows are closed, so the
    // locals are still alive.
    when_modal_opens([&](QWidget* scope) {
        when_modal_opens([&](QWidget* w) {
            title = w->windowTitle();
            size = w->size();
            if (auto* widget = w->findChild<QPrintPreviewWidget*>()) {
                // Forces the layout to happen now, so that pageCount gives the finished number.
                widget->updatePreview();
                pages = widget->pageCount();
            }
            w->close();
        });
        scope->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    button(dialog, QStringLiteral("🖨️ Yazdır"))->click();
    QCOMPARE(title, QStringLiteral("Baskı Önizleme - ") + kUnvan);
    QCOMPARE(size, QSize(1000, 800));
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    QCOMPARE(f.prompts.count(), 0);
}

// The detail window's own preview, asked to lay its pages out again (as a changed page setting does):
// the wait cursor is up while the pages are made and taken into the preview, and gone afterwards.
void TestStatementWindow::preview_cursor_busy_while_laying_out() {
    Fixture f;
    for (int i = 0; i < 60; ++i) {
        f.add(QDate(2026, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("BORC"), 10 + i);
    }
    CariDetayDialog dialog(f.cari);
    // Gives the shape of the application's override cursor, or -1 when there is none; no cursor
    // shape has a negative value.
    const auto cursor = [] {
        const QCursor* shown = QApplication::overrideCursor();
        return shown ? int(shown->shape()) : -1;
    };
    QList<int> while_painting, when_taken_in;
    // Starts at -2 so that a handler which never ran can't be mistaken for the -1 that means no
    // override cursor.
    int after_layout = -2;
    when_modal_opens([&](QWidget* scope) {
        when_modal_opens([&](QWidget* w) {
            auto* widget = w->findChild<QPrintPreviewWidget*>();
            if (!widget) {
                w->close();
                return;
            }
            // Connected after the window's own handler: runs once its pages are drawn.
            bool laying_out = true;
            connect(widget, &QPrintPreviewWidget::paintRequested, w, [&] { while_painting << cursor(); });
            // Records the cursor each time the preview announces a change, but only while
            // updatePreview is running. Later announcements, such as those from resizing, say
            // nothing about the layout.
            connect(widget, &QPrintPreviewWidget::previewChanged, w, [&] {
                if (laying_out) {
                    when_taken_in << cursor();
                }
            });
            widget->updatePreview();
            // Cleared before events are processed, because signals delivered from then on no
            // longer belong to this layout.
            laying_out = false;
            // Gives queued work its turn, so a cursor that is restored through the event loop is
            // already gone when it is read.
            QCoreApplication::processEvents();
            after_layout = cursor();
            w->close();
        });
        scope->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    button(dialog, QStringLiteral("🖨️ Yazdır"))->click();
    // Exactly one entry: updatePreview asks for the pages once, and the wait cursor has to be up
    // at that moment.
    QCOMPARE(while_painting, QList<int>{int(Qt::WaitCursor)});
    // The preview announces its new pages, and its fit to the window, more than once.
    QVERIFY(!when_taken_in.isEmpty());
    // The number of wait cursors must equal the number of records. This says something only
    // because the list was found not to be empty; with no records, 0 would equal 0.
    QCOMPARE(when_taken_in.count(int(Qt::WaitCursor)), when_taken_in.size());
    QCOMPARE(after_layout, -1);
    QCOMPARE(cursor(), -1);
    QCOMPARE(f.prompts.count(), 0);
}

// Printing from the preview (what its print button does once the print dialog is accepted) asks for the
// pages again, on the printer itself: the same pages, the header row atop each, the totals on the last.
void TestStatementWindow::preview_prints_the_pages_it_shows() {
    Fixture f;
    // Every ninth row, from 0 to 81, has a description long enough to wrap. Those ten rows are
    // taller than the others, so the page breaks can't be worked out from a fixed number of rows
    // per page.
    for (int i = 0; i < 90; ++i) {
        f.add(QDate(2026, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("BORC"), 10 + i,
              i % 9 == 0 ? QStringLiteral("Satır %1 ").arg(i) + QStringLiteral("uzun açıklama ").repeated(10)
                         : QStringLiteral("Satır %1").arg(i));
    }
    CariDetayDialog dialog(f.cari);
    // Lies in the case's temporary folder, so cleanup removes it.
    const QString path = QDir(temp_->path()).filePath(QStringLiteral("basilan.pdf"));
    // Stays 0 if the window that opens is not a print preview, and the check for at least 3 pages
    // then fails.
    int shown = 0;
    when_modal_opens([&](QWidget* scope) {
        when_modal_opens([&](QWidget* w) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
            auto* widget = w->findChild<QPrintPreviewWidget*>();
            if (preview && widget) {
                // Read before printing, since this is the number of pages on screen that the
                // printed file has to match.
                shown = widget->pageCount();
                // Sends the output to a PDF file, so no real printer is needed and the pages can
                // be read back.
                preview->printer()->setOutputFormat(QPrinter::PdfFormat);
                preview->printer()->setOutputFileName(path);
                widget->print();
            }
            w->close();
        });
        scope->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    button(dialog, QStringLiteral("🖨️ Yazdır"))->click();
    QVERIFY2(shown >= 3, qPrintable(QString::number(shown)));
    // pdftotext ends each page with a form feed, so three pages split into four pieces, the last
    // one empty. That piece has to go, or the page count would be one too high.
    QStringList pages = pdf_text(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    QCOMPARE(pages.size(), shown);
    // The four titles must follow one another with only white space between them. How much depends
    // on the column widths, hence the loose match.
    static const QRegularExpression header(QStringLiteral("Tarih\\s+İşlem\\s+Açıklama\\s+Tutar"));
    for (const QString& page : pages) {
        QVERIFY2(header.match(page).hasMatch(), qPrintable(page));
    }
    // The title of the statement belongs on the first page and the net balance on the last, after
    // all the rows.
    QVERIFY(pages.first().contains(QStringLiteral("CARİ HESAP EKSTRESİ")));
    QVERIFY(pages.last().contains(QStringLiteral("NET BAKİYE")));
    QCOMPARE(f.prompts.count(), 0);
}

void TestStatementWindow::email_button_opens_the_dialog() {
    Fixture f;
    CariDetayDialog dialog(f.cari);
    QString title;
    when_modal_opens([&title](QWidget* w) {
        // The title is recorded for an EmailDialog only. Any other window is closed as well, but
        // leaves the title empty, and the comparison fails.
        if (qobject_cast<EmailDialog*>(w)) {
            title = w->windowTitle();
        }
        w->close();
    });
    button(dialog, QStringLiteral("📧 E-posta"))->click();
    QCOMPARE(title, QStringLiteral("E-posta Gönder - ") + kUnvan);
}

// The empty server name stands for a setting that was never stored: the test skips the write in
// that case and doesn't save an empty value.
void TestStatementWindow::email_dialog_proposals_data() {
    QTest::addColumn<QString>("smtp_server");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    QTest::newRow("not configured")
        << QString()
        << QStringLiteral("⚠️ SMTP ayarları yapılmamış! Lütfen önce ayarlardan SMTP bilgilerini girin.")
        << QStringLiteral("#dc3545");
    // The server alone decides the line; a missing password is found at the send.
    QTest::newRow("server set") << QStringLiteral("smtp.example.test")
                                << QStringLiteral("✅ SMTP ayarları yapılandırılmış.") << QStringLiteral("#198754");
}

void TestStatementWindow::email_dialog_proposals() {
    QFETCH(QString, smtp_server);
    QFETCH(QString, status);
    QFETCH(QString, colour);
    Fixture f;
    if (!smtp_server.isEmpty()) {
        f.db.ayar_kaydet(QStringLiteral("smtp_server"), smtp_server);
    }
    EmailDialog dialog(f.cari);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("E-posta Gönder - ") + kUnvan);
    QVERIFY(dialog.minimumWidth() >= 600 && dialog.minimumHeight() >= 500);
    // Taken from the address that Fixture stored with the account.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("email_input"))->text(),
             QStringLiteral("musteri@example.test"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("subject_input"))->text(),
             QStringLiteral("Yıldız Ağaç - Cari Hesap Ekstresi"));
    // This is a plain text field, so the name appears in it with its ampersand and brackets as
    // they are. The label checked further down is rich text and needs them escaped.
    QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("message_input"))->toPlainText(),
             QStringLiteral("Sayın Öz & Oğul <Ltd>,\n\nCari hesap ekstreniz ekte yer almaktadır.\n\n"
                            "Lütfen PDF dosyasını inceleyiniz.\n\nHerhangi bir sorunuz olması durumunda bizimle "
                            "iletişime geçebilirsiniz.\n\nSaygılarımızla,\nYıldız Ağaç\n"));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("smtp_status"));
    QCOMPARE(line->text(), status);
    QVERIFY(line->styleSheet().contains(colour));
    // The name is shown as typed, not read as markup.
    bool intro = false;
    // The sentence is looked for among all the labels of the dialog, and one exact match is
    // enough. Without the escaping, the label would take the part in angle brackets for a tag and
    // drop it from view.
    for (auto* label : dialog.findChildren<QLabel*>()) {
        intro = intro || label->text() == QStringLiteral("<b>Öz &amp; Oğul &lt;Ltd&gt;</b> için ekstre e-postası "
                                                         "gönderilecek.");
    }
    QVERIFY(intro);
}

// An empty focus column means that the focus isn't checked. Mistakes in the fields come under the
// title "Uyarı", missing settings under "Hata". The rows follow the order of the checks:
// recipient, subject, then settings.
void TestStatementWindow::email_checks_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    // Spaces alone count as no recipient, so the text has to be trimmed before it is tested.
    QTest::newRow("no recipient") << QStringLiteral("   ") << QStringLiteral("Konu") << QStringLiteral("Uyarı")
                                  << QStringLiteral("Alıcı e-posta adresi gereklidir!")
                                  << QStringLiteral("email_input");
    QTest::newRow("no at sign") << QStringLiteral("Ali Veli") << QStringLiteral("Konu") << QStringLiteral("Uyarı")
                                << QStringLiteral("Geçerli bir e-posta adresi girin!") << QStringLiteral("email_input");
    // Nothing but a plain mailbox may reach the envelope.
    QTest::newRow("envelope parameters")
        << QStringLiteral("x@y.test> NOTIFY=SUCCESS ORCPT=rfc822;z@q.test") << QStringLiteral("Konu")
        << QStringLiteral("Uyarı")
        << QStringLiteral("Geçerli bir e-posta adresi girin!\n\n\"x@y.test> NOTIFY=SUCCESS ORCPT=rfc822\" geçerli bir "
                          "e-posta adresi değil. Her adres ornek@firma.com biçiminde olmalı; birden çok adres "
                          "virgülle ayrılır.")
        << QStringLiteral("email_input");
    // The address x@y is accepted, so the check gets as far as the subject, where a single space
    // counts as empty.
    QTest::newRow("no subject") << QStringLiteral("x@y") << QStringLiteral(" ") << QStringLiteral("Uyarı")
                                << QStringLiteral("Konu gereklidir!") << QStringLiteral("subject_input");
    // The server is set, the password is not.
    QTest::newRow("settings missing") << QStringLiteral("x@y") << QStringLiteral("Konu") << QStringLiteral("Hata")
                                      << QStringLiteral("SMTP ayarları eksik!\n\nLütfen Ayarlar menüsünden SMTP "
                                                        "bilgilerini girin.")
                                      << QString();
}

void TestStatementWindow::email_checks() {
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    Fixture f;
    // Server, port and user are stored but no password. Input that passes the field checks is
    // therefore stopped at the settings, and no connection to this server is tried.
    f.db.ayar_kaydet(QStringLiteral("smtp_server"), QStringLiteral("smtp.example.test"));
    f.db.ayar_kaydet(QStringLiteral("smtp_port"), QStringLiteral("587"));
    f.db.ayar_kaydet(QStringLiteral("smtp_user"), QStringLiteral("a@example.test"));
    EmailDialog dialog(f.cari);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("email_input"))->setText(to);
    dialog.findChild<QLineEdit*>(QStringLiteral("subject_input"))->setText(subject);
    // The focus starts in the message field, which no row names. Finding it in the recipient or
    // subject field afterwards proves that the failed check moved it there.
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("message_input"))->setFocus();
    const QStringList before = temp_entries();
    button(dialog, QStringLiteral("📧 Gönder"))->click();
    QCOMPARE(f.prompts.count(), 1);
    QCOMPARE(f.prompts.last().kind, prompts::Kind::Warning);
    QCOMPARE(f.prompts.last().title, title);
    // In the row with envelope parameters, the quoted text ends where the semicolon stood: the
    // input is split there, and the message names the first piece that isn't an address.
    QCOMPARE(f.prompts.last().text, text);
    if (!focus.isEmpty()) {
        // focusWidget gives the dialog's own focus child, which is known even when the window
        // isn't the active one.
        QCOMPARE(dialog.focusWidget(), dialog.findChild<QWidget*>(focus));
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(temp_entries(), before);
}

void TestStatementWindow::email_sends_the_statement() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    Fixture f;
    f.add(QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 250, QStringLiteral("Kırtasiye"));
    use_server(f, server, server.password());
    EmailDialog dialog(f.cari);
    // The CA file isn't among the stored settings and has to be handed over before the send
    // starts.
    dialog.set_ca_file(server.ca_file());
    // The text holds a tag, an ampersand, a line break and two leading spaces. In the HTML body
    // the first two must be escaped, and the line break and the spaces must come through unchanged
    // inside the preformatted block.
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("message_input"))
        ->setPlainText(QStringLiteral("Merhaba <b>&\n  girintili satır"));
    dialog.show();
    const QStringList before = temp_entries();
    button(dialog, QStringLiteral("📧 Gönder"))->click();

    QCOMPARE(f.prompts.count(), 1);
    QCOMPARE(f.prompts.last().title, QStringLiteral("Başarılı"));
    QCOMPARE(f.prompts.last().text, QStringLiteral("E-posta başarıyla gönderildi!"));
    // Only a successful send accepts the dialog here; the failing cases below expect it to stay
    // open.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(temp_entries(), before);

    QCOMPARE(server.message_count(), 1);
    const QJsonObject m = server.message(0);
    QCOMPARE(m[QStringLiteral("subject")].toString(), QStringLiteral("Yıldız Ağaç - Cari Hesap Ekstresi"));
    QCOMPARE(m[QStringLiteral("from_name")].toString(), QStringLiteral("Yıldız Ağaç"));
    QCOMPARE(m[QStringLiteral("to")].toString(), QStringLiteral("musteri@example.test"));
    const QJsonArray parts = m[QStringLiteral("parts")].toArray();
    QCOMPARE(parts.size(), 2);
    const QString body =
        QString::fromUtf8(QByteArray::fromBase64(parts[0][QStringLiteral("payload_base64")].toString().toLatin1()));
    QCOMPARE(body, QStringLiteral("<html><body style=\"font-family: Arial, sans-serif;\"><pre style=\"font-family: "
                                  "Arial, sans-serif; white-space: pre-wrap;\">Merhaba &lt;b&gt;&amp;\n  girintili "
                                  "satır</pre></body></html>"));
    const QString name = QStringLiteral("ekstre_A_B_") + today() + QStringLiteral(".pdf");
    // Compared as raw header text, spaces included, so a change in how the header is written shows
    // up here.
    QCOMPARE(parts[1][QStringLiteral("disposition")].toString(), QStringLiteral("attachment; filename= ") + name);
    const QByteArray pdf = QByteArray::fromBase64(parts[1][QStringLiteral("payload_base64")].toString().toLatin1());
    QVERIFY(pdf.startsWith("%PDF-"));
    // The copy is written to the home folder, and only after the temporary folder was compared, so
    // it can't pass for a leftover of the send.
    QFile copy(QDir(f.home.path()).filePath(QStringLiteral("received.pdf")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(pdf);
    copy.close();
    const QString text = pdf_text(copy.fileName());
    QVERIFY(text.contains(QStringLiteral("Kırtasiye")));
    // The mail carries the whole account, so the PDF must not name a scope.
    QVERIFY(!text.contains(QStringLiteral("Kapsam")));
}

void TestStatementWindow::failed_email_keeps_entries_and_no_file() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    Fixture f;
    // Everything but the password is right, so the send reaches the server and fails at the login.
    // It gets that far although this account has no transactions.
    use_server(f, server, QStringLiteral("yanlış"));
    EmailDialog dialog(f.cari);
    dialog.set_ca_file(server.ca_file());
    dialog.show();
    auto* to = dialog.findChild<QLineEdit*>(QStringLiteral("email_input"));
    // Differs from the proposed address, so the check at the end shows that the typed entry was
    // kept and not replaced by the proposal.
    to->setText(QStringLiteral("baska@example.test"));
    const QStringList before = temp_entries();
    button(dialog, QStringLiteral("📧 Gönder"))->click();

    QCOMPARE(f.prompts.count(), 1);
    // A failed send is reported as critical, unlike the warnings for input that never gets as far
    // as sending.
    QCOMPARE(f.prompts.last().kind, prompts::Kind::Critical);
    QCOMPARE(f.prompts.last().text,
             QStringLiteral("E-posta gönderilemedi:\nSMTP kimlik doğrulama hatası. Kullanıcı adı veya şifre hatalı."));
    QVERIFY(dialog.isVisible());
    QCOMPARE(to->text(), QStringLiteral("baska@example.test"));
    QCOMPARE(temp_entries(), before);
    QCOMPARE(server.message_count(), 0);
}

// A temporary folder that cannot be made stops the send before anything reaches the server.
void TestStatementWindow::email_without_a_temporary_folder_says_so() {
    SmtpTestServer server;
    QVERIFY(server.is_running());
    Fixture f;
    use_server(f, server, server.password());
    // A plain file takes the place of the folder, so nothing can be created beneath it. TMPDIR is
    // switched only after the server and the fixture are up, because they may need a temporary
    // folder themselves; cleanup restores it.
    const QString not_a_folder = QDir(temp_->path()).filePath(QStringLiteral("dosya"));
    QFile file(not_a_folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("TMPDIR", not_a_folder.toUtf8());
    EmailDialog dialog(f.cari);
    dialog.set_ca_file(server.ca_file());
    dialog.show();
    button(dialog, QStringLiteral("📧 Gönder"))->click();
    QCOMPARE(f.prompts.count(), 1);
    QCOMPARE(f.prompts.last().kind, prompts::Kind::Critical);
    // Only the start is compared, because the text goes on after the colon with details of the
    // failure.
    QVERIFY2(
        f.prompts.last().text.startsWith(QStringLiteral("E-posta gönderme hatası:\nGeçici klasör oluşturulamadı: ")),
        qPrintable(f.prompts.last().text));
    QVERIFY(dialog.isVisible());
    QCOMPARE(server.message_count(), 0);
    QCOMPARE(server.logins().size(), 0);
}

// Widgets need a QApplication, which this macro creates before it runs the tests. The moc code is
// included because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestStatementWindow)
#include "test_statement_window.moc"
