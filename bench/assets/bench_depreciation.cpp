// Times the depreciation table of many assets over a year of vouchers (load and compute) beside the bare
// grouped selects over the same data, the floor any table must pay.
// Usage: bench_depreciation [assets, default 2000] [voucher lines in the year, default 200000].
#include "../BenchTiming.h"
#include "assets/DepreciationTable.h"
#include "store/Dialect.h"
#include "store/Registry.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tavrin;
using tavrin::bench::median;

namespace {
// The period every table load and floor select here works to: with 11, the voucher select reads
// months 1 to 11, while the depreciation and workload selects, which use a strict less-than, read
// periods 1 to 10.
constexpr int kPeriod = 11;

// Assets half straight line, half workload, some entered before the books; a year of voucher lines of which
// one in five carries an asset code (its purchase, later additions and the monthly depreciation lines on
// 累计折旧); depreciation and workload stored for months 1 to 10.
void generate(Database& db, int assets, int lines) {
    // The recursive counter gives i from 0 to assets-1. Every third asset (i%3=0) gets an entry
    // date and opening values; the others get zeros and no date. Even i gets 60 months and 折旧码 1,
    // odd i gets 5000 and 折旧码 2. For example, i=3 gives ZC00003, 2023-06-30, 年初原值 10003, 5000
    // months and 折旧码 2.
    db.execute(QStringLiteral(
                   "with recursive c(i) as (select 0 union all select i+1 from c where i<?-1) "
                   "insert into 资产 (资产编码,资产名称,计量单位,数量,入账日期,年初原值,年初折旧,年初工作量,总月份,残值率,折旧码,备注) "
                   "select printf('ZC%05d',i), '设备'||i, '台', 1, case when i%3=0 then '2023-06-30' end, "
                   "case when i%3=0 then 10000+i else 0 end, case when i%3=0 then 1000 else 0 end, "
                   "case when i%3=0 then 100 else 0 end, case when i%2=0 then 60 else 5000 end, 0.05, 1+i%2, '' from c"),
               {assets});
    // Four lines share a voucher number (i/4+1), and dates cycle month 1+i%12 and day 1+i%28.
    // Every fifth line sits on 1601 or 1602 and carries the asset code of (i/5)%assets. For
    // example, i=10 gives voucher 3, 2024-11-11, account 1601, debit 12.5 and asset ZC00002.
    db.execute(QStringLiteral(
                   "with recursive c(i) as (select 0 union all select i+1 from c where i<?-1) "
                   "insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,资产编码,制单编号) "
                   "select i/4+1, printf('2024-%02d-%02d',1+i%12,1+i%28), '摘要', "
                   "case when i%5=0 then (case when i%10=0 then '1601' else '1602' end) else printf('%d',1001+i%200) end, "
                   "case when i%2=0 then (i%997)*1.25 else 0 end, case when i%2=1 then (i%991)*1.5 else 0 end, "
                   "case when i%5=0 then printf('ZC%05d',(i/5)%?) end, '001' from c"),
               {lines, assets});
    // The cross join with periods 1 to 10 gives every asset ten depreciation rows of 12.34 each.
    db.execute(QStringLiteral("with recursive m(p) as (select 1 union all select p+1 from m where p<10) "
                              "insert into 折旧 (资产编码,折旧期间,月折旧) select 资产编码, p, 12.34 from 资产, m"));
    // Workload rows cover periods 1 to 11, and only for assets whose 折旧码 is 2.
    db.execute(QStringLiteral("with recursive m(p) as (select 1 union all select p+1 from m where p<11) "
                              "insert into 工作量 (资产编码,折旧期间,月工作量) select 资产编码, p, 40 from 资产, m "
                              "where 折旧码=2"));
}

// Runs the four selects a table load reads, one after another, and times them as one run.
double floorMs(Database& db) {
    const Dialect& d = db.dialect();
    QElapsedTimer t;
    t.start();
    double sink = 0;
    // Each row adds column 1 to sink, so every row's value is actually fetched.
    auto walk = [&](const QString& sql, const Params& p) {
        db.forEach(sql, p, [&](const QSqlQuery& q) {
            sink += q.value(1).toDouble();
            return true;
        });
    };
    // Lines with no asset code fail the comparison with the empty string, so only lines carrying a
    // code are summed per asset.
    walk(QStringLiteral("select 资产编码,sum(借方金额),sum(贷方金额) from 凭证 where 资产编码<>'' and %1<=? "
                        "group by 资产编码")
             .arg(d.monthOf(QStringLiteral("入账日期"))),
         {kPeriod});
    walk(QStringLiteral("select 资产编码,sum(月折旧) from 折旧 where 折旧期间<? group by 资产编码"), {kPeriod});
    walk(QStringLiteral("select 资产编码,sum(月工作量) from 工作量 where 折旧期间<? group by 资产编码"), {kPeriod});
    walk(QStringLiteral("select 资产编码,总月份 from 资产 order by 资产编码"), {});
    // This print runs only when sink is negative; its purpose is to keep sink's value used.
    if (sink < 0) std::printf("?");
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A missing argument takes the default; a non-numeric argument reads as 0 through toInt.
    const int assets = args.size() > 1 ? args.at(1).toInt() : 2000;
    const int lines = args.size() > 2 ? args.at(2).toInt() : 200000;

    QTemporaryDir dir;
    Registry registry = Registry::open(dir.path());
    // The new account set must exist before it is opened below; if creation fails, its text is
    // printed and the exit code is 1.
    const Outcome created =
        registry.createSet({QStringLiteral("基准"), QStringLiteral("bench"), QStringLiteral("基准公司"),
                            QStringLiteral("1"), QStringLiteral("2024"), QStringLiteral("4")});
    if (!created.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(created.text));
        return 1;
    }
    Database db = Database::open(registry.accountSetPath(QStringLiteral("bench")), Database::Kind::AccountSet);
    {
        // All the generated rows go in under one transaction, committed before any timing starts.
        Transaction tx(db);
        generate(db, assets, lines);
        tx.commit();
    }

    QVector<double> table, floor, loading;
    double total = 0;
    // Each of the five runs times the floor first, then the table.
    for (int run = 0; run < 5; ++run) {
        floor << floorMs(db);
        QElapsedTimer t;
        t.start();
        DepreciationSheet sheet = loadDepreciation(db, 2024, kPeriod);
        // The same timer t keeps running after this point, so the table figure recorded below
        // includes the loading.
        loading << t.nsecsElapsed() / 1e6;
        computeDepreciation(sheet);
        const ReportRows report = depreciationReport(sheet);
        table << t.nsecsElapsed() / 1e6;
        // The last row's Amount is kept only from the final run, for the printed total.
        total = report.number(report.rowCount() - 1, DepreciationColumn::Amount);
    }
    // With five runs, the median is the third fastest.
    const double c = median(table), f = median(floor);
    std::printf("depreciation table of %d assets over %d voucher lines, period %d (total %.2f)\n", assets, lines,
                kPeriod, total);
    std::printf("  load + compute + rows (median of 5): %8.1f ms\n", c);
    std::printf("  of which loading:                    %8.1f ms\n", median(loading));
    std::printf("  bare grouped selects, same data:     %8.1f ms\n", f);
    std::printf("  ratio table / floor:                 %8.2f\n", f > 0 ? c / f : 0.0);
    // Exit code 2 flags a median table time of 300 ms or more.
    return c < 300 ? 0 : 2;
}
