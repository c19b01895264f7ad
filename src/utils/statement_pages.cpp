#include "utils/statement_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace statement {

namespace {

// The statement's HTML cut where pages may start: what precedes the body, the heading down to the rows,
// the table's opening with its header row, each row, and the closing rows with the footer.
struct Parts {
    QString open;       // up to and with <body>
    QString heading;    // from the body's start through the rows table's <tbody>
    QString table_head; // the rows table's opening and header row through <tbody>
    QStringList rows;
    QString tail; // from </tbody>: the closing rows, the table's end, the footer
};

bool split(const QString& html, Parts& parts) {
    const QString body = QStringLiteral("<body>");
    const QString tbody = QStringLiteral("<tbody>");
    const QString tbody_end = QStringLiteral("</tbody>");
    const qsizetype body_at = html.indexOf(body);
    const qsizetype tbody_at = html.lastIndexOf(tbody);
    if (body_at < 0 || tbody_at < body_at) {
        return false;
    }
    const qsizetype rows_at = tbody_at + tbody.size();
    const qsizetype table_at = html.lastIndexOf(QStringLiteral("<table"), tbody_at);
    const qsizetype end_at = html.indexOf(tbody_end, rows_at);
    if (table_at < body_at || end_at < 0) {
        return false;
    }
    parts.open = html.left(body_at + body.size());
    parts.heading = html.mid(body_at + body.size(), rows_at - body_at - body.size());
    parts.table_head = html.mid(table_at, rows_at - table_at);
    // Cell text is escaped, so a row's opening tag only ever starts a row.
    const QString row = QStringLiteral("<tr>");
    for (qsizetype at = html.indexOf(row, rows_at); at >= 0 && at < end_at;) {
        qsizetype next = html.indexOf(row, at + row.size());
        if (next < 0 || next > end_at) {
            next = end_at;
        }
        parts.rows.append(html.mid(at, next - at));
        at = next;
    }
    parts.tail = html.mid(end_at);
    return true;
}

// One cell of a row as rich text shows it: the text unescaped with its white space run together, its
// colour and whether it sits right.
struct Cell {
    QString text;
    QColor colour = Qt::black;
    bool right = false;
    double width = 0; // the text's advance in the cell's font
};
constexpr int kColumns = 4;
using Row = std::array<Cell, kColumns>;

QString shown_text(QStringView html) {
    QString text;
    text.reserve(html.size());
    bool blank = true; // at the start, and after a blank: white space shows as nothing
    for (qsizetype i = 0; i < html.size(); ++i) {
        QChar c = html[i];
        if (c == QLatin1Char('&')) {
            static const std::pair<QLatin1StringView, QChar> entities[] = {
                {QLatin1StringView("&amp;"), QLatin1Char('&')},
                {QLatin1StringView("&lt;"), QLatin1Char('<')},
                {QLatin1StringView("&gt;"), QLatin1Char('>')},
                {QLatin1StringView("&quot;"), QLatin1Char('"')},
                {QLatin1StringView("&#39;"), QLatin1Char('\'')}};
            for (const auto& [name, value] : entities) {
                if (html.mid(i).startsWith(name)) {
                    c = value;
                    i += name.size() - 1;
                    break;
                }
            }
        } else if (c.isSpace()) {
            if (!blank) {
                text += QLatin1Char(' ');
            }
            blank = true;
            continue;
        }
        text += c;
        blank = false;
    }
    if (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

// A row as generate_report_html writes it: four <td> cells of escaped text, a colour or a right alignment
// in their attributes. Anything else is not ours to draw by hand.
std::optional<Row> parse_row(const QString& html) {
    Row row;
    qsizetype at = 0;
    for (Cell& cell : row) {
        const qsizetype open = html.indexOf(QLatin1StringView("<td"), at);
        const qsizetype open_end = open < 0 ? -1 : html.indexOf(QLatin1Char('>'), open);
        const qsizetype close = open_end < 0 ? -1 : html.indexOf(QLatin1StringView("</td>"), open_end);
        if (close < 0) {
            return std::nullopt;
        }
        const QStringView attributes = QStringView(html).mid(open + 3, open_end - open - 3);
        const QStringView inner = QStringView(html).mid(open_end + 1, close - open_end - 1);
        if (inner.contains(QLatin1Char('<'))) {
            return std::nullopt;
        }
        cell.text = shown_text(inner);
        cell.right = attributes.contains(QLatin1StringView("align=\"right\""));
        const qsizetype colour = attributes.indexOf(QLatin1StringView("color:"));
        if (colour >= 0) {
            if (colour > 0 && attributes[colour - 1] == QLatin1Char('-')) {
                return std::nullopt; // a background: not in a row of ours
            }
            cell.colour = QColor(attributes.mid(colour + 6).trimmed().left(7).toString());
            if (!cell.colour.isValid()) {
                return std::nullopt;
            }
        }
        at = close + 5;
    }
    if (html.indexOf(QLatin1StringView("<td"), at) >= 0) {
        return std::nullopt;
    }
    return row;
}

// A paint device that keeps the rectangles a document fills (its cell borders and backgrounds) and drops
// the rest, at the resolution of the device the document was laid out for.
class FillRecorder final : public QPaintDevice {
public:
    struct Fill {
        QRectF rect;
        QBrush brush;
    };

    explicit FillRecorder(const QPaintDevice& like) : like_(like), engine_(*this) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    QList<Fill> take() { return std::exchange(fills_, {}); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return like_.width();
        case PdmHeight:
            return like_.height();
        case PdmWidthMM:
            return like_.widthMM();
        case PdmHeightMM:
            return like_.heightMM();
        case PdmNumColors:
            return like_.colorCount();
        case PdmDepth:
            return like_.depth();
        case PdmDpiX:
            return like_.logicalDpiX();
        case PdmDpiY:
            return like_.logicalDpiY();
        case PdmPhysicalDpiX:
            return like_.physicalDpiX();
        case PdmPhysicalDpiY:
            return like_.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(FillRecorder& owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& changed) override {
            if (changed.state() & DirtyBrush) {
                brush_ = changed.brush();
            }
            if (changed.state() & DirtyPen) {
                pen_ = changed.pen().style() != Qt::NoPen;
            }
            if (changed.state() & DirtyTransform) {
                transform_ = changed.transform();
            }
        }
        void drawRects(const QRectF* rects, int count) override {
            if (pen_ || brush_.style() == Qt::NoBrush) {
                return;
            }
            for (int i = 0; i < count; ++i) {
                owner_.fills_.append({transform_.mapRect(rects[i]), brush_});
            }
        }
        void drawRects(const QRect* rects, int count) override {
            for (int i = 0; i < count; ++i) {
                const QRectF rect(rects[i]);
                drawRects(&rect, 1);
            }
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}

    private:
        FillRecorder& owner_;
        QBrush brush_;
        bool pen_ = true;
        QTransform transform_;
    };

    const QPaintDevice& like_;
    mutable Engine engine_;
    QList<Fill> fills_;
};

// The rows table: the one with the most rows (the account block holds a one-row table).
QTextTable* rows_table(QTextDocument& document) {
    QTextTable* found = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table && (!found || table->rows() > found->rows())) {
            found = table;
        }
    }
    return found;
}

// How a row of the template looks: its fills relative to the top of its text, the lines it holds.
struct RowLook {
    QList<FillRecorder::Fill> fills;
    int lines = 1;
    double top = 0;    // the highest fill, above the text (negative)
    double bottom = 0; // the lowest fill's bottom, below the text
};

// The statement drawn page by page. Rich text lays out one small template document — the heading, the
// header row, the rows that make each column as wide as the whole table would, the closing rows and the
// footer — and the real rows are drawn by hand in its geometry: the template's own fills (borders and
// backgrounds as rich text resolves them) and the cells' text in the template's fonts and places, the
// header row atop the later pages likewise. The heading with the first header row, and the closing rows
// with the footer, are the template itself, clipped.
class Printer {
public:
    Printer(QPagedPaintDevice& device, QPainter& painter)
        : device_(device), painter_(painter), dpi_(device.logicalDpiY()), margin_(int((2 / 2.54) * dpi_)),
          width_(device.width() - 2 * margin_), page_height_(device.height() - 2 * margin_),
          number_font_(QTextDocument().defaultFont()), number_metrics_(number_font_, &device) {}

    int pages() const { return pages_; }

    // The whole document as one, cut over pages where it is longer than one.
    void print_whole(const QString& html) {
        auto document = make(html);
        if (next_page()) {
            draw_cut(*document, 0, document->documentLayout()->documentSize().height(), 0);
        }
    }

    bool print(const Parts& parts) {
        std::vector<Row> rows;
        rows.reserve(parts.rows.size());
        for (const QString& html : parts.rows) {
            auto row = parse_row(html);
            if (!row) {
                return false;
            }
            rows.push_back(*std::move(row));
        }
        if (rows.size() < 3) {
            return false;
        }
        if (!lay_out_template(parts, rows)) {
            return false;
        }
        return print_rows(rows);
    }

private:
    std::unique_ptr<QTextDocument> make(const QString& text) const {
        auto document = std::make_unique<QTextDocument>();
        document->documentLayout()->setPaintDevice(&device_);
        document->setTextWidth(width_);
        document->setHtml(text);
        QTextFrameFormat root = document->rootFrame()->frameFormat();
        root.setMargin(0);
        document->rootFrame()->setFrameFormat(root);
        return document;
    }

    // The rows that make the columns as wide as all rows would: per column the widest text and the
    // widest word (rich text sizes a column between the two), and at least three rows, so that a row
    // between two others shows how rows meet.
    std::vector<qsizetype> template_rows(const std::vector<Row>& rows) {
        std::array<std::pair<double, qsizetype>, kColumns> widest{}, widest_word{};
        for (qsizetype r = 0; r < qsizetype(rows.size()); ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const QString& text = rows[r][c].text;
                const double width = rows[r][c].width;
                if (width > widest[c].first) {
                    widest[c] = {width, r};
                }
                double word = width;
                if (text.contains(QLatin1Char(' '))) {
                    word = 0;
                    for (const QStringView part : QStringView(text).split(QLatin1Char(' '))) {
                        word = std::max(word, advance(c, part.toString()));
                    }
                }
                if (word > widest_word[c].first) {
                    widest_word[c] = {word, r};
                }
            }
        }
        std::vector<qsizetype> chosen;
        for (int c = 0; c < kColumns; ++c) {
            chosen.push_back(widest[c].second);
            chosen.push_back(widest_word[c].second);
        }
        for (qsizetype r = 0; r < 3; ++r) {
            chosen.push_back(r);
        }
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        return chosen;
    }

    // A text's advance in a column's font; the same texts (dates, kinds, "₺") come back often.
    double advance(int column, const QString& text) {
        QHash<QString, double>& known = advances_[column];
        const auto found = known.constFind(text);
        if (found != known.constEnd()) {
            return *found;
        }
        const double width = metrics_[column]->horizontalAdvance(text);
        known.insert(text, width);
        return width;
    }

    bool lay_out_template(const Parts& parts, std::vector<Row>& rows) {
        // The cells' fonts first, from a document of the heading, the header row and one row.
        {
            auto probe = make(parts.open + parts.heading + parts.rows.first() + parts.tail);
            QTextTable* table = rows_table(*probe);
            if (!table || table->rows() < 2 || table->columns() != kColumns) {
                return false;
            }
            for (int c = 0; c < kColumns; ++c) {
                body_font_of_[c] = table->cellAt(1, c).firstCursorPosition().charFormat().font();
                metrics_[c].emplace(body_font_of_[c], &device_);
            }
        }
        for (Row& row : rows) {
            for (int c = 0; c < kColumns; ++c) {
                row[c].width = advance(c, row[c].text);
            }
        }
        const std::vector<qsizetype> chosen = template_rows(rows);
        QString text = parts.open + parts.heading;
        for (const qsizetype r : chosen) {
            text += parts.rows[r];
        }
        template_ = make(text + parts.tail);
        QAbstractTextDocumentLayout& layout = *template_->documentLayout();
        QTextTable* table = rows_table(*template_);
        const int body_rows = int(chosen.size());
        if (!table || table->columns() != kColumns || table->rows() != 1 + body_rows + 3) {
            return false;
        }
        // Columns: where each cell's text starts and how wide it may run.
        const QTextBlock first = table->cellAt(1, 0).firstCursorPosition().block();
        if (!first.layout() || first.layout()->lineCount() < 1) {
            return false;
        }
        line_height_ = first.layout()->lineAt(0).height();
        ascent_ = first.layout()->lineAt(0).ascent();
        for (int c = 0; c < kColumns; ++c) {
            const QRectF rect = layout.blockBoundingRect(table->cellAt(1, c).firstCursorPosition().block());
            left_[c] = rect.left();
            width_of_[c] = rect.width();
        }
        // Rows: the top of each one's text, the lines it holds, its fills.
        const auto text_top = [&](int r) {
            return layout.blockBoundingRect(table->cellAt(r, 0).firstCursorPosition().block()).top();
        };
        const auto lines_of = [&](int r) {
            int lines = 1;
            for (int c = 0; c < kColumns; ++c) {
                const QTextBlock block = table->cellAt(r, c).firstCursorPosition().block();
                lines = std::max(lines, block.layout() ? block.layout()->lineCount() : 1);
            }
            return lines;
        };
        FillRecorder recorder(device_);
        const auto look_of = [&](int r) {
            RowLook look;
            look.lines = lines_of(r);
            const double top = text_top(r);
            QPainter recording(&recorder);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, top + 1, width_, 1); // rich text draws the cells the clip meets
            layout.draw(&recording, context);
            recording.end();
            look.fills = recorder.take();
            look.top = std::numeric_limits<double>::max();
            look.bottom = std::numeric_limits<double>::lowest();
            for (FillRecorder::Fill& fill : look.fills) {
                fill.rect.translate(0, -top);
                look.top = std::min(look.top, fill.rect.top());
                look.bottom = std::max(look.bottom, fill.rect.bottom());
            }
            if (look.fills.isEmpty()) {
                look.top = look.bottom = 0;
            }
            return look;
        };
        const int first_row = 1, last_row = body_rows;
        first_ = look_of(first_row);
        last_ = look_of(last_row);
        int middle_row = 2;
        for (int r = 2; r < last_row; ++r) {
            if (lines_of(r) < lines_of(middle_row)) {
                middle_row = r;
            }
        }
        middle_ = look_of(middle_row);
        // One row's step down to the next at one line: the template's middle row, its lines taken off.
        row_step_ = text_top(middle_row + 1) - text_top(middle_row) - (middle_.lines - 1) * line_height_;
        rows_top_ = text_top(first_row);
        header_ = look_of(0);
        header_text_top_ = text_top(0);
        header_top_ = text_top(0) + header_.top;
        header_bottom_ = text_top(0) + header_.bottom;
        // The header row's cells as drawn atop the later pages: their text, font and alignment.
        for (int c = 0; c < kColumns; ++c) {
            const QTextCursor cell = table->cellAt(0, c).firstCursorPosition();
            header_font_[c] = cell.charFormat().font();
            header_row_[c].text = cell.block().text();
            header_row_[c].right = cell.blockFormat().alignment() & Qt::AlignRight;
            header_row_[c].width = QFontMetricsF(header_font_[c], &device_).horizontalAdvance(header_row_[c].text);
        }
        const QTextBlock header_block = table->cellAt(0, 0).firstCursorPosition().block();
        header_ascent_ = header_block.layout() && header_block.layout()->lineCount() > 0
                             ? header_block.layout()->lineAt(0).ascent()
                             : ascent_;
        closing_top_ = text_top(last_row + 1) + look_of(last_row + 1).top;
        closing_from_last_ = closing_top_ - text_top(last_row) - (last_.lines - 1) * line_height_;
        end_ = layout.documentSize().height();
        return true;
    }

    // The lines a row's text takes: the description may wrap, as rich text wraps it.
    int lines_of(const Row& row, std::vector<std::unique_ptr<QTextLayout>>& wrapped) const {
        int lines = 1;
        wrapped.clear();
        wrapped.resize(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            if (row[c].width <= width_of_[c]) {
                continue;
            }
            auto layout = std::make_unique<QTextLayout>(row[c].text, body_font_of_[c], &device_);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            layout->beginLayout();
            int count = 0;
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(width_of_[c]);
                line.setPosition(QPointF(0, count * line_height_));
                ++count;
            }
            layout->endLayout();
            lines = std::max(lines, count);
            wrapped[c] = std::move(layout);
        }
        return lines;
    }

    // A row drawn with its text's top at y: the look's fills, stretched by the lines it holds beyond the
    // look's own, then each cell's text; of a wrapped text only the lines that reach into the page.
    void draw_row(const Row& row, const RowLook& look, int lines,
                  const std::vector<std::unique_ptr<QTextLayout>>& wrapped, double y) {
        const double extra = (lines - look.lines) * line_height_;
        const double text_end = look.lines * line_height_;
        painter_.setPen(Qt::NoPen);
        for (const FillRecorder::Fill& fill : look.fills) {
            QRectF rect = fill.rect.translated(margin_, margin_ + y);
            if (fill.rect.top() >= text_end) {
                rect.translate(0, extra);
            } else if (fill.rect.bottom() > text_end) {
                rect.setHeight(rect.height() + extra);
            }
            painter_.setBrush(fill.brush);
            painter_.drawRect(rect);
        }
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = row[c];
            if (cell.text.isEmpty()) {
                continue;
            }
            painter_.setFont(body_font_of_[c]);
            painter_.setPen(cell.colour);
            const double left = margin_ + left_[c];
            if (wrapped[c]) {
                const QTextLayout& layout = *wrapped[c];
                for (int l = 0; l < layout.lineCount(); ++l) {
                    const QTextLine line = layout.lineAt(l);
                    const double top = y + line.y();
                    if (top < page_height_ && top + line.height() > 0) {
                        line.draw(&painter_, QPointF(left, margin_ + y));
                    }
                }
                continue;
            }
            double x = left;
            if (cell.right) {
                x += width_of_[c] - cell.width;
            }
            painter_.drawText(QPointF(x, margin_ + y + ascent_), cell.text);
        }
    }

    // The header row with its text's top at y: the template's fills for it and its cells' text.
    void draw_header(double y) {
        painter_.setPen(Qt::NoPen);
        for (const FillRecorder::Fill& fill : header_.fills) {
            painter_.setBrush(fill.brush);
            painter_.drawRect(fill.rect.translated(margin_, margin_ + y));
        }
        painter_.setPen(Qt::black);
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = header_row_[c];
            const double x = margin_ + left_[c] + (cell.right ? width_of_[c] - cell.width : 0);
            painter_.setFont(header_font_[c]);
            painter_.drawText(QPointF(x, margin_ + y + header_ascent_), cell.text);
        }
    }

    // The template's band [from, to) drawn with its top at y on the page.
    void draw_band(double from, double to, double y) {
        painter_.save();
        painter_.translate(margin_, margin_ + y - from);
        const QRectF view(0, from, width_, to - from);
        painter_.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        template_->documentLayout()->draw(&painter_, context);
        painter_.restore();
    }

    // [from, to) of a document from y on; what one page cannot hold runs on to the next pages.
    bool draw_cut(QTextDocument& document, double from, double to, double y) {
        for (bool first = true; from < to || first; first = false) {
            if (!first) {
                if (!next_page()) {
                    return false;
                }
                y = 0;
            }
            const double height = std::min(page_height_ - y, to - from);
            painter_.save();
            painter_.translate(margin_, margin_ + y - from);
            const QRectF view(0, from, width_, height);
            painter_.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            context.palette.setColor(QPalette::Text, Qt::black);
            document.documentLayout()->draw(&painter_, context);
            painter_.restore();
            from += height;
        }
        return true;
    }

    bool print_rows(const std::vector<Row>& rows) {
        if (!next_page()) {
            return false;
        }
        // Page one: the heading and the header row as the template has them.
        draw_band(0, header_bottom_, 0);
        double y = rows_top_; // the top of the next row's text
        bool first_on_page = true;
        const auto new_page = [&]() {
            if (!next_page()) {
                return false;
            }
            draw_header(header_text_top_ - header_top_);
            y = rows_top_ - header_top_;
            first_on_page = true;
            return true;
        };
        std::optional<double> closing_at; // where the closing rows start, below the last row
        std::vector<std::unique_ptr<QTextLayout>> wrapped;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const bool last = r + 1 == rows.size();
            const int lines = lines_of(rows[r], wrapped);
            const auto look_for = [&]() -> const RowLook& { return last ? last_ : first_on_page ? first_ : middle_; };
            const auto bottom = [&](const RowLook& look) {
                return y + look.bottom + (lines - look.lines) * line_height_;
            };
            if (bottom(look_for()) > page_height_ && !first_on_page && !new_page()) {
                return false;
            }
            const RowLook& look = look_for();
            if (bottom(look) > page_height_) {
                // Longer than a page: drawn on over the next pages, cut at each page's end, no header on
                // the pages it runs on; the next rows follow it on its last page.
                if (!draw_tall_row(rows[r], look, lines, wrapped, y)) {
                    return false;
                }
            } else {
                draw_row(rows[r], look, lines, wrapped, y);
            }
            first_on_page = false;
            const double extra = (lines - 1) * line_height_;
            if (last) {
                closing_at = y + closing_from_last_ + extra;
            }
            y += row_step_ + extra;
        }
        // The closing rows and the footer below the last row, or under the header row of a page of their own.
        const double closing_height = end_ - closing_top_;
        if (!closing_at || *closing_at + closing_height > page_height_) {
            if (closing_at && !new_page()) {
                return false;
            }
            closing_at = y + first_.top;
        }
        draw_band(closing_top_, end_, *closing_at);
        return true;
    }

    // Moves y up by a page for every page the row runs on to.
    bool draw_tall_row(const Row& row, const RowLook& look, int lines,
                       const std::vector<std::unique_ptr<QTextLayout>>& wrapped, double& y) {
        const double bottom = look.bottom + (lines - look.lines) * line_height_;
        for (;; y -= page_height_) {
            painter_.save();
            painter_.setClipRect(QRectF(margin_, margin_, width_, page_height_));
            draw_row(row, look, lines, wrapped, y);
            painter_.restore();
            if (y + bottom <= page_height_) {
                return true;
            }
            if (!next_page()) {
                return false;
            }
        }
    }

    bool next_page() {
        if (pages_ > 0 && !device_.newPage()) {
            return false;
        }
        ++pages_;
        // The page number as Qt's own printing of rich text places it.
        const QString number = QString::number(pages_);
        painter_.setFont(number_font_);
        painter_.setPen(Qt::black);
        painter_.drawText(QPointF(device_.width() - margin_ - number_metrics_.horizontalAdvance(number),
                                  device_.height() - margin_ + number_metrics_.ascent() + 5 * dpi_ / 72.0),
                          number);
        return true;
    }

    QPagedPaintDevice& device_;
    QPainter& painter_;
    const double dpi_;
    const double margin_;
    const double width_;
    const double page_height_;
    const QFont number_font_;
    const QFontMetricsF number_metrics_;
    int pages_ = 0;

    std::unique_ptr<QTextDocument> template_;
    std::array<QFont, kColumns> body_font_of_;
    std::array<std::optional<QFontMetricsF>, kColumns> metrics_;
    std::array<QHash<QString, double>, kColumns> advances_;
    std::array<double, kColumns> left_{};
    std::array<double, kColumns> width_of_{};
    double line_height_ = 0;
    double ascent_ = 0;
    RowLook first_, middle_, last_;
    double row_step_ = 0;
    double rows_top_ = 0;
    double header_top_ = 0;
    double header_bottom_ = 0;
    double header_text_top_ = 0;
    double header_ascent_ = 0;
    RowLook header_;
    Row header_row_;
    std::array<QFont, kColumns> header_font_;
    double closing_top_ = 0;
    double closing_from_last_ = 0;
    double end_ = 0;
};

} // namespace

int print_html(const QString& html, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return 0;
    }
    Printer printer(device, painter);
    Parts parts;
    if (!split(html, parts) || !printer.print(parts)) {
        if (printer.pages() == 0) {
            printer.print_whole(html);
        }
    }
    painter.end();
    return printer.pages();
}

} // namespace statement
