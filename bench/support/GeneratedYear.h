#pragma once
// A year of voucher lines generated on either engine: the chart, a worked month of a given number of lines
// and the other months sharing the rest, every month before the worked one closed through the program's own
// closing. The benches that compare books with their bare SQL share it, so their figures speak of one year.
#include "../BenchTiming.h"
#include "ledger/MonthClosing.h"
#include "store/Database.h"
#include "store/Registry.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tavrin::bench {

// The worked month: every month before it is closed, so books and statements read closing rows for them.
constexpr int kMonth = 12;

// The generator's SQL is the same on both engines (no printf, no generate_series), so both sets hold the
// same lines without moving a million of them through the client.
inline QString digits(const QString& expression, int width) {
    // Built with replace, not arg: the expressions hold "%" of their own.
    QString pad = QStringLiteral("''");
    for (int w = width - 1; w >= 1; --w) {
        QString step = QStringLiteral("case when {e}<{limit} then '{zeros}' else {pad} end");
        step.replace(QStringLiteral("{e}"), expression)
            .replace(QStringLiteral("{limit}"), QString::number(int(std::pow(10, w))))
            .replace(QStringLiteral("{zeros}"), QString(width - w, QLatin1Char('0')))
            .replace(QStringLiteral("{pad}"), pad);
        pad = step;
    }
    return QStringLiteral("(") + pad + QStringLiteral(" || CAST(") + expression + QStringLiteral(" AS text))");
}

// The standard chart with five second-level accounts below every first-level one (about 390 accounts),
// 200 projects, 50 assets and opening balances that balance.
inline void generateChart(Database& db) {
    db.execute(QStringLiteral(
        "insert into 科目 (科目编码,科目名称,科目类别,流量) select 科目编码||'0'||CAST(n AS text), "
        "科目名称||'0'||CAST(n AS text), 科目类别, 流量 from 科目, (select 1 as n union all select 2 union all "
        "select 3 union all select 4 union all select 5) t where length(科目编码)=4 and 科目编码 not in ('1001','3103')"));
    db.execute(QStringLiteral("with recursive c(i) as (select 1 union all select i+1 from c where i<200) "
                              "insert into 项目 (项目编码,项目名称) select 'P'||%1, '项目'||CAST(i AS text) from c")
                   .arg(digits(QStringLiteral("i"), 3)));
    db.execute(QStringLiteral("with recursive c(i) as (select 0 union all select i+1 from c where i<49) "
                              "insert into 资产 (资产编码,资产名称,入账日期) select 'A'||%1, '设备'||CAST(i AS text), "
                              "'2023-01-01' from c")
                   .arg(digits(QStringLiteral("i"), 2)));
    // Lines go to second-level accounts (the bank's are the cash-flow ones) and to the cash account.
    db.execute(QStringLiteral("create temp table bench_leaf (k integer primary key, code text)"));
    db.execute(QStringLiteral("insert into bench_leaf select row_number() over (order by 科目编码)-1, 科目编码 from 科目 "
                              "where length(科目编码)=6 and 科目编码 not like '1002%'"));
    db.execute(QStringLiteral("insert into 结账 (科目编码,借方合计,贷方合计,结账期间) select 科目编码, "
                              "case when 科目类别='资产' then 50000 else 0 end, case when 科目类别='负债' then 30000 else 0 end, "
                              "0 from 科目 where length(科目编码)=6 and 科目类别 in ('资产','负债')"));
    db.execute(QStringLiteral("insert into 结账 (科目编码,借方合计,贷方合计,结账期间) select '300101', 0, "
                              "sum(借方合计)-sum(贷方合计), 0 from 结账"));
}

// One statement writes a month of balanced vouchers of four lines, dates rising with the numbers: one
// voucher in ten pays through the cash account, three through the bank (those lines carry a cash-flow
// item, one in seventy not yet), one in 500 is a profit transfer (a line on 3103); projects on a third of
// the lines, a second project on a fifth, assets and quantities on some, all audited.
inline void generateMonth(Database& db, int month, int lines) {
    QString sql = QStringLiteral(
        "with recursive c(i) as (select CAST(0 AS bigint) union all select i+1 from c where i<{lines}-1), "
        "n(cnt) as (select count(*) from bench_leaf), "
        "l(i, v, code) as (select i, i/4+1, case when i%4=0 and (i/4)%10=0 then '1001' "
        "when i%4=0 and (i/4)%10<4 then '10020'||CAST(1+(i/4)%5 AS text) "
        "when i%4=3 and (i/4)%500=0 then '3103' "
        "else (select code from bench_leaf where k=(i*7919+{month}*31)%(select cnt from n)) end from c) "
        "insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,入库,出库,资产编码,流量编码,"
        "主项目编码,次项目编码,附件,制单编号,记账编号,审核编号) "
        "select v, '2024-'||{mm}||'-'||{dd}, '摘要'||CAST(v%100 AS text), code, "
        "case when i%2=0 then round(((i/2)*7919%9999991)*0.01, 2) else 0 end, "
        "case when i%2=1 then round(((i/2)*7919%9999991)*0.01, 2) else 0 end, "
        "case when i%6=0 then i%7+1 else 0 end, case when i%6=3 then i%5+1 else 0 end, "
        "case when i%16=1 then 'A'||{asset} end, "
        "case when code like '100%' and v%70<>0 then {item} end, "
        "case when i%3=0 then 'P'||{primary} end, case when i%5=0 then 'P'||{secondary} end, "
        "1, '001', '001', '001' from l");
    sql.replace(QStringLiteral("{lines}"), QString::number(lines))
        .replace(QStringLiteral("{month}"), QString::number(month))
        .replace(QStringLiteral("{mm}"), digits(QString::number(month), 2))
        .replace(QStringLiteral("{dd}"), digits(QStringLiteral("(1+(i*28)/") + QString::number(lines) + QLatin1Char(')'), 2))
        .replace(QStringLiteral("{asset}"), digits(QStringLiteral("(i%50)"), 2))
        .replace(QStringLiteral("{item}"), digits(QStringLiteral("(1+v%16)"), 2))
        .replace(QStringLiteral("{primary}"), digits(QStringLiteral("(1+(i/3)%200)"), 3))
        .replace(QStringLiteral("{secondary}"), digits(QStringLiteral("(1+(i/5)%150)"), 3));
    db.execute(sql);
}

// The same year on either engine: the chart, the lines of every month, the months before the worked one
// closed through the program's own closing.
inline void generateYear(Database& db, int monthLines, int allLines) {
    {
        Transaction tx(db, Transaction::Mode::Immediate);
        // The embedded engine inserts a million lines into nine live indexes at random places through a
        // small page cache: hours. Building the indexes afterwards sorts once and takes seconds.
        QVector<DbRow> indexes;
        if (!db.isServer()) {
            indexes = db.query(QStringLiteral("select name, sql from sqlite_master where type='index' and "
                                              "tbl_name='凭证' and sql is not null"));
            for (const DbRow& r : indexes) db.execute(QStringLiteral("drop index \"%1\"").arg(r.text(0)));
        }
        generateChart(db);
        const int other = (allLines - monthLines) / (12 - 1) / 4 * 4;
        for (int m = 1; m <= 12; ++m) generateMonth(db, m, m == kMonth ? monthLines : other);
        for (const DbRow& r : indexes) db.execute(r.text(1));
        tx.commit();
    }
    for (int m = 1; m < kMonth; ++m) {
        const Outcome closed = Closing::closeMonth(db, m, 1);
        if (!closed.ok) throw DbError(closed.text);
    }
}

// The account set "bench" of a new registry in dir (a 4-digit first level, year 2024), opened.
inline Database createBenchSet(const QString& dir) {
    Registry registry = Registry::open(dir);
    const Outcome created = registry.createSet({QStringLiteral("基准"), QStringLiteral("bench"), QStringLiteral("基准公司"),
                                                QStringLiteral("1"), QStringLiteral("2024"), QStringLiteral("4")});
    if (!created.ok) throw DbError(created.text);
    return Database::open(registry.accountSetPath(QStringLiteral("bench")), Database::Kind::AccountSet);
}

// The floor: the statements run and every value of every row read, nothing else.
// Through the program's own fastest row reader, each value taken as text: what no book can do without.
inline void drain(const Database& db, const QString& sql, const Params& params) {
    double sink = 0;
    int columns = -1;
    db.forEachFast(sql, params, [&](const FastRow& row) {
        if (columns < 0) columns = row.columnCount();
        for (int c = 0; c < columns; ++c) sink += row.text(c).size();
        return true;
    });
    if (sink < 0) std::printf("?");
}

} // namespace tavrin::bench
