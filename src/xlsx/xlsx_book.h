#pragma once

#include "utils/xlsx_writer.h"

#include <QObject>

// The xlsx module's one object: Qt's plugin loader makes it when the first export asks for it.
class XlsxBook final : public QObject, public XlsxWriter {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VERESIYE_XLSX_WRITER_IID)
    Q_INTERFACES(XlsxWriter)

public:
    bool write_account_list(const QString& dosya_yolu, const ExcelExporter::AccountSource& cariler,
                            const QString& firma_adi) const override;
    bool write_transaction_list(const QString& dosya_yolu, const ExcelExporter::TransactionSource& hareketler,
                                const QString& baslik) const override;
};
