#include "utils/pdf_generator.h"

#include "utils/files.h"
#include "utils/format.h"
#include "utils/maker.h"
#include "utils/statement.h"

#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

// Registered once per process; later generators find the family registered.
QString statement_family() {
    static const QString family = [] {
#ifdef Q_OS_WIN
        const QString folder = QStringLiteral("C:/Windows/Fonts/");
        const QStringList faces = {QStringLiteral("arial.ttf"), QStringLiteral("arialbd.ttf"),
                                   QStringLiteral("ariali.ttf"), QStringLiteral("arialbi.ttf")};
        QString found = QStringLiteral("Arial");
#else
        const QString folder = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        const QStringList faces = {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf"),
                                   QStringLiteral("DejaVuSans-Oblique.ttf"),
                                   QStringLiteral("DejaVuSans-BoldOblique.ttf")};
        QString found = QStringLiteral("DejaVu Sans");
#endif
        bool first = true;
        for (const QString& face : faces) {
            const QString path = folder + face;
            if (!QFile::exists(path)) {
                continue;
            }
            const QStringList families =
                QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
            if (first && !families.isEmpty()) {
                found = families.first();
                first = false;
            }
        }
        return found;
    }();
    return family;
}

constexpr double kCm = 72.0 / 2.54; // points per centimetre
constexpr double kPageWidth = 21.0 * kCm;
constexpr double kPageHeight = 29.7 * kCm;
constexpr double kMargin = 2.54 * kCm;
constexpr int kResolution = 720; // device units per inch: ten per point

// A piece of inline text; a lone "\n" is a line break.
struct Run {
    QString text;
    bool bold = false;
    bool italic = false;
};

struct ParagraphStyle {
    double size = 10;
    double leading = 12;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    double before = 0;
    double after = 0;
    bool bold = false; // the face of text outside inline bold
};

const ParagraphStyle kNormal{};
const ParagraphStyle kTitle{18, 22, QColor(0x0d, 0x6e, 0xfd), Qt::AlignHCenter, 0, 12, true};
const ParagraphStyle kHeading{14, 18, QColor(0x21, 0x25, 0x29), Qt::AlignLeft, 12, 10, true};
const ParagraphStyle kFooter{8, 12, QColor(0x6c, 0x75, 0x7d), Qt::AlignHCenter, 0, 0, false};

struct TableCell {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Lays the statement out from the top of the first page down, in points, breaking pages as it goes.
class Layout {
public:
    Layout(QPdfWriter& writer, QPainter& painter, QString family)
        : writer_(writer), painter_(painter), family_(std::move(family)) {}

    void space(double points) {
        if (y_ + points > kPageHeight - kMargin) {
            new_page();
        } else {
            y_ += points;
        }
    }

    void logo(const QString& path) {
        QImage image = files::read_logo(path);
        if (image.isNull()) {
            return;
        }
        const double box = 3.0 * kCm;
        QSizeF size = QSizeF(image.size()).scaled(box, box, Qt::KeepAspectRatio);
        // 300 dpi is plenty for 3 cm; a photo-sized logo would only swell the file.
        const QSize pixels = (size * (300.0 / 72.0)).toSize();
        if (image.width() > pixels.width() || image.height() > pixels.height()) {
            image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        ensure_room(size.height());
        painter_.drawImage(device(QRectF((kPageWidth - size.width()) / 2, y_, size.width(), size.height())), image);
        y_ += size.height();
        space(0.5 * kCm);
    }

    void paragraph(const QList<Run>& runs, const ParagraphStyle& style, double size = 0, bool boxed = false) {
        const double font_size = size > 0 ? size : style.size;
        const double padding = boxed ? 6.0 : 0.0;
        const double width = kPageWidth - 2 * kMargin - 2 * padding;
        const QList<Line> lines = break_lines(runs, style, font_size, width);
        if (style.before > 0 && y_ > kMargin) {
            space(style.before);
        }
        if (boxed) {
            // The box is drawn whole, so it is kept on one page.
            const double height = lines.size() * style.leading + 2 * padding;
            ensure_room(height);
            painter_.setPen(QPen(QColor(0xde, 0xe2, 0xe6), points(1.0)));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRect(device(QRectF(kMargin, y_, kPageWidth - 2 * kMargin, height)));
            y_ += padding;
        }
        for (const Line& line : lines) {
            ensure_room(style.leading);
            double x = kMargin + padding;
            if (style.alignment & Qt::AlignHCenter) {
                x += (width - line.width) / 2;
            } else if (style.alignment & Qt::AlignRight) {
                x += width - line.width;
            }
            const QFontMetricsF metrics(font(font_size, style.bold, false), &writer_);
            const double ascent = metrics.ascent() / kUnits;
            const double descent = metrics.descent() / kUnits;
            const double baseline = y_ + (style.leading + ascent - descent) / 2;
            painter_.setPen(style.color);
            for (const Piece& piece : line.pieces) {
                painter_.setFont(piece.font);
                painter_.drawText(QPointF(x * kUnits, baseline * kUnits), piece.text);
                x += piece.width;
            }
            y_ += style.leading;
        }
        if (boxed) {
            y_ += padding;
        }
        y_ += style.after;
    }

    // The statement's table: a header row, the transaction rows, then the four closing rows.
    void table(const QList<QList<QString>>& rows, const QList<std::pair<QString, QString>>& totals) {
        static constexpr double widths[] = {3.0 * kCm, 4.0 * kCm, 3.5 * kCm, 7.0 * kCm};
        double total_width = 0;
        for (const double w : widths) {
            total_width += w;
        }
        // Wider than the text area: it reaches equally into both side margins.
        const double x0 = (kPageWidth - total_width) / 2;
        double edges[5] = {x0};
        for (int i = 0; i < 4; ++i) {
            edges[i + 1] = edges[i] + widths[i];
        }
        constexpr double side = 6, top = 3, bottom = 3, leading = 12;

        const QFont header_font = font(10, true, false);
        const QFont body_font = font(9, false, false);
        const QFont total_font = font(9, true, false);
        const QFont balance_font = font(11, true, false);
        const QFontMetricsF header_metrics(header_font, &writer_);
        const QFontMetricsF body_metrics(body_font, &writer_);

        QList<QLineF> grid; // this page's grid lines, drawn at once
        double grid_bottom = -1;
        const auto close_grid = [&] {
            if (grid_bottom >= 0) {
                grid << QLineF(device_x(edges[0]), device_y(grid_bottom), device_x(edges[4]), device_y(grid_bottom));
            }
            if (!grid.isEmpty()) {
                painter_.setPen(QPen(QColor(0x80, 0x80, 0x80), points(0.5)));
                painter_.drawLines(grid);
                grid.clear();
            }
            grid_bottom = -1;
        };
        const auto grid_row = [&](double row_top, double height) {
            grid << QLineF(device_x(edges[0]), device_y(row_top), device_x(edges[4]), device_y(row_top));
            for (const double edge : edges) {
                grid << QLineF(device_x(edge), device_y(row_top), device_x(edge), device_y(row_top + height));
            }
            grid_bottom = row_top + height;
        };
        const auto room_for = [&](double height) {
            if (y_ + height > kPageHeight - kMargin) {
                close_grid();
                new_page();
            }
        };
        // Bottom-aligned text inside its padding; a text wider than its cell is clipped to the cell.
        const auto cell = [&](int column, double row_top, double height, const QString& text, Qt::Alignment alignment,
                              const QFontMetricsF& metrics, double bottom_padding, bool clip) {
            if (text.isEmpty()) {
                return;
            }
            const double text_width = metrics.horizontalAdvance(text) / kUnits;
            const double inner = widths[column] - 2 * side;
            double x = edges[column] + side;
            if (alignment & Qt::AlignHCenter) {
                x += (inner - text_width) / 2;
            } else if (alignment & Qt::AlignRight) {
                x += inner - text_width;
            }
            const double baseline = row_top + height - bottom_padding - metrics.descent() / kUnits;
            const bool overflows = clip && text_width > inner;
            if (overflows) {
                painter_.save();
                painter_.setClipRect(device(QRectF(edges[column], row_top, widths[column], height)));
            }
            painter_.drawText(QPointF(x * kUnits, baseline * kUnits), text);
            if (overflows) {
                painter_.restore();
            }
        };

        // Header
        const double header_height = top + leading + 8;
        room_for(header_height);
        painter_.fillRect(device(QRectF(edges[0], y_, total_width, header_height)), QColor(0x0d, 0x6e, 0xfd));
        painter_.setFont(header_font);
        painter_.setPen(QColor(0xf5, 0xf5, 0xf5));
        static const QString headers[] = {QStringLiteral("Tarih"), QStringLiteral("İşlem Türü"),
                                          QStringLiteral("Tutar (₺)"), QStringLiteral("Açıklama")};
        for (int c = 0; c < 4; ++c) {
            cell(c, y_, header_height, headers[c], Qt::AlignHCenter, header_metrics, 8, true);
        }
        grid_row(y_, header_height);
        y_ += header_height;

        // Transaction rows, page by page; their white background is the page's own. Each column of a page
        // is drawn under one clip, so a text too wide for its cell stays inside it without being measured.
        const double row_height = top + leading + bottom;
        const double body_descent = body_metrics.descent() / kUnits;
        qsizetype first = 0;
        double segment_top = y_;
        const auto draw_segment = [&](qsizetype end) {
            painter_.setFont(body_font);
            painter_.setPen(Qt::black);
            for (int c = 0; c < 4; ++c) {
                painter_.save();
                painter_.setClipRect(
                    device(QRectF(edges[c], segment_top, widths[c], double(end - first) * row_height)));
                double row_top = segment_top;
                for (qsizetype r = first; r < end; ++r, row_top += row_height) {
                    const QString& text = rows[r][c];
                    double x = edges[c] + side;
                    if (c == 2) {
                        x += widths[c] - 2 * side - body_metrics.horizontalAdvance(text) / kUnits;
                    }
                    const double baseline = row_top + row_height - bottom - body_descent;
                    painter_.drawText(QPointF(x * kUnits, baseline * kUnits), text);
                }
                painter_.restore();
            }
        };
        for (qsizetype r = 0; r < rows.size(); ++r) {
            if (y_ + row_height > kPageHeight - kMargin) {
                draw_segment(r);
                room_for(row_height);
                first = r;
                segment_top = y_;
            }
            grid_row(y_, row_height);
            y_ += row_height;
        }
        draw_segment(rows.size());
        close_grid();

        // Closing rows: an empty row under a black rule, then the totals, the balance last.
        for (int i = 0; i < 4; ++i) {
            const bool balance = i == 3;
            room_for(row_height);
            painter_.fillRect(device(QRectF(edges[0], y_, total_width, row_height)),
                              balance ? QColor(0xd1, 0xe7, 0xff) : QColor(0xf8, 0xf9, 0xfa));
            if (i == 0) {
                painter_.setPen(QPen(Qt::black, points(1.0)));
                painter_.drawLine(QLineF(device_x(edges[0]), device_y(y_), device_x(edges[4]), device_y(y_)));
            } else {
                const QFont& face = balance ? balance_font : total_font;
                const QFontMetricsF metrics(face, &writer_);
                painter_.setFont(face);
                painter_.setPen(Qt::black);
                const auto& [label, value] = totals[i - 1];
                cell(1, y_, row_height, label, Qt::AlignLeft, metrics, bottom, false);
                cell(2, y_, row_height, value, Qt::AlignRight, metrics, bottom, false);
            }
            y_ += row_height;
        }
    }

private:
    static constexpr double kUnits = kResolution / 72.0;

    struct Piece {
        QString text;
        QFont font;
        double width = 0;
    };
    struct Line {
        QList<Piece> pieces;
        double width = 0;
    };

    QFont font(double size, bool bold, bool italic) const {
        QFont f(family_);
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setItalic(italic);
        f.setKerning(true);
        return f;
    }

    // Words are kept whole; a line breaks before the word that would cross the width.
    QList<Line> break_lines(const QList<Run>& runs, const ParagraphStyle& style, double size, double width) const {
        QList<Line> lines(1);
        for (const Run& run : runs) {
            if (run.text == QLatin1String("\n")) {
                lines.append(Line());
                continue;
            }
            const QFont face = font(size, style.bold || run.bold, run.italic);
            const QFontMetricsF metrics(face, &writer_);
            qsizetype start = 0;
            while (start < run.text.size()) {
                qsizetype end = run.text.indexOf(QLatin1Char(' '), start);
                end = end < 0 ? run.text.size() : end + 1;
                const QString word = run.text.mid(start, end - start);
                const double word_width = metrics.horizontalAdvance(word) / kUnits;
                const double ink = metrics.horizontalAdvance(word.trimmed()) / kUnits;
                Line& line = lines.last();
                if (!line.pieces.isEmpty() && line.width + ink > width) {
                    lines.append(Line());
                }
                Line& target = lines.last();
                if (!target.pieces.isEmpty() && target.pieces.last().font == face) {
                    target.pieces.last().text += word;
                    target.pieces.last().width += word_width;
                } else {
                    target.pieces.append({word, face, word_width});
                }
                target.width += word_width;
                start = end;
            }
        }
        return lines;
    }

    void ensure_room(double height) {
        if (y_ + height > kPageHeight - kMargin && y_ > kMargin) {
            new_page();
        }
    }

    void new_page() {
        if (!writer_.newPage()) {
            throw std::runtime_error("yeni sayfa açılamadı");
        }
        y_ = kMargin;
    }

    static double device_x(double x) { return x * kUnits; }
    static double device_y(double y) { return y * kUnits; }
    static double points(double width) { return width * kUnits; }
    static QRectF device(const QRectF& r) {
        return QRectF(r.x() * kUnits, r.y() * kUnits, r.width() * kUnits, r.height() * kUnits);
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    QString family_;
    double y_ = kMargin;
};

QString value_or(const QVariantMap& row, const QString& key, const QString& missing = QStringLiteral("-")) {
    const QString value = row.value(key).toString();
    return value.trimmed().isEmpty() ? missing : value;
}

// The first 40 characters; a character outside the basic plane is never split in two.
QString first_40(const QString& text) {
    qsizetype end = 0;
    for (int count = 0; count < 40 && end < text.size(); ++count) {
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    }
    return text.left(end);
}

void report_failure(const QString& error) {
    std::printf("%s\n", (QStringLiteral("PDF oluşturma hatası: ") + error).toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

PDFGenerator::PDFGenerator() : family_(statement_family()) {}

bool PDFGenerator::cari_ekstre_olustur(const QString& dosya_yolu, const QVariantMap& firma_bilgileri,
                                       const QVariantMap& cari_bilgileri, const QList<QVariantMap>& hareketler,
                                       const QString& logo_yolu, const QString& tarih_araligi) {
    try {
        // Written beside the target and moved over it at the end: a failure leaves any earlier file intact.
        QSaveFile file(dosya_yolu);
        if (!file.open(QIODevice::WriteOnly)) {
            report_failure(file.errorString());
            return false;
        }
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kResolution);
        writer.setTitle(QStringLiteral("CARİ HESAP EKSTRESİ - ") +
                        cari_bilgileri.value(QStringLiteral("unvan")).toString());
        writer.setCreator(QStringLiteral("Kuvelta Veresiye 2.0"));

        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            report_failure(QStringLiteral("PDF yazıcısı başlatılamadı"));
            return false;
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        Layout layout(writer, painter, family_);

        if (!logo_yolu.isEmpty() && QFile::exists(logo_yolu)) {
            layout.logo(logo_yolu);
        }
        layout.paragraph({{value_or(firma_bilgileri, QStringLiteral("firma_adi"), QStringLiteral("Firma"))}}, kTitle);
        layout.space(0.3 * kCm);
        layout.paragraph({{QStringLiteral("Yetkili: ") + value_or(firma_bilgileri, QStringLiteral("yetkili")) +
                           QStringLiteral(" | Tel: ") + value_or(firma_bilgileri, QStringLiteral("telefon"))},
                          {QStringLiteral("\n")},
                          {QStringLiteral("Adres: ") + value_or(firma_bilgileri, QStringLiteral("adres"))}},
                         kNormal, 9);
        layout.space(0.8 * kCm);
        layout.paragraph({{QStringLiteral("CARİ HESAP EKSTRESİ")}}, kHeading);
        layout.space(0.3 * kCm);

        QList<Run> details;
        const auto detail = [&details](const QString& label, const QString& value) {
            if (!details.isEmpty()) {
                details.append({QStringLiteral("\n")});
            }
            details.append({label, true});
            details.append({QLatin1Char(' ') + value});
        };
        detail(QStringLiteral("Cari Kodu:"), value_or(cari_bilgileri, QStringLiteral("cari_kodu")));
        detail(QStringLiteral("Ünvan:"), value_or(cari_bilgileri, QStringLiteral("unvan")));
        detail(QStringLiteral("Telefon:"), value_or(cari_bilgileri, QStringLiteral("telefon")));
        detail(QStringLiteral("Adres:"), value_or(cari_bilgileri, QStringLiteral("adres")));
        detail(QStringLiteral("Tarih:"), format::shown_time(QDateTime::currentDateTime()));
        if (!tarih_araligi.isEmpty()) {
            detail(QStringLiteral("Kapsam:"), tarih_araligi);
        }
        layout.paragraph(details, kNormal);
        layout.space(0.5 * kCm);

        if (hareketler.isEmpty()) {
            layout.paragraph({{QStringLiteral("Henüz hareket bulunmamaktadır.")}}, kNormal);
        } else {
            QList<QList<QString>> rows;
            rows.reserve(hareketler.size());
            for (const QVariantMap& hareket : hareketler) {
                const QString aciklama = hareket.value(QStringLiteral("aciklama")).toString();
                rows.append({hareket.value(QStringLiteral("tarih")).toString(),
                             format::kind_name(hareket.value(QStringLiteral("islem_turu")).toString()),
                             format::amount(hareket.value(QStringLiteral("tutar")).toDouble()),
                             aciklama.isEmpty() ? QStringLiteral("-") : first_40(aciklama)});
            }
            const statement::Totals sums = statement::totals(hareketler);
            layout.table(rows, {{QStringLiteral("Toplam Borç:"), format::amount(sums.toplam_borc)},
                                {QStringLiteral("Toplam Alacak/Tahsilat:"), format::amount(sums.toplam_alacak)},
                                {QStringLiteral("Bakiye:"), format::amount(sums.net())}});
        }

        layout.space(1.5 * kCm);
        const QString address = maker::web_address_text();
        layout.paragraph({{address, true},
                          {QStringLiteral(" - Ücretsiz Açık Kaynak Veresiye Takip Programı")},
                          {QStringLiteral("\n")},
                          {QStringLiteral("Bu program tamamen ücretsizdir. Tüm soru ve önerileriniz için: ") + address,
                           false, true}},
                         kFooter, 0, true);

        if (!painter.end()) {
            file.cancelWriting();
            report_failure(QStringLiteral("PDF yazılamadı"));
            return false;
        }
        if (!file.commit()) {
            report_failure(file.errorString());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        report_failure(QString::fromUtf8(e.what()));
        return false;
    }
}
