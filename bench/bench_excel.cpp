// The account-list xlsx file of the 10,000-account ledger, interleaved with its floor: a bare libxlsxwriter
// write of the same cells, with the same formats, from plain structs filled beforehand.
#include "database/db_manager.h"
#include "interleave.h"
#include "ledger_generator.h"
#include "utils/excel_exporter.h"
#include "xlsx_floor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Home {
    QTemporaryDir dir;
    ~Home() { DatabaseManager::close(); }
    Home() {
        install_ledger(dir.path(), kLargeLedger);
        DatabaseManager::instance();
    }
};

// The exporter on the rows the main window's command reads, beside the bare write of the same cells.
void BM_cari_listesi_export(benchmark::State& state) {
    static Home home;
    auto& db = DatabaseManager::instance();
    const auto firma = db.firma_getir();
    const qint64 firma_id = firma->value(QStringLiteral("id")).toLongLong();
    const QString firma_adi = firma->value(QStringLiteral("firma_adi")).toString();
    const auto rows = db.cari_listele(firma_id);

    const std::vector<PlainAccount> plain = plain_accounts(rows);
    const std::string title = (firma_adi + QStringLiteral(" - Cari Listesi")).toStdString();

    const QString ours = home.dir.filePath(QStringLiteral("ours.xlsx"));
    const QByteArray floor = QFile::encodeName(home.dir.filePath(QStringLiteral("floor.xlsx")));
    interleave(state,
               {{"ours",
                 [&] {
                     if (!ExcelExporter::cari_listesini_export(ours, rows, firma_adi)) {
                         throw std::runtime_error("export failed");
                     }
                 }},
                {"floor", [&] { bare_write(floor.constData(), plain, title); }}},
               false);
    state.counters["rows"] = double(rows.size());
    state.counters["ours_kb"] = double(QFileInfo(ours).size()) / 1024;
    state.counters["floor_kb"] = double(QFileInfo(QFile::decodeName(floor)).size()) / 1024;
}
BENCHMARK(BM_cari_listesi_export)->UseManualTime()->Unit(benchmark::kMillisecond);

// Peak memory growth of the export command (the account list read, then written) beside the bare write of
// the same cells, each in a fresh process started in turn; counters in MiB, x_floor the ratio of the medians.
void BM_cari_listesi_export_memory(benchmark::State& state) {
    static Home home;
    const auto growth_of = [&](const char* side) {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.dir.path());
        environment.insert(QStringLiteral("APPDATA"), home.dir.path());
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(EXCEL_MEMORY_PROBE),
                    {QString::fromLatin1(side), home.dir.filePath(QStringLiteral("probe.xlsx"))});
        if (!probe.waitForFinished(120'000) || probe.exitCode() != 0) {
            probe.kill();
            throw std::runtime_error("probe failed");
        }
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            if (line.startsWith("growth_kib=")) {
                return line.mid(11).toDouble() / 1024.0;
            }
        }
        throw std::runtime_error("probe printed nothing");
    };
    // The probes open the ledger themselves.
    DatabaseManager::close();
    std::vector<double> ours, floors;
    for (auto _ : state) {
        ours.push_back(growth_of("ours"));
        floors.push_back(growth_of("floor"));
        state.SetIterationTime(ours.back());
    }
    state.counters["ours_mib"] = median_of(ours);
    state.counters["floor_mib"] = median_of(floors);
    state.counters["x_floor"] = median_of(ours) / median_of(floors);
}
BENCHMARK(BM_cari_listesi_export_memory)->UseManualTime()->Iterations(5);

} // namespace
