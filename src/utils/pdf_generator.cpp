#include "utils/pdf_generator.h"

#include "utils/files.h"
#include "utils/format.h"
#include "utils/maker.h"
#include "utils/statement.h"

#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Registered once per process; later generators find the family registered.
QString statement_family() {
    static const QString family = [] {
#ifdef Q_OS_WIN
        const QString folder = QStringLiteral("C:/Windows/Fonts/");
        const QStringList faces = {QStringLiteral("arial.ttf"), QStringLiteral("arialbd.ttf")};
        QString found = QStringLiteral("Arial");
#else
        const QString folder = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        // The upright faces only: italic text is drawn slanted (see Layout).
        const QStringList faces = {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")};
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
constexpr double kUnitsPerPoint = kResolution / 72.0;

// The lines of a text as typed (any line-break convention); tabs and other control characters read as
// blanks.
QStringList split_lines(const QString& text) {
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : plain) {
        if (c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029)) {
            c = QLatin1Char('\n');
        } else if (c != QLatin1Char('\n') && (c.unicode() < 0x20 || c.unicode() == 0x7f)) {
            c = QLatin1Char(' ');
        }
    }
    return plain.split(QLatin1Char('\n'));
}

// A text on one line: its lines joined with a blank.
QString one_line(const QString& text) {
    return split_lines(text).join(QLatin1Char(' '));
}

// A piece of inline text; a "\n" in it breaks the line.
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

// Advances of one face, for the question whether a text fits a width. The sum of the letters' own
// advances is a bound that kerning only lowers; a text near the width, or with letters that do not stand
// alone (surrogates, combining marks), is measured whole.
class Advances {
public:
    explicit Advances(const QFontMetricsF& metrics) : metrics_(metrics) {}

    bool fits(const QString& text, double width) {
        double sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (c.isSurrogate() || c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing ||
                c.category() == QChar::Mark_SpacingCombining) {
                return exact(text) <= width;
            }
            auto found = cache_.constFind(u);
            if (found == cache_.constEnd()) {
                found = cache_.insert(u, metrics_.horizontalAdvance(c) / kUnitsPerPoint);
            }
            sum += *found;
        }
        return sum * 1.02 <= width || exact(text) <= width;
    }

private:
    double exact(const QString& text) const { return metrics_.horizontalAdvance(text) / kUnitsPerPoint; }

    const QFontMetricsF& metrics_;
    QHash<char16_t, double> cache_;
};

// The text cut between letters (never inside one) into pieces of at most width points each; every piece
// holds at least one letter.
QStringList cut_between_letters(const QString& text, const QFontMetricsF& metrics, double width) {
    QStringList pieces;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype last = 0;
    for (qsizetype at = letters.toNextBoundary(); at > 0; at = letters.toNextBoundary()) {
        if (last > start && metrics.horizontalAdvance(text.mid(start, at - start)) / kUnitsPerPoint > width) {
            pieces << text.mid(start, last - start);
            start = last;
        }
        last = at;
    }
    if (start < text.size() || pieces.isEmpty()) {
        pieces << text.mid(start);
    }
    return pieces;
}

// The text in lines of at most width points: broken at blanks, and between letters inside a word wider
// than the width.
QStringList wrap(const QString& text, const QFontMetricsF& metrics, double width) {
    QStringList lines;
    QString line;
    const auto advance = [&metrics](const QString& t) { return metrics.horizontalAdvance(t) / kUnitsPerPoint; };
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (advance(candidate) <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty()) {
            lines << line;
            line.clear();
        }
        if (advance(word) <= width) {
            line = word;
            continue;
        }
        QStringList pieces = cut_between_letters(word, metrics, width);
        line = pieces.takeLast();
        lines << pieces;
    }
    if (!line.isEmpty() || lines.isEmpty()) {
        lines << line;
    }
    return lines;
}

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
            const QFontMetricsF metrics(font(font_size, style.bold), &writer_);
            const double ascent = metrics.ascent() / kUnits;
            const double descent = metrics.descent() / kUnits;
            const double baseline = y_ + (style.leading + ascent - descent) / 2;
            painter_.setPen(style.color);
            for (const Piece& piece : line.pieces) {
                painter_.setFont(piece.font);
                if (piece.slanted) {
                    painter_.save();
                    painter_.translate(x * kUnits, baseline * kUnits);
                    painter_.shear(-kSlant, 0);
                    painter_.drawText(QPointF(0, 0), piece.text);
                    painter_.restore();
                } else {
                    painter_.drawText(QPointF(x * kUnits, baseline * kUnits), piece.text);
                }
                x += piece.width;
            }
            y_ += style.leading;
        }
        if (boxed) {
            y_ += padding;
        }
        y_ += style.after;
    }

    // The statement's table: a header row, the transaction rows, then the four closing rows. Every text
    // stays whole inside its cell: a text too wide for its column takes further lines (the row grows), an
    // amount too wide for its column a smaller size, a closing row too narrow for its label and amount a
    // smaller size for both.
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
        constexpr double side = 6, top = 3, bottom = 3, leading = 12, body_size = 9;
        constexpr int kAmount = 2;
        const auto inner = [&](int column) { return widths[column] - 2 * side; };

        const QFont header_font = font(10, true);
        const QFont body_font = font(body_size, false);
        const QFontMetricsF header_metrics(header_font, &writer_);
        const QFontMetricsF body_metrics(body_font, &writer_);
        Advances advances(body_metrics);

        // A cell too wide for its column at the body size: a smaller size down to a floor, then further
        // lines at the floor (the row grows). An amount keeps one line and takes whatever size it needs.
        struct Fitted {
            QFont face;
            QStringList lines;
            double leading = 0;
            double descent = 0;
            double width = 0; // of an amount, for its right alignment
        };
        constexpr double floor_size = 6;
        QHash<qsizetype, Fitted> fitted; // row * 4 + column
        QList<double> amount_width(rows.size());
        QList<double> row_text_height(rows.size(), leading);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 4; ++c) {
                const QString& text = rows[r][c];
                if (c != kAmount && advances.fits(text, inner(c))) {
                    continue;
                }
                const double width = body_metrics.horizontalAdvance(text) / kUnits;
                if (width <= inner(c)) {
                    if (c == kAmount) {
                        amount_width[r] = width;
                    }
                    continue;
                }
                const double ratio = inner(c) / width * 0.98;
                const double size = c == kAmount ? body_size * ratio : std::max(floor_size, body_size * ratio);
                Fitted cell;
                cell.face = font(size, false);
                const QFontMetricsF metrics(cell.face, &writer_);
                cell.lines = c == kAmount ? QStringList{text} : wrap(text, metrics, inner(c));
                cell.leading = leading * size / body_size;
                cell.descent = metrics.descent() / kUnits;
                cell.width = metrics.horizontalAdvance(text) / kUnits;
                row_text_height[r] = std::max(row_text_height[r], double(cell.lines.size()) * cell.leading);
                fitted.insert(r * 4 + c, cell);
            }
        }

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

        // Header
        const double header_height = top + leading + 8;
        // Never alone at a page end: the header is not repeated, so it goes where its first row goes.
        room_for(header_height + (rows.isEmpty() ? 0.0 : top + row_text_height[0] + bottom));
        painter_.fillRect(device(QRectF(edges[0], y_, total_width, header_height)), QColor(0x0d, 0x6e, 0xfd));
        painter_.setFont(header_font);
        painter_.setPen(QColor(0xf5, 0xf5, 0xf5));
        static const QString headers[] = {QStringLiteral("Tarih"), QStringLiteral("İşlem Türü"),
                                          QStringLiteral("Tutar (₺)"), QStringLiteral("Açıklama")};
        for (int c = 0; c < 4; ++c) {
            const double x = edges[c] + (widths[c] - header_metrics.horizontalAdvance(headers[c]) / kUnits) / 2;
            const double baseline = y_ + header_height - 8 - header_metrics.descent() / kUnits;
            painter_.drawText(QPointF(x * kUnits, baseline * kUnits), headers[c]);
        }
        grid_row(y_, header_height);
        y_ += header_height;

        // Transaction rows, page by page, column by column; their white background is the page's own.
        // Texts sit at the bottom of their cells.
        const double body_descent = body_metrics.descent() / kUnits;
        const auto row_height = [&](qsizetype r) { return top + row_text_height[r] + bottom; };
        qsizetype first = 0;
        double segment_top = y_;
        const auto draw_segment = [&](qsizetype end) {
            painter_.setFont(body_font);
            painter_.setPen(Qt::black);
            for (int c = 0; c < 4; ++c) {
                double row_top = segment_top;
                for (qsizetype r = first; r < end; row_top += row_height(r), ++r) {
                    const double cell_bottom = row_top + row_height(r) - bottom;
                    const double x = edges[c] + side;
                    const auto special = fitted.constFind(r * 4 + c);
                    if (special == fitted.constEnd()) {
                        const double shift = c == kAmount ? inner(c) - amount_width[r] : 0.0;
                        painter_.drawText(QPointF((x + shift) * kUnits, (cell_bottom - body_descent) * kUnits),
                                          rows[r][c]);
                        continue;
                    }
                    painter_.setFont(special->face);
                    const double shift = c == kAmount ? inner(c) - special->width : 0.0;
                    double baseline =
                        cell_bottom - special->descent - double(special->lines.size() - 1) * special->leading;
                    for (const QString& line : special->lines) {
                        painter_.drawText(QPointF((x + shift) * kUnits, baseline * kUnits), line);
                        baseline += special->leading;
                    }
                    painter_.setFont(body_font);
                }
            }
        };
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const double height = row_height(r);
            if (y_ + height > kPageHeight - kMargin) {
                draw_segment(r);
                room_for(height);
                first = r;
                segment_top = y_;
            }
            grid_row(y_, height);
            y_ += height;
        }
        draw_segment(rows.size());
        close_grid();

        // Closing rows: an empty row under a black rule, then the totals, the balance last. A label ends
        // where its amount's column starts and may reach left over the empty first columns; the amount
        // stands right-aligned under the amounts above. Where both do not fit, the row's size shrinks.
        const double row_height_1 = top + leading + bottom;
        // The closing rows stay together, so the totals and the balance read on one page.
        room_for(4 * row_height_1);
        for (int i = 0; i < 4; ++i) {
            const bool balance = i == 3;
            painter_.fillRect(device(QRectF(edges[0], y_, total_width, row_height_1)),
                              balance ? QColor(0xd1, 0xe7, 0xff) : QColor(0xf8, 0xf9, 0xfa));
            if (i == 0) {
                painter_.setPen(QPen(Qt::black, points(1.0)));
                painter_.drawLine(QLineF(device_x(edges[0]), device_y(y_), device_x(edges[4]), device_y(y_)));
            } else {
                const auto& [label, value] = totals[i - 1];
                constexpr double gap = 6;
                double size = balance ? 11 : body_size;
                QFont face = font(size, true);
                QFontMetricsF metrics(face, &writer_);
                const double room = edges[kAmount + 1] - edges[0] - 2 * side;
                const double needed =
                    (metrics.horizontalAdvance(label) + metrics.horizontalAdvance(value)) / kUnits + gap;
                if (needed > room) {
                    size *= room / needed * 0.98;
                    face = font(size, true);
                    metrics = QFontMetricsF(face, &writer_);
                }
                const double value_width = metrics.horizontalAdvance(value) / kUnits;
                const double value_x = edges[kAmount + 1] - side - value_width;
                const double label_right = std::min(edges[kAmount] - side, value_x - gap);
                const double label_x = label_right - metrics.horizontalAdvance(label) / kUnits;
                const double baseline = y_ + row_height_1 - bottom - metrics.descent() / kUnits;
                painter_.setFont(face);
                painter_.setPen(Qt::black);
                painter_.drawText(QPointF(label_x * kUnits, baseline * kUnits), label);
                painter_.drawText(QPointF(value_x * kUnits, baseline * kUnits), value);
            }
            y_ += row_height_1;
        }
    }

private:
    static constexpr double kUnits = kUnitsPerPoint;

    // Italic text is the upright face slanted: embedding one more face costs more than the rest of a short
    // statement. DejaVu Sans Oblique is itself the upright face slanted by about this angle; Arial's italic
    // differs a little in its letters, which one footer line does not need.
    static constexpr double kSlant = 0.2;

    struct Piece {
        QString text;
        QFont font;
        bool slanted = false;
        double width = 0;
    };
    struct Line {
        QList<Piece> pieces;
        double width = 0;
    };

    QFont font(double size, bool bold) const {
        QFont f(family_);
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setKerning(true);
        return f;
    }

    // Words are kept whole where they fit; a line breaks before the word that would cross the width, at
    // every line break of the text itself, and inside a word wider than the whole line.
    QList<Line> break_lines(const QList<Run>& runs, const ParagraphStyle& style, double size, double width) const {
        QList<Line> lines(1);
        const auto add = [&lines](const QString& text, const QFont& face, bool slanted, double advance) {
            Line& target = lines.last();
            if (!target.pieces.isEmpty() && target.pieces.last().font == face &&
                target.pieces.last().slanted == slanted) {
                target.pieces.last().text += text;
                target.pieces.last().width += advance;
            } else {
                target.pieces.append({text, face, slanted, advance});
            }
            target.width += advance;
        };
        for (const Run& run : runs) {
            const QFont face = font(size, style.bold || run.bold);
            const QFontMetricsF metrics(face, &writer_);
            const QStringList segments = split_lines(run.text);
            for (qsizetype s = 0; s < segments.size(); ++s) {
                if (s > 0) {
                    lines.append(Line());
                }
                const QString& text = segments[s];
                qsizetype start = 0;
                while (start < text.size()) {
                    qsizetype end = text.indexOf(QLatin1Char(' '), start);
                    end = end < 0 ? text.size() : end + 1;
                    const QString word = text.mid(start, end - start);
                    start = end;
                    const double word_width = metrics.horizontalAdvance(word) / kUnits;
                    const double ink = metrics.horizontalAdvance(word.trimmed()) / kUnits;
                    if (!lines.last().pieces.isEmpty() && lines.last().width + ink > width) {
                        lines.append(Line());
                    }
                    if (ink <= width) {
                        add(word, face, run.italic, word_width);
                        continue;
                    }
                    // Wider than a line on its own: cut it between letters, as much as each line holds.
                    const QStringList parts = cut_between_letters(word, metrics, width);
                    for (qsizetype i = 0; i < parts.size(); ++i) {
                        if (i > 0) {
                            lines.append(Line());
                        }
                        add(parts[i], face, run.italic, metrics.horizontalAdvance(parts[i]) / kUnits);
                    }
                }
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

// The file a statement is written to, kept as PDFGenerator::Keep says; what is not finished is dropped.
class Output {
public:
    Output(const QString& path, PDFGenerator::Keep keep) : path_(path) {
        if (keep == PDFGenerator::Keep::Scratch) {
            file_ = std::make_unique<QFile>(path);
        } else {
            saved_ = new QSaveFile(path);
            file_.reset(saved_);
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (finished_) {
            return;
        }
        if (saved_ != nullptr) {
            saved_->cancelWriting();
        } else if (file_->isOpen()) {
            file_->close();
            QFile::remove(path_);
        }
    }

    // A scratch file is made new, never over one already there: what it removes on failure is its own.
    bool open() {
        return file_->open(saved_ != nullptr ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    QIODevice* device() const { return file_.get(); }
    QString error() const { return file_->errorString(); }

    // Saved: commit() syncs the bytes and moves the file into place; the folder's sync keeps the move.
    std::pair<bool, QString> finish() {
        if (saved_ != nullptr) {
            if (!saved_->commit()) {
                return {false, saved_->errorString()};
            }
            finished_ = true;
            return files::sync_folder_of(path_);
        }
        if (!file_->flush() || file_->error() != QFileDevice::NoError) {
            return {false, file_->errorString()};
        }
        file_->close();
        finished_ = true;
        return {true, QString()};
    }

private:
    QString path_;
    std::unique_ptr<QFileDevice> file_;
    QSaveFile* saved_ = nullptr; // file_ when saved
    bool finished_ = false;
};

void report_failure(const QString& error) {
    std::printf("%s\n", (QStringLiteral("PDF oluşturma hatası: ") + error).toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

PDFGenerator::PDFGenerator() : family_(statement_family()) {}

bool PDFGenerator::cari_ekstre_olustur(const QString& dosya_yolu, const QVariantMap& firma_bilgileri,
                                       const QVariantMap& cari_bilgileri, const QList<QVariantMap>& hareketler,
                                       const QString& logo_yolu, const QString& tarih_araligi, Keep keep) {
    try {
        // Saved: written beside the target and moved over it at the end, so a failure leaves any earlier
        // file intact.
        Output file(dosya_yolu, keep);
        if (!file.open()) {
            report_failure(file.error());
            return false;
        }
        QPdfWriter writer(file.device());
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kResolution);
        writer.setTitle(QStringLiteral("CARİ HESAP EKSTRESİ - ") +
                        cari_bilgileri.value(QStringLiteral("unvan")).toString());
        writer.setCreator(QStringLiteral("Kuvelta Veresiye 2.0"));

        QPainter painter;
        if (!painter.begin(&writer)) {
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
                // A cell is one line of text: the lines of a description joined with a blank.
                const QString aciklama = one_line(hareket.value(QStringLiteral("aciklama")).toString());
                rows.append({one_line(hareket.value(QStringLiteral("tarih")).toString()),
                             one_line(format::kind_name(hareket.value(QStringLiteral("islem_turu")).toString())),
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
            report_failure(QStringLiteral("PDF yazılamadı"));
            return false;
        }
        if (const auto [written, error] = file.finish(); !written) {
            report_failure(error);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        report_failure(QString::fromUtf8(e.what()));
        return false;
    }
}
