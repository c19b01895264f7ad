#pragma once

#include "utils/excel_exporter.h"

#include <QtPlugin>

// The xlsx files themselves: libxlsxwriter, in a module of its own (src/xlsx) that the program loads on the
// first export, so the start-up does not map it. Each call answers as ExcelExporter's of the same name.
class XlsxWriter {
public:
    virtual ~XlsxWriter() = default;

    virtual bool write_account_list(const QString& dosya_yolu, const ExcelExporter::AccountSource& cariler,
                                    const QString& firma_adi) const = 0;
    virtual bool write_transaction_list(const QString& dosya_yolu, const ExcelExporter::TransactionSource& hareketler,
                                        const QString& baslik) const = 0;
};

#define VERESIYE_XLSX_WRITER_IID "com.kuvelta.veresiye.XlsxWriter/1"
Q_DECLARE_INTERFACE(XlsxWriter, VERESIYE_XLSX_WRITER_IID)
