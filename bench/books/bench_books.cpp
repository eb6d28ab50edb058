// Times each book on a generated year beside the bare SQL that reads the same data, so the ratio to the
// floor shows. Usage: bench_books [voucher lines, default 1000000].
#include "../BenchTiming.h"
#include "books/Books.h"
#include "books/DetailLedger.h"
#include "store/Registry.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tavrin;
using tavrin::bench::medianMs;

namespace {
// About 3,000 accounts (100 first-level, 29 below each) and 3,000 projects; one account in fifty lines is
// the cash account 1001, the busiest.
void generate(Database& db, int lines) {
    // Everything generated goes in under one transaction; ANALYZE runs only after the commit.
    Transaction tx(db);
    db.execute(QStringLiteral("delete from 科目"));
    // There are 3000 accounts: every thirtieth i is a four-digit code 1001+i/30, and the others
    // add a two-digit suffix, so i=31 gives 100201. Categories follow ranges of i, and the first
    // 60 accounts get 流量 set to 1.
    db.execute(QStringLiteral(
        "with recursive c(i) as (select 0 union all select i+1 from c where i<2999) "
        "insert into 科目 (科目编码,科目名称,科目类别,流量) select case when i%30=0 then printf('%d',1001+i/30) "
        "else printf('%d%02d',1001+i/30,i%30) end, printf('科目%d',i), case when i<1500 then '资产' when i<2400 "
        "then '负债' else '收入' end, case when i<60 then 1 else 0 end from c"));
    db.execute(QStringLiteral("with recursive c(i) as (select 0 union all select i+1 from c where i<2999) "
                              "insert into 项目 (项目编码,项目名称) select printf('P%04d',i), printf('项目%d',i) from c"));
    db.execute(QStringLiteral("delete from 流量"));
    db.execute(QStringLiteral("with recursive c(i) as (select 0 union all select i+1 from c where i<39) "
                              "insert into 流量 (流量编码,流量名称) select printf('%02d',i), printf('流量%d',i) from c"));
    // The two parameters are the line count and the divisor that spreads months evenly. Every 50th
    // line is on 1001, every third is on a four-digit code, and the rest are sub-accounts. For
    // example, i=1 gives 100102 and i=3 gives 1001. Projects appear on every third line; flow
    // codes appear only where i%50=0 and i%7>0.
    db.execute(
        QStringLiteral(
            "with recursive c(i) as (select 0 union all select i+1 from c where i<?-1) "
            "insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,入库,出库,主项目编码,流量编码,"
            "附件,制单编号,记账编号,审核编号) "
            "select (i/4)%3000+1, printf('2024-%02d-%02d',1+(i*12)/?,1+i%28), '摘要', "
            "case when i%50=0 then '1001' when i%3=0 then printf('%d',1001+(i/7)%100) "
            "else printf('%d%02d',1001+(i/7)%100,1+i%29) end, "
            "case when i%2=0 then (i%997)*1.25 else 0 end, case when i%2=1 then (i%991)*1.5 else 0 end, "
            "i%5, i%3, case when i%3=0 then printf('P%04d',i%3000) end, "
            "case when i%50=0 and i%7>0 then printf('%02d',i%40) end, 1, '001', '001', '001' from c"),
        {lines, lines});
    // Closing rows of the opening and of months 1 to 11, as the month-end close writes them.
    db.execute(QStringLiteral("insert into 结账 (科目编码,借方合计,结账期间) select 科目编码, 1000, 0 from 科目"));
    // Builds closing rows per account, project and month from the lines of months 1 to 11, beside
    // the period-0 opening rows of 1000 inserted just before.
    db.execute(QStringLiteral("insert into 结账 (科目编码,主项目编码,借方合计,贷方合计,入库合计,出库合计,结账期间) "
                              "select 科目编码, 主项目编码, sum(借方金额), sum(贷方金额), sum(入库), sum(出库), %1 from 凭证 "
                              "where %1<12 group by 科目编码, 主项目编码, %1")
                   .arg(db.dialect().monthOf(QStringLiteral("入账日期"))));
    tx.commit();
    db.execute(QStringLiteral("analyze"));
}

// The floor: the statement run and every value of every row read, nothing else.
std::function<void()> bare(Database& db, const QString& sql, const Params& params) {
    // db is captured by reference while sql and params are copied, so the returned function must
    // not outlive db.
    return [&db, sql, params] {
        double sink = 0;
        db.forEach(sql, params, [&](const QSqlQuery& q) {
            for (int c = 0; c < q.record().count(); ++c) sink += q.value(c).toString().size();
            return true;
        });
        if (sink < 0) std::printf("?");
    };
}
// The bare statements of a balance snapshot: the closed months' closing rows and the open months' lines.
std::function<void()> bareSnapshot(Database& db, const BalanceRequest& r, const Params& condition = {}) {
    // The last closed period is read on every run. Closed months are read up to the lesser of the
    // request's end and that period. Open months are read only beyond it: with 11 closed and
    // toPeriod 12, only month 12 comes from the lines.
    return [&db, r, condition] {
        const int last = lastClosedPeriod(db);
        bare(db, BalanceSql::closedMonths(db.dialect(), r), Params(condition) << std::min(r.toPeriod, last))();
        if (r.toPeriod > last) bare(db, BalanceSql::openMonths(db.dialect(), r), Params(condition) << last + 1 << r.toPeriod)();
    };
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 1000000;
    QTemporaryDir dir;
    Registry registry = Registry::open(dir.path());
    const Outcome created = registry.createSet({QStringLiteral("基准"), QStringLiteral("bench"), QStringLiteral("基准公司"),
                                                QStringLiteral("1"), QStringLiteral("2024"), QStringLiteral("4")});
    if (!created.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(created.text));
        return 1;
    }
    Database db = Database::open(registry.accountSetPath(QStringLiteral("bench")), Database::Kind::AccountSet);
    QElapsedTimer g;
    g.start();
    generate(db, lines);
    // elapsed() gives milliseconds, so dividing by 1000 prints seconds.
    std::printf("generated %d voucher lines in %.1f s\n", lines, g.elapsed() / 1000.0);
    const Dialect& d = db.dialect();
    const QString month = d.monthOf(QStringLiteral("入账日期"));
    const QueryCondition cash{QStringLiteral("科目编码='1001'"), QStringLiteral("科目编码=?"), {QStringLiteral("1001")}, {}};
    const QueryCondition anyAccount{QStringLiteral("科目编码>'0'"), QStringLiteral("科目编码>?"), {QStringLiteral("0")}, {}};
    const QueryCondition march{QStringLiteral("month(入账日期)=3"), month + QStringLiteral("=?"), {3}, {}};
    const AccountSummaryQuery summaryQ{QDate(2024, 1, 1), QDate(2024, 12, 31), {}, {}, false, 4, 2024};
    BalanceRequest general;
    general.byMonth = true;
    general.accountLength = 4;
    // The account summary's floor is a snapshot of first-level accounts through November, plus
    // December's lines read by the book's own statement.
    BalanceRequest firstLevelToNovember;
    firstLevelToNovember.toPeriod = 11;
    firstLevelToNovember.accountLength = 4;
    AccountSummaryQuery december = summaryQ;
    december.from = QDate(2024, 12, 1);

    struct Case {
        const char* name;
        std::function<void()> book;
        std::function<void()> floor;
    };
    const QVector<Case> cases = {
        {"detail ledger, busiest account, year",
         [&] { detailLedger(db, {cash, 1, 12, {QStringLiteral("科目编码")}}); },
         bare(db,
              QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, 主项目编码, 次项目编码, "
                             "发票, 入库, 出库 from 凭证 where 科目编码=? and %1>=? and %1<=? order by 科目编码, 入账日期, 凭证编号")
                  .arg(month),
              {QStringLiteral("1001"), 1, 12})},
        {"summary table by account and project, year",
         [&] { summaryTable(db, {anyAccount, QStringLiteral("科目编码,主项目编码"), 1, 12}); },
         bareSnapshot(db, summaryRequest({anyAccount, QStringLiteral("科目编码,主项目编码"), 1, 12}), anyAccount.params)},
        {"journal of one month", [&] { journal(db, march); },
         bare(db,
              QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, 主项目编码, 次项目编码, "
                             "流量编码, 发票, 入库, 出库, 附件, 制单编号, 记账编号, 审核编号 from 凭证 where %1=? "
                             "order by 入账日期, 凭证编号")
                  .arg(month),
              {3})},
        {"account balance table, all levels, year", [&] { balanceTable(db, {1, 12, true, QString(), 4}); },
         bareSnapshot(db, BalanceRequest{})},
        {"account summary, year", [&] { accountSummary(db, summaryQ); },
         [&, firstLevelToNovember, december] {
             bareSnapshot(db, firstLevelToNovember)();
             bare(db, BookSql::accountSummary(d, december),
                  {Dialect::dateValue(december.from), Dialect::dateValue(december.to), 12, 12})();
         }},
        {"cash-flow detail of one month", [&] { cashFlowDetail(db, {3, QString(), true}); },
         bare(db,
              QStringLiteral("select 流量编码, 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额 from 凭证 where %1=? and "
                             "流量编码<>'' order by 入账日期, 凭证编号")
                  .arg(month),
              {3})},
        {"general ledger, year", [&] { generalLedger(db, {1, 12, 4}); },
         bareSnapshot(db, general)},
    };
    bool fast = true;
    std::printf("%-46s %10s %10s %7s\n", "book (median of 3)", "book ms", "bare ms", "ratio");
    for (const Case& c : cases) {
        // The floor runs before the book in each case, both as the median of three runs.
        const double f = medianMs(c.floor, 3);
        const double b = medianMs(c.book, 3);
        std::printf("%-46s %10.1f %10.1f %7.2f\n", c.name, b, f, f > 0 ? b / f : 0.0);
        // Any single book at 300 ms or more turns the exit code into 2.
        fast = fast && b < 300;
    }
    return fast ? 0 : 2;
}
