/*
 * Checks the file helpers against real files in a temporary folder: copying with times and mode,
 * turning free text into a file name, and reading a logo only from a suitable file. Most tests are
 * tables, where a slot ending in _data adds rows and QtTest runs the slot of the same name once
 * per row, with QFETCH picking up the columns. A fresh temporary folder is made for each run that
 * touches the disk, so rows do not affect one another.
 */
#include "utils/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Mode 0444 on Unix, readable by all and writable by nobody, the owner included.
constexpr QFileDevice::Permissions kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// Replaces existing content. QVERIFY and QCOMPARE leave the function with a plain return, so a
// helper that uses them has to be void.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Qt can set times only on an open file. ReadWrite keeps the content, where WriteOnly alone would
// empty it. Must be called after the last write, which moves the modification time, and before the
// file is made read-only.
void set_times(const QString& path, const QDateTime& modified, const QDateTime& accessed) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    QVERIFY(file.setFileTime(accessed, QFileDevice::FileAccessTime));
}

// A file that cannot be opened reads as empty, so it fails a comparison with real content.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FilesTest final : public QObject {
    Q_OBJECT
private slots:
    // The copy has the bytes, both times and the mode bits of the source, also where the source is
    // read-only and where an older copy stands in the way.
    void copy_keeps_times_and_mode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("target_exists");
        QTest::newRow("owner only") << int(kOwnerOnly) << false;
        QTest::newRow("read-only source") << int(kReadOnly) << false;
        QTest::newRow("replaces a read-only copy") << int(kReadOnly) << true;
    }
    void copy_keeps_times_and_mode() {
        QFETCH(int, mode);
        QFETCH(bool, target_exists);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("kaynak ğüş.png"));
        const QString target = dir.filePath(QStringLiteral("kopya.png"));
        write_file(source, "yeni içerik");
        // Two different moments, both in the past: swapped times would be noticed, and so would a
        // copy that simply carries the time of its making.
        const QDateTime modified = QDateTime::currentDateTime().addDays(-30);
        const QDateTime accessed = QDateTime::currentDateTime().addDays(-2);
        set_times(source, modified, accessed);
        QVERIFY(QFile::setPermissions(source, QFileDevice::Permissions(mode)));
        if (target_exists) {
            write_file(target, "eski");
            // Made read-only after writing, so the copy has to get past a target that cannot be
            // opened for writing as it stands.
            QVERIFY(QFile::setPermissions(target, kReadOnly));
        }

        const auto [ok, error] = files::copy_file(source, target);
        QVERIFY2(ok, qPrintable(error));
        // The times first: reading the copy moves its access time.
        const QFileInfo copied(target);
        // Compared in whole seconds, as fractions may not survive the file system. The expected
        // values are the ones set above and not read back from the source, whose access time may
        // move when it is read for copying.
        QCOMPARE(copied.lastModified().toSecsSinceEpoch(), modified.toSecsSinceEpoch());
        QCOMPARE(copied.lastRead().toSecsSinceEpoch(), accessed.toSecsSinceEpoch());
        QCOMPARE(files::mode_bits(copied), files::mode_bits(QFileInfo(source)));
        QCOMPARE(read_file(target), QByteArray("yeni içerik"));
    }

    // Covers a source that does not exist, and a target inside a folder that does not exist. Only
    // the prefix of each message is compared, because the reason after it comes from the system.
    void failures_are_reported() {
        QTemporaryDir dir;
        const auto [missing_ok, missing_error] =
            files::copy_file(dir.filePath(QStringLiteral("yok.png")), dir.filePath(QStringLiteral("kopya.png")));
        QVERIFY(!missing_ok);
        QVERIFY2(missing_error.startsWith(QStringLiteral("Dosya kopyalanamadı: ")), qPrintable(missing_error));

        const QString source = dir.filePath(QStringLiteral("kaynak"));
        write_file(source, "x");
        const auto [times_ok, times_error] =
            files::copy_times_and_mode(source, dir.filePath(QStringLiteral("olmayan/hedef")));
        QVERIFY(!times_ok);
        QVERIFY2(times_error.startsWith(QStringLiteral("Dosya zamanları aktarılamadı: ")), qPrintable(times_error));
    }

    void safe_file_names_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        QTest::newRow("slash") << QStringLiteral("cari_listesi_A/B Ltd..xlsx")
                               << QStringLiteral("cari_listesi_A_B Ltd..xlsx");
        // A dot at the very end is replaced, while the dot before an extension in the first row
        // stays.
        QTest::newRow("trailing dot") << QStringLiteral("A/B Ltd.") << QStringLiteral("A_B Ltd_");
        QTest::newRow("empty") << QString() << QStringLiteral("_");
        // The dots may remain: with the slashes gone, the text is one file name and no longer a
        // path.
        QTest::newRow("climbing out") << QStringLiteral("../../etc") << QStringLiteral(".._.._etc");
        QTest::newRow("refused on Windows") << QStringLiteral("C:\\x*?\"<>|") << QStringLiteral("C__x______");
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc") << QStringLiteral("a_b_c");
        QTest::newRow("Turkish kept") << QStringLiteral("Çağrı & Şükrü Öğüt İş")
                                      << QStringLiteral("Çağrı & Şükrü Öğüt İş");
        // Capped in bytes of UTF-8, the extension kept, no letter cut in two.
        QTest::newRow("long code") << QString(301, QLatin1Char('a')) + QStringLiteral(".pdf")
                                   << QString(136, QLatin1Char('a')) + QStringLiteral(".pdf");
        // Each ş takes two bytes, so 67 of them and .xlsx make 139; one more would make 141.
        QTest::newRow("long Turkish") << QString(200, QChar(0x015f)) + QStringLiteral(".xlsx")
                                      << QString(67, QChar(0x015f)) + QStringLiteral(".xlsx");
        // An e with its accent takes 1 + 2 bytes, so 45 pairs and .pdf make 139. A bare e would
        // still fit into the last byte, but the expected name shows that a letter is not parted
        // from its accent.
        QTest::newRow("combining accents") << QStringLiteral("e\u0301").repeated(100) + QStringLiteral(".pdf")
                                           << QStringLiteral("e\u0301").repeated(45) + QStringLiteral(".pdf");
        QTest::newRow("long, no extension") << QString(300, QLatin1Char('b')) << QString(140, QLatin1Char('b'));
    }

    void safe_file_names() {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(files::safe_file_name(text), safe);
    }

    // Only a regular file below the cap is read as a logo, and nothing else is even opened in a way that
    // could wait: a FIFO without a writer would block a plain open for ever.
    void logo_reading_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("small picture") << QStringLiteral("picture") << true;
        QTest::newRow("link to a picture") << QStringLiteral("link to picture") << true;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
        QTest::newRow("link to a FIFO") << QStringLiteral("link to fifo") << false;
        QTest::newRow("device") << QStringLiteral("device") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("missing") << QStringLiteral("missing") << false;
        QTest::newRow("empty path") << QStringLiteral("empty") << false;
        QTest::newRow("over the cap") << QStringLiteral("huge") << false;
        QTest::newRow("not a picture") << QStringLiteral("text") << false;
    }
    // Every row prepares both the picture and the FIFO, then picks the path to read by its kind. A
    // reader that opened the FIFO in blocking mode would hang here rather than fail.
    void logo_reading() {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("logo.png"));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QVERIFY(image.save(picture, "PNG"));
        const QString fifo = dir.filePath(QStringLiteral("logo.fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Nothing exists at this path yet. The missing row has no branch below and uses it as it
        // is.
        QString path = dir.filePath(QStringLiteral("chosen"));
        if (kind == QStringLiteral("picture")) {
            path = picture;
        } else if (kind == QStringLiteral("link to picture")) {
            QVERIFY(QFile::link(picture, path));
        } else if (kind == QStringLiteral("fifo")) {
            path = fifo;
        } else if (kind == QStringLiteral("link to fifo")) {
            QVERIFY(QFile::link(fifo, path));
        } else if (kind == QStringLiteral("device")) {
            // This device never reaches its end, so reading all of it would not finish.
            path = QStringLiteral("/dev/zero");
        } else if (kind == QStringLiteral("folder")) {
            path = dir.path();
        } else if (kind == QStringLiteral("empty")) {
            path.clear();
        } else if (kind == QStringLiteral("huge")) {
            // A PNG header in front of a sparse file one byte over the cap.
            QFile head(picture);
            QVERIFY(head.open(QIODevice::ReadOnly));
            write_file(path, head.readAll());
            QFile huge(path);
            // Growing the file leaves a hole that takes up hardly any disk space. The front is
            // still a complete picture, so the size alone must be what gets it refused.
            QVERIFY(huge.resize(files::kLogoMaxBytes + 1));
        } else if (kind == QStringLiteral("text")) {
            write_file(path, "bu bir resim değil");
        }
        const QImage logo = files::read_logo(path);
        QCOMPARE(!logo.isNull(), read);
        if (read) {
            // The picture comes back in its own size, not scaled.
            QCOMPARE(logo.size(), QSize(40, 20));
        }
    }
};

QTEST_MAIN(FilesTest)
#include "test_files.moc"
