// One side of the xlsx memory figure, run by bench_excel as a process of its own: with the ledger open,
// the peak is reset and the resident size noted; then "ours" runs the main window's export command (the
// whole account list read, then written) and "floor" the bare libxlsxwriter write of the same cells from
// plain structs filled beforehand. Prints growth_kib=<peak minus the size before>.
#include "database/db_manager.h"
#include "utils/excel_exporter.h"
#include "xlsx_floor.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

long long status_kib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field)) {
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// From here on VmHWM is the peak since this call.
void reset_peak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: excel_memory_probe ours|floor OUTPUT\n", stderr);
        return 2;
    }
    const bool ours = std::strcmp(argv[1], "ours") == 0;
    const QString output = QString::fromLocal8Bit(argv[2]);
    auto& db = DatabaseManager::instance();
    const auto firma = db.firma_getir();
    const qint64 firma_id = firma->value(QStringLiteral("id")).toLongLong();
    const QString firma_adi = firma->value(QStringLiteral("firma_adi")).toString();
    std::vector<PlainAccount> plain;
    if (!ours) {
        plain = plain_accounts(db.cari_listele(firma_id));
    }
    const std::string title = (firma_adi + QStringLiteral(" - Cari Listesi")).toStdString();
    reset_peak();
    const long long before = status_kib("VmRSS:");
    if (ours) {
        const auto cariler = db.cari_listele(firma_id);
        if (!ExcelExporter::cari_listesini_export(output, cariler, firma_adi)) {
            return 1;
        }
    } else {
        bare_write(QFile::encodeName(output).constData(), plain, title);
    }
    std::printf("growth_kib=%lld\n", status_kib("VmHWM:") - before);
    return 0;
}
