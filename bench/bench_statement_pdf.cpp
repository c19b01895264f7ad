// A 2,000-transaction statement written as a PDF, interleaved with its floor: the same rows drawn as a bare
// table by QPainter on a QPdfWriter in the same embedded font, page after page, without the statement's layout.
#include "interleave.h"
#include "utils/format.h"
#include "utils/pdf_generator.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int kTransactions = 2'000;

const QList<QVariantMap>& rows() {
    static const QList<QVariantMap> shared = [] {
        QList<QVariantMap> list;
        for (int i = 0; i < kTransactions; ++i) {
            const QString kind = i % 3 == 0 ? QStringLiteral("TAHSILAT") : QStringLiteral("BORC");
            list.append({{QStringLiteral("id"), kTransactions - i},
                         {QStringLiteral("tarih"), QDate(2026, 12, 1).addDays(-i / 3).toString(Qt::ISODate)},
                         {QStringLiteral("islem_turu"), kind},
                         {QStringLiteral("tutar"), 10.0 + (i * 37) % 5000 + 0.25},
                         {QStringLiteral("aciklama"),
                          i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("Fiş %1 şeker, un, yağ").arg(i))}});
        }
        return list;
    }();
    return shared;
}

const QVariantMap kFirma{{QStringLiteral("firma_adi"), QStringLiteral("Işıklı Gıda Ltd. Şti.")},
                         {QStringLiteral("yetkili"), QStringLiteral("İlkay Ağaoğlu")},
                         {QStringLiteral("telefon"), QStringLiteral("0212 555 00 11")},
                         {QStringLiteral("adres"), QStringLiteral("Çarşı Cd. No 3, Üsküdar")}};
const QVariantMap kCari{{QStringLiteral("cari_kodu"), QStringLiteral("C-042")},
                        {QStringLiteral("unvan"), QStringLiteral("Şükrü Öğün Şarküteri")}};

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void write_statement(const QString& path, const QList<QVariantMap>& list) {
    PDFGenerator generator;
    if (!generator.cari_ekstre_olustur(path, kFirma, kCari, list, QString(), QStringLiteral("Tüm Dönemler"))) {
        throw std::runtime_error("the statement was not written");
    }
}

// The floor: each row's four cells drawn at their baselines (the amount measured to sit right), a grid
// of lines per page, a new page when the page is full.
void write_floor(const QString& path, const QList<QVariantMap>& list, const QString& family) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("the floor file could not be opened");
    }
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(720);
    QPainter painter(&writer);
    QFont font(family);
    font.setPointSizeF(9);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &writer);
    const double unit = 10; // device units per point
    const QPen line_pen(QColor(0x80, 0x80, 0x80), 0.5 * unit);
    const double widths[] = {85.0, 113.4, 99.2, 198.4};
    const double left = 49.6 * unit, top = 72 * unit, bottom = (842 - 72) * unit, height = 18 * unit;
    double y = top;
    QList<QLineF> grid;
    for (const QVariantMap& row : list) {
        if (y + height > bottom) {
            painter.setPen(line_pen);
            painter.drawLines(grid);
            painter.setPen(Qt::black);
            grid.clear();
            writer.newPage();
            y = top;
        }
        const QString cells[] = {row.value(QStringLiteral("tarih")).toString(),
                                 format::kind_name(row.value(QStringLiteral("islem_turu")).toString()),
                                 format::amount(row.value(QStringLiteral("tutar")).toDouble()),
                                 row.value(QStringLiteral("aciklama")).toString().left(40)};
        double x = left;
        const double baseline = y + height - 3 * unit - metrics.descent();
        for (int c = 0; c < 4; ++c) {
            const double inner = widths[c] * unit - 12 * unit;
            const double offset = c == 2 ? inner - metrics.horizontalAdvance(cells[c]) : 0;
            painter.drawText(QPointF(x + 6 * unit + offset, baseline), cells[c]);
            grid << QLineF(x, y, x, y + height);
            x += widths[c] * unit;
        }
        grid << QLineF(x, y, x, y + height) << QLineF(left, y, x, y);
        y += height;
    }
    painter.setPen(line_pen);
    painter.drawLines(grid);
    painter.end();
}

void BM_StatementPdf(benchmark::State& state) {
    const QString ours = QDir(folder().path()).filePath(QStringLiteral("statement.pdf"));
    const QString floor = QDir(folder().path()).filePath(QStringLiteral("floor.pdf"));
    const QList<QVariantMap>& list = rows();
    const QString family = PDFGenerator().font_family();
    interleave(state,
               {{"ours", [&] { write_statement(ours, list); }}, {"floor", [&] { write_floor(floor, list, family); }}},
               false);
    state.counters["bytes"] = double(QFileInfo(ours).size());
    state.counters["floor_bytes"] = double(QFileInfo(floor).size());
}

} // namespace

BENCHMARK(BM_StatementPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9);
