// The statement PDF interleaved with its floor: the same title, header row, rows and closing rows drawn as a
// bare table by QPainter on a QPdfWriter in the same embedded font, page after page, without the statement's
// layout. And the print preview (the statement's HTML laid out and painted into a QPrintPreviewWidget, the
// first page shown) beside the program's own PDF of the same rows.
#include "interleave.h"
#include "utils/format.h"
#include "utils/pdf_generator.h"
#include "utils/statement.h"
#include "utils/statement_pages.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

QList<QVariantMap> make_rows(int count) {
    QList<QVariantMap> list;
    for (int i = 0; i < count; ++i) {
        const QString kind = i % 3 == 0 ? QStringLiteral("TAHSILAT") : QStringLiteral("BORC");
        list.append({{QStringLiteral("id"), count - i},
                     {QStringLiteral("tarih"), QDate(2026, 12, 1).addDays(-i / 3).toString(Qt::ISODate)},
                     {QStringLiteral("islem_turu"), kind},
                     {QStringLiteral("tutar"), 10.0 + (i * 37) % 5000 + 0.25},
                     {QStringLiteral("aciklama"),
                      i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("Fiş %1 şeker, un, yağ").arg(i))}});
    }
    return list;
}

const QList<QVariantMap>& rows(int count) {
    static QMap<int, QList<QVariantMap>> made;
    if (!made.contains(count)) {
        made.insert(count, make_rows(count));
    }
    return made[count];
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

// The floor: the title line, the header row on its blue band, each row's four cells drawn at their
// baselines (the amount measured to sit right), a grid of lines per page, a new page when the page is full,
// then the three closing rows. Written as safely as the statement: the bytes synced, moved into place, the
// folder synced.
void write_floor(const QString& path, const QList<QVariantMap>& list) {
    const QString family = QStringLiteral("DejaVu Sans"); // the system's own files, not registered by us
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("the floor file could not be opened");
    }
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(720);
    QPainter painter(&writer);
    QFont font(family);
    font.setPointSizeF(9);
    QFont bold = font;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSizeF(18);
    const QFontMetricsF metrics(font, &writer);
    const double unit = 10; // device units per point
    const QPen line_pen(QColor(0x80, 0x80, 0x80), 0.5 * unit);
    const double widths[] = {85.0, 113.4, 99.2, 198.4};
    const double left = 49.6 * unit, top = 72 * unit, bottom = (842 - 72) * unit, height = 18 * unit;
    double y = top;
    painter.setFont(title);
    painter.setPen(QColor(0x0d, 0x6e, 0xfd));
    painter.drawText(QPointF(left + 100 * unit, y + 18 * unit), QStringLiteral("Işıklı Gıda Ltd. Şti."));
    y += 60 * unit;
    painter.fillRect(QRectF(left, y, 496 * unit, height), QColor(0x0d, 0x6e, 0xfd));
    painter.setFont(bold);
    painter.setPen(QColor(0xf5, 0xf5, 0xf5));
    const QString headers[] = {QStringLiteral("Tarih"), QStringLiteral("İşlem Türü"), QStringLiteral("Tutar (₺)"),
                               QStringLiteral("Açıklama")};
    double hx = left;
    for (int c = 0; c < 4; ++c) {
        painter.drawText(QPointF(hx + 6 * unit, y + height - 4 * unit), headers[c]);
        hx += widths[c] * unit;
    }
    y += height;
    painter.setFont(font);
    painter.setPen(Qt::black);
    QList<QLineF> grid;
    const auto row = [&](const QString(&cells)[4]) {
        if (y + height > bottom) {
            painter.setPen(line_pen);
            painter.drawLines(grid);
            painter.setPen(Qt::black);
            grid.clear();
            writer.newPage();
            y = top;
        }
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
    };
    double debt = 0, credit = 0;
    for (const QVariantMap& r : list) {
        const double tutar = r.value(QStringLiteral("tutar")).toDouble();
        (r.value(QStringLiteral("islem_turu")).toString() == QLatin1String("BORC") ? debt : credit) += tutar;
        row({r.value(QStringLiteral("tarih")).toString(),
             format::kind_name(r.value(QStringLiteral("islem_turu")).toString()), format::amount(tutar),
             r.value(QStringLiteral("aciklama")).toString().left(40)});
    }
    painter.setFont(bold);
    row({QString(), QString(), QString(), QString()});
    row({QString(), QStringLiteral("Toplam Borç:"), format::amount(debt), QString()});
    row({QString(), QStringLiteral("Toplam Alacak/Tahsilat:"), format::amount(credit), QString()});
    row({QString(), QStringLiteral("Bakiye:"), format::amount(debt - credit), QString()});
    painter.setPen(line_pen);
    painter.drawLines(grid);
    painter.end();
    if (!file.commit()) {
        throw std::runtime_error("the floor file was not written");
    }
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0) {
        ::close(folder);
    }
    if (!synced) {
        throw std::runtime_error("the floor's folder was not synced");
    }
}

void BM_StatementPdf(benchmark::State& state) {
    const QString ours = QDir(folder().path()).filePath(QStringLiteral("statement.pdf"));
    const QString floor = QDir(folder().path()).filePath(QStringLiteral("floor.pdf"));
    const QList<QVariantMap>& list = rows(int(state.range(0)));
    interleave(state, {{"ours", [&] { write_statement(ours, list); }}, {"floor", [&] { write_floor(floor, list); }}},
               true);
    state.counters["bytes"] = double(QFileInfo(ours).size());
    state.counters["floor_bytes"] = double(QFileInfo(floor).size());
}

// The print preview as the detail window opens it: the HTML built, a high-resolution printer, the preview
// dialog laying its pages out as it opens, the first page painted. Beside it the program's PDF of the same
// rows. The dialog lays out once on opening; a second updatePreview() would lay it all out again.
void BM_StatementPreview(benchmark::State& state) {
    const QList<QVariantMap>& list = rows(int(state.range(0)));
    const QString pdf = QDir(folder().path()).filePath(QStringLiteral("preview_floor.pdf"));
    int pages = 0;
    int layouts = 0;
    const auto preview = [&] {
        const QString html = statement::generate_report_html(kFirma, kCari, list, QStringLiteral("Tüm Dönemler"));
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog dialog(&printer);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&html, &layouts](QPrinter* target) {
            ++layouts;
            statement::print_html(html, *target);
        });
        dialog.resize(1000, 800);
        dialog.show();
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        widget->grab(); // the first page painted
        pages = widget->pageCount();
        dialog.close();
    };
    interleave(state, {{"ours", preview}, {"pdf", [&] { write_statement(pdf, list); }}}, false);
    state.counters["pages"] = pages;
    state.counters["layouts_per_run"] = double(layouts) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_StatementPdf)->Arg(20)->Arg(2'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_StatementPreview)
    ->Arg(2'000)
    ->Arg(20'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
