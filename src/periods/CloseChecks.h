#pragma once
// What is wrong with a month before it is closed, read in a few grouped statements: vouchers not posted or not
// audited, vouchers that do not balance, gaps in the numbering, cash and bank lines without a cash-flow item,
// and the trial balance of the whole chart (opening, movement, closing). Errors stop the closing; warnings are
// the user's to accept.
#include "ledger/Voucher.h"
#include "store/Database.h"
#include <QVector>

namespace tavrin::Closing {

struct CheckItem {
    enum class Level { Error, Warning };
    Level level = Level::Error;
    QString what;     // "未记账", "未审核", "借贷不平", "凭证断号", "缺少现金流量项目", "试算不平衡"
    QString detail;   // the voucher or figures, as the user reads them
    VoucherKey voucher; // the voucher the item is about; number 0: the month as a whole
};

QVector<CheckItem> preCloseChecks(const Database& db, int period, int year, int codeLength);
bool hasErrors(const QVector<CheckItem>& items);

} // namespace tavrin::Closing
