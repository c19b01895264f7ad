#include "utils/statement_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <limits>

namespace statement {

namespace {

// A stretch of the long page that is never cut: the heading with the table's header row, a row, the
// closing rows, the footer.
struct Piece {
    double from = 0;
    double to = 0;
    bool in_table = false; // a page that opens with it repeats the header row
};

struct Page {
    double from = 0;
    double to = 0;
    bool header = false;
};

// The transactions table: the one with the most rows (the account block holds a one-row table).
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

// Where each row of the table ends and the next starts: midway between the text of the two, which is on
// the grid line, the paddings above and below a cell's text being equal. edges[r] is the top of row r,
// edges[rows] the table's bottom.
QList<double> row_edges(QAbstractTextDocumentLayout& layout, QTextTable& table) {
    const int rows = table.rows();
    const int columns = table.columns();
    QList<double> text_top(rows, std::numeric_limits<double>::max());
    QList<double> text_bottom(rows, std::numeric_limits<double>::lowest());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                continue; // covered by a spanning cell
            }
            text_top[r] = std::min(text_top[r], layout.blockBoundingRect(cell.firstCursorPosition().block()).top());
            text_bottom[r] =
                std::max(text_bottom[r], layout.blockBoundingRect(cell.lastCursorPosition().block()).bottom());
        }
    }
    const QRectF frame = layout.frameBoundingRect(&table);
    QList<double> edges(rows + 1);
    edges[0] = frame.top();
    for (int r = 1; r < rows; ++r) {
        edges[r] = (text_bottom[r - 1] + text_top[r]) / 2;
    }
    edges[rows] = frame.bottom();
    return edges;
}

// The pieces, top to bottom. The statement's table ends in three closing rows, kept together.
QList<Piece> pieces_of(const QList<double>& edges, double total) {
    constexpr int kClosingRows = 3;
    const qsizetype rows = edges.size() - 1;
    QList<Piece> pieces;
    if (rows < 2) {
        pieces.append({0, total, false});
        return pieces;
    }
    const qsizetype closing = rows > kClosingRows + 1 ? rows - kClosingRows : rows;
    pieces.append({0, edges[1], false});
    for (qsizetype r = 1; r < closing; ++r) {
        pieces.append({edges[r], edges[r + 1], true});
    }
    if (closing < rows) {
        pieces.append({edges[closing], edges[rows], true});
    }
    if (total > edges[rows]) {
        pieces.append({edges[rows], total, false});
    }
    return pieces;
}

// Pages filled piece by piece; a piece taller than a page (a very long description) is cut at the page.
QList<Page> pages_of(const QList<Piece>& pieces, double page_height, double header_height) {
    QList<Page> pages;
    Page page{pieces.isEmpty() ? 0.0 : pieces.first().from, 0, false};
    bool empty = true;
    for (const Piece& piece : pieces) {
        const double room = page_height - (page.header ? header_height : 0);
        if (!empty && piece.to - page.from > room) {
            page.to = piece.from;
            pages.append(page);
            page = {piece.from, 0, piece.in_table};
        }
        // Cut what one page cannot hold.
        while (piece.to - page.from > page_height - (page.header ? header_height : 0)) {
            page.to = page.from + page_height - (page.header ? header_height : 0);
            pages.append(page);
            page = {page.to, 0, piece.in_table};
        }
        empty = false;
    }
    page.to = pieces.isEmpty() ? 0.0 : pieces.last().to;
    pages.append(page);
    return pages;
}

} // namespace

int print_html(const QString& html, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return 0;
    }
    // The margins and the page number as Qt's own printing of rich text places them.
    const double dpi = device.logicalDpiY();
    const double margin = int((2 / 2.54) * dpi);
    const QRectF body(0, 0, device.width(), device.height());
    const double page_height = body.height() - 2 * margin;

    QTextDocument document;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->setPaintDevice(&device);
    document.setHtml(html);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(0);
    document.rootFrame()->setFrameFormat(root);
    // One long page: a table laid out over pages is walked whole for every page.
    document.setTextWidth(body.width() - 2 * margin);
    const double total = layout->documentSize().height();

    QTextTable* table = rows_table(document);
    const QList<double> edges = table ? row_edges(*layout, *table) : QList<double>{0, total};
    const QList<Piece> pieces = pieces_of(edges, total);
    // A page's grid line is half above, half below the edge: a cut keeps a point more.
    const double line = dpi / 72.0;
    const double header_top = table ? edges[0] - line : 0;
    const double header_height = table && edges.size() > 2 ? edges[1] + line - header_top : 0;
    const QList<Page> pages = pages_of(pieces, page_height, header_height);

    const auto draw = [&](double from, double to, double at) {
        painter.save();
        painter.translate(margin, at - from);
        const QRectF view(0, from, body.width() - 2 * margin, to - from);
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.restore();
    };
    const QFont number_font(document.defaultFont());
    const QFontMetricsF number_metrics(number_font, &device);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage()) {
            break;
        }
        const Page& page = pages[i];
        double at = margin;
        if (page.header) {
            draw(header_top, header_top + header_height, at);
            at += header_height - line;
        }
        draw(page.from, i + 1 < pages.size() ? page.to + line : page.to, at);
        const QString number = QString::number(i + 1);
        painter.setFont(number_font);
        painter.drawText(QPointF(body.width() - margin - number_metrics.horizontalAdvance(number),
                                 body.height() - margin + number_metrics.ascent() + 5 * dpi / 72.0),
                         number);
    }
    painter.end();
    return int(pages.size());
}

} // namespace statement
