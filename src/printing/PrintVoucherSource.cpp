/*
 * Reads the vouchers to print in one SQL statement. A selection query yields (number n, month m)
 * pairs. Those pairs are joined back to 凭证 so that every line of each chosen voucher comes back,
 * with its names filled in from the master tables. read walks the ordered rows and starts a new
 * PrintVoucher whenever the number or month changes. It fills in each line's account columns from
 * a chart that is loaded once per call. The two public loaders differ only in how they build the
 * selection and its bound values.
 */
#include "PrintVoucherSource.h"
#include "ledger/LedgerStore.h"
#include <QHash>
#include <QSqlQuery>

namespace tavrin {

namespace {
// One row per line. Names come from grouped joins, so a code stored twice in a master table cannot
// print a line twice.
QString linesSql(const Dialect& d, const QString& selection) {
    // %1 must yield columns n and m; %2 limits the joined lines to the selected month. The
    // ordering by s.m and then s.n keeps each voucher's lines together, and read depends on that
    // to group them. Each name subquery takes min() per code, so a code stored twice still joins
    // to exactly one row.
    return QStringLiteral(
               "select v.凭证编号, v.入账日期, v.凭证摘要, v.借方金额, v.贷方金额, v.附件, "
               "v.科目编码, a.资产名称, f.流量名称, p1.项目名称, p2.项目名称, "
               "u1.用户, u2.用户, u3.用户, s.m "
               "from (%1) s "
               "join 凭证 v on v.凭证编号 = s.n and %2 = s.m "
               "left join (select 资产编码, min(资产名称) as 资产名称 from 资产 group by 资产编码) a on a.资产编码 = v.资产编码 "
               "left join (select 流量编码, min(流量名称) as 流量名称 from 流量 group by 流量编码) f on f.流量编码 = v.流量编码 "
               "left join (select 项目编码, min(项目名称) as 项目名称 from 项目 group by 项目编码) p1 on p1.项目编码 = v.主项目编码 "
               "left join (select 项目编码, min(项目名称) as 项目名称 from 项目 group by 项目编码) p2 on p2.项目编码 = v.次项目编码 "
               "left join (select 编号, min(用户) as 用户 from 用户 group by 编号) u1 on u1.编号 = v.审核编号 "
               "left join (select 编号, min(用户) as 用户 from 用户 group by 编号) u2 on u2.编号 = v.记账编号 "
               "left join (select 编号, min(用户) as 用户 from 用户 group by 编号) u3 on u3.编号 = v.制单编号 "
               "order by s.m, s.n, v.%3")
        .arg(selection, voucherMonth(d, QStringLiteral("v")), d.rowOrder());
}

// One account of the chart: its name, and its 凭证显示 value that selects the extra name for 明细科目.
struct ChartEntry {
    QString name;
    QString display;
};

// The chart once per run: a line's levels are looked up by the prefixes of its code.
QHash<QString, ChartEntry> loadChart(const Database& db) {
    QHash<QString, ChartEntry> chart;
    db.forEach(QStringLiteral("select 科目编码, 科目名称, 凭证显示 from 科目"), {}, [&](const QSqlQuery& q) {
        const QString code = q.value(0).toString();
        // When a code appears twice in 科目, the first row read wins and later ones are ignored.
        if (!chart.contains(code)) chart.insert(code, {q.value(1).toString(), q.value(2).toString()});
        return true;
    });
    return chart;
}

QVector<PrintVoucher> read(const Database& db, const QString& selection, const Params& params, int firstLevelLength) {
    const QHash<QString, ChartEntry> chart = loadChart(db);
    QVector<PrintVoucher> out;
    int lastNumber = 0;
    int lastMonth = -1;
    db.forEach(linesSql(db.dialect(), selection), params, [&](const QSqlQuery& q) {
        const int number = q.value(0).toInt();
        const int month = q.value(14).toInt();
        // The first row always opens a voucher, whatever the starting values of lastNumber and
        // lastMonth. After that, a change of number or month opens the next one.
        if (out.isEmpty() || number != lastNumber || month != lastMonth) {
            // The voucher's date, attachments and signatures are those of its first line.
            PrintVoucher v;
            v.number = number;
            v.date = Dialect::dateFrom(q.value(1));
            v.attachments = q.value(5).toInt();
            v.auditor = q.value(11).toString();
            v.poster = q.value(12).toString();
            v.preparer = q.value(13).toString();
            out.append(std::move(v));
            lastNumber = number;
            lastMonth = month;
        }
        const QString code = q.value(6).toString();
        AccountNames names;
        const auto own = chart.constFind(code);
        names.found = own != chart.constEnd();
        if (names.found) {
            // A line whose code is not in the chart leaves found false, so both account columns
            // print empty. Example with first = 4 and code 100201: generalName is the name of
            // 1002, and lengths 5 and 6 add the names of 10020 and 100201 where they exist. A code
            // of length 4 or less uses its own name, and the loop does not run. A first-level
            // prefix missing from the chart gives an empty name.
            const int first = qMax(1, firstLevelLength);
            names.generalName = code.size() <= first ? own->name : chart.value(code.left(first)).name;
            for (int length = first + 1; length <= code.size(); ++length) {
                const auto level = chart.constFind(code.left(length));
                if (level != chart.constEnd()) names.levelNames << level->name;
            }
            names.display = own->display;
        }
        names.assetName = q.value(7).toString();
        names.cashFlowName = q.value(8).toString();
        names.mainProjectName = q.value(9).toString();
        names.subProjectName = q.value(10).toString();
        const AccountColumns columns = voucherAccountColumns(names);
        // The line goes to the voucher most recently opened above; amounts are read as doubles.
        out.last().lines.append(
            PrintLine{q.value(2).toString(), columns.general, columns.detail, q.value(3).toDouble(), q.value(4).toDouble()});
        return true;
    });
    return out;
}
} // namespace

QVector<PrintVoucher> loadPrintVouchers(const Database& db, const QueryCondition& condition, int firstLevelLength) {
    const QString month = voucherMonth(db.dialect());
    // distinct gives one pair per voucher and month, however many of its lines match. A single
    // matching line therefore selects every line of that voucher.
    QString selection = QStringLiteral("select distinct 凭证编号 as n, %1 as m from 凭证").arg(month);
    // The condition's values are not inlined here; read binds them as params.
    if (!condition.isEmpty()) selection += QStringLiteral(" where ") + condition.sql;
    return read(db, selection, condition.params, firstLevelLength);
}

QVector<PrintVoucher> loadPrintVoucher(const Database& db, int number, int month, int firstLevelLength) {
    const QString monthExpr = voucherMonth(db.dialect());
    const QString selection =
        QStringLiteral("select distinct 凭证编号 as n, %1 as m from 凭证 where 凭证编号 = ? and %1 = ?").arg(monthExpr);
    return read(db, selection, {number, month}, firstLevelLength);
}

} // namespace tavrin
