/*
 * Connects the voucher window's text grids to the ledger kernel. toVoucher turns a VoucherDraft's
 * cell texts into a typed Voucher or a refusal, and the check, save, change and delete wrappers
 * convert the LoginContext with ledgerUser before calling the kernel's functions of the same
 * names. shownVoucher goes the other way, turning a StoredVoucher's numbers back into grid text.
 * The line rules edit one VoucherLine in place against an AccountChart, and typedDate and
 * auxiliaryName serve the window's inputs.
 */
#include "VoucherBook.h"
#include <QRegularExpression>
#include "platform/Amount.h"
#include "store/Dialect.h"

namespace tavrin {

namespace {
const QString kError = QStringLiteral("错误");

// A zero quantity, as isNonZero judges it, shows as an empty cell rather than 0.
QString quantityText(double v) {
    return isNonZero(v) ? numberText(v) : QString();
}

Outcome lineRefusal(const QString& text) {
    return Outcome::refusal(text, kError);
}

} // namespace

// Column 0 has an empty caption in both lists, so caption i lines up with LineColumn or AuxColumn
// value i.
QStringList lineHeaders() {
    return {QString(), QStringLiteral("摘要"), QStringLiteral("会计科目"), QStringLiteral("借方金额"),
            QStringLiteral("贷方金额")};
}

QStringList auxiliaryHeaders() {
    return {QString(),
            QStringLiteral("科目编码"),
            QStringLiteral("科目名称"),
            QStringLiteral("入库"),
            QStringLiteral("出库"),
            QStringLiteral("发票"),
            QStringLiteral("资产编码"),
            QStringLiteral("资产名称"),
            QStringLiteral("流量编码"),
            QStringLiteral("流量名称"),
            QStringLiteral("主项目编码"),
            QStringLiteral("主项目名称"),
            QStringLiteral("次项目编码"),
            QStringLiteral("次项目名称")};
}

bool VoucherLine::isFilled() const {
    return !summary.isEmpty() || !account.isEmpty() || !debit.isEmpty() || !credit.isEmpty();
}

VoucherTotals voucherTotals(const QVector<VoucherLine>& lines) {
    // Text that is no amount adds nothing; the save names it.
    Money debit, credit;
    for (const VoucherLine& l : lines) {
        debit += parseMoney(l.debit).value;
        credit += parseMoney(l.credit).value;
    }
    // Example: debit 100 and credit 80 give "借贷不平,差额 " followed by 20 as report text; both at 100
    // give the capitals of 100; both zero leave the text empty.
    QString capitals;
    if (debit != credit)
        capitals = QStringLiteral("借贷不平,差额 %1").arg((debit - credit).abs().reportText());
    else if (!debit.isZero())
        capitals = debit.capitalText();
    return {debit.reportText(), credit.reportText(), capitals};
}

LedgerUser ledgerUser(const LoginContext& login) {
    return {login.userNumber, login.startYear, login.startPeriod, login.currentPeriod};
}

DraftReading toVoucher(const VoucherDraft& d) {
    DraftReading out;
    out.voucher.number = d.number;
    out.voucher.date = d.date;
    out.voucher.attachments = d.attachments;
    out.voucher.numberTyped = d.numberTyped;
    out.voucher.reverses = d.reverses;
    // The header fields are filled before any line is read, so a refusal returns the partly built
    // reading; callers check refusal before using the voucher.
    auto refuse = [&](const QString& text) {
        out.refusal = lineRefusal(text);
        return out;
    };
    for (int i = 0; i < d.lines.size(); ++i) {
        const VoucherLine& l = d.lines.at(i);
        if (!l.isFilled()) continue;
        // Rows are numbered by their grid index, blank rows included, so a line in the third row
        // stays 第3行 even when the first two rows are empty.
        const int lineNo = i + 1;
        const QString debitText = l.debit.trimmed(), creditText = l.credit.trimmed();
        if (debitText.isEmpty() && creditText.isEmpty()) return refuse(QStringLiteral("金额未添,保存失败"));
        if (!debitText.isEmpty() && !creditText.isEmpty()) return refuse(QStringLiteral("金额不能全添,保存失败"));
        // Both the visible text and the code are required: a text that resolved to no account has
        // no code in AuxAccountCode.
        if (l.account.trimmed().isEmpty() || l.auxText(AuxAccountCode).trimmed().isEmpty())
            return refuse(QStringLiteral("科目未添,保存失败"));
        const QString typed = debitText.isEmpty() ? creditText : debitText;
        const ParsedMoney amount = parseMoney(typed);
        if (!amount.ok())
            return refuse(amountRefusalText(lineNo, QStringLiteral("金额"), typed, amount));
        // Both quantities are parsed before either is checked, so one message covers a bad in or
        // out quantity.
        bool inOk = false, outOk = false;
        LedgerLine line;
        line.stockIn = parseAmountText(l.auxText(AuxStockIn), &inOk);
        line.stockOut = parseAmountText(l.auxText(AuxStockOut), &outOk);
        if (!inOk || !outOk) return refuse(QStringLiteral("第%1行的数量不是数字,保存失败").arg(lineNo));
        line.row = lineNo;
        line.summary = l.summary;
        line.accountCode = l.auxText(AuxAccountCode).trimmed();
        (debitText.isEmpty() ? line.credit : line.debit) = amount.value;
        line.invoice = l.auxText(AuxInvoice);
        line.assetCode = l.auxText(AuxAssetCode);
        line.flowCode = l.auxText(AuxFlowCode);
        line.primaryCode = l.auxText(AuxPrimaryCode);
        line.secondaryCode = l.auxText(AuxSecondaryCode);
        out.voucher.lines.append(line);
    }
    return out;
}

Outcome validateVoucher(const Database& db, const VoucherDraft& d, int setYear) {
    const DraftReading r = toVoucher(d);
    if (!r.ok()) return r.refusal;
    return checkVoucher(db, r.voucher, setYear);
}

Outcome checkMonthOpen(const Database& db, int month, const LoginContext& user, const QString& verb) {
    return checkMonthOpen(db, month, ledgerUser(user), verb);
}

Outcome saveNewVoucher(Database& db, const VoucherDraft& d, const LoginContext& user) {
    const DraftReading r = toVoucher(d);
    if (!r.ok()) return r.refusal;
    // Only the outcome of saveVoucher's result is passed on.
    return saveVoucher(db, r.voucher, ledgerUser(user)).outcome;
}

Outcome changeVoucher(Database& db, const VoucherDraft& d, const LoginContext& user) {
    // Each writer reads the draft again itself, so it does not depend on validateVoucher having
    // run first.
    const DraftReading r = toVoucher(d);
    if (!r.ok()) return r.refusal;
    return changeVoucher(db, r.voucher, ledgerUser(user));
}

Outcome deleteVoucher(Database& db, int number, int month, const LoginContext& user) {
    return deleteVoucher(db, number, month, ledgerUser(user));
}

LoadedVoucher shownVoucher(const std::optional<StoredVoucher>& stored) {
    LoadedVoucher out;
    // A missing voucher gives found false with every other field empty.
    if (!stored) return out;
    out.found = true;
    out.date = stored->date;
    out.attachments = stored->attachments;
    out.preparerName = stored->preparerName;
    out.posterName = stored->posterName;
    out.auditorName = stored->auditorName;
    out.lines.reserve(stored->lines.size());
    for (const StoredLine& s : stored->lines) {
        VoucherLine l;
        l.summary = s.summary;
        // The account cell gets the display text while AuxAccountName keeps the bare name;
        // resolveLineAccount relies on that split to recognise the loaded account.
        l.account = s.accountText();
        // A zero amount becomes an empty cell, so a debit line leaves its credit cell blank and
        // toVoucher sees only one side.
        l.debit = lineAmountText(s.debit);
        l.credit = lineAmountText(s.credit);
        l.aux[AuxAccountCode] = s.accountCode;
        l.aux[AuxAccountName] = s.accountName;
        l.aux[AuxStockIn] = quantityText(s.stockIn);
        l.aux[AuxStockOut] = quantityText(s.stockOut);
        l.aux[AuxInvoice] = s.invoice;
        l.aux[AuxAssetCode] = s.assetCode;
        l.aux[AuxAssetName] = s.assetName;
        l.aux[AuxFlowCode] = s.flowCode;
        l.aux[AuxFlowName] = s.flowName;
        l.aux[AuxPrimaryCode] = s.primaryProjectCode;
        l.aux[AuxPrimaryName] = s.primaryProjectName;
        l.aux[AuxSecondaryCode] = s.secondaryProjectCode;
        l.aux[AuxSecondaryName] = s.secondaryProjectName;
        out.lines.append(l);
    }
    return out;
}

void applyAccount(VoucherLine& line, const ChartAccount& account) {
    // Only a change of account code can clear anything; taking the same code again just rewrites
    // the name fields.
    if (line.auxText(AuxAccountCode) != account.code) {
        // Each pair links the account's flag for one auxiliary kind to the columns it owns. A
        // false flag clears those columns and a true one keeps whatever the line held, so an
        // account without quantities wipes AuxStockIn and AuxStockOut.
        const std::pair<bool, QVector<AuxColumn>> groups[] = {
            {account.quantity, {AuxStockIn, AuxStockOut}},  {account.invoice, {AuxInvoice}},
            {account.asset, {AuxAssetCode, AuxAssetName}},  {account.flow, {AuxFlowCode, AuxFlowName}},
            {account.primary, {AuxPrimaryCode, AuxPrimaryName}},
            {account.secondary, {AuxSecondaryCode, AuxSecondaryName}}};
        for (const auto& [asked, columns] : groups)
            if (!asked)
                for (AuxColumn c : columns)
                    line.aux[c].clear();
    }
    line.account = account.name;
    line.aux[AuxAccountCode] = account.code;
    line.aux[AuxAccountName] = account.name;
}

bool resolveLineAccount(VoucherLine& line, const AccountChart& chart) {
    // The copy from before any change decides the return value: true only when the text or the
    // auxiliary values differ from it.
    const VoucherLine before = line;
    const QString t = line.account;
    // First case: the stored code is still in the chart and the text is its name or starts with
    // name + "-". The account is then kept, so of two accounts sharing a name the one picked
    // stays.
    if (const ChartAccount* held = chart.byCode(line.auxText(AuxAccountCode))) {
        if (t == held->name || t.startsWith(held->name + QStringLiteral("-"))) {
            const ChartAccount* named = t == held->name ? nullptr : chart.resolve(t).account;
            // "应交税费-增值税" typed over a line of 应交税费 names the sub-account, not a display text.
            if (!named || named->code == held->code) {
                // Only AuxAccountName is rewritten from the chart and the visible text stays as
                // typed, so only aux is compared here.
                line.aux[AuxAccountName] = held->name;
                return line.aux != before.aux;
            }
        }
    }
    // Otherwise the text is resolved afresh, and a match goes through applyAccount, which may
    // clear auxiliary groups of the old account.
    if (const ChartAccount* a = chart.resolve(t).account) {
        applyAccount(line, *a);
    } else if (!t.isEmpty() || !line.auxText(AuxAccountCode).isEmpty()) {
        line.account.clear();
        line.aux[AuxAccountCode].clear();
        line.aux[AuxAccountName].clear();
    }
    return line.account != before.account || line.aux != before.aux;
}

// Every line except `index` is summed, so that line's own amount does not count. Example: the
// others hold debit 300 and credit 500, so diff is 200 and goes on the debit side; debit 500
// against credit 300 puts 200 on the credit side.
std::optional<BalancingAmount> balancingAmount(const QVector<VoucherLine>& lines, int index) {
    Money debit, credit;
    for (int i = 0; i < lines.size(); ++i) {
        if (i == index) continue;
        debit += parseMoney(lines.at(i).debit).value;
        credit += parseMoney(lines.at(i).credit).value;
    }
    const Money diff = credit - debit;
    if (diff.isZero()) return std::nullopt;
    if (diff.isPositive()) return BalancingAmount{LineDebit, diff.toStored()};
    return BalancingAmount{LineCredit, (-diff).toStored()};
}

QString lineAmountText(double stored) {
    return Money::fromStored(stored).gridText();
}

QDate typedDate(const QString& typed, const QDate& shown, bool complete) {
    // The text is split on "-", "/" or "."; any empty part, or one longer than 8 characters, gives
    // an invalid date.
    static const QRegularExpression separators(QStringLiteral("[-/.]"));
    const QStringList parts = typed.trimmed().split(separators);
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > 8) return {};
    const int y = shown.year();
    if (parts.size() == 3)
        return parts.at(0).size() == 4 ? QDate(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt()) : QDate();
    if (parts.size() == 2) return QDate(y, parts.at(0).toInt(), parts.at(1).toInt());
    if (parts.size() != 1) return {};
    const QString& t = parts.at(0);
    // Example with shown 2024-03-10: "20241225" gives 2024-12-25 and "1225" gives 2024-12-25; five
    // to seven digits are always invalid.
    if (t.size() == 8) return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.right(2).toInt());
    if (t.size() == 4) return QDate(y, t.left(2).toInt(), t.right(2).toInt());
    // One to three digits are read only when complete. Then "25" is 2024-03-25 and "125" is one
    // month digit plus two day digits, 2024-01-25.
    if (!complete) return {};
    if (t.size() <= 2) return QDate(y, shown.month(), t.toInt());
    if (t.size() == 3) return QDate(y, t.left(1).toInt(), t.right(2).toInt());
    return {};
}

QString auxiliaryName(const Database& db, AuxKind kind, const QString& code) {
    // An empty code returns "" without a query. Otherwise one scalar query reads the name of the
    // first row with that code, and no match gives "".
    if (code.isEmpty()) return QString();
    switch (kind) {
    case AuxKind::Asset:
        return db.scalar(QStringLiteral("select 资产名称 from 资产 where 资产编码=? limit 1"), {code})
            .toString();
    case AuxKind::Flow:
        return db.scalar(QStringLiteral("select 流量名称 from 流量 where 流量编码=? limit 1"), {code})
            .toString();
    case AuxKind::Project:
        return db.scalar(QStringLiteral("select 项目名称 from 项目 where 项目编码=? limit 1"), {code})
            .toString();
    }
    // Reached only for an AuxKind value outside the three cases above.
    return QString();
}

} // namespace tavrin
