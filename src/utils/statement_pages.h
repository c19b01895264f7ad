#pragma once

#include <QString>

class QPagedPaintDevice;

namespace statement {

// Prints the statement's HTML (generate_report_html) on a paged device — a printer, its preview, a PDF
// writer — as Qt's printing of rich text lays it out (2 cm margins, the table's header row on every page,
// the page number bottom right), but at a cost that grows with the rows, not with pages × rows: the
// document is laid out once as one long page, then cut into pages between table rows. Returns the number
// of pages printed; false-y (0) when the device cannot be painted on.
int print_html(const QString& html, QPagedPaintDevice& device);

} // namespace statement
