// Kills a writing program at random moments and checks what the next start finds.
//
//   build/bench/kill_loop [--kills N] [--seed S] [--keep]
//
// A worker (this program with --worker) runs a mixed write loop on one ledger: transactions added,
// edited and deleted, accounts added and deleted, carry-overs, backups and restores of its own
// backups, automatic backups, and restores of crafted copies of its backups (foreign definitions that
// must not survive, and values that must be refused). Before each write it prints "S <op>", after it "A <op>", so the
// parent knows every acknowledged write and the one in flight. After each SIGKILL the parent starts as the program does
// (lock, checks, leftovers removed) and requires: integrity_check ok; kept totals equal to the plain
// sums; every archived period matching its carry-over rows; the ledger equal to the acknowledged
// writes, with the write in flight either wholly done or not at all; nothing left in the data folder.
#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "database/sqlite.h"
#include "utils/auto_backup.h"
#include "utils/backup_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

namespace {

constexpr int kAccounts = 40;
constexpr int kRows = 1500;

// Flushes after each line, because SIGKILL discards whatever is still in the stdio buffer. An "S"
// line must be out before its write begins, or the parent could find a change that nobody
// announced.
void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---- worker ----

// Crafted copies of a backup: the first kinds restore (nothing of their definitions may survive), the
// last two must be refused and leave the ledger as it was.
const QStringList kCraftedKinds = {QStringLiteral("trigger"),     QStringLiteral("extra_column"),
                                   QStringLiteral("text_id"),     QStringLiteral("no_archive"),
                                   QStringLiteral("text_amount"), QStringLiteral("infinite_amount")};

// Decides by the suffix, so the names in kCraftedKinds carry meaning: a new kind that must be
// refused has to end in "_amount". Both the worker's verdict and the parent's model rely on this.
bool crafted_is_refused(const QString& kind) {
    return kind.endsWith(QLatin1String("_amount"));
}

// Spoils the copy in place through a plain connection, outside the program's data layer. An
// unknown kind falls into the last branch and gets an infinite amount.
void craft(const QString& path, const QString& kind) {
    sqlite::Connection c;
    c.open(path, sqlite::Connection::Mode::ReadWrite);
    if (kind == QLatin1String("trigger")) {
        // Should this trigger survive a restore, the next account added would empty hareketler,
        // and the comparison with the model would show it.
        c.execute(QStringLiteral("DROP TRIGGER IF EXISTS trg_cariler_toplam_ekle; CREATE TRIGGER "
                                 "trg_cariler_toplam_ekle AFTER INSERT ON cariler BEGIN DELETE FROM hareketler; END;"));
    } else if (kind == QLatin1String("extra_column")) {
        // The added column is NOT NULL without a default, so if it survived, later inserts that do
        // not name it would fail. The legacy setting keeps the rename from rewriting or checking
        // other definitions that mention the table.
        c.execute(QStringLiteral("PRAGMA legacy_alter_table = ON; CREATE TABLE h2 (id INTEGER PRIMARY KEY "
                                 "AUTOINCREMENT, cari_id INTEGER NOT NULL, tarih DATE NOT NULL, islem_turu TEXT NOT "
                                 "NULL, tutar REAL NOT NULL DEFAULT 0, aciklama TEXT, kasa TEXT NOT NULL); INSERT INTO "
                                 "h2 SELECT *, 'ana' FROM hareketler; DROP TABLE hareketler; ALTER TABLE h2 RENAME TO "
                                 "hareketler;"));
    } else if (kind == QLatin1String("text_id")) {
        // The copied table has ids stored as text and no primary key, while the column order stays
        // the same so that SELECT * lines up.
        c.execute(QStringLiteral("PRAGMA legacy_alter_table = ON; CREATE TABLE c2 (id TEXT, firma_id INTEGER, "
                                 "cari_kodu TEXT, unvan TEXT, yetkili TEXT, telefon TEXT, email TEXT, adres TEXT, "
                                 "vergi_dairesi TEXT, vergi_no TEXT); INSERT INTO c2 SELECT * FROM cariler; DROP TABLE "
                                 "cariler; ALTER TABLE c2 RENAME TO cariler;"));
    } else if (kind == QLatin1String("no_archive")) {
        c.execute(QStringLiteral("DROP TABLE hareketler_arsiv;"));
    } else {
        // The trigger goes first so that it does not fire on the bad value. Only the newest row is
        // spoiled: 'abc' cannot be converted to a number and stays text, and 9e999 overflows to
        // infinity. With no rows the update changes nothing.
        c.execute(QStringLiteral("DROP TRIGGER IF EXISTS trg_hareketler_tutar_guncelle; UPDATE hareketler SET tutar = "
                                 "%1 WHERE id = (SELECT MAX(id) FROM hareketler);")
                      .arg(kind == QLatin1String("text_amount") ? QStringLiteral("'abc'") : QStringLiteral("9e999")));
    }
}

// Loops until it is killed; there is no normal way out. HOME is replaced before the first use of
// DatabaseManager, so that the worker uses the folder it was given. The random choices come from
// the seed and from SQLite's own random(), so a seed alone does not repeat a run exactly.
int run_worker(const QString& home, unsigned seed, qint64 seq_base) {
    qputenv("HOME", home.toUtf8());
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Gives 0.01 to 1000.00 in whole hundredths. Printed with two decimals and parsed again, such
    // a value yields the same double, which lets the parent compare amounts exactly.
    const auto amount = [&] { return (1 + pick(100000)) / 100.0; };
    DatabaseManager& db = DatabaseManager::instance();
    BackupManager::remove_leftovers(DatabaseManager::data_folder());
    const qint64 firma = db.firma_getir()->value(QStringLiteral("id")).toLongLong();
    // Numbers rows, account codes, period labels and crafted files alike. The parent starts each
    // worker 10000000 higher, so the first one begins at 10000001, clear of the set-up rows 0 to
    // 1499 and of later workers.
    qint64 seq = seq_base;
    // Feeds the clock of the automatic backups: the third worker's first one has 3 * 100 + 1 =
    // 301, so its clock is 602 days ahead. Workers stay apart as long as none makes more than 100
    // of them.
    qint64 autos = 0;
    QStringList my_backups;
    const auto random_id = [&](const QString& sql) -> std::optional<qint64> {
        const auto rows = db.execute_query(sql);
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        return rows.first().first().toLongLong();
    };
    // Picks a current row written by this test and returns its database id with its sequence
    // number: "w1507" gives "1507". Carry-over rows lack the "w" and archived rows are in another
    // table, so neither gets edited or deleted.
    const auto random_row = [&]() -> std::optional<std::pair<qint64, QString>> {
        const auto rows = db.execute_query(QStringLiteral("SELECT id, aciklama FROM hareketler WHERE aciklama LIKE "
                                                          "'w%' ORDER BY random() LIMIT 1"));
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        return std::pair{rows.first().value(QStringLiteral("id")).toLongLong(),
                         rows.first().value(QStringLiteral("aciklama")).toString().mid(1)};
    };
    for (;;) {
        // The limits below are cumulative percentages: 40 in 100 draws add a transaction, the next
        // 15 edit one, and so on. While there is no backup yet, 88 to 94 all make an automatic one
        // and 95 to 99 do nothing.
        const int op = pick(100);
        try {
            if (op < 40) {
                const auto cari = random_id(QStringLiteral("SELECT id FROM cariler ORDER BY random() LIMIT 1"));
                if (!cari) {
                    // Leaving before the "S" line keeps the log to writes that were really
                    // attempted.
                    continue;
                }
                const double tutar = amount();
                const QString kind = pick(3) == 0 ? QStringLiteral("TAHSILAT") : QStringLiteral("BORC");
                ++seq;
                // The parent splits this line at spaces and reads it by position: word 2 is the
                // sequence number, 3 the account id, 4 the amount and 5 the kind. A change here
                // needs the same change in apply().
                say(QStringLiteral("S I %1 %2 %3 %4").arg(seq).arg(*cari).arg(tutar, 0, 'f', 2).arg(kind));
                db.hareket_ekle(*cari, QStringLiteral("2024-03-01"), kind, tutar, QStringLiteral("w%1").arg(seq));
                say(QStringLiteral("A"));
            } else if (op < 55) {
                const auto row = random_row();
                if (!row) {
                    continue;
                }
                const double tutar = amount();
                // Names the row by its sequence number, because the model is keyed by that and
                // knows nothing of database ids.
                say(QStringLiteral("S U %1 %2").arg(row->second).arg(tutar, 0, 'f', 2));
                db.hareket_guncelle(row->first, {{QStringLiteral("tutar"), tutar}});
                say(QStringLiteral("A"));
            } else if (op < 65) {
                const auto row = random_row();
                if (!row) {
                    continue;
                }
                say(QStringLiteral("S D %1").arg(row->second));
                db.hareket_sil(row->first);
                say(QStringLiteral("A"));
            } else if (op < 70) {
                const QString code = QStringLiteral("K%1").arg(++seq);
                say(QStringLiteral("S K %1").arg(code));
                db.cari_ekle(firma, code, QStringLiteral("Hesap ") + code);
                say(QStringLiteral("A"));
            } else if (op < 73) {
                // The count inside the query keeps at least ten accounts: with ten or fewer it
                // returns no row and another operation is drawn.
                const auto cari = random_id(QStringLiteral("SELECT id FROM cariler WHERE (SELECT COUNT(*) FROM "
                                                           "cariler) > 10 ORDER BY random() LIMIT 1"));
                if (!cari) {
                    continue;
                }
                say(QStringLiteral("S X %1").arg(*cari));
                db.cari_sil(*cari);
                say(QStringLiteral("A"));
            } else if (op < 81) {
                // Each label is new, so every carry-over closes a period of its own and the checks
                // can match them one to one.
                const QString label = QStringLiteral("D%1").arg(++seq);
                say(QStringLiteral("S C %1").arg(label));
                db.yil_devri_yap(label);
                say(QStringLiteral("A"));
            } else if (op < 88) {
                say(QStringLiteral("S B"));
                const auto [ok, path] = BackupManager(DatabaseManager::_get_db_path()).yedek_al();
                if (!ok) {
                    say(QStringLiteral("F ") + path);
                    continue;
                }
                my_backups << path;
                // The path is known only once the backup exists, so it travels with the
                // acknowledgement. The parent files its model state under it for later restores.
                say(QStringLiteral("A ") + path);
            } else if (op < 92 && !my_backups.isEmpty()) {
                const QString path = my_backups[pick(int(my_backups.size()))];
                if (!QFileInfo::exists(path)) {
                    my_backups.removeAll(path); // cleaned up by the automatic backups
                    continue;
                }
                say(QStringLiteral("S R ") + path);
                const auto [ok, message] = BackupManager(DatabaseManager::_get_db_path()).geri_yukle(path);
                say(ok ? QStringLiteral("A") : QStringLiteral("F ") + message);
            } else if (op < 95) {
                // A clock of its own, two days further at each call and beyond every earlier worker's, so a
                // backup is always due and the clean-up of the older automatic ones runs.
                const QDateTime now = QDateTime::currentDateTime().addDays(2 * (seq_base / 10000000 * 100 + ++autos));
                say(QStringLiteral("S O"));
                const auto result = auto_backup::run(db, DatabaseManager::_get_db_path(), now);
                // The clock makes a backup due each time, so any status but Taken counts as a
                // failure.
                if (result.status != auto_backup::Result::Status::Taken) {
                    say(QStringLiteral("F automatic backup: %1 %2").arg(int(result.status)).arg(result.message));
                    continue;
                }
                my_backups << result.path;
                say(QStringLiteral("A ") + result.path);
            } else if (!my_backups.isEmpty()) {
                const QString source = my_backups[pick(int(my_backups.size()))];
                if (!QFileInfo::exists(source)) {
                    my_backups.removeAll(source); // cleaned up by the automatic backups
                    continue;
                }
                QString kind = kCraftedKinds[pick(int(kCraftedKinds.size()))];
                if (crafted_is_refused(kind)) {
                    sqlite::Connection check;
                    check.open(source, sqlite::Connection::Mode::ReadOnly);
                    sqlite::Statement rows(check, QStringLiteral("SELECT count(*) FROM hareketler"));
                    // A spoiled amount needs a row to sit in. With an empty table the update would
                    // change nothing, the restore would rightly succeed, and the test would report
                    // that as a failure.
                    if (rows.fetch_all().first().first().toLongLong() == 0) {
                        kind = QStringLiteral("trigger"); // nothing to spoil
                    }
                }
                const QString crafted = QDir(home).filePath(QStringLiteral("crafted/q%1.db").arg(++seq));
                QDir().mkpath(QFileInfo(crafted).absolutePath());
                // QFile::copy does not overwrite, so a file of the same name has to go first.
                QFile::remove(crafted);
                if (!QFile::copy(source, crafted)) {
                    continue;
                }
                // Done before the "S" line, so that only the restore itself counts as the write in
                // flight.
                craft(crafted, kind);
                // The source comes last because the parent joins everything from word 4 on back
                // into one path; the crafted path must therefore be a single word.
                say(QStringLiteral("S Q %1 %2 %3").arg(kind, crafted, source));
                const auto [ok, message] = BackupManager(DatabaseManager::_get_db_path()).geri_yukle(crafted);
                QFile::remove(crafted);
                // Equal values mean the wrong outcome: restored though it should be refused, or
                // refused though it should restore. A correct refusal is acknowledged like a
                // success, and the model then leaves the state unchanged.
                if (ok == crafted_is_refused(kind)) {
                    say(QStringLiteral("F crafted %1: %2").arg(kind, ok ? QStringLiteral("restored") : message));
                } else {
                    say(QStringLiteral("A"));
                }
            }
        } catch (const std::exception& failure) {
            // The loop goes on after an exception. The parent drops the announced write, so an
            // operation that throws is expected to have changed nothing.
            say(QStringLiteral("F ") + QString::fromUtf8(failure.what()));
        }
    }
}

// ---- parent: the model of what the acknowledged writes left ----

struct Row {
    // Compared exactly, without a tolerance, which works because the amounts are whole hundredths
    // that survive being printed and parsed.
    double tutar = 0;
    qint64 cari = 0;
    bool borc = true;
    QString donem; // empty while current
    bool operator==(const Row&) const = default;
};

struct State {
    QMap<qint64, Row> rows; // by sequence number; deleted rows are absent
    // Holds database ids, not account codes.
    QSet<qint64> accounts;
    bool operator==(const State&) const = default;
};

// The state after the write.
State apply(State state, const QStringList& op, const QMap<QString, State>& backups, DatabaseManager* db) {
    // Word 0 is the "S", word 1 the operation's letter, and its arguments start at word 2.
    const QString& kind = op[1];
    if (kind == QLatin1String("I")) {
        state.rows.insert(op[2].toLongLong(),
                          {op[4].toDouble(), op[3].toLongLong(), op[5] == QLatin1String("BORC"), QString()});
    } else if (kind == QLatin1String("U")) {
        state.rows[op[2].toLongLong()].tutar = op[3].toDouble();
    } else if (kind == QLatin1String("D")) {
        state.rows.remove(op[2].toLongLong());
    } else if (kind == QLatin1String("K")) {
        // The new id is only known from the ledger.
        const auto found = db->execute_query(QStringLiteral("SELECT id FROM cariler WHERE cari_kodu = ?"), {op[2]});
        // The lookup runs after the kill, on the final ledger. An account added and then deleted
        // by the same worker is not found, and its later "X" then has nothing to remove.
        if (!found.isEmpty()) {
            state.accounts.insert(found.first().first().toLongLong());
        }
    } else if (kind == QLatin1String("X")) {
        const qint64 cari = op[2].toLongLong();
        state.accounts.remove(cari);
        for (auto it = state.rows.begin(); it != state.rows.end();) {
            // Only the account's current rows go with it; those already archived under a period
            // stay in the model, as they are expected to stay in the archive table.
            it = it->cari == cari && it->donem.isEmpty() ? state.rows.erase(it) : std::next(it);
        }
    } else if (kind == QLatin1String("C")) {
        for (Row& row : state.rows) {
            // Rows closed by an earlier carry-over keep their first label.
            if (row.donem.isEmpty()) {
                row.donem = op[2];
            }
        }
    } else if (kind == QLatin1String("R")) {
        // A restore replaces the whole state with the one saved at that backup, whatever was
        // written since. The path is joined again in case it holds spaces; an unknown path gives
        // an empty state.
        state = backups.value(op.mid(2).join(QLatin1Char(' ')));
    } else if (kind == QLatin1String("Q") && !crafted_is_refused(op[2])) {
        state = backups.value(op.mid(4).join(QLatin1Char(' ')));
        // The crafted copy had no archive table, so the rows that were archived in the backup are
        // expected to be gone after the restore.
        if (op[2] == QLatin1String("no_archive")) {
            state.rows.removeIf([](const auto& row) { return !row.value().donem.isEmpty(); });
        }
    }
    // Backups, automatic backups and refused restores arrive here with the state untouched.
    return state;
}

// Builds the same structure as the model from the ledger itself. Current rows get an empty period
// and archived ones their own; carry-over rows are left out because their text does not begin with
// "w".
State observed(DatabaseManager& db) {
    State state;
    for (const auto& row : db.execute_query(QStringLiteral("SELECT id FROM cariler"))) {
        state.accounts.insert(row.first().toLongLong());
    }
    for (const auto& row : db.execute_query(
             QStringLiteral("SELECT aciklama, tutar, cari_id, islem_turu, '' AS donem FROM hareketler WHERE aciklama "
                            "LIKE 'w%' UNION ALL SELECT aciklama, tutar, cari_id, islem_turu, donem FROM "
                            "hareketler_arsiv WHERE aciklama LIKE 'w%'"))) {
        const qint64 seq = row.value(QStringLiteral("aciklama")).toString().mid(1).toLongLong();
        // A row found in both tables means a carry-over that copied without deleting, or a restore
        // that mixed two states.
        if (state.rows.contains(seq)) {
            state.rows[seq].donem = QStringLiteral("<twice>"); // never matches a model
            continue;
        }
        state.rows.insert(seq, {row.value(QStringLiteral("tutar")).toDouble(),
                                row.value(QStringLiteral("cari_id")).toLongLong(),
                                row.value(QStringLiteral("islem_turu")).toString() == QLatin1String("BORC"),
                                row.value(QStringLiteral("donem")).toString()});
    }
    return state;
}

// Checks that need no model. Returns the problems found.
QStringList ledger_checks(DatabaseManager& db) {
    QStringList problems;
    // SQLite answers with the single row "ok" when it finds nothing wrong, otherwise with a
    // description of each problem, of which the first is reported.
    const QString integrity = db.execute_query(QStringLiteral("PRAGMA integrity_check")).first().first().toString();
    if (integrity != QLatin1String("ok")) {
        problems << QStringLiteral("integrity_check: ") + integrity;
    }
    // Sets the kept totals beside sums made afresh from hareketler. An account without a row in
    // cari_toplamlari counts as zero, and both ALACAK and TAHSILAT belong to the alacak side.
    const auto totals = db.execute_query(QStringLiteral(
        "SELECT c.id, COALESCE(t.toplam_borc, 0) AS kb, COALESCE(t.toplam_alacak, 0) AS ka, t.son_islem AS ks, "
        "COALESCE((SELECT SUM(tutar) FROM hareketler WHERE cari_id = c.id AND islem_turu = 'BORC'), 0) AS pb, "
        "COALESCE((SELECT SUM(tutar) FROM hareketler WHERE cari_id = c.id AND islem_turu IN ('ALACAK', "
        "'TAHSILAT')), 0) AS pa, (SELECT MAX(tarih) FROM hareketler WHERE cari_id = c.id) AS ps "
        "FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id"));
    for (const auto& row : totals) {
        // Sums of doubles depend on the order of the additions, so the totals get a small
        // tolerance, unlike single amounts.
        const auto differs = [&](const char* kept, const char* plain) {
            return std::abs(row.value(QLatin1String(kept)).toDouble() - row.value(QLatin1String(plain)).toDouble()) >
                   1e-6;
        };
        // The last dates are compared as text; an account without transactions has null on both
        // sides, which reads as empty and matches.
        if (differs("kb", "pb") || differs("ka", "pa") ||
            row.value(QStringLiteral("ks")).toString() != row.value(QStringLiteral("ps")).toString()) {
            problems << QStringLiteral("kept totals differ for account %1")
                            .arg(row.value(QStringLiteral("id")).toLongLong());
        }
    }
    // Each closed period of an existing account adds up to the carry-over row it left.
    QMap<QPair<qint64, QString>, double> carried;
    // Cutting this off the description leaves the period's label: "D10000007 Yılı Devir Bakiyesi"
    // gives "D10000007", the value that donem holds for the archived rows.
    const QString suffix = QStringLiteral(" Yılı Devir Bakiyesi");
    // Both tables are searched, since a carry-over row can itself be archived by a later
    // carry-over. BORC counts as plus and the rest as minus, as in the archive sums below.
    for (const auto& row : db.execute_query(QStringLiteral(
             "SELECT cari_id, aciklama, CASE WHEN islem_turu = 'BORC' THEN tutar ELSE -tutar END AS tutar FROM "
             "hareketler WHERE aciklama LIKE '% Yılı Devir Bakiyesi' UNION ALL SELECT cari_id, aciklama, CASE WHEN "
             "islem_turu = 'BORC' THEN tutar ELSE -tutar END FROM hareketler_arsiv WHERE aciklama LIKE '% Yılı Devir "
             "Bakiyesi'"))) {
        const QString label = row.value(QStringLiteral("aciklama")).toString().chopped(suffix.size());
        carried[{row.value(QStringLiteral("cari_id")).toLongLong(), label}] +=
            row.value(QStringLiteral("tutar")).toDouble();
    }
    // The join skips deleted accounts, whose archived rows may remain although their carry-over
    // row is gone. For the others, BORC 100 and TAHSILAT 30 archived in one period must have left
    // a carry-over of 70.
    for (const auto& row : db.execute_query(QStringLiteral(
             "SELECT a.cari_id, a.donem, SUM(CASE WHEN a.islem_turu = 'BORC' THEN a.tutar ELSE -a.tutar END) AS "
             "bakiye FROM hareketler_arsiv a JOIN cariler c ON c.id = a.cari_id GROUP BY a.cari_id, a.donem"))) {
        const double bakiye = row.value(QStringLiteral("bakiye")).toDouble();
        const double devir = carried.value(
            {row.value(QStringLiteral("cari_id")).toLongLong(), row.value(QStringLiteral("donem")).toString()});
        // A balance of at most 0.001 may have no carry-over row, which reads as 0 here. So 0.0005
        // with none passes, while 0.01 with none is reported.
        if (std::abs(bakiye - devir) > 1e-6 && !(std::abs(bakiye) <= 0.001 && devir == 0)) {
            problems << QStringLiteral("period %1 of account %2: archived %3, carried %4")
                            .arg(row.value(QStringLiteral("donem")).toString())
                            .arg(row.value(QStringLiteral("cari_id")).toLongLong())
                            .arg(bakiye)
                            .arg(devir);
        }
    }
    return problems;
}

// Lists unfinished files by name pattern: temp_* in the data folder itself and *.part among the
// backups. It is called after the clean-up, so a hit is something the clean-up did not remove.
QStringList leftovers(const QString& data_folder) {
    const QDir dir(data_folder);
    return dir.entryList({QStringLiteral("temp_*")}, QDir::Files) +
           QDir(dir.filePath(QStringLiteral("backups"))).entryList({QStringLiteral("*.part")}, QDir::Files);
}

// Sets up a ledger and its model, then repeats one round per kill: start a worker, kill it, reopen
// the ledger, replay the log onto the model, compare, close. Returns 0 when all held, 1 for a
// problem found and 2 when a worker could not be run as intended.
int run_parent(int kills, unsigned seed, bool keep) {
    QTemporaryDir home(QDir::temp().filePath(QStringLiteral("kuvelta_kill_loop_XXXXXX")));
    home.setAutoRemove(!keep);
    qputenv("HOME", home.path().toUtf8());
    std::mt19937 rng(seed);
    State state;
    {
        DatabaseManager& db = DatabaseManager::instance();
        // One transaction for the whole set-up, so the 1500 rows do not each wait for a commit of
        // their own.
        db.in_transaction([&] {
            const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
            db.ayar_kaydet(settings_key::kAutoBackup, QStringLiteral("1"), firma);
            db.ayar_kaydet(settings_key::kBackupInterval, QStringLiteral("0"), firma); // every day
            for (int i = 0; i < kAccounts; ++i) {
                state.accounts.insert(
                    db.cari_ekle(firma, QStringLiteral("C%1").arg(i), QStringLiteral("Hesap %1").arg(i)));
            }
            const QList<qint64> ids(state.accounts.begin(), state.accounts.end());
            for (qint64 seq = 0; seq < kRows; ++seq) {
                // Two in three rows are BORC, the same share as in the worker.
                const Row row{(1 + rng() % 100000) / 100.0, ids[int(rng() % ids.size())], rng() % 3 != 0, {}};
                db.hareket_ekle(row.cari, QStringLiteral("2024-01-15"),
                                row.borc ? QStringLiteral("BORC") : QStringLiteral("TAHSILAT"), row.tutar,
                                QStringLiteral("w%1").arg(seq));
                state.rows.insert(seq, row);
            }
        });
        // The parent lets go of the ledger before a worker opens it, here and again at the end of
        // each round.
        DatabaseManager::close();
    }
    // Maps a backup's path to the model state at that moment. It lives across all rounds.
    QMap<QString, State> backups;
    QMap<QString, int> in_flight_kinds, acknowledged_kinds;
    int failures = 0, leftovers_removed = 0, mismatches = 0;
    QElapsedTimer clock;
    clock.start();
    for (int kill = 0; kill < kills; ++kill) {
        QProcess worker;
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same executable with the worker's folder, seed and first sequence number;
        // for the third kill that number is 30000000.
        worker.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--worker"), home.path(), QString::number(rng()),
                      QString::number(qint64(kill + 1) * 10000000)});
        if (!worker.waitForStarted()) {
            std::fprintf(stderr, "worker did not start\n");
            return 2;
        }
        // Between 50 and 1549 ms, so some kills land during start-up and others deep in the write
        // loop.
        const int delay = 50 + int(rng() % 1500);
        worker.waitForFinished(delay); // reads its output meanwhile
        // The worker never returns by itself, so one that is no longer running has crashed, and
        // its round would prove nothing.
        if (worker.state() != QProcess::Running) {
            std::fprintf(stderr, "worker ended by itself: %s\n", worker.readAllStandardError().constData());
            return 2;
        }
        worker.kill();
        // Waits until the process is really gone and its last output is read. Only then is the log
        // complete and the ledger free to open.
        worker.waitForFinished();
        const QStringList lines =
            QString::fromUtf8(worker.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        // The next start, as the program makes it.
        DatabaseManager* db = nullptr;
        try {
            db = &DatabaseManager::instance();
        } catch (const std::exception& failure) {
            std::printf("kill %d: the next start failed: %s\n", kill + 1, failure.what());
            return 1;
        }
        const QStringList left = BackupManager::remove_leftovers(DatabaseManager::data_folder());
        leftovers_removed += int(left.size());

        // The announced write that has no answer yet. What is left in it after the last line was
        // in flight at the kill.
        std::optional<QStringList> pending;
        for (const QString& line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts[0] == QLatin1String("S")) {
                pending = parts;
            } else if (parts[0] == QLatin1String("A") && pending) {
                // Writes are replayed in the order they were acknowledged, so the state here is
                // the ledger as it stood right after this one.
                state = apply(state, *pending, backups, db);
                if ((*pending)[1] == QLatin1String("B") || (*pending)[1] == QLatin1String("O")) {
                    // Saved after the replay so far, this is exactly what a later restore of that
                    // backup has to bring back.
                    backups.insert(parts.mid(1).join(QLatin1Char(' ')), state);
                }
                acknowledged_kinds[(*pending)[1]]++;
                pending.reset();
            } else if (parts[0] == QLatin1String("F")) {
                // The state stays as it was: a failed write must leave no trace, and the
                // comparison below checks that too. The failure still spoils the exit code.
                ++failures;
                std::printf("kill %d: reported failure: %s\n", kill + 1, qPrintable(line));
                pending.reset();
            }
        }
        const State seen = observed(*db);
        QString verdict;
        if (pending) {
            in_flight_kinds[(*pending)[1]]++;
            // In flight when killed: either wholly done or not at all.
            if (seen == state) {
                verdict = QStringLiteral("not done");
            } else if ((*pending)[1] != QLatin1String("B") && (*pending)[1] != QLatin1String("O") &&
                       seen == apply(state, *pending, backups, db)) {
                // The write took effect before the kill cut off its acknowledgement, so the model
                // takes it over for the next round.
                state = seen;
                verdict = QStringLiteral("done");
            }
        } else if (seen == state) {
            verdict = QStringLiteral("idle");
        }
        QStringList problems = ledger_checks(*db);
        if (verdict.isEmpty()) {
            int lost = 0, extra = 0;
            for (auto it = state.rows.cbegin(); it != state.rows.cend(); ++it) {
                // A missing key yields a default Row with account 0, which equals no real row, so
                // missing and changed rows are both counted.
                lost += !(seen.rows.value(it.key()) == it.value()) ? 1 : 0;
            }
            for (auto it = seen.rows.cbegin(); it != seen.rows.cend(); ++it) {
                extra += !state.rows.contains(it.key()) ? 1 : 0;
            }
            problems << QStringLiteral("ledger differs from the acknowledged writes (in flight: %1; %2 rows differ or "
                                       "are missing, %3 unexpected, accounts %4 vs %5)")
                            .arg(pending ? pending->join(QLatin1Char(' ')) : QStringLiteral("nothing"))
                            .arg(lost)
                            .arg(extra)
                            .arg(seen.accounts.size())
                            .arg(state.accounts.size());
            state = seen; // go on from what is there, so one fault is reported once
        }
        if (!leftovers(DatabaseManager::data_folder()).isEmpty()) {
            problems << QStringLiteral("left in the data folder: ") +
                            leftovers(DatabaseManager::data_folder()).join(QStringLiteral(", "));
        }
        if (!problems.isEmpty()) {
            // Counts the round once, however many problems it had.
            ++mismatches;
            std::printf("kill %d: %s\n", kill + 1, qPrintable(problems.join(QStringLiteral("; "))));
        }
        DatabaseManager::close();
        if ((kill + 1) % 10 == 0) {
            std::printf("%d kills, %lld s\n", kill + 1, clock.elapsed() / 1000);
            std::fflush(stdout);
        }
    }
    const auto list = [](const QMap<QString, int>& counts) {
        QStringList parts;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        }
        return parts.join(QLatin1Char(' '));
    };
    std::printf("kills: %d, seed %u, %lld s\n", kills, seed, clock.elapsed() / 1000);
    std::printf("acknowledged writes: %s\n", qPrintable(list(acknowledged_kinds)));
    std::printf("killed in flight: %s\n", qPrintable(list(in_flight_kinds)));
    std::printf("leftovers removed by the next start: %d\n", leftovers_removed);
    std::printf("reported failures: %d; kills with a problem: %d\n", failures, mismatches);
    std::printf("data folder: %s\n", qPrintable(keep ? home.path() : QStringLiteral("(removed)")));
    // Failures reported by the workers count as well, even if the ledger matched after each kill.
    return mismatches == 0 && failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Recognised only as the first argument, which is how the parent passes it.
    if (args.value(1) == QLatin1String("--worker")) {
        return run_worker(args.value(2), args.value(3).toUInt(), args.value(4).toLongLong());
    }
    int kills = 120;
    unsigned seed = 42;
    bool keep = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kills")) {
            // The increment also skips the value. With the number missing or unreadable this gives
            // 0, and the run ends without a kill.
            kills = args.value(++i).toInt();
        } else if (args[i] == QLatin1String("--seed")) {
            seed = args.value(++i).toUInt();
        } else if (args[i] == QLatin1String("--keep")) {
            keep = true;
        }
    }
    return run_parent(kills, seed, keep);
}
