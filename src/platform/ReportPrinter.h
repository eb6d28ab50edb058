#pragma once
// Draws one page of a ReportTable on any QPainter (preview, printer, PDF, image): the painter's origin is
// the top-left corner of the printable area, and lengths are converted from tenths of a millimetre with the
// resolution of the painter's device.
#include "ReportTable.h"
#include <QFont>

class QPainter;

namespace tavrin {

// The installed font that stands for a family name: "黑体" and "宋体" fall back to the Noto CJK faces, so
// Chinese never prints as empty boxes on a system without the Windows fonts.
QFont reportFont(const ReportFont& font, const ReportFont& fallback);

// Paints the rows of the page. When footer is not empty and the page has room below the rows (pageHeight,
// tenths of a millimetre), it is written small under the table's right edge.
void paintReportPage(const ReportTable& table, const ReportPage& page, QPainter& painter, int pageHeight = 0,
                     const QString& footer = QString());

} // namespace tavrin
