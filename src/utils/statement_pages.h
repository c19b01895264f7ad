#pragma once

#include <QString>

class QPagedPaintDevice;

namespace statement {

// Prints the statement's HTML (generate_report_html) on a paged device — a printer, its preview, a PDF
// writer — as Qt's printing of rich text lays it out (2 cm margins, the table's header row on every page,
// the page number bottom right), but at a cost that grows with the rows, not with pages × rows: each page
// is a small document of its own (the heading on the first, the header row atop the others, the closing
// rows and footer on the last) filled with rows until the page is full. Returns the number of pages
// printed; false-y (0) when the device cannot be painted on.
int print_html(const QString& html, QPagedPaintDevice& device);

} // namespace statement
