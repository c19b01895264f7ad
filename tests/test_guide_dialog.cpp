/*
 * Opens the real guide dialog and inspects what the user would get: the text document Qt built
 * from the page's HTML, the colours that reached it, the link and the layout. The page is found by
 * its object name, so the dialog has to keep that name. Text and colours are read without showing
 * the dialog, while the link and layout tests show it first, since clicks and positions need an
 * exposed window. A clicked link goes to a catcher registered with QDesktopServices, so no browser
 * starts.
 */
#include "ui/guide_dialog.h"
#include "utils/maker.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

// Stands in for the system browser.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    // A list rather than the last address, so a link opened twice would be noticed.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by name with a QUrl, so it has to stay a slot with this
    // signature.
    void open(const QUrl& url) { opened << url; }
};

namespace {

QTextBrowser* page(const GuideDialog& dialog) {
    return dialog.findChild<QTextBrowser*>(QStringLiteral("browser"));
}

} // namespace

class GuideDialogTest final : public QObject {
    Q_OBJECT

private slots:
    void headings_and_bold_labels();
    void styles_reach_the_page();
    void link_opens_the_browser_and_dialog_stays();
    void page_scrolls_above_the_close_button();
};

void GuideDialogTest::headings_and_bold_labels() {
    GuideDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Kuvelta Veresiye - Kullanım Kılavuzu"));
    QCOMPARE(dialog.minimumSize(), QSize(900, 700));
    QVERIFY(dialog.isModal());
    QVERIFY(page(dialog)->openExternalLinks());

    QStringList headings;
    QStringList bold;
    for (QTextBlock block = page(dialog)->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0) {
            headings << QStringLiteral("h%1 %2").arg(block.blockFormat().headingLevel()).arg(block.text().trimmed());
            // Headings are bold as a rule and would otherwise mix with the labels collected below.
            continue;
        }
        // A fragment is a run of text in one format, so a bold label arrives as one entry.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().fontWeight() >= QFont::Bold) {
                bold << fragment.fragment().text().trimmed();
            }
        }
    }
    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(headings, (QStringList{
                           QStringLiteral("h1 Kuvelta Veresiye 2.0 Kullanım Kılavuzu"),
                           QStringLiteral("h2 1. Cari Hesap İşlemleri"),
                           QStringLiteral("h2 2. Hareket (Borç/Tahsilat) Ekleme"),
                           QStringLiteral("h2 3. Yıl Sonu Devir İşlemi"),
                           QStringLiteral("h2 4. Raporlar"),
                           QStringLiteral("h2 Hakkında ve Destek"),
                       }));
    QCOMPARE(bold, (QStringList{
                       QStringLiteral("Hoşgeldiniz!"),
                       QStringLiteral("Yeni Cari Ekleme:"),
                       QStringLiteral("Cari Detay:"),
                       QStringLiteral("Düzenleme/Silme:"),
                       QStringLiteral("+ Borç Ekle:"),
                       QStringLiteral("+ Tahsilat Ekle:"),
                       QStringLiteral("Geçmiş İşlemler:"),
                       QStringLiteral("Önemli:"),
                       QStringLiteral("Ayarlar > Yıl Sonu Devir İşlemi"),
                       QStringLiteral("ARŞİVE"),
                       QStringLiteral("Menü > Raporlar"),
                   }));
    const QString text = page(dialog)->toPlainText();
    for (const QString& line : {QStringLiteral("Bu işlem mali yıl sonunda yapılır ve geri alınamaz!"),
                                QStringLiteral("Cari detay sayfasında:"), QStringLiteral("Toplam Borç/Alacak Analizi"),
                                QStringLiteral("Aylık Ciro ve Tahsilat Trendleri"),
                                QStringLiteral("En Borçlu Müşteriler Listesi"), QStringLiteral("\"Devir Bakiyesi\"")}) {
        QVERIFY2(text.contains(line), qPrintable(line));
    }
}

void GuideDialogTest::styles_reach_the_page() {
    GuideDialog dialog;
    QTextDocument* document = page(dialog)->document();
    QTextBlock block = document->begin();
    while (block.isValid() && block.blockFormat().headingLevel() != 1) {
        block = block.next();
    }
    QVERIFY(block.isValid());
    QCOMPARE(block.charFormat().foreground().color(), QColor("#0d6efd"));
    block = block.next();
    while (block.isValid() && block.blockFormat().headingLevel() != 2) {
        block = block.next();
    }
    QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor("#198754"));
    // The boxes are checked in the HTML source, as text, so even a change of spacing in these
    // style rules fails here.
    const QString html = GuideDialog::guide_html();
    QVERIFY(html.contains(QStringLiteral(".note { background-color: #e7f1ff; border-left: 5px solid #0d6efd;")));
    QVERIFY(html.contains(QStringLiteral(".warning { background-color: #fff3cd; border-left: 5px solid #ffc107;")));
    QVERIFY(html.contains(QStringLiteral("<div class=\"note\">")));
    QVERIFY(html.contains(QStringLiteral("<div class=\"warning\">")));
}

void GuideDialogTest::link_opens_the_browser_and_dialog_stays() {
    UrlCatcher catcher;
    // Only https addresses reach the catcher, so maker::kWebAddress must use that scheme.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    GuideDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTextBrowser* browser = page(dialog);
    const QTextCursor found = browser->document()->find(maker::web_address_text());
    QVERIFY(!found.isNull());
    QCOMPARE(found.charFormat().anchorHref(), QString::fromLatin1(maker::kWebAddress));
    QCOMPARE(maker::web_address_text(), QStringLiteral("www.kuvelta.example"));
    QTextCursor inside = found;
    // Three characters in, the click lands within the link instead of on its edge.
    inside.setPosition(found.selectionStart() + 3);
    browser->setTextCursor(inside);
    // Scroll first: cursorRect is measured in the viewport's coordinates and changes with the
    // scroll position. The click goes to the viewport for the same reason.
    browser->ensureCursorVisible();
    const QPoint point = browser->cursorRect(inside).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);

    // Removed before the comparisons below, so one that fails cannot leave the handler pointing at
    // the destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QString::fromLatin1(maker::kWebAddress))});
    QVERIFY(dialog.isVisible());
    // One title means the page still shows the guide and did not follow the link itself.
    QCOMPARE(browser->toPlainText().count(QStringLiteral("Kuvelta Veresiye 2.0 Kullanım Kılavuzu")), 1);
}

void GuideDialogTest::page_scrolls_above_the_close_button() {
    GuideDialog dialog;
    dialog.resize(dialog.minimumSize());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(page(dialog)->verticalScrollBar()->maximum() > 0);
    // Takes a push button without naming it; the text check right after proves it is the expected
    // one.
    auto* kapat = dialog.findChild<QPushButton*>();
    QCOMPARE(kapat->text(), QStringLiteral("Kapat"));
    QVERIFY(kapat->isVisible());
    // geometry() is relative to the parent, so these checks hold only while button and page sit
    // directly in the dialog.
    QVERIFY(dialog.rect().contains(kapat->geometry()));
    QVERIFY(kapat->geometry().top() >= page(dialog)->geometry().bottom());
    QVERIFY(kapat->width() >= 100);
    QTest::mouseClick(kapat, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Kapat accepts the dialog; merely hiding it would leave the result at Rejected, its starting
    // value.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(GuideDialogTest)
#include "test_guide_dialog.moc"
