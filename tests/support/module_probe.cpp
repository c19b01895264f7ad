// Loads the program's modules from beside this binary as the program does, and says whether each was found:
//   module_probe
// Copied next to an installed program, it shows that the installation's modules are found and load.
#include "ui/reports_charts.h"
#include "utils/excel_exporter.h"
#include "utils/mail_transport.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const mail_module::Loaded mail = mail_module::load();
    if (!mail.transport) {
        std::fprintf(stderr, "%s\n", qPrintable(mail.error));
        return 1;
    }
    std::printf("mail: %s\n", qPrintable(mail_module::folder()));
    // An export of no rows to a file that cannot be made: false either way, with the module's reason or none.
    ExcelExporter::write_transaction_list(
        QString(), [](ExcelExporter::TransactionCells&) { return false; }, QString());
    if (ExcelExporter::failure_text().contains(QStringLiteral("modül"))) {
        std::fprintf(stderr, "%s\n", qPrintable(ExcelExporter::failure_text()));
        return 1;
    }
    std::printf("xlsx: %s\n", qPrintable(mail_module::folder()));
#ifdef VERESIYE_WITH_CHARTS
    QString error;
    if (!reports_charts::load(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("charts: %s\n", qPrintable(mail_module::folder()));
#endif
    return 0;
}
