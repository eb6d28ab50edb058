#pragma once
// The printed voucher form as data: each voucher becomes one or more blocks of rows (title, company, date,
// number with block k/n, heading, lines, fillers, total, signatures) of one ReportTable.
#include "PrintSettings.h"
#include "platform/PaperSizes.h"
#include "platform/ReportTable.h"
#include <QSize>
#include <QStringList>
#include <optional>
#include <QDate>

namespace tavrin {

struct PrintLine {
    QString summary;
    QString generalAccount; // 总账科目: the first-level account's name
    QString detailAccount;  // 明细科目: see voucherAccountColumns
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

// The account as printed in two columns. 总账科目 is the name of the first-level account. 明细科目 is the
// names of the levels below it down to the line's account, joined by "/", and after "-" the name its
// 凭证显示 asks for ("资产名称", "流量名称", "主项目名称", "次项目名称"); a line on a first-level account
// shows only that name there. The named item without a name, or a 凭证显示 this program does not know,
// adds nothing. A missing account prints nothing in either column.
struct AccountNames {
    bool found = false;
    QString generalName;      // the first-level account's name
    QStringList levelNames;   // names below the first level, down to the line's account
    QString display;
    QString assetName;
    QString cashFlowName;
    QString mainProjectName;
    QString subProjectName;
};
struct AccountColumns {
    QString general;
    QString detail;
};
AccountColumns voucherAccountColumns(const AccountNames& names);

// "2024年3月5日".
QString printedDate(const QDate& date);

// The form's columns: 摘要, 总账科目, 明细科目, 借方金额, 贷方金额.
constexpr int kVoucherColumns = 5;
// Their widths fill the printable width of the paper (tenths of a millimetre) in these shares.
QVector<int> voucherColumnWidths(int printableWidth);
// The narrowest printable width the form is laid out on (tenths of a millimetre).
constexpr int kMinimumFormWidth = 1200;
// The number row has no height setting of its own.
constexpr int kNumberRowHeight = 60;
// The height of one block (one printed form) with the settings' rows and 记录行数 lines.
int voucherBlockHeight(const PrintSettings& settings);
// The paper of the settings' code; nothing for a code this program does not know.
std::optional<Paper> voucherPaper(const PrintSettings& settings);
// Printable width and height of a paper with the settings' margins (tenths of a millimetre).
QSize printableArea(const Paper& paper, const PrintSettings& settings);
// Font sizes of the form, in points: the title is 5 mm and the lines 3.5 mm high.
constexpr double kTitlePoints = 14.0;
constexpr double kLinePoints = 10.0;

// Appends the blocks of one voucher to the table (the table's columns must be the form's).
void appendVoucherBlocks(ReportTable& table, const PrintVoucher& voucher, const PrintSettings& settings,
                         const QString& company);
// A table with the form's columns filling `printableWidth` and the blocks of every voucher, in order.
ReportTable layoutVouchers(const QVector<PrintVoucher>& vouchers, const PrintSettings& settings,
                           const QString& company, int printableWidth);

} // namespace tavrin
