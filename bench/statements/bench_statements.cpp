// Times "计算" of the three statements on a year of voucher lines (default 1,000,000) over the standard
// chart, months 1 to 11 closed, beside the bare grouped selects that any computation must pay. Usage:
// bench_statements [lines in the year]
#include "../BenchTiming.h"
#include "ledger/MonthClosing.h"
#include "shell/MonthDesk.h"
#include "statements/StatementEngine.h"
#include "store/Registry.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tavrin;
using tavrin::bench::median;
using tavrin::bench::timeMs;
using namespace tavrin::Statements;

namespace {
constexpr int kMonth = 12;

// One statement writes a month: vouchers of four lines over the chart's accounts, the cash lines carrying a
// cash-flow item, every line audited; one voucher in 500 is a profit transfer (the only vouchers with a line
// on 3103, as in real books).
void generateMonth(Database& db, int month, int lines) {
    db.execute(
        QStringLiteral(
            "with recursive c(i) as (select 0 union all select i+1 from c where i<?-1), "
            "a(k, code) as (select row_number() over (order by 科目编码)-1, 科目编码 from 科目 where 科目编码<>'3103'), "
            "n(cnt) as (select count(*) from a) "
            "insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,流量编码,制单编号,记账编号,审核编号) "
            "select i/4+1, printf('2024-%02d-%02d',?,1+i%28), '摘要', "
            "case when (i/4)%500=0 and i%4=3 then '3103' when i%4=0 then '1002' "
            "else (select code from a where k=(i*7919)%(select cnt from n)) end, "
            "case when i%2=0 then (i%997)*1.25 else 0 end, case when i%2=1 then (i%997)*1.25 else 0 end, "
            "case when i%4=0 then printf('%02d',1+i%18) end, '001','001','001' from c"),
        {lines, month});
}

// Runs a select to its end, reading every column (the floor of any report over it).
void drain(Database& db, const QString& sql, const Params& params) {
    double sink = 0;
    db.forEach(sql, params, [&](const QSqlQuery& q) {
        sink += q.value(q.record().count() - 1).toDouble();
        return true;
    });
    if (sink < -1e300) std::printf("?");
}

void plan(Database& db, const QString& sql) {
    for (const DbRow& r : db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {kMonth}))
        std::printf("      %s\n", qPrintable(r.text(3)));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int yearLines = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 1000000;

    QTemporaryDir dir;
    Registry registry = Registry::open(dir.path());
    const Outcome created = registry.createSet({QStringLiteral("基准"), QStringLiteral("bench"),
                                                QStringLiteral("基准公司"), QStringLiteral("1"),
                                                QStringLiteral("2024"), QStringLiteral("4")});
    if (!created.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(created.text));
        return 1;
    }
    Database db = Database::open(registry.accountSetPath(QStringLiteral("bench")), Database::Kind::AccountSet);
    {
        Transaction tx(db);
        for (int m = 1; m <= 12; ++m)
            generateMonth(db, m, yearLines / 12 / 4 * 4);
        tx.commit();
    }
    for (int m = 1; m < kMonth; ++m)
        if (!Closing::closeMonth(db, m, 1).ok) return 1;
    db.execute(QStringLiteral("ANALYZE"));

    const Dialect& d = db.dialect();
    const QString month = d.monthOf(QStringLiteral("入账日期"));
    const QString left = d.leftOf(QStringLiteral("科目编码"), 4);
    const QString monthGroup =
        QStringLiteral("select %1,case when %2=12 then 1 else 0 end,total(借方金额),total(贷方金额) from 凭证 "
                       "where %2 in (?) group by 1,2")
            .arg(left, month);
    const QString closingGroup =
        QStringLiteral("select %1,结账期间,total(借方合计),total(贷方合计) from 结账 where 结账期间<? group by 1,2")
            .arg(left);
    const QString flowGroup = QStringLiteral("select 流量编码,case when %1=12 then 1 else 0 end,total(借方金额),"
                                             "total(贷方金额) from 凭证 where 流量编码>'' and %1<=? group by 1,2")
                                  .arg(month);

    struct Case {
        const char* name;
        Kind kind;
        QStringList floor;
    };
    const Case cases[] = {
        {"资产负债表", Kind::BalanceSheet, {monthGroup, closingGroup}},
        // Months before the chosen one are closed: their closing rows stand for their vouchers.
        {"利润表", Kind::IncomeStatement, {monthGroup, closingGroup}},
        {"现金流量表", Kind::CashFlow, {flowGroup}},
    };
    const qint64 lines = db.scalar(QStringLiteral("select count(*) from 凭证")).toLongLong();
    std::printf("\"计算\" of month %d on %lld voucher lines, months 1-%d closed (median of 5 runs)\n", kMonth,
                lines, kMonth - 1);
    int status = 0;
    for (const Case& c : cases) {
        const Layout layout = loadLayout(db, c.kind);
        QVector<double> ours, floor;
        for (int run = 0; run < 5; ++run) {
            floor << timeMs([&] {
                for (const QString& sql : c.floor)
                    drain(db, sql, {kMonth});
            });
            ours << timeMs([&] { compute(db, c.kind, 4, kMonth, layout); });
        }
        const double o = median(ours), f = median(floor);
        std::printf("  %s  计算 %7.1f ms   bare grouped selects %7.1f ms   ratio %.2f\n",
                    qPrintable(QString::fromUtf8(c.name)), o, f, f > 0 ? o / f : 0.0);
        if (o > 300 || o > 2 * f) status = 2;
    }
    {
        // The main window's month desk: the month's lines and the closed rows once each, with the voucher counts.
        const QString counts = QStringLiteral("select count(distinct 凭证编号), count(distinct case when 审核编号 is null "
                                              "then 凭证编号 end) from 凭证 where %1=?")
                                   .arg(month);
        QVector<double> ours, floor, apart;
        const Layout sheet = loadLayout(db, Kind::BalanceSheet);
        for (int run = 0; run < 5; ++run) {
            floor << timeMs([&] {
                for (const QString& sql : {monthGroup, closingGroup, counts})
                    drain(db, sql, {kMonth});
            });
            // How it was read before: the desk, then the balance sheet computed apart (the month read twice).
            apart << timeMs([&] {
                readMonthDesk(db, kMonth, 4);
                compute(db, Kind::BalanceSheet, 4, kMonth, sheet);
            });
            // As the main window reads it: the desk with the balance sheet's figures from its snapshot.
            ours << timeMs([&] {
                readMonthDesk(db, kMonth, 4, [](const Database& db, const BalanceSnapshot& s, MonthDesk& desk) {
                    desk.cash = headlineFigures(db, s, desk.period).cash;
                });
            });
        }
        const double o = median(ours), f = median(floor);
        std::printf("  主窗口本月概况  %7.1f ms   bare selects %7.1f ms   ratio %.2f   (desk and sheet apart %7.1f ms)\n", o,
                    f, f > 0 ? o / f : 0.0, median(apart));
        if (o > 200) status = 2;
    }
    std::printf("  query plans:\n");
    for (const QString& sql : {monthGroup, closingGroup, flowGroup})
        plan(db, sql);
    return status;
}
