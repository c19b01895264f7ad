// Every window within the screen: run once per screen (an offscreen screen of a given size, named in
// KUVELTA_TEST_SCREEN as WIDTHxHEIGHT) and scale factor (QT_SCALE_FACTOR). A window keeps its usual least
// size where the screen has room; where it has not, it asks for no more than the available geometry, its
// content is never squeezed below what it needs, and every button lies inside the window or in a part
// that scrolls.
#include "database/db_manager.h"
#include "support/account_fixture.h"
#include "ui/arsiv_dialog.h"
#include "ui/ayarlar_dialog.h"
#include "ui/bulk_statement_dialog.h"
#include "ui/cari_detay.h"
#include "ui/email_dialog.h"
#include "ui/guide_dialog.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/reports_dialog.h"
#include "ui/setup_wizard.h"
#include "ui/styles.h"
#include "ui/window_fit.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<std::unique_ptr<QWidget>(const AccountFixture&)>;

// Whether `widget` sits in a scroll area below `window`: reachable by scrolling wherever it lies.
bool scrolls_within(const QWidget* widget, const QWidget* window) {
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QScrollArea*>(up)) {
            return true;
        }
    }
    return false;
}

} // namespace

class WindowFitTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { DatabaseManager::close(); }

    void fits_the_screen_data() {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QSize>("usual"); // the least size where the screen has room
        QTest::newRow("main window") << Maker([](const AccountFixture&) { return std::make_unique<MainWindow>(); })
                                     << QSize(1000, 600);
        QTest::newRow("detail") << Maker([](const AccountFixture& f) {
            return std::make_unique<CariDetayDialog>(f.cari);
        }) << QSize(900, 600);
        QTest::newRow("reports") << Maker([](const AccountFixture&) { return std::make_unique<ReportsDialog>(); })
                                 << QSize(1000, 700);
        QTest::newRow("settings") << Maker([](const AccountFixture&) { return std::make_unique<AyarlarDialog>(); })
                                  << QSize(850, 750);
        QTest::newRow("bulk statements") << Maker([](const AccountFixture&) {
            return std::make_unique<BulkStatementDialog>();
        }) << QSize(1000, 700);
        QTest::newRow("guide") << Maker([](const AccountFixture&) { return std::make_unique<GuideDialog>(); })
                               << QSize(900, 700);
        QTest::newRow("archive") << Maker([](const AccountFixture& f) {
            return std::make_unique<ArsivHareketDialog>(f.cari, QStringLiteral("2024"));
        }) << QSize(800, 600);
        QTest::newRow("e-mail") << Maker([](const AccountFixture& f) { return std::make_unique<EmailDialog>(f.cari); })
                                << QSize(600, 500);
        QTest::newRow("wizard") << Maker([](const AccountFixture&) { return std::make_unique<SetupWizard>(); })
                                << QSize(600, 500);
        QTest::newRow("login") << Maker([](const AccountFixture&) { return std::make_unique<LoginDialog>(); })
                               << QSize(400, 500);
    }
    void fits_the_screen() {
        QFETCH(Maker, make);
        QFETCH(QSize, usual);
        for (const bool dark : {false, true}) {
            apply_theme(dark);
            check_fit(make, usual);
            if (QTest::currentTestFailed()) {
                qWarning("in the %s look", dark ? "dark" : "light");
                return;
            }
        }
    }

private:
    void check_fit(const Maker& make, QSize usual) {
        AccountFixture f;
        f.db.hareket_ekle(f.cari, QStringLiteral("2025-01-05"), QStringLiteral("BORC"), 1250.5,
                          QStringLiteral("Açıklama"));
        const std::unique_ptr<QWidget> window = make(f);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();

        const QRect room = window_fit::available_geometry(window.get());
        const QRect frame = window->frameGeometry();
        QVERIFY2(room.contains(frame), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                      .arg(frame.width())
                                                      .arg(frame.height())
                                                      .arg(room.width())
                                                      .arg(room.height())));
        // Where the screen has room the usual size holds; where not, the window takes what there is.
        QCOMPARE(window->minimumWidth() >= usual.width(), room.width() >= usual.width());
        QCOMPARE(window->minimumHeight() >= usual.height(), room.height() >= usual.height());
        // Nothing is squeezed below what it needs to show whole.
        const QSize needed = window->layout()->minimumSize();
        QVERIFY2(needed.width() <= window->width() && needed.height() <= window->height(),
                 qPrintable(QStringLiteral("needs %1x%2, has %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(window->width())
                                .arg(window->height())));
        const QRect inside = window->rect();
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(window.get()) || scrolls_within(button, window.get())) {
                continue;
            }
            const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
            QVERIFY2(inside.contains(at), qPrintable(button->text()));
        }
        // No button is narrower than its text and the look's padding: the sheet's least width is less.
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(window.get())) {
                QVERIFY2(button->width() >= button->sizeHint().width(),
                         qPrintable(QStringLiteral("%1: %2 of %3")
                                        .arg(button->text())
                                        .arg(button->width())
                                        .arg(button->sizeHint().width())));
            }
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WindowFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_fit.moc"
