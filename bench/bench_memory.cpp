// Peak memory of the program with the 1,000,000-transaction ledger open (the real start-up sequence,
// logged in, main window shown; backup_due:1 when that start also takes the automatic backup) against the bare floor
// program on the same ledger, each a process of its own, launched in turn in every iteration. Counters in MiB; x_floor
// is the ratio of the medians.
#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "interleave.h"
#include "ledger_generator.h"
#include "utils/security.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("benchpass");

// The large ledger, set up so that the password logs in, as the database of a throwaway home folder.
struct BenchHome {
    QTemporaryDir dir;
    QString database;

    explicit BenchHome(bool backup_due) : database(install_ledger(dir.path(), kLargeLedger)) {
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma_id = db.firma_getir()->value(QStringLiteral("id")).toLongLong();
        db.ayar_kaydet(settings_key::kMasterPassword, hash_password(kPassword), firma_id);
        db.ayar_kaydet(settings_key::kDarkMode, settings_value::kOff, firma_id);
        db.ayar_kaydet(settings_key::kRecoveryPhrase, settings_value::kDefaultRecoveryPhrase, firma_id);
        // Off stands for any start within the backup interval; on (no backup yet) makes this start take one.
        db.ayar_kaydet(settings_key::kAutoBackup, backup_due ? settings_value::kOn : settings_value::kOff, firma_id);
        db.kurulum_tamamla();
        DatabaseManager::close();
    }
};

// Runs one probe to its end and returns the peak it printed, in MiB.
double peak_of(const QString& program, const QStringList& arguments, const QString& home) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("APPDATA"), home);
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    probe.setProcessEnvironment(environment);
    probe.start(program, arguments);
    if (!probe.waitForFinished(120'000) || probe.exitCode() != 0) {
        probe.kill();
        throw std::runtime_error("probe failed: " + program.toStdString());
    }
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("peak_kib=")) {
            return line.mid(9).toDouble() / 1024.0;
        }
    }
    throw std::runtime_error("probe printed no peak: " + program.toStdString());
}

void BM_peak_memory(benchmark::State& state) {
    BenchHome home(state.range(0) == 1);
    const QString program = QStringLiteral(MEMORY_PROGRAM);
    const QString floor = QStringLiteral(MEMORY_FLOOR);
    std::vector<double> ours;
    std::vector<double> floors;
    for (auto _ : state) {
        ours.push_back(peak_of(program, {kPassword}, home.dir.path()));
        floors.push_back(peak_of(floor, {home.database}, home.dir.path()));
        state.SetIterationTime(0.001);
    }
    const double ours_mib = median_of(ours);
    const double floor_mib = median_of(floors);
    state.counters["ours_mib"] = ours_mib;
    state.counters["floor_mib"] = floor_mib;
    state.counters["x_floor"] = ours_mib / floor_mib;
}
BENCHMARK(BM_peak_memory)->Arg(0)->Arg(1)->ArgName("backup_due")->UseManualTime()->Iterations(5);

} // namespace
