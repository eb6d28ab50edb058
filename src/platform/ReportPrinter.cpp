#include "ReportPrinter.h"
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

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

    QHash<QString, QFontMetricsF> metrics;
    auto metricsFor = [&](const QFont& f) -> const QFontMetricsF& {
        const QString key = f.key();
        auto it = metrics.find(key);
        if (it == metrics.end()) it = metrics.insert(key, QFontMetricsF(f, device));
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
            if (!cell.text.isEmpty()) {
                const QFont& base = fontFor(cell.font);
                const QRectF inner = rect.adjusted(kPadding * kx, 0, -kPadding * kx, 0);
                const int flags = int(alignmentOf(cell.align)) | Qt::TextSingleLine;
                const double advance = metricsFor(base).horizontalAdvance(cell.text);
                if (advance <= inner.width()) {
                    painter.setFont(base);
                    painter.drawText(inner, flags, cell.text);
                } else {
                    // A text wider than its cell is drawn smaller down to two thirds of its size, then cut.
                    QFont f = base;
                    f.setPixelSize(qMax(1, int(f.pixelSize() * qMax(inner.width() / advance, 2.0 / 3.0))));
                    const QFontMetricsF fm(f, device);
                    painter.setFont(f);
                    painter.drawText(inner, flags, fm.elidedText(cell.text, Qt::ElideRight, inner.width()));
                }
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
