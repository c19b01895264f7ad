// The SMTP password outside the ledger file: a real Secret Service (gnome-keyring on a private bus), no
// store at all, and a store that never answers. Run through support/session_bus.sh, which sets the bus up
// and names the case in KUVELTA_TEST_BUS.
#include "database/db_manager.h"
#include "support/temp_home.h"
#include "utils/credential_store.h"
#include "utils/settings.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

const QString kAccount = QStringLiteral("smtp_password");

// What the Secret Service holds for the program's entry, read by another client; no value when nothing.
std::optional<QString> keyring_entry() {
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                 QStringLiteral("KuveltaVeresiye"), QStringLiteral("user"), kAccount});
    if (!lookup.waitForFinished(20000) || lookup.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text under smtp_password in the settings table, as the file holds it.
QVariant password_row(DatabaseManager& db) {
    const RowList rows = db.execute_query(QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = ?"),
                                          {QStringLiteral("smtp_password")});
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("deger"));
}

// Neither the UTF-8 nor the UTF-16 form of the secret is anywhere in the file.
void verify_absent(const QString& path, const QString& secret) {
    const QByteArray bytes = file_bytes(path);
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    QVERIFY(!bytes.contains(utf16));
}

int mode_bits(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return int(info.st_mode & 07777);
}

// The SMTP password as the settings read it: empty text when none is stored.
std::optional<QString> password_of(DatabaseManager& db) {
    const CredentialRead read = settings::smtp_password(db);
    if (read.unreadable()) {
        return std::nullopt;
    }
    return read.secret;
}

void store_password(DatabaseManager& db, const QString& secret) {
    const auto [stored, message] = settings::set_smtp_password(db, secret);
    QVERIFY2(stored, qPrintable(message));
}

class RefusingStore final : public CredentialStore {
public:
    CredentialRead fetch(const QString&) override {
        return {CredentialRead::State::Unreadable, {}, QStringLiteral("Parola deposu erişime izin vermedi")};
    }
    std::pair<bool, QString> write(const QString&, const QString&) override {
        return {false, QStringLiteral("Parola deposu erişime izin vermedi")};
    }
};

} // namespace

// gnome-keyring, unlocked, on a private session bus.
class KeyringTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        QTemporaryDir folder;
        SystemCredentialStore(folder.path()).write(kAccount, QString());
    }

    void store_read_replace_remove() {
        QTemporaryDir folder;
        SystemCredentialStore store(folder.path());
        QVERIFY(!store.read(kAccount));
        QVERIFY(store.write(kAccount, QStringLiteral("ilk şifre")).first);
        QCOMPARE(store.read(kAccount), std::optional<QString>(QStringLiteral("ilk şifre")));
        QCOMPARE(keyring_entry(), std::optional<QString>(QStringLiteral("ilk şifre")));

        QVERIFY(store.write(kAccount, QStringLiteral("ikinci")).first);
        QCOMPARE(SystemCredentialStore(folder.path()).read(kAccount), std::optional<QString>(QStringLiteral("ikinci")));

        QVERIFY(store.write(kAccount, QString()).first);
        QVERIFY(!store.read(kAccount));
        QVERIFY(!keyring_entry());
        // Removing what is not there is no failure either.
        QVERIFY(store.write(kAccount, QString()).first);
        QVERIFY(!QFile::exists(store.fallback_path()));
    }

    void ledger_file_never_holds_the_password() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const QString secret = QStringLiteral("Gizli-Şifre-7391");
        db.ayar_kaydet(QStringLiteral("smtp_server"), QStringLiteral("smtp.example.com"), firma);
        store_password(db, secret);

        QVERIFY(password_row(db).toString().isEmpty());
        QCOMPARE(password_of(db), std::optional<QString>(secret));
        QVERIFY(!db.tum_ayarlari_getir().contains(kAccount));
        QCOMPARE(keyring_entry(), std::optional<QString>(secret));
        DatabaseManager::close();
        verify_absent(home.db_path(), secret);
        QVERIFY(!QFile::exists(QDir(home.data_folder()).filePath(QStringLiteral("credentials.json"))));

        // An empty password removes the entry; the row stays empty text.
        auto& again = DatabaseManager::instance();
        store_password(again, QString());
        QVERIFY(!keyring_entry());
        QCOMPARE(password_of(again), std::optional<QString>(QString()));
        // The table refuses a password outright.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, again.ayar_kaydet(kAccount, secret, firma));
    }

    // A ledger written by an earlier version keeps the password in the row: it is moved into the keyring
    // and leaves no trace of it in the file; a later save of a new one leaves none either.
    void clear_text_row_is_moved_then_cleared() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const QString old_secret = QStringLiteral("EskiParola-5521");
        db.execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger) VALUES ('smtp_server', 'smtp.x.com')"));
        db.execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger) VALUES (?, ?)"), {kAccount, old_secret});
        QVERIFY(settings::move_clear_text_password(db).first);
        QCOMPARE(password_row(db), QVariant(QString()));
        QCOMPARE(password_of(db), std::optional<QString>(old_secret));
        QCOMPARE(keyring_entry(), std::optional<QString>(old_secret));

        const QString secret = QStringLiteral("YeniParola-8810");
        store_password(db, secret);
        QCOMPARE(password_row(db), QVariant(QString()));
        QCOMPARE(password_of(db), std::optional<QString>(secret));
        DatabaseManager::close();
        verify_absent(home.db_path(), old_secret);
        verify_absent(home.db_path(), secret);
    }

    // A value written to the private file while the keyring did not answer is newer than the keyring's:
    // it is read first, and the next write that reaches the keyring removes it.
    void file_value_shadows_the_keyring_until_the_next_write() {
        QTemporaryDir folder;
        SystemCredentialStore store(folder.path());
        QVERIFY(store.write(kAccount, QStringLiteral("anahtarlıkta")).first);
        QFile file(store.fallback_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"smtp_password":"dosyada"})");
        file.close();
        QCOMPARE(store.read(kAccount), std::optional<QString>(QStringLiteral("dosyada")));

        QVERIFY(store.write(kAccount, QStringLiteral("yeni")).first);
        QVERIFY(!QFile::exists(store.fallback_path()));
        QCOMPARE(keyring_entry(), std::optional<QString>(QStringLiteral("yeni")));
    }

    void refused_write_leaves_the_row() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        db.execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger) VALUES (?, 'eski')"), {kAccount});
        db.set_credential_store(std::make_shared<RefusingStore>());
        const auto [stored, message] = settings::set_smtp_password(db, QStringLiteral("yeni"));
        QVERIFY2(!stored, "a refused write was reported as stored");
        QCOMPARE(message, QStringLiteral("Parola deposu erişime izin vermedi"));
        // Nor can the row's old password be moved there: it stays until it can.
        QVERIFY(!settings::move_clear_text_password(db).first);
        QCOMPARE(password_row(db), QVariant(QStringLiteral("eski")));
        // Other keys never reach the store.
        db.ayar_kaydet(QStringLiteral("smtp_user"), QStringLiteral("kullanici"), 1);
        QCOMPARE(db.ayar_getir(QStringLiteral("smtp_user")), std::optional<QString>(QStringLiteral("kullanici")));
    }
};

// No session bus at all: the private file in the data folder stands in.
class NoStoreTest final : public QObject {
    Q_OBJECT
private slots:
    void private_file_stands_in() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const QString secret = QStringLiteral("Dosya-Şifresi-404");
        store_password(db, secret);
        const QString path = QDir(home.data_folder()).filePath(QStringLiteral("credentials.json"));
        QVERIFY(QFile::exists(path));
        QCOMPARE(mode_bits(path), 0600);
        QCOMPARE(password_of(db), std::optional<QString>(secret));
        QVERIFY(password_row(db).toString().isEmpty());

        store_password(db, QStringLiteral("ikinci"));
        QCOMPARE(mode_bits(path), 0600);
        DatabaseManager::close();
        verify_absent(home.db_path(), secret);
        QCOMPARE(password_of(DatabaseManager::instance()), std::optional<QString>(QStringLiteral("ikinci")));

        store_password(DatabaseManager::instance(), QString());
        QCOMPARE(password_of(DatabaseManager::instance()), std::optional<QString>(QString()));
        QVERIFY(!file_bytes(path).contains("ikinci"));
    }

    void unwritable_folder_is_a_failure() {
        // The data folder's name is taken by a plain file, so nothing can be written in it.
        QTemporaryDir home;
        const QString blocked = QDir(home.path()).filePath(QStringLiteral("dosya"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto [stored, message] = SystemCredentialStore(blocked).write(kAccount, QStringLiteral("x"));
        QVERIFY(!stored);
        QVERIFY2(message.startsWith(QStringLiteral("Parola dosyası yazılamadı")), qPrintable(message));
    }
};

// A Secret Service that holds its bus name but never answers, as a keyring waiting on its unlock prompt.
class SilentStoreTest final : public QObject {
    Q_OBJECT
private slots:
    void given_up_after_the_time_out() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        auto store = std::make_shared<SystemCredentialStore>(home.data_folder(), 300ms);
        db.set_credential_store(store);
        store_password(db, QStringLiteral("beklemeyen"));
        QVERIFY(QFile::exists(store->fallback_path()));
        QCOMPARE(password_of(db), std::optional<QString>(QStringLiteral("beklemeyen")));
        // The unanswered job still waits: later calls go to the file at once.
        store_password(db, QStringLiteral("ikinci"));
        QCOMPARE(password_of(db), std::optional<QString>(QStringLiteral("ikinci")));
        QVERIFY(password_row(db).toString().isEmpty());

        // A fresh store asks the silent service again, and gives up again.
        QVERIFY(!SystemCredentialStore(QDir(home.path()).filePath(QStringLiteral("bos")), 300ms).read(kAccount));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv("KUVELTA_TEST_BUS");
    if (mode == "keyring") {
        KeyringTest test;
        return QTest::qExec(&test, argc, argv);
    }
    if (mode == "none") {
        NoStoreTest test;
        return QTest::qExec(&test, argc, argv);
    }
    if (mode == "silent") {
        SilentStoreTest test;
        return QTest::qExec(&test, argc, argv);
    }
    qCritical("run through tests/support/session_bus.sh keyring|none|silent");
    return 2;
}

#include "test_credential_store.moc"
