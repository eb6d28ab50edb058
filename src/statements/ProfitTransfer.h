#pragma once
// 结转损益: the voucher that moves the net balance of every revenue and expense account of the current
// month to the profit account. It is proposed, not stored: the voucher window shows it for the user to check
// and save.
#include "platform/Outcome.h"
#include "store/Database.h"
#include "vouchers/DraftVoucher.h"

namespace tavrin::Statements {

struct ProfitTransfer {
    Outcome refusal;          // ok when lines were built
    QVector<DraftLine> lines; // the revenue and expense lines by code, then the profit account's lines
};

// Builds the transfer of month `period`: for each revenue and expense account, with its asset and project
// codes, the balance to date (opening and closed rows before the month, all the month's voucher lines,
// earlier transfers included, so a second run moves only what remains). Refused when the user's stored right
// is below 记账, the month is closed, the profit account is missing or nothing remains.
ProfitTransfer buildProfitTransfer(Database& db, const QString& userNumber, int codeLength, int period);

} // namespace tavrin::Statements

namespace tavrin {
class AppContext;
// Menu 期末 > 结转损益: builds the transfer of the current period and opens it in the voucher window, dated
// the period's last day.
void transferProfit(AppContext& ctx, QWidget* parent);
} // namespace tavrin
