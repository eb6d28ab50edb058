/*
 * Lays out the printed voucher form as rows of a ReportTable. appendVoucherBlocks splits a
 * voucher's lines into blocks of 记录行数 lines (at least 1). Each block is a complete form: header
 * rows, lines, fillers, a total row and signatures. layoutVouchers sets the column widths and
 * default font and then appends the blocks of each voucher in turn. The remaining functions
 * compute the column widths, the block height, the printable area and the two account columns.
 */
#include "VoucherLayout.h"
#include "platform/Amount.h"
#include "ledger/Money.h"

namespace tavrin {

// The extra name follows 凭证显示, and any other value adds nothing. With levelNames {X, Y}, display
// 资产名称 and asset Z, detail is "X/Y-Z". With no level names it is just "Z", and with an empty asset
// name it is "X/Y".
AccountColumns voucherAccountColumns(const AccountNames& n) {
    if (!n.found) return {};
    QString extra;
    if (n.display == QStringLiteral("资产名称")) extra = n.assetName;
    else if (n.display == QStringLiteral("流量名称")) extra = n.cashFlowName;
    else if (n.display == QStringLiteral("主项目名称")) extra = n.mainProjectName;
    else if (n.display == QStringLiteral("次项目名称")) extra = n.subProjectName;
    QString detail = n.levelNames.join(QLatin1Char('/'));
    if (!extra.isEmpty()) detail = detail.isEmpty() ? extra : detail + QLatin1Char('-') + extra;
    return {n.generalName, detail};
}

QString printedDate(const QDate& date) {
    // A null or invalid date prints as an empty date row rather than a malformed one.
    if (!date.isValid()) return QString();
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

namespace {
// By default a cell has no borders and the table's default font; only the bordered body cells pass
// a font.
ReportCell cell(const QString& text, CellAlign align = CellAlign::Left, int span = 1, ReportFont font = {},
                bool borders = false) {
    ReportCell c;
    c.text = text;
    c.align = align;
    c.span = span;
    c.font = std::move(font);
    c.borders = borders;
    return c;
}


ReportRow row(int height, QVector<ReportCell> cells) {
    ReportRow r;
    r.height = height;
    r.cells = std::move(cells);
    return r;
}
} // namespace

// The shares add up to 100. The last column takes whatever is left, so rounding down never leaves
// a gap. For a width of 1900 the first four columns get 456, 304, 418 and 361, and the last gets
// 1900 - 1539 = 361.
QVector<int> voucherColumnWidths(int printableWidth) {
    // 摘要 and the account columns take the most; each amount column holds eleven ruled places.
    static constexpr int shares[kVoucherColumns] = {24, 16, 22, 19, 19};
    QVector<int> widths;
    int used = 0;
    for (int i = 0; i < kVoucherColumns; ++i) {
        widths << (i + 1 < kVoucherColumns ? printableWidth * shares[i] / 100 : printableWidth - used);
        used += widths.last();
    }
    return widths;
}

// The lines count is clamped to 1, as in appendVoucherBlocks. The + 1 is the total row, and the
// number row uses the fixed kNumberRowHeight.
int voucherBlockHeight(const PrintSettings& s) {
    return s.titleRowHeight + s.companyRowHeight + s.dateRowHeight + kNumberRowHeight + s.headingRowHeight +
           (qMax(1, s.linesPerPage) + 1) * s.lineRowHeight + s.signatureRowHeight;
}

std::optional<Paper> voucherPaper(const PrintSettings& settings) { return paperForCode(settings.paperCode); }

// Paper sizes in millimetres are multiplied by 10 to give tenths. The result is not clamped, so
// large margins can make it zero or negative; voucherDocument and layoutVouchers clamp what they
// use.
QSize printableArea(const Paper& paper, const PrintSettings& s) {
    return QSize(qRound(paper.millimetres.width() * 10) - s.leftMargin - s.rightMargin,
                 qRound(paper.millimetres.height() * 10) - s.topMargin - s.bottomMargin);
}

void appendVoucherBlocks(ReportTable& table, const PrintVoucher& v, const PrintSettings& s, const QString& company) {
    const int m = qMax(1, s.linesPerPage);
    const int c = int(v.lines.size());
    // A voucher without lines still prints its one (empty) form, so a run never silently skips it.
    const int blocks = qMax(1, (c + m - 1) / m);
    const ReportFont title{QStringLiteral("黑体"), kTitlePoints};
    const ReportFont body{QString(), kLinePoints};
    const CellRuling amounts = s.ruledAmounts ? CellRuling::Digits : CellRuling::None;
    // Sums in whole cents: the capitals must say exactly what the two total cells say.
    Money debit;
    Money credit;
    for (const PrintLine& l : v.lines) {
        debit += Money::fromStored(l.debit);
        credit += Money::fromStored(l.credit);
    }
    auto text = [](const QString& t, CellAlign align = CellAlign::Left, int span = 1) { return cell(t, align, span); };
    // Body cells are bordered and use the line font; wraps lets long text such as a summary flow
    // within the cell.
    auto boxed = [&body](const QString& t, CellAlign align, bool wraps = false) {
        ReportCell c = cell(t, align, 1, body, true);
        c.wraps = wraps;
        return c;
    };
    // Digit ruling is added only when 金额线 is on; otherwise amount cells are plain right-aligned
    // boxes.
    auto amount = [&](const QString& t) {
        ReportCell c = boxed(t, CellAlign::Right);
        c.ruling = amounts;
        return c;
    };
    auto amountHeading = [&](const QString& t) {
        ReportCell c = boxed(t, CellAlign::Center);
        if (s.ruledAmounts) c.ruling = CellRuling::DigitHeading;
        return c;
    };

    for (int k = 1; k <= blocks; ++k) {
        const bool last = k == blocks;
        ReportRow first = row(s.titleRowHeight, {cell(QStringLiteral("记账凭证"), CellAlign::Center, kVoucherColumns, title)});
        // Marks the title row as the start of a form, so each block can be recognised as a unit.
        first.startsBlock = true;
        table.rows.append(std::move(first));
        table.rows.append(row(s.companyRowHeight, {text(company, CellAlign::Center, kVoucherColumns)}));
        table.rows.append(row(s.dateRowHeight, {text(printedDate(v.date), CellAlign::Center, kVoucherColumns)}));
        // A voucher on several forms numbers them as a fraction of its number: 记字第 7 号 (1/2).
        QString number = QStringLiteral("记字第 %1 号").arg(v.number);
        if (blocks > 1) number += QStringLiteral(" (%1/%2)").arg(k).arg(blocks);
        table.rows.append(row(kNumberRowHeight, {text(number, CellAlign::Left, 2),
                                                 text(QStringLiteral("附单据 %1 张").arg(v.attachments), CellAlign::Right, 3)}));
        table.rows.append(row(s.headingRowHeight,
                              {boxed(QStringLiteral("摘要"), CellAlign::Center), boxed(QStringLiteral("总账科目"), CellAlign::Center),
                               boxed(QStringLiteral("明细科目"), CellAlign::Center), amountHeading(QStringLiteral("借方金额")),
                               amountHeading(QStringLiteral("贷方金额"))}));
        // from and to index the lines of block k. Every block before the last is full, with
        // exactly m lines.
        const int from = (k - 1) * m;
        const int to = qMin(c, k * m);
        for (int i = from; i < to; ++i) {
            const PrintLine& l = v.lines.at(i);
            table.rows.append(row(s.lineRowHeight,
                                  {boxed(l.summary, CellAlign::Left, true), boxed(l.generalAccount, CellAlign::Left, true),
                                   boxed(l.detailAccount, CellAlign::Left, true), amount(printAmountText(l.debit)),
                                   amount(printAmountText(l.credit))}));
        }
        if (last) {
            // Only the last block is padded, so every form has m line rows. A voucher with no
            // lines gets m empty rows.
            for (int i = to - from; i < m; ++i)
                table.rows.append(row(s.lineRowHeight, {boxed({}, CellAlign::Left), boxed({}, CellAlign::Left),
                                                        boxed({}, CellAlign::Left), amount({}), amount({})}));
        }
        // Only the last block carries the totals, and with them the amount in capital numerals.
        ReportCell total = cell(last ? QStringLiteral("合计 人民币(大写):%1").arg(debit.capitalText())
                                     : QStringLiteral("合计"),
                                CellAlign::Left, 3, body, true);
        total.wraps = true;
        // On earlier blocks the amount cells of the total row stay empty, keeping each block the
        // same height.
        table.rows.append(row(s.lineRowHeight, {total, amount(last ? debit.printText() : QString()),
                                                amount(last ? credit.printText() : QString())}));
        // Chief accountant and cashier sign by hand: the set does not record who they are.
        table.rows.append(row(s.signatureRowHeight,
                              {text(QStringLiteral("会计主管:")), text(QStringLiteral("记账:") + v.poster),
                               text(QStringLiteral("审核:") + v.auditor), text(QStringLiteral("出纳:")),
                               text(QStringLiteral("制单:") + v.preparer)}));
    }
}

ReportTable layoutVouchers(const QVector<PrintVoucher>& vouchers, const PrintSettings& settings, const QString& company,
                           int printableWidth) {
    ReportTable table;
    // The width is clamped to kMinimumFormWidth, so very narrow or negative printable widths still
    // give usable columns.
    table.columnWidths = voucherColumnWidths(qMax(kMinimumFormWidth, printableWidth));
    table.defaultFont = ReportFont{QStringLiteral("宋体"), kLinePoints};
    const int m = qMax(1, settings.linesPerPage);
    int rows = 0;
    for (const PrintVoucher& v : vouchers)
        rows += qMax(1, (int(v.lines.size()) + m - 1) / m) * (8 + m);
    // Each block contributes 8 + m to the reservation. That is at least the rows it appends, so
    // the appends in the loop below do not grow the vector past this.
    table.rows.reserve(rows);
    for (const PrintVoucher& v : vouchers)
        appendVoucherBlocks(table, v, settings, company);
    return table;
}

} // namespace tavrin
