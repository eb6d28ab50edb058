/*
 * Builds the month's profit transfer and hands it to the voucher window. buildProfitTransfer
 * checks the 记账 right, the closed year, the closed month and the profit account, then sums debit
 * minus credit per account, asset and project codes for every revenue and expense account. It
 * reads closing rows before the month and the month's voucher lines inside one read transaction.
 * Each nonzero balance becomes a clearing line, followed by the profit account's lines.
 * transferProfit runs the build under guarded, shows any refusal, and otherwise opens the draft
 * dated the period's last day.
 */
#include "ProfitTransfer.h"
#include "StatementEngine.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "shell/AppContext.h"
#include "shell/YearState.h"
#include "shell/Guard.h"
#include "store/Rights.h"
#include <QMap>
#include <tuple>

namespace tavrin::Statements {

namespace {
// Every line of the voucher, including the profit account's, carries this summary.
const QString kSummary = QStringLiteral("结转本期损益");

struct Key {
    QString account, asset, primary, secondary;
    // Compares the four codes in order, so the map yields lines sorted by account code, then
    // asset, primary and secondary code.
    bool operator<(const Key& o) const {
        return std::tie(account, asset, primary, secondary) < std::tie(o.account, o.asset, o.primary, o.secondary);
    }
};

Outcome refuse(const QString& text) { return Outcome::refusal(text, Title::System, Messages::Icon::Information); }
} // namespace

ProfitTransfer buildProfitTransfer(Database& db, const QString& userNumber, int codeLength, int period) {
    ProfitTransfer out;
    if (!userMay(db, userNumber, QStringLiteral("记账"))) {
        out.refusal = refuse(QStringLiteral("权限不够"));
        return out;
    }
    if (const Outcome open = refuseIfYearClosed(period); !open.ok) {
        out.refusal = open;
        return out;
    }
    // The checks below and both sums read the same data, so a voucher saved meanwhile cannot split
    // them.
    Transaction read(db);
    if (db.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=?"), {period}).toInt() > 0) {
        out.refusal = refuse(QStringLiteral("%1月已结账,不能结转损益").arg(period));
        return out;
    }
    if (db.scalar(QStringLiteral("select count(*) from 科目 where 科目编码=?"), {kProfitAccount}).toInt() == 0) {
        out.refusal = refuse(QStringLiteral("科目表中没有本年利润科目%1,不能结转损益").arg(kProfitAccount));
        return out;
    }

    // First-level revenue and expense accounts; their sub-accounts are found by the first characters.
    QHash<QString, bool> pnl;
    // Only codes exactly codeLength long are kept; with codeLength 4, a row of 560201 is matched
    // through its first four characters, 5602.
    db.forEach(QStringLiteral("select 科目编码 from 科目 where %1=? and 科目类别 in ('收入','损益')")
                   .arg(db.dialect().lengthOf(QStringLiteral("科目编码"))),
               {codeLength}, [&](const QSqlQuery& q) {
                   pnl.insert(q.value(0).toString(), true);
                   return true;
               });

    QMap<Key, double> balances; // debit - credit
    auto gather = [&](const QString& sql, const Params& params) {
        db.forEach(sql, params, [&](const QSqlQuery& q) {
            const QString account = q.value(0).toString();
            // Rows of any other account, balance-sheet ones included, are skipped.
            if (!pnl.contains(account.left(codeLength))) return true;
            const Key key{account, q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
            // Both queries add into the same key, so a balance is the closed months plus this
            // month's lines.
            balances[key] += q.value(4).toDouble() - q.value(5).toDouble();
            return true;
        });
    };
    const Dialect& d = db.dialect();
    // Only months before the period; the period's own closing row cannot exist, as that case was
    // refused above.
    gather(QStringLiteral("select 科目编码,资产编码,主项目编码,次项目编码,%1,%2 from 结账 where 结账期间<? "
                          "group by 科目编码,资产编码,主项目编码,次项目编码")
               .arg(d.sumOrZero(QStringLiteral("借方合计")), d.sumOrZero(QStringLiteral("贷方合计"))),
           {period});
    gather(QStringLiteral("select 科目编码,资产编码,主项目编码,次项目编码,%1,%2 from 凭证 where %3=? "
                          "group by 科目编码,资产编码,主项目编码,次项目编码")
               .arg(d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")),
                    voucherMonth(d)),
           {period});

    double toProfitCredit = 0, toProfitDebit = 0;
    for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
        // Rounding to cents first drops residues of double sums, such as 0.004, that would
        // otherwise become a line.
        const double balance = round2(it.value());
        if (!isNonZero(balance)) continue;
        DraftLine line;
        line.summary = kSummary;
        line.accountCode = it.key().account;
        line.assetCode = it.key().asset;
        line.primaryCode = it.key().primary;
        line.secondaryCode = it.key().secondary;
        // A debit balance is cleared by a credit, and the profit account takes it on its debit side.
        if (balance > 0) {
            // An expense with a 1500.00 debit balance gets a 1500.00 credit here; a revenue of
            // 8000.00 (balance -8000.00) gets a debit of 8000.00 in the else branch.
            line.credit = balance;
            toProfitDebit += balance;
        } else {
            line.debit = -balance;
            toProfitCredit += -balance;
        }
        out.lines.append(line);
    }
    // After a first transfer is saved, a second run finds every balance at zero and ends here.
    if (out.lines.isEmpty()) {
        out.refusal = refuse(QStringLiteral("本期损益已全部结转,没有需要结转的余额"));
        return out;
    }
    // Revenue goes to the credit of the profit account and expenses to its debit, each as its own line, so
    // the voucher carries the profit account even when the month's profit is exactly zero.
    if (isNonZero(round2(toProfitCredit)))
        out.lines.append(DraftLine{kSummary, kProfitAccount, 0, round2(toProfitCredit), {}, {}, {}, {}});
    if (isNonZero(round2(toProfitDebit)))
        out.lines.append(DraftLine{kSummary, kProfitAccount, round2(toProfitDebit), 0, {}, {}, {}, {}});
    // Reached only with at least one clearing line, so the voucher is never empty.
    out.refusal = Outcome::success();
    return out;
}

} // namespace tavrin::Statements

namespace tavrin {

void transferProfit(AppContext& ctx, QWidget* parent) {
    Statements::ProfitTransfer transfer;
    // If guarded returns false, the command stops without showing a refusal of its own.
    if (!guarded(ctx.messages, [&] {
            transfer = Statements::buildProfitTransfer(ctx.db(), ctx.login.userNumber, ctx.login.accountCodeLength,
                                                       ctx.login.currentPeriod);
        }))
        return;
    // A refused build shows its own message and opens no voucher.
    if (!transfer.refusal.ok) return transfer.refusal.showWith(ctx.messages);
    openDraftVoucher(ctx, parent, transfer.lines, periodEndDate(ctx.login.startYear, ctx.login.currentPeriod));
}

} // namespace tavrin
