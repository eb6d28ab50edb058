#include "ReportPrinter.h"
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

namespace tavrin {

namespace {
QStringList familiesFor(const QString& name) {
    if (name == QStringLiteral("黑体"))
        return {name, QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
    if (name == QStringLiteral("宋体"))
        return {name, QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    return {name, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
}

Qt::Alignment alignmentOf(CellAlign a) {
    switch (a) {
    case CellAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case CellAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case CellAlign::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

constexpr double kPadding = 10; // 1 mm between a border and the text
constexpr double kLine = 2;     // borders 0.2 mm wide

QFont scaled(const QFont& base, double factor) {
    QFont f = base;
    f.setPixelSize(qMax(1, int(base.pixelSize() * factor)));
    return f;
}

// Lays the text out in at most `maxLines` lines of the rectangle's width; false when it needs more lines or
// more height than the rectangle has.
bool layOut(QTextLayout& layout, const QRectF& rect, int maxLines, Qt::Alignment align) {
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    int lines = 0;
    bool fits = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (++lines > maxLines || line.naturalTextWidth() > rect.width() + 0.5) fits = false;
    }
    layout.endLayout();
    return fits && height <= rect.height() + 0.5;
}

// A text is never cut: it is drawn at its size on one line when it fits; a wrapping cell then tries two
// lines, and only then is the text made smaller (two lines for a wrapping cell, one line otherwise) until
// it fits.
void drawCellText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& base, Qt::Alignment align,
                  bool wraps) {
    QPaintDevice* device = painter.device();
    const int maxLines = wraps ? 2 : 1;
    QTextLayout layout(text, base, device);
    bool fits = layOut(layout, rect, 1, align) || (wraps && layOut(layout, rect, maxLines, align));
    for (double factor = 0.95; !fits && factor > 0.15; factor -= 0.05) {
        layout.setFont(scaled(base, factor));
        fits = layOut(layout, rect, maxLines, align);
    }
    if (!fits) {
        // Narrower than even a small font: one line exactly as wide as the cell.
        const double advance = QFontMetricsF(base, device).horizontalAdvance(text);
        layout.setFont(scaled(base, advance > 0 ? rect.width() / advance : 1));
        layOut(layout, rect, 1, align);
    }
    const double height = layout.boundingRect().height();
    layout.draw(&painter, QPointF(rect.left(), rect.top() + (rect.height() - height) / 2));
}

// Places of a ruled amount column, left to right: equal widths over the whole cell.
QRectF place(const QRectF& cell, int i) {
    const double w = cell.width() / kRuledPlaces;
    return QRectF(cell.left() + i * w, cell.top(), w, cell.height());
}

void drawRuling(QPainter& painter, const QRectF& cell, double top, double penWidth) {
    painter.save();
    for (int i = 1; i < kRuledPlaces; ++i) {
        const double x = place(cell, i).left();
        // The line between 元 and 角 is red, as printed on the forms.
        QPen pen(i == kRuledPlaces - 2 ? QColor(200, 0, 0) : QColor(90, 90, 90));
        pen.setWidthF(penWidth);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, top), QPointF(x, cell.bottom()));
    }
    painter.restore();
}

// A font for one character per place: the base font, smaller when a digit would not fit.
QFont placeFont(const QFont& base, const QRectF& placeRect, QPaintDevice* device) {
    const double wide = QFontMetricsF(base, device).horizontalAdvance(QStringLiteral("8"));
    const double tall = QFontMetricsF(base, device).height();
    const double factor = qMin(1.0, qMin(placeRect.width() * 0.8 / wide, placeRect.height() * 0.9 / tall));
    return factor < 1.0 ? scaled(base, factor) : base;
}

// The digits of an amount right-aligned in the places, "¥" in the place before the first when there is
// one; false when the amount has more digits than places.
bool drawRuledAmount(QPainter& painter, const QRectF& cell, const QString& amount, const QFont& base, double penWidth) {
    QString digits = amount;
    const bool negative = digits.startsWith(QLatin1Char('-'));
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.')).remove(QLatin1Char(','));
    while (digits.size() > 3 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    if (negative) digits.prepend(QLatin1Char('-'));
    if (digits.size() > kRuledPlaces) return false;
    drawRuling(painter, cell, cell.top(), penWidth);
    if (digits.size() < kRuledPlaces) digits.prepend(QChar(0xA5));
    const QFont f = placeFont(base, place(cell, 0), painter.device());
    painter.setFont(f);
    const int first = kRuledPlaces - int(digits.size());
    for (int i = 0; i < digits.size(); ++i)
        painter.drawText(place(cell, first + i), Qt::AlignCenter, QString(digits.at(i)));
    return true;
}

void drawRuledHeading(QPainter& painter, const QRectF& cell, const QString& caption, const QFont& base,
                      double padding, double penWidth) {
    const QRectF upper(cell.left(), cell.top(), cell.width(), cell.height() / 2);
    const QRectF lower(cell.left(), upper.bottom(), cell.width(), cell.height() - upper.height());
    drawCellText(painter, upper.adjusted(padding, 0, -padding, 0), caption, base, Qt::AlignCenter, false);
    painter.drawLine(lower.topLeft(), lower.topRight());
    drawRuling(painter, cell, lower.top(), penWidth);
    const QString names = QString::fromUtf16(kRuledPlaceNames);
    const QRectF first(place(lower, 0).left(), lower.top(), cell.width() / kRuledPlaces, lower.height());
    painter.setFont(placeFont(scaled(base, 0.8), first, painter.device()));
    for (int i = 0; i < kRuledPlaces; ++i)
        painter.drawText(place(lower, i), Qt::AlignCenter, QString(names.at(i)));
}
} // namespace

QFont reportFont(const ReportFont& font, const ReportFont& fallback) {
    QFont f;
    f.setFamilies(familiesFor(font.family.isEmpty() ? fallback.family : font.family));
    f.setPointSizeF(font.pointSize > 0 ? font.pointSize : (fallback.pointSize > 0 ? fallback.pointSize : 10.5));
    return f;
}

void paintReportPage(const ReportTable& table, const ReportPage& page, QPainter& painter, int pageHeight,
                     const QString& footer) {
    QPaintDevice* device = painter.device();
    const double dpiX = device ? device->logicalDpiX() : 96.0;
    const double dpiY = device ? device->logicalDpiY() : 96.0;
    // Device pixels per tenth of a millimetre.
    const double kx = dpiX / 254.0;
    const double ky = dpiY / 254.0;

    // Fonts in device pixels, so a point is a point on every device whatever its transform.
    QHash<QString, QFont> fonts;
    auto fontFor = [&](const ReportFont& rf) -> const QFont& {
        const QString key = rf.family + QLatin1Char('|') + QString::number(rf.pointSize);
        auto it = fonts.find(key);
        if (it == fonts.end()) {
            QFont f = reportFont(rf, table.defaultFont);
            f.setPixelSize(qMax(1, qRound(f.pointSizeF() / 72.0 * dpiY)));
            it = fonts.insert(key, f);
        }
        return it.value();
    };

    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(kLine * kx);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    double y = 0;
    const int columns = int(table.columnWidths.size());
    for (int r = page.firstRow; r < page.firstRow + page.rowCount && r < table.rows.size(); ++r) {
        const ReportRow& row = table.rows.at(r);
        const double h = row.height * ky;
        double x = 0;
        int column = 0;
        for (const ReportCell& cell : row.cells) {
            double w = 0;
            for (int i = 0; i < cell.span && column < columns; ++i, ++column)
                w += table.columnWidths.at(column) * kx;
            const QRectF rect(x, y, w, h);
            if (cell.borders) painter.drawRect(rect);
            const QRectF inner = rect.adjusted(kPadding * kx, 0, -kPadding * kx, 0);
            const QFont& base = fontFor(cell.font);
            if (cell.ruling == CellRuling::DigitHeading) {
                drawRuledHeading(painter, rect, cell.text, base, kPadding * kx, kLine * kx / 2);
            } else if (cell.ruling == CellRuling::Digits) {
                if (cell.text.isEmpty() || !drawRuledAmount(painter, rect, cell.text, base, kLine * kx / 2)) {
                    if (cell.text.isEmpty()) drawRuling(painter, rect, rect.top(), kLine * kx / 2);
                    else drawCellText(painter, inner, cell.text, base, alignmentOf(cell.align), false);
                }
            } else if (!cell.text.isEmpty()) {
                drawCellText(painter, inner, cell.text, base, alignmentOf(cell.align), cell.wraps);
            }
            x += w;
        }
        y += h;
    }

    if (!footer.isEmpty() && pageHeight > 0) {
        ReportFont small{QString(), 7.5};
        const QFont& f = fontFor(small);
        const double room = pageHeight * ky - y;
        const double need = QFontMetricsF(f, device).height() + 10 * ky;
        if (room >= need) {
            painter.setFont(f);
            painter.drawText(QRectF(0, y + 10 * ky, table.width() * kx, need), Qt::AlignRight | Qt::AlignTop, footer);
        }
    }
    painter.restore();
}

} // namespace tavrin
