// Times the closing of one month (the check and the rows) beside one bare INSERT … SELECT … GROUP BY over
// the same month, committed: the floor any closing must pay. Usage: bench_closing [lines in the month,
// default 50000] [lines in each other month, default 10000].
#include "../BenchTiming.h"
#include "ledger/MonthClosing.h"
#include "periods/CloseChecks.h"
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
constexpr int kMonth = 3;

// One statement writes a month of realistic lines: 200 accounts, 50 assets, 30 projects, every line audited,
// the auxiliary codes mixed so that all eight groups get lines.
void generateMonth(Database& db, int month, int lines) {
    db.execute(
        QStringLiteral(
            "with recursive c(i) as (select 0 union all select i+1 from c where i<?-1) "
            "insert into 凭证 "
            "(凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,入库,出库,资产编码,主项目编码,"
            "次项目编码,附件,制单编号,记账编号,审核编号) "
            "select i/4+1, printf('2024-%02d-%02d',?,1+i%28), '摘要', printf('%d',1001+(i*7)%200), "
            "case when i%2=0 then (i%997)*1.25 else 0 end, case when i%2=1 then (i%991)*1.5 else 0 end, "
            "i%5, i%3, case when i%4=0 then printf('A%02d',i%50) end, case when i%3=0 then "
            "printf('P%02d',i%30) end, "
            "case when i%5=0 then printf('P%02d',i%29) end, 1, '001', '001', '001' from c"),
        {lines, month});
}

double floorMs(Database& db) {
    QElapsedTimer t;
    t.start();
    {
        Transaction tx(db, Transaction::Mode::Immediate);
        db.execute(
            QStringLiteral("insert into 结账 (科目编码,资产编码,主项目编码,次项目编码,借方合计,贷方合计,"
                           "入库合计,出库合计,结账期间) select 科目编码,资产编码,主项目编码,次项目编码,"
                           "total(借方金额),total(贷方金额),total(入库),total(出库),? from 凭证 where ") +
                db.dialect().monthOf(QStringLiteral("入账日期")) +
                QStringLiteral("=? group by 科目编码,资产编码,主项目编码,次项目编码"),
            {kMonth, kMonth});
        tx.commit();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    db.execute(QStringLiteral("delete from 结账 where 结账期间=?"), {kMonth});
    return ms;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int monthLines = args.size() > 1 ? args.at(1).toInt() : 50000;
    const int otherLines = args.size() > 2 ? args.at(2).toInt() : 10000;

    QTemporaryDir dir;
    Registry registry = Registry::open(dir.path());
    const Outcome created =
        registry.createSet({QStringLiteral("基准"), QStringLiteral("bench"), QStringLiteral("基准公司"),
                            QString::number(kMonth), QStringLiteral("2024"), QStringLiteral("4")});
    if (!created.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(created.text));
        return 1;
    }
    Database db =
        Database::open(registry.accountSetPath(QStringLiteral("bench")), Database::Kind::AccountSet);
    {
        Transaction tx(db);
        for (int m = 1; m <= 12; ++m)
            generateMonth(db, m, m == kMonth ? monthLines : otherLines);
        tx.commit();
    }

    QVector<double> closing, reopening, floor, checks;
    int rows = 0;
    for (int run = 0; run < 7; ++run) {
        floor << floorMs(db);
        QElapsedTimer t;
        t.start();
        // What the user waits for before the closing itself: the checks of the month and the trial balance.
        Closing::preCloseChecks(db, kMonth, 2024, 4);
        checks << t.nsecsElapsed() / 1e6;
        t.restart();
        const Outcome closed = Closing::closeMonth(db, kMonth, kMonth);
        closing << t.nsecsElapsed() / 1e6;
        if (!closed.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(closed.text));
            return 1;
        }
        rows = db.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=?"), {kMonth}).toInt();
        t.restart();
        Closing::reopenMonth(db, kMonth + 1, kMonth);
        reopening << t.nsecsElapsed() / 1e6;
    }
    const double c = median(closing), f = median(floor);
    std::printf("closing a month of %d voucher lines (%d other lines in the year) into %d rows\n", monthLines,
                otherLines * 11, rows);
    std::printf("  closing (median of 7):              %8.1f ms\n", c);
    std::printf("  bare INSERT...SELECT...GROUP BY:    %8.1f ms\n", f);
    std::printf("  ratio closing / floor:              %8.2f\n", f > 0 ? c / f : 0.0);
    std::printf("  reopening (median of 7):            %8.1f ms\n", median(reopening));
    std::printf("  checks before closing (median of 7): %7.1f ms\n", median(checks));
    return c < 1000 ? 0 : 2;
}
