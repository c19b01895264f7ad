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
#include <memory>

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

// Where each row of the table ends: midway between its text and the next row's, which is on the grid
// line, the paddings above and below a cell's text being equal. bottoms[r] is the bottom of row r, the
// last one the table's bottom.
QList<double> row_bottoms(QAbstractTextDocumentLayout& layout, QTextTable& table) {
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
    QList<double> bottoms(rows);
    for (int r = 0; r + 1 < rows; ++r) {
        bottoms[r] = (text_bottom[r] + text_top[r + 1]) / 2;
    }
    if (rows > 0) {
        bottoms[rows - 1] = layout.frameBoundingRect(&table).bottom();
    }
    return bottoms;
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
    const double width = body.width() - 2 * margin;
    const double page_height = body.height() - 2 * margin;
    // A page's grid line is half above, half below a row's edge: a cut keeps a point more.
    const double line = dpi / 72.0;

    Parts parts;
    const bool cut = split(html, parts);

    // Each page is a small document of its own: a table laid out over pages is walked whole for every
    // page, and one long table costs far more a row than many short ones.
    const auto make = [&](const QString& text, bool first) {
        auto document = std::make_unique<QTextDocument>();
        document->documentLayout()->setPaintDevice(&device);
        document->setHtml(text);
        QTextFrameFormat root = document->rootFrame()->frameFormat();
        root.setMargin(0);
        document->rootFrame()->setFrameFormat(root);
        if (!first) {
            // Later pages open with the header row, as a table continued over pages does.
            if (QTextTable* table = rows_table(*document)) {
                QTextTableFormat format = table->format();
                format.setTopMargin(0);
                table->setFormat(format);
            }
        }
        document->setTextWidth(width);
        return document;
    };

    const QFont number_font = QTextDocument().defaultFont();
    const QFontMetricsF number_metrics(number_font, &device);
    int pages = 0;
    const auto next_page = [&]() {
        if (pages > 0 && !device.newPage()) {
            return false;
        }
        ++pages;
        const QString number = QString::number(pages);
        painter.setFont(number_font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(body.width() - margin - number_metrics.horizontalAdvance(number),
                                 body.height() - margin + number_metrics.ascent() + 5 * dpi / 72.0),
                         number);
        return true;
    };
    // Draws [0, to) of a document from the top of a page on; what one page cannot hold (a description
    // longer than a page) runs on to the next.
    const auto draw = [&](QTextDocument& document, double to) {
        for (double from = 0; from < to || from == 0; from += page_height) {
            if (from > 0 && !next_page()) {
                return false;
            }
            painter.save();
            painter.translate(margin, margin - from);
            const QRectF view(0, from, width, std::min(page_height, to - from));
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            context.palette.setColor(QPalette::Text, Qt::black);
            document.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        return true;
    };

    if (!cut) {
        auto document = make(html, true);
        if (next_page()) {
            draw(*document, document->documentLayout()->documentSize().height());
        }
        painter.end();
        return pages;
    }

    const QString page_end = QStringLiteral("</tbody></table></body></html>");
    const qsizetype count = parts.rows.size();
    qsizetype done = 0;
    qsizetype guess = 40; // rows tried on a page; then what the last page held, and a little more
    bool first = true;
    while (true) {
        const qsizetype take = std::min(guess, count - done);
        const bool last = done + take == count;
        QString text = parts.open + (first ? parts.heading : parts.table_head);
        for (qsizetype r = done; r < done + take; ++r) {
            text += parts.rows[r];
        }
        text += last ? parts.tail + QStringLiteral("</body></html>") : page_end;
        auto document = make(text, first);
        QAbstractTextDocumentLayout& layout = *document->documentLayout();
        const double height = layout.documentSize().height();
        if (last && (height <= page_height || take == 0)) {
            if (next_page()) {
                draw(*document, height);
            }
            break;
        }
        // Rows that fit, their grid line with them; the rest start the next page.
        QTextTable* table = rows_table(*document);
        const QList<double> bottoms = table ? row_bottoms(layout, *table) : QList<double>{};
        constexpr qsizetype header_rows = 1;
        qsizetype fit = 0;
        while (fit < take && header_rows + fit < bottoms.size() && bottoms[header_rows + fit] + line <= page_height) {
            ++fit;
        }
        if (!last && fit == take) {
            guess = take * 2; // room left: try more rows
            continue;
        }
        if (!next_page()) {
            break;
        }
        if (fit == 0) {
            // Not one row fits below the heading: a row longer than a page runs on to the next.
            fit = 1;
            if (!draw(*document, header_rows < bottoms.size() ? bottoms[header_rows] + line : height)) {
                break;
            }
        } else {
            draw(*document, bottoms[header_rows + fit - 1] + line);
        }
        done += fit;
        guess = fit + 2;
        first = false;
    }
    painter.end();
    return pages;
}

} // namespace statement
