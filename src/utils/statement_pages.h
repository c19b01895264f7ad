#pragma once

#include <QString>

class QPagedPaintDevice;

namespace statement {

// Prints the statement's HTML (generate_report_html) on a paged device — a printer, its preview, a PDF
// writer — as Qt's printing of rich text lays it out (2 cm margins, the table's header row on every page,
// the page number bottom right), at a cost that grows with the rows alone: rich text lays out one small
// document (the heading, the header row, the rows that set the columns' widths, the closing rows and the
// footer), and every row is drawn by hand in that document's fonts, places, borders and colours. Returns
// the number of pages printed; 0 when the device cannot be painted on.
int print_html(const QString& html, QPagedPaintDevice& device);

} // namespace statement
