/*
 * Builds the workload sheet of assets with 折旧码 2 from three grouped queries joined in memory by
 * asset code: stored workloads per asset, each asset's earliest voucher date, and the assets
 * themselves in code order. saveWorkloads writes the sheet's workloads for the current period in
 * one immediate transaction, updating an asset's stored row for the period or inserting one.
 */
#include "WorkloadSheet.h"
#include "Depreciation.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "shell/YearState.h"
#include "store/Dialect.h"
#include <QHash>
#include <QSet>

namespace tavrin {

WorkloadSheet loadWorkloads(const Database& db, int period, const QString& search) {
    const Dialect& d = db.dialect();
    WorkloadSheet sheet;
    sheet.period = period;

    // `before` sums the workloads stored for earlier periods. `inPeriod` is set only when a row
    // exists for the period, so a stored 0 differs from nothing stored.
    struct Figures {
        double before = 0;
        std::optional<double> inPeriod;
    };
    QHash<QString, Figures> stored;
    // The count column tells an existing row apart from a missing one, since max alone gives null
    // for both a missing row and a stored null.
    db.forEach(QStringLiteral("select 资产编码,%1,max(case when 折旧期间=? then 月工作量 end),"
                              "sum(case when 折旧期间=? then 1 else 0 end) from 工作量 group by 资产编码")
                   .arg(d.sumOrZero(QStringLiteral("case when 折旧期间<? then 月工作量 else 0 end"))),
               {period, period, period}, [&](const QSqlQuery& q) {
                   Figures f;
                   f.before = q.value(1).toDouble();
                   if (q.value(3).toInt() > 0) f.inPeriod = q.value(2).toDouble();
                   stored.insert(q.value(0).toString(), f);
                   return true;
               });
    QHash<QString, QString> firstVoucher;
    db.forEach(QStringLiteral("select 资产编码,min(入账日期) from 凭证 where 资产编码<>'' group by 资产编码"), {},
               [&](const QSqlQuery& q) {
                   firstVoucher.insert(q.value(0).toString(), q.value(1).toString());
                   return true;
               });

    // Keeping 处置期间 >= period keeps an asset in the month of its disposal.
    QString sql = QStringLiteral("select 资产编码,资产名称,计量单位,数量,总月份,折旧码,备注,年初工作量,入账日期 "
                                 "from 资产 where 折旧码=2 and (处置期间 is null or 处置期间>=?)");
    // An asset disposed of in an earlier month does no more work.
    Params params{period};
    if (!search.isEmpty()) {
        sql += QStringLiteral(" and (") + d.containsCondition(QStringLiteral("资产编码")) + QStringLiteral(" or ") +
               d.containsCondition(QStringLiteral("资产名称")) + QLatin1Char(')');
        params << Dialect::containsPattern(search) << Dialect::containsPattern(search);
    }
    sql += QStringLiteral(" order by 资产编码");
    int number = 0;
    db.forEach(sql, params, [&](const QSqlQuery& q) {
        ++number;
        AssetWorkload a;
        a.number = number;
        a.code = q.value(0).toString();
        const Figures f = stored.value(a.code);
        // Total less opening workload less earlier workloads: 1000 − 200 − 300 leaves 500. An
        // asset with nothing left is skipped.
        a.remaining = q.value(4).toDouble() - q.value(7).toDouble() - f.before;
        if (!isPositive(a.remaining)) return true;
        // Keeps the "YYYY-MM-DD" part of the stored date.
        a.entryDate = q.value(8).toString().left(10);
        if (a.entryDate.isEmpty()) {
            const YearMonth first = yearMonthOf(firstVoucher.value(a.code));
            // Without a stored entry date, an asset whose first voucher falls in this period's
            // month is left out.
            if (first.isValid() && first.month == period) return true;
        }
        a.name = q.value(1).toString();
        a.unit = q.value(2).toString();
        a.quantity = q.value(3).toDouble();
        a.total = q.value(4).toDouble();
        a.method = q.value(5).toInt();
        a.note = q.value(6).toString();
        // None when nothing is stored for the period.
        a.workload = f.inPeriod;
        sheet.rows.append(a);
        return true;
    });
    return sheet;
}

QVector<Outcome> saveWorkloads(Database& db, const WorkloadSheet& sheet, int currentPeriod) {
    // After December is closed nothing of the year may change any more.
    if (const Outcome open = refuseIfYearClosed(currentPeriod); !open.ok) return {open};
    if (sheet.period != currentPeriod)
        return {Outcome::refusal(QStringLiteral("不能保存非本期工作量"), Title::Error, Messages::Icon::Error)};
    // The transaction is opened before the existence check, so the update-or-insert choice and the
    // writes are made together.
    Transaction tx(db, Transaction::Mode::Immediate);
    QSet<QString> stored;
    db.forEach(QStringLiteral("select 资产编码 from 工作量 where 折旧期间=?"), {sheet.period},
               [&](const QSqlQuery& q) {
                   stored.insert(q.value(0).toString());
                   return true;
               });
    for (const AssetWorkload& a : sheet.rows) {
        const double workload = a.workload.value_or(0);
        // Refused when the workload is negative or exceeds what remains: remaining 500 and
        // workload 520 give −20. Committing first keeps the rows already written for earlier
        // assets.
        if (a.remaining - workload < -kTolerance || workload < -kTolerance) {
            tx.commit();
            return {Outcome::refusal(QStringLiteral("工作量不能出现负值"), Title::Error, Messages::Icon::Error)};
        }
        // The trimmed code is used both for the lookup and for storing.
        const QString code = a.code.trimmed();
        if (stored.contains(code)) {
            db.execute(QStringLiteral("update 工作量 set 月工作量=? where 资产编码=? and 折旧期间=?"),
                       {workload, code, sheet.period});
        } else {
            db.execute(QStringLiteral("insert into 工作量 (资产编码,折旧期间,月工作量) values (?,?,?)"),
                       {code, sheet.period, workload});
            // Added to the set so that a second row with the same code updates instead of
            // inserting again.
            stored.insert(code);
        }
    }
    tx.commit();
    return {Outcome::success(QStringLiteral("操作完毕"), Title::System)};
}

} // namespace tavrin
