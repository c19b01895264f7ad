// Writes a ledger for the scripted runs of the real program into HOME's data folder:
//   ledger_fixture [--not-set-up] [--damage] [--logo PATH] [--accounts N]
// A set-up ledger (password "gizli şifre") with N accounts of ten transactions each. --damage overwrites the
// file's last page afterwards, so the file still opens and looks like a ledger but its full check fails.
// --logo stores PATH as the company's logo without looking at it.
#include "database/db_manager.h"
#include "utils/security.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool set_up = !args.contains(QStringLiteral("--not-set-up"));
    const bool damage = args.contains(QStringLiteral("--damage"));
    const qsizetype logo_at = args.indexOf(QStringLiteral("--logo"));
    const qsizetype accounts_at = args.indexOf(QStringLiteral("--accounts"));
    const int accounts = accounts_at > 0 ? args.value(accounts_at + 1).toInt() : 200;
    try {
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Demo Ticaret"));
        if (logo_at > 0) {
            db.firma_guncelle(firma, {{QStringLiteral("logo_yolu"), args.value(logo_at + 1)}});
        }
        db.ayar_kaydet(QStringLiteral("master_password"), hash_password(QStringLiteral("gizli şifre")), firma);
        db.ayar_kaydet(QStringLiteral("recovery_phrase"), QStringLiteral("lumarix"), firma);
        // The scripted runs look at the start, not at a backup.
        db.ayar_kaydet(QStringLiteral("auto_backup"), QStringLiteral("0"), firma);
        db.in_transaction([&] {
            for (int i = 1; i <= accounts; ++i) {
                const qint64 cari = db.cari_ekle(firma, QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')),
                                                 QStringLiteral("Müşteri %1").arg(i));
                for (int j = 0; j < 10; ++j) {
                    db.hareket_ekle(cari, QStringLiteral("2026-01-%1").arg(j + 10),
                                    j % 3 ? QStringLiteral("BORC") : QStringLiteral("TAHSILAT"), 10.0 * (j + 1),
                                    QStringLiteral("satış"));
                }
            }
        });
        if (set_up) {
            db.kurulum_tamamla();
        }
        const QString path = DatabaseManager::_get_db_path();
        DatabaseManager::close();
        if (damage) {
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite) || file.size() < 8192 || !file.seek(file.size() - 4096) ||
                file.write(QByteArray(4096, '\x07')) != 4096) {
                std::fprintf(stderr, "could not damage %s\n", qPrintable(path));
                return 1;
            }
        }
        std::printf("%s\n", qPrintable(path));
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
