#include "VoucherLayout.h"
#include "platform/Amount.h"

namespace tavrin {

QString voucherAccountText(const AccountNames& n) {
    if (!n.found) return QString();
    QString extra;
    if (n.display.isEmpty()) return n.accountName;
    if (n.display == QStringLiteral("资产名称")) extra = n.assetName;
    else if (n.display == QStringLiteral("流量名称")) extra = n.cashFlowName;
    else if (n.display == QStringLiteral("主项目名称")) extra = n.mainProjectName;
    else if (n.display == QStringLiteral("次项目名称")) extra = n.subProjectName;
    else return QString();
    return extra.isEmpty() ? n.accountName : n.accountName + QLatin1Char('-') + extra;
}

QString printedDate(const QDate& date) {
    if (!date.isValid()) return QString();
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

namespace {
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

void appendVoucherBlocks(ReportTable& table, const PrintVoucher& v, const PrintSettings& s, const QString& company) {
    const int m = qMax(1, s.linesPerPage);
    const int c = int(v.lines.size());
    // A voucher without lines still prints its one (empty) form, so a run never silently skips it.
    const int blocks = qMax(1, (c + m - 1) / m);
    const ReportFont title{QStringLiteral("黑体"), kTitlePoints};
    const ReportFont body{QString(), kLinePoints};
    double debit = 0;
    double credit = 0;
    for (const PrintLine& l : v.lines) {
        debit += l.debit;
        credit += l.credit;
    }
    const QString numberText = QStringLiteral("凭证号:%1     ").arg(v.number);

    for (int k = 1; k <= blocks; ++k) {
        const bool last = k == blocks;
        ReportRow first = row(s.titleRowHeight, {cell(QStringLiteral("记账凭证"), CellAlign::Center, 4, title)});
        first.startsBlock = true;
        table.rows.append(std::move(first));
        table.rows.append(row(s.companyRowHeight, {cell(company, CellAlign::Center, 4)}));
        table.rows.append(row(s.dateRowHeight, {cell(printedDate(v.date), CellAlign::Center, 4)}));
        table.rows.append(row(kNumberRowHeight, {cell(QStringLiteral("附单据 %1 张").arg(v.attachments), CellAlign::Left, 2),
                                                 cell(numberText + QStringLiteral("%1/%2").arg(k).arg(blocks),
                                                      CellAlign::Right, 2)}));
        table.rows.append(row(s.headingRowHeight, {cell(QStringLiteral("摘要"), CellAlign::Center, 1, body, true),
                                                   cell(QStringLiteral("科目"), CellAlign::Center, 1, body, true),
                                                   cell(QStringLiteral("借方"), CellAlign::Center, 1, body, true),
                                                   cell(QStringLiteral("贷方"), CellAlign::Center, 1, body, true)}));
        const int from = (k - 1) * m;
        const int to = qMin(c, k * m);
        for (int i = from; i < to; ++i) {
            const PrintLine& l = v.lines.at(i);
            table.rows.append(row(s.lineRowHeight, {cell(l.summary, CellAlign::Left, 1, body, true),
                                                    cell(l.accountText, CellAlign::Left, 1, body, true),
                                                    cell(printAmountText(l.debit), CellAlign::Right, 1, body, true),
                                                    cell(printAmountText(l.credit), CellAlign::Right, 1, body, true)}));
        }
        if (last) {
            for (int i = to - from; i < m; ++i)
                table.rows.append(row(s.lineRowHeight, {cell({}, CellAlign::Left, 1, body, true),
                                                        cell({}, CellAlign::Left, 1, body, true),
                                                        cell({}, CellAlign::Right, 1, body, true),
                                                        cell({}, CellAlign::Right, 1, body, true)}));
        }
        // Only the last block carries the totals, and with them the amount in capital numerals.
        const QString totalText =
            last ? QStringLiteral("合计 人民币(大写):%1").arg(capitalAmountText(debit)) : QStringLiteral("合计");
        table.rows.append(row(s.lineRowHeight,
                              {cell(totalText, CellAlign::Left, 2, body, true),
                               cell(last ? printAmountText(debit) : QString(), CellAlign::Right, 1, body, true),
                               cell(last ? printAmountText(credit) : QString(), CellAlign::Right, 1, body, true)}));
        table.rows.append(row(s.signatureRowHeight, {cell(QStringLiteral("附件:%1").arg(v.attachments)),
                                                     cell(QStringLiteral("审核:") + v.auditor),
                                                     cell(QStringLiteral("记账:") + v.poster),
                                                     cell(QStringLiteral("制单:") + v.preparer)}));
    }
}

ReportTable layoutVouchers(const QVector<PrintVoucher>& vouchers, const PrintSettings& settings, const QString& company) {
    ReportTable table;
    table.columnWidths = {kVoucherColumnWidths[0], kVoucherColumnWidths[1], kVoucherColumnWidths[2],
                          kVoucherColumnWidths[3]};
    table.defaultFont = ReportFont{QStringLiteral("宋体"), kLinePoints};
    int rows = 0;
    for (const PrintVoucher& v : vouchers)
        rows += (qMax(1, (int(v.lines.size()) + qMax(1, settings.linesPerPage) - 1) / qMax(1, settings.linesPerPage))) *
                (8 + qMax(1, settings.linesPerPage));
    table.rows.reserve(rows);
    for (const PrintVoucher& v : vouchers)
        appendVoucherBlocks(table, v, settings, company);
    return table;
}

} // namespace tavrin
