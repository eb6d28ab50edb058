#pragma once
// The printed voucher form as data: each voucher becomes one or more blocks of rows (title, company, date,
// number with block k/n, heading, lines, fillers, total, signatures) of one ReportTable.
#include "PrintSettings.h"
#include "platform/ReportTable.h"
#include <QDate>

namespace tavrin {

struct PrintLine {
    QString summary;
    QString accountText; // see voucherAccountText
    double debit = 0;
    double credit = 0;
};

struct PrintVoucher {
    int number = 0;
    QDate date;
    int attachments = 0;
    QString auditor; // names; empty when there is none
    QString poster;
    QString preparer;
    QVector<PrintLine> lines;
};

// The account as printed: its name, and after "-" the name its 凭证显示 asks for ("资产名称", "流量名称",
// "主项目名称", "次项目名称"); the name alone when 凭证显示 is empty or the named item has no name; an
// empty text for an unknown 凭证显示 or a missing account.
struct AccountNames {
    bool found = false;
    QString accountName;
    QString display;
    QString assetName;
    QString cashFlowName;
    QString mainProjectName;
    QString subProjectName;
};
QString voucherAccountText(const AccountNames& names);

// "2024年3月5日".
QString printedDate(const QDate& date);

// Column widths of the form, tenths of a millimetre: 摘要, 科目, 借方, 贷方.
constexpr int kVoucherColumnWidths[4] = {420, 550, 400, 400};
// The number row has no height setting of its own.
constexpr int kNumberRowHeight = 60;
// Font sizes of the form, in points: the title is 5 mm and the lines 3.5 mm high.
constexpr double kTitlePoints = 14.0;
constexpr double kLinePoints = 10.0;

// Appends the blocks of one voucher to the table (the table's columns must be the form's).
void appendVoucherBlocks(ReportTable& table, const PrintVoucher& voucher, const PrintSettings& settings,
                         const QString& company);
// A table with the form's columns and the blocks of every voucher, in order.
ReportTable layoutVouchers(const QVector<PrintVoucher>& vouchers, const PrintSettings& settings,
                           const QString& company);

} // namespace tavrin
