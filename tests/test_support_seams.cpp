// The test seams fail loudly: each case below is run in a child process of this program and must fail it.
#include "support/buttons.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QtTest>

namespace {

const char* const kChildFlag = "--seam-case";

} // namespace

// Each slot misuses one seam; run alone, it must fail.
class SeamCases final : public QObject {
    Q_OBJECT

private slots:
    void modal_that_never_opens() {
        when_modal_opens([](QWidget*) {}, 50);
        QTest::qWait(300);
        // The window the test waited for comes too late: it is closed instead of hanging the run.
        QDialog late;
        late.exec();
    }

    void scripted_answer_left_unused() {
        ScriptedPrompts prompts;
        prompts.answer_button(QMessageBox::Yes);
    }

    void button_that_is_not_there() {
        QWidget window;
        window.setObjectName(QStringLiteral("emptyWindow"));
        button(window, QStringLiteral("Kaydet"));
    }
};

class SupportSeamsTest final : public QObject {
    Q_OBJECT

private slots:
    void each_misuse_fails_the_test_data() {
        QTest::addColumn<QString>("seam_case");
        QTest::addColumn<QString>("message");
        QTest::newRow("modal") << QStringLiteral("modal_that_never_opens")
                               << QStringLiteral("no modal window opened within 50 ms");
        QTest::newRow("script") << QStringLiteral("scripted_answer_left_unused")
                                << QStringLiteral("1 scripted answer(s) were never used");
        QTest::newRow("button") << QStringLiteral("button_that_is_not_there")
                                << QStringLiteral("no button \"Kaydet\" in emptyWindow");
    }

    void each_misuse_fails_the_test() {
        QFETCH(QString, seam_case);
        QFETCH(QString, message);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag), seam_case});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(message), qPrintable(output));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kChildFlag) == 0) {
        SeamCases cases;
        return QTest::qExec(&cases, {QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[2])});
    }
    SupportSeamsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_support_seams.moc"
