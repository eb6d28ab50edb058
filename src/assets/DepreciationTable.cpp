/*
 * Builds one period's depreciation sheet from the asset table, the voucher lines and the
 * per-period tables 折旧 and 工作量, then turns it into a report, stored rows or voucher drafts.
 * loadDepreciation fills each row, including the amount already stored for the period if there is
 * one. computeDepreciation then replaces that amount for every asset that is depreciated in the
 * period under method 1 or 2. depreciationReport, saveDepreciation and depreciationVoucher all
 * read the sheet's amounts. Disposal is a separate path: it marks or clears 处置期间 and drafts the
 * clearing voucher. Saving, disposing and cancelling all refuse in a closed year.
 */
#include "DepreciationTable.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "shell/YearState.h"
#include "store/Dialect.h"
#include <QHash>
#include <QSet>

namespace tavrin {

namespace {

// Per-asset sums over 凭证. An asset with no voucher lines gets the default value from the hash: an
// empty date and zeros. firstDate is the earliest 入账日期 of any of its lines, depreciation lines
// included.
struct VoucherFigures {
    QString firstDate;
    double before = 0;   // gross value moved in months before the period
    double inPeriod = 0; // and in the period itself
};
// inPeriod stays empty when the table has no row for the period, so a stored zero can be told
// apart from nothing stored.
struct PeriodFigures {
    double before = 0;
    std::optional<double> inPeriod;
};

// Sums of a per-asset, per-period table (折旧 or 工作量): before the period, and the period's own value.
QHash<QString, PeriodFigures> periodFigures(const Database& db, const QString& table, const QString& field,
                                            int period) {
    const Dialect& d = db.dialect();
    QHash<QString, PeriodFigures> out;
    // The three placeholders are all the period: the before-sum, the max that picks the period's
    // value, and the count that tells whether such a row exists. Only assets that have rows in the
    // table appear in the result.
    db.forEach(QStringLiteral("select 资产编码,%1,max(case when 折旧期间=? then %2 end),"
                              "sum(case when 折旧期间=? then 1 else 0 end) from %3 group by 资产编码")
                   .arg(d.sumOrZero(QStringLiteral("case when 折旧期间<? then %1 else 0 end").arg(field)),
                        field, table),
               {period, period, period}, [&](const QSqlQuery& q) {
                   PeriodFigures f;
                   f.before = q.value(1).toDouble();
                   // A count above zero means a row exists even if its value is 0 or null; a null
                   // value reads as 0.
                   if (q.value(3).toInt() > 0) f.inPeriod = q.value(2).toDouble();
                   out.insert(q.value(0).toString(), f);
                   return true;
               });
    return out;
}

} // namespace

// Aggregate initialisation, so the order must match the field order of DepreciationInput.
DepreciationInput AssetDepreciation::input() const {
    return {method, grossValue, salvageRate, depreciatedBefore, life, usedBefore, periodWorkload};
}

// Assets disposed of before the period are left out, while an asset disposed of in or after it
// stays listed. The search matches code or name. The amount stays empty unless the period already
// has a stored row.
DepreciationSheet loadDepreciation(const Database& db, int startYear, int period, const QString& search) {
    const Dialect& d = db.dialect();
    DepreciationSheet sheet;
    sheet.startYear = startYear;
    sheet.period = period;

    // Voucher lines per asset: the first date, and what moved the gross value up to the period. The lines
    // on 累计折旧 carry the asset's code too (the depreciation voucher writes them so), but they are its
    // depreciation, which the table already counts from 折旧; counting them here as well would lower the
    // gross value by every month's depreciation a second time.
    const QString month = voucherMonth(d);
    // Compares the first four characters of 科目编码 (the length of "1602"), so sub-accounts such as
    // 160201 are excluded as well.
    const QString notDepreciation =
        d.leftOf(QStringLiteral("科目编码"), int(kAccumulatedDepreciationAccount.size())) + QStringLiteral("<>?");
    QHash<QString, VoucherFigures> vouchers;
    db.forEach(QStringLiteral("select 资产编码,min(入账日期),%1,%2 from 凭证 where 资产编码<>'' group by 资产编码")
                   .arg(d.sumOrZero(QStringLiteral("case when %1<? and %2 then 借方金额-贷方金额 else 0 end")
                                        .arg(month, notDepreciation)),
                        d.sumOrZero(QStringLiteral("case when %1=? and %2 then 借方金额-贷方金额 else 0 end")
                                        .arg(month, notDepreciation))),
               {period, kAccumulatedDepreciationAccount, period, kAccumulatedDepreciationAccount},
               [&](const QSqlQuery& q) {
                   // left(10) keeps only the date part of a stored date and time text.
                   vouchers.insert(q.value(0).toString(),
                                   {q.value(1).toString().left(10), q.value(2).toDouble(), q.value(3).toDouble()});
                   return true;
               });
    const QHash<QString, PeriodFigures> depreciation =
        periodFigures(db, QStringLiteral("折旧"), QStringLiteral("月折旧"), period);
    const QHash<QString, PeriodFigures> workload =
        periodFigures(db, QStringLiteral("工作量"), QStringLiteral("月工作量"), period);

    QString sql = QStringLiteral("select 资产编码,资产名称,计量单位,数量,入账日期,年初原值,年初折旧,年初工作量,"
                                 "总月份,残值率,折旧码,备注,处置期间 from 资产 where (处置期间 is null or 处置期间>=?)");
    Params params{period};
    if (!search.isEmpty()) {
        sql += QStringLiteral(" and (") + d.containsCondition(QStringLiteral("资产编码")) + QStringLiteral(" or ") +
               d.containsCondition(QStringLiteral("资产名称")) + QLatin1Char(')');
        params << Dialect::containsPattern(search) << Dialect::containsPattern(search);
    }
    sql += QStringLiteral(" order by 资产编码");
    db.forEach(sql, params, [&](const QSqlQuery& q) {
        AssetDepreciation a;
        a.code = q.value(0).toString();
        a.name = q.value(1).toString();
        a.unit = q.value(2).toString();
        a.quantity = q.value(3).toDouble();
        const VoucherFigures v = vouchers.value(a.code);
        const QString stored = q.value(4).toString().left(10);
        // A stored entry date wins; otherwise the first voucher date is used. That can also be
        // empty, which marks an asset that was never booked.
        a.entryDate = stored.isEmpty() ? v.firstDate : stored;
        // A worked case: opening gross 10000, 2000 added by voucher in month 2, and a −12000
        // disposal voucher in month 5 with the asset disposed of in 5. Period 5 then sees a gross
        // of 12000, not 0.
        if (!q.value(12).isNull()) a.disposedIn = q.value(12).toInt();
        // In its disposal month an asset is depreciated as it stood when the month began.
        a.grossValue = Money::fromStored(q.value(5).toDouble()) + Money::fromStored(v.before) +
                       (a.isDisposedIn(period) ? Money() : Money::fromStored(v.inPeriod));
        const PeriodFigures dep = depreciation.value(a.code);
        // Opening accumulated depreciation plus every stored monthly amount before the period.
        a.depreciatedBefore = Money::fromStored(q.value(6).toDouble()) + Money::fromStored(dep.before);
        // Keeps a saved period's figure visible for assets that computeDepreciation skips.
        if (dep.inPeriod) a.amount = Money::fromStored(*dep.inPeriod);
        a.life = q.value(8).toDouble();
        a.salvageRate = q.value(9).toDouble();
        a.method = q.value(10).toInt();
        a.note = q.value(11).toString();
        const PeriodFigures work = workload.value(a.code);
        a.periodWorkload = work.inPeriod.value_or(0);
        // Straight line counts months from the entry date. Entry 2023-11 with startYear 2024 and
        // period 3 gives 2024·12+3 − (2023·12+11) − 1 = 3 months: Dec, Jan and Feb. Workload adds
        // the opening workload to the stored workload before the period. Any other method leaves
        // 0.
        if (a.method == int(DepreciationMethod::StraightLine))
            a.usedBefore = monthsBefore(yearMonthOf(a.entryDate), startYear, period);
        else if (a.method == int(DepreciationMethod::Workload))
            a.usedBefore = q.value(7).toDouble() + work.before;
        sheet.rows.append(a);
        return true;
    });
    return sheet;
}

void computeDepreciation(DepreciationSheet& sheet) {
    for (AssetDepreciation& a : sheet.rows) {
        // An asset not yet depreciated in this period keeps whatever amount was loaded. The same
        // holds for an unknown method.
        if (!isDepreciatedIn(yearMonthOf(a.entryDate), sheet.startYear, sheet.period)) continue;
        if (a.method != int(DepreciationMethod::StraightLine) && a.method != int(DepreciationMethod::Workload))
            continue;
        a.amount = periodDepreciation(a.input());
    }
}

ReportRows depreciationReport(const DepreciationSheet& sheet) {
    using K = ColumnKind;
    ReportRows r({{QStringLiteral("序号"), K::Text},
                  {QStringLiteral("资产编码"), K::Code},
                  {QStringLiteral("资产名称"), K::Text},
                  {QStringLiteral("计量单位"), K::Text},
                  {QStringLiteral("数量"), K::Quantity, false},
                  {QStringLiteral("入账日期"), K::Date},
                  {QStringLiteral("资产原值"), K::Amount, false},
                  {QStringLiteral("上期累计折旧"), K::Amount, false},
                  {QStringLiteral("总月份/工作量"), K::Text},
                  {QStringLiteral("残值率"), K::Text},
                  {QStringLiteral("折旧码"), K::Code},
                  {QStringLiteral("备注"), K::Text},
                  {QStringLiteral("上期累计月份/工作量"), K::Text},
                  {QStringLiteral("本月折旧"), K::Amount, false},
                  {QStringLiteral("剩余折旧"), K::Amount, false}});
    // One extra row for the total.
    r.reserve(int(sheet.rows.size()) + 1);
    // Totals are summed as Money, so they agree with the rows to the cent. The remaining column
    // gets no total.
    Money gross, before, amount;
    namespace C = DepreciationColumn;
    for (int i = 0; i < sheet.rows.size(); ++i) {
        const AssetDepreciation& a = sheet.rows.at(i);
        const int row = r.addRow();
        r.setText(row, C::Number, QString::number(i + 1));
        r.set(row, C::Code, a.code);
        r.set(row, C::Name, a.name);
        r.set(row, C::Unit, a.unit);
        r.set(row, C::Quantity, a.quantity);
        if (a.entryDate.isEmpty())
            r.setText(row, C::EntryDate, QStringLiteral("未入账"));
        else
            r.set(row, C::EntryDate, a.entryDate);
        r.set(row, C::Gross, a.grossValue.toStored());
        r.set(row, C::DepreciatedBefore, a.depreciatedBefore.toStored());
        r.setText(row, C::Life, numberText(a.life));
        r.setText(row, C::SalvageRate, numberText(a.salvageRate));
        r.set(row, C::Method, QString::number(a.method));
        r.set(row, C::Note, a.note);
        // A straight-line asset that was never booked has no months to count.
        const bool known = a.method == int(DepreciationMethod::Workload) ||
                           (a.method == int(DepreciationMethod::StraightLine) && !a.entryDate.isEmpty());
        // Left blank for an unknown method and for a straight-line asset that has no entry date.
        if (known) r.setText(row, C::UsedBefore, numberText(a.usedBefore));
        // An asset with no amount gets an empty cell, not a 0.
        if (a.amount) r.set(row, C::Amount, a.amount->toStored());
        r.set(row, C::Remaining, a.remaining().toStored());
        gross += a.grossValue;
        before += a.depreciatedBefore;
        amount += a.amount.value_or(Money());
    }
    const int total = r.addRow(RowKind::Total);
    r.set(total, C::Code, QStringLiteral("合计"));
    r.set(total, C::Gross, gross.toStored());
    r.set(total, C::DepreciatedBefore, before.toStored());
    r.set(total, C::Amount, amount.toStored());
    return r;
}

// Only the current period of an open year may be saved. Each row either updates the period's
// existing 折旧 row or inserts one, inside one immediate transaction.
QVector<Outcome> saveDepreciation(Database& db, const DepreciationSheet& sheet, int currentPeriod) {
    // After December is closed nothing of the year may change any more.
    if (const Outcome open = refuseIfYearClosed(currentPeriod); !open.ok) return {open};
    if (sheet.period != currentPeriod)
        return {Outcome::refusal(QStringLiteral("不能保存非本期折旧"), Title::Error, Messages::Icon::Error)};
    Transaction tx(db, Transaction::Mode::Immediate);
    QSet<QString> stored;
    db.forEach(QStringLiteral("select 资产编码 from 折旧 where 折旧期间=?"), {sheet.period},
               [&](const QSqlQuery& q) {
                   stored.insert(q.value(0).toString());
                   return true;
               });
    QVector<Outcome> out;
    for (const AssetDepreciation& a : sheet.rows) {
        // A row with no amount is written as 0.
        const double amount = a.amount.value_or(Money()).toStored();
        if (const Outcome wrong = checkDepreciationRow(a); !wrong.ok) {
            tx.commit();
            return {wrong};
        }
        const QString code = a.code.trimmed();
        // Adding the code after an insert means a code that appears twice in the sheet updates its
        // row instead of inserting a second one.
        if (stored.contains(code)) {
            db.execute(QStringLiteral("update 折旧 set 月折旧=? where 资产编码=? and 折旧期间=?"),
                       {amount, code, sheet.period});
        } else {
            db.execute(QStringLiteral("insert into 折旧 (资产编码,折旧期间,月折旧) values (?,?,?)"),
                       {code, sheet.period, amount});
            stored.insert(code);
        }
    }
    tx.commit();
    return {Outcome::success(QStringLiteral("操作完毕"), Title::System)};
}

// Finds the latest voucher with a credit on 累计折旧, or on one of its sub-accounts, that carries an
// asset code. Within that voucher number and month, its largest debit line on an account present
// in 科目 gives the answer. When nothing matches, the result is 5602.
QString depreciationExpenseAccount(const Database& db) {
    const Dialect& d = db.dialect();
    const QString month = voucherMonth(d);
    // The last voucher that credits 累计折旧 for an asset is the last depreciation booked; its debit line
    // names the expense the user chose for it (of equal debits, the first entered, on every engine).
    const QVector<DbRow> last = db.query(
        QStringLiteral("select 凭证编号,%1 from 凭证 where %2=? and 资产编码<>'' and 贷方金额<>0 "
                       "order by 入账日期 desc,凭证编号 desc limit 1")
            .arg(month, d.leftOf(QStringLiteral("科目编码"), int(kAccumulatedDepreciationAccount.size()))),
        {kAccumulatedDepreciationAccount});
    if (!last.isEmpty()) {
        const QVector<DbRow> debit = db.query(
            QStringLiteral("select 凭证.科目编码 from 凭证 join 科目 on 科目.科目编码=凭证.科目编码 "
                           "where 凭证.凭证编号=? and %1=? and 凭证.借方金额<>0 order by 凭证.借方金额 desc, 凭证.%2 limit 1")
                .arg(voucherMonth(d, QStringLiteral("凭证")), d.rowOrder()),
            {last.first().value(0), last.first().value(1)});
        // An empty account code falls through to the default as well.
        if (!debit.isEmpty() && !debit.first().text(0).isEmpty()) return debit.first().text(0);
    }
    return kDefaultDepreciationExpenseAccount;
}

// One credit per asset with a non-zero amount goes to 累计折旧 with the asset's code, and the expense
// debit goes first. For example, amounts of 100.00 and 50.50 give a debit of 150.50 followed by
// two credits. When every amount is zero, the result is empty and has no debit line.
QVector<DraftLine> depreciationVoucher(const DepreciationSheet& sheet, const QString& expenseAccount) {
    QVector<DraftLine> lines;
    lines.reserve(int(sheet.rows.size()) + 1);
    Money total;
    for (const AssetDepreciation& a : sheet.rows) {
        const Money amount = a.amount.value_or(Money());
        if (amount.isZero()) continue;
        DraftLine l;
        l.summary = QStringLiteral("计提折旧-") + a.name;
        l.accountCode = kAccumulatedDepreciationAccount;
        l.credit = amount.toStored();
        l.assetCode = a.code;
        total += amount;
        lines.append(l);
    }
    if (lines.isEmpty()) return lines;
    DraftLine debit;
    debit.summary = QStringLiteral("计提折旧");
    debit.accountCode = expenseAccount;
    // The debit is the exact Money sum of the credits, so the voucher balances to the cent.
    debit.debit = total.toStored();
    lines.prepend(debit);
    return lines;
}

// Checks run in this order: a negative amount, a negative remainder, then an amount above the
// remainder. A missing amount counts as zero, and only the first failure is reported.
Outcome checkDepreciationRow(const AssetDepreciation& a) {
    const Money amount = a.amount.value_or(Money());
    const Money remaining = a.remaining();
    const QString asset = QStringLiteral("资产 %1 %2：").arg(a.code.trimmed(), a.name);
    const auto refuse = [&](const QString& cause) {
        return Outcome::refusal(asset + cause + QStringLiteral("，折旧不能出现负值"), Title::Error, Messages::Icon::Error);
    };
    if (amount.isNegative()) return refuse(QStringLiteral("本月折旧 %1 是负数").arg(amount.reportText()));
    // A gross value below what was already depreciated is not a typing slip: the asset left the books (a
    // disposal voucher) without being marked as disposed of, or its value was lowered by mistake.
    if (remaining.isNegative())
        return refuse(QStringLiteral("原值 %1 已低于累计折旧 %2，剩余折旧为 %3。如资产已处置(清理)，请用“处置”标记它")
                          .arg(a.grossValue.reportText(), a.depreciatedBefore.reportText(), remaining.reportText()));
    if (amount > remaining)
        return refuse(QStringLiteral("本月折旧 %1 大于剩余折旧 %2").arg(amount.reportText(), remaining.reportText()));
    return Outcome::success();
}

// The lookup and the update run in one immediate transaction. An unknown code, or one already
// disposed of, is refused, and the refusal names the period of the earlier disposal.
Outcome disposeAsset(Database& db, const QString& code, int period, int currentPeriod) {
    if (const Outcome open = refuseIfYearClosed(currentPeriod); !open.ok) return open;
    if (period != currentPeriod)
        return Outcome::refusal(QStringLiteral("只能在本期处置资产"), Title::System, Messages::Icon::Warning);
    Transaction tx(db, Transaction::Mode::Immediate);
    const QVector<DbRow> rows = db.query(QStringLiteral("select 处置期间 from 资产 where 资产编码=?"), {code});
    if (rows.isEmpty())
        return Outcome::refusal(QStringLiteral("找不到资产 %1").arg(code), Title::System, Messages::Icon::Warning);
    if (!rows.first().value(0).isNull())
        return Outcome::refusal(QStringLiteral("资产 %1 已于第%2期处置").arg(code).arg(rows.first().value(0).toInt()),
                                Title::System, Messages::Icon::Warning);
    db.execute(QStringLiteral("update 资产 set 处置期间=? where 资产编码=?"), {period, code});
    tx.commit();
    return Outcome::success();
}

// Only a disposal made in the current period can be undone. The only change is that 处置期间 goes back
// to null.
Outcome cancelDisposal(Database& db, const QString& code, int currentPeriod) {
    if (const Outcome open = refuseIfYearClosed(currentPeriod); !open.ok) return open;
    Transaction tx(db, Transaction::Mode::Immediate);
    const QVector<DbRow> rows = db.query(QStringLiteral("select 处置期间 from 资产 where 资产编码=?"), {code});
    if (rows.isEmpty() || rows.first().value(0).isNull())
        return Outcome::refusal(QStringLiteral("资产 %1 未处置").arg(code), Title::System, Messages::Icon::Warning);
    // An earlier month is closed: its books already say the asset is gone.
    if (rows.first().value(0).toInt() != currentPeriod)
        return Outcome::refusal(QStringLiteral("资产 %1 于第%2期处置，该期已结账，不能取消处置")
                                    .arg(code)
                                    .arg(rows.first().value(0).toInt()),
                                Title::System, Messages::Icon::Warning);
    db.execute(QStringLiteral("update 资产 set 处置期间=null where 资产编码=?"), {code});
    tx.commit();
    return Outcome::success(QStringLiteral("已取消处置"), Title::System);
}

// The clearing debit is gross − (depreciated before + this period's amount). For gross 12000, 3000
// before and 200 this month, the lines are: clearing debit 8800, 累计折旧 debit 3200, and a credit of
// 12000 on the asset account. The two debits always add up to the credit.
QVector<DraftLine> disposalVoucher(const AssetDepreciation& a) {
    const Money gross = a.grossValue;
    const Money depreciated = a.depreciatedBefore + a.amount.value_or(Money());
    const QString summary = QStringLiteral("资产清理-") + a.name;
    QVector<DraftLine> lines;
    DraftLine clearing;
    clearing.summary = summary;
    clearing.accountCode = kDisposalAccount;
    clearing.debit = (gross - depreciated).toStored();
    lines.append(clearing);
    // With no depreciation at all, the clearing line takes the whole gross and no 累计折旧 line is
    // written.
    if (!depreciated.isZero()) {
        DraftLine dep;
        dep.summary = summary;
        dep.accountCode = kAccumulatedDepreciationAccount;
        dep.debit = depreciated.toStored();
        dep.assetCode = a.code;
        lines.append(dep);
    }
    DraftLine asset;
    asset.summary = summary;
    asset.accountCode = kFixedAssetAccount;
    asset.credit = gross.toStored();
    asset.assetCode = a.code;
    lines.append(asset);
    return lines;
}

// Every stored monthly amount of one asset, in ascending period order.
QVector<QPair<int, Money>> depreciationHistory(const Database& db, const QString& assetCode) {
    QVector<QPair<int, Money>> out;
    db.forEach(QStringLiteral("select 折旧期间,月折旧 from 折旧 where 资产编码=? order by 折旧期间"), {assetCode},
               [&](const QSqlQuery& q) {
                   out.append({q.value(0).toInt(), Money::fromStored(q.value(1).toDouble())});
                   return true;
               });
    return out;
}

} // namespace tavrin
