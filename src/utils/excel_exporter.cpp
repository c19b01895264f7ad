/*
 * Passes account and transaction rows to an xlsx writer obtained from a module loaded at run time.
 * Both exports ask for the writer first; if loading fails they answer false without pulling a row.
 * The reason stays in mutex-guarded shared state, where failure_text() finds it, until a load
 * succeeds or the module folder is set again.
 */
#include "utils/excel_exporter.h"

#include "utils/modules.h"
#include "utils/xlsx_writer.h"

#include <QDir>

#include <cstdio>
#include <mutex>

namespace {

std::mutex module_guard;
QString module_folder_override;
QString module_problem_text;

// The xlsx module, loaded on the first export and kept; null when it cannot be loaded (the reason is on
// standard output as every export failure is, and in module_problem()).
const XlsxWriter* writer() {
    static const XlsxWriter* loaded = nullptr;
    const std::lock_guard lock(module_guard);
    // An override bypasses the cached writer without dropping it, so clearing the override brings
    // it back.
    if (loaded && module_folder_override.isEmpty()) {
        return loaded;
    }
    const QString folder = module_folder_override.isEmpty() ? modules::folder() : module_folder_override;
    QString reason;
    QObject* root = modules::load(folder, QStringLiteral(VERESIYE_XLSX_MODULE), &reason);
    // The cast gives null both for a null root and for one lacking the interface; root then
    // selects the message.
    const XlsxWriter* found = qobject_cast<XlsxWriter*>(root);
    if (!found) {
        module_problem_text = root ? QStringLiteral("Excel modülü beklenen arayüzü sunmuyor.")
                                   : QStringLiteral("Excel modülü yüklenemedi ") + reason;
        std::fputs("Excel export hatası: ", stdout);
        std::fputs(module_problem_text.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return nullptr;
    }
    module_problem_text.clear();
    if (module_folder_override.isEmpty()) {
        loaded = found;
    }
    return found;
}

} // namespace

bool ExcelExporter::write_account_list(const QString& dosya_yolu, const AccountSource& cariler,
                                       const QString& firma_adi) {
    const XlsxWriter* book = writer();
    // writer() has released the mutex by now, so rows are written without holding it.
    return book && book->write_account_list(dosya_yolu, cariler, firma_adi);
}

bool ExcelExporter::write_transaction_list(const QString& dosya_yolu, const TransactionSource& hareketler,
                                           const QString& baslik) {
    const XlsxWriter* book = writer();
    return book && book->write_transaction_list(dosya_yolu, hareketler, baslik);
}

QString ExcelExporter::failure_text() {
    const std::lock_guard lock(module_guard);
    QString text = QStringLiteral("Excel dosyası oluşturulamadı.");
    // Empty after a successful load, so a failure while writing the file yields only the general
    // sentence.
    if (!module_problem_text.isEmpty()) {
        text += QStringLiteral("\n\n") + module_problem_text;
    }
    return text;
}

void ExcelExporter::use_module_folder(const QString& folder) {
    const std::lock_guard lock(module_guard);
    module_folder_override = folder;
    module_problem_text.clear();
}
