// The same books on both engines: a year of voucher lines is generated in a file set (months before the
// worked month closed), moved onto the PostgreSQL server named by TAVRIN_PG (host=...;port=...;dbname=...;
// user=..., scripts/pg-cluster.sh starts one), and on each engine every book, every statement and the
// closing of the worked month are timed through the program's own functions beside the bare SQL that
// reads the same data. Each book's figures are compared between the engines, and the sums over all lines
// to the cent (numeric on the server, and what double precision would have given).
// Usage: TAVRIN_PG=... bench_postgres [lines in the worked month, default 100000] [lines in all, default 1000000]
// [keep: leave the server database tavrin_bench for a look at its plans] [move: also time moving the file
// set onto the server, every row through the client]
#include "../BenchTiming.h"
#include "books/Books.h"
#include "books/DetailLedger.h"
#include "ledger/LedgerStore.h"
#include "ledger/MonthClosing.h"
#include "statements/StatementEngine.h"
#include "store/Registry.h"
#include "store/SetTransfer.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace tavrin;
using tavrin::bench::median;
using tavrin::bench::medianMs;

namespace {
// The worked month: every month before it is closed, so books and statements read closing rows for them.
constexpr int kMonth = 12;
constexpr int kCodeLength = 4;

// The generator's SQL is the same on both engines (no printf, no generate_series), so both sets hold the
// same lines without moving a million of them through the client.
QString digits(const QString& expression, int width) {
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
void generateChart(Database& db) {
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
void generateMonth(Database& db, int month, int lines) {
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
void generateYear(Database& db, int monthLines, int allLines) {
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

// The floor: the statements run and every value of every row read, nothing else.
void drain(const Database& db, const QString& sql, const Params& params) {
    double sink = 0;
    int columns = -1;
    db.forEach(sql, params, [&](const QSqlQuery& q) {
        // The server driver builds a record by asking the server about each column: once is enough.
        if (columns < 0) columns = q.record().count();
        for (int c = 0; c < columns; ++c) sink += q.value(c).toString().size();
        return true;
    });
    if (sink < 0) std::printf("?");
}

// What a book shows, independent of the order of rows that tie (lines of one voucher on one account):
// the sorted display texts of every row.
QByteArray fingerprint(const ReportRows& rows) {
    QStringList lines;
    lines.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.columnCount(); ++c) cells << rows.text(r, c);
        lines << cells.join(QChar(0x1f));
    }
    std::sort(lines.begin(), lines.end());
    const QString dump = qEnvironmentVariable("TAVRIN_BENCH_DUMP");
    if (!dump.isEmpty()) {
        static int n = 0;
        QFile f(QStringLiteral("%1/%2.txt").arg(dump).arg(n++));
        if (f.open(QIODevice::WriteOnly)) f.write(lines.join(QLatin1Char('\n')).toUtf8());
    }
    return QCryptographicHash::hash(lines.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1);
}

// The bare statements of a balance snapshot: the closed months' closing rows and the open months' lines.
void drainSnapshot(Database& db, const BalanceRequest& r, const Params& condition = {}) {
    const int last = lastClosedPeriod(db);
    drain(db, BalanceSql::closedMonths(db.dialect(), r), Params(condition) << std::min(r.toPeriod, last));
    if (r.toPeriod > last)
        drain(db, BalanceSql::openMonths(db.dialect(), r), Params(condition) << last + 1 << r.toPeriod);
}

struct Case {
    QString name;
    std::function<ReportRows(Database&)> ours;
    std::function<void(Database&)> floor; // empty: no bare statement stands for it
};

struct Timing {
    double ours = 0, floor = 0;
    QByteArray figures;
};

QVector<Case> cases() {
    QVector<Case> out;
    auto monthOf = [](const Database& db) { return db.dialect().monthOf(QStringLiteral("入账日期")); };
    const QueryCondition cash{QStringLiteral("科目编码='1001'"), QStringLiteral("科目编码=?"), {QStringLiteral("1001")}, {}};
    const QueryCondition anyAccount{QStringLiteral("科目编码>'0'"), QStringLiteral("科目编码>?"), {QStringLiteral("0")}, {}};
    const AccountSummaryQuery summaryQ{QDate(2024, 1, 1), QDate(2024, 12, 31), {}, {}, false, kCodeLength, 2024};

    out.append({QStringLiteral("明细账 cash account, year"),
                [=](Database& db) { return detailLedger(db, {cash, 1, 12, {QStringLiteral("科目编码")}}).rows; },
                [=](Database& db) {
                    drain(db,
                          QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, "
                                         "主项目编码, 次项目编码, 发票, 入库, 出库 from 凭证 where 科目编码=? and %1>=? and "
                                         "%1<=? order by 科目编码, 入账日期, 凭证编号")
                              .arg(monthOf(db)),
                          {QStringLiteral("1001"), 1, 12});
                }});
    out.append({QStringLiteral("汇总表 account and project, year"),
                [=](Database& db) {
                    return summaryTable(db, {anyAccount, QStringLiteral("科目编码,主项目编码"), 1, 12});
                },
                [=](Database& db) {
                    drainSnapshot(db, summaryRequest({anyAccount, QStringLiteral("科目编码,主项目编码"), 1, 12}),
                                  anyAccount.params);
                }});
    out.append({QStringLiteral("流水账 worked month"),
                [=](Database& db) {
                    const QString m = monthOf(db);
                    return journal(db, {QStringLiteral("month(入账日期)=12"), m + QStringLiteral("=?"), {kMonth}, {}});
                },
                [=](Database& db) {
                    drain(db,
                          QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, "
                                         "主项目编码, 次项目编码, 流量编码, 发票, 入库, 出库, 附件, 制单编号, 记账编号, "
                                         "审核编号 from 凭证 where %1=? order by 入账日期, 凭证编号")
                              .arg(monthOf(db)),
                          {kMonth});
                }});
    out.append({QStringLiteral("科目余额表 all levels, year"),
                [=](Database& db) { return balanceTable(db, {1, 12, true, QString(), kCodeLength}); },
                [=](Database& db) {
                    BalanceRequest r;
                    drainSnapshot(db, r);
                }});
    out.append({QStringLiteral("科目汇总表 year"), [=](Database& db) { return accountSummary(db, summaryQ); },
                [=](Database& db) {
                    // Months 1 to 11 from their closing rows, December from its lines.
                    BalanceRequest r;
                    r.toPeriod = 11;
                    r.accountLength = kCodeLength;
                    drainSnapshot(db, r);
                    const AccountSummaryQuery december = [&] {
                        AccountSummaryQuery q = summaryQ;
                        q.from = QDate(2024, 12, 1);
                        return q;
                    }();
                    drain(db, BookSql::accountSummary(db.dialect(), december),
                          {Dialect::dateValue(december.from), Dialect::dateValue(december.to), 12, 12});
                }});
    out.append({QStringLiteral("流量明细表 worked month"),
                [=](Database& db) { return cashFlowDetail(db, {kMonth, QString(), true}); },
                [=](Database& db) {
                    drain(db,
                          QStringLiteral("select 流量编码, 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额 from 凭证 "
                                         "where %1=? and 流量编码<>'' order by 入账日期, 凭证编号")
                              .arg(monthOf(db)),
                          {kMonth});
                }});
    out.append({QStringLiteral("总账 year"), [=](Database& db) { return generalLedger(db, {1, 12, kCodeLength}); },
                [=](Database& db) {
                    BalanceRequest r;
                    r.byMonth = true;
                    r.accountLength = kCodeLength;
                    drainSnapshot(db, r);
                }});

    // The statements: the worked month's lines per first-level code and the closing rows of the months
    // before it are what any computation must read.
    auto monthGroup = [=](Database& db) {
        const Dialect& d = db.dialect();
        drain(db,
              QStringLiteral("select %1, %2, %3 from 凭证 where %4=? group by 1")
                  .arg(d.leftOf(QStringLiteral("科目编码"), kCodeLength), d.sumOrZero(QStringLiteral("借方金额")),
                       d.sumOrZero(QStringLiteral("贷方金额")), monthOf(db)),
              {kMonth});
    };
    auto closingGroup = [=](Database& db) {
        const Dialect& d = db.dialect();
        drain(db,
              QStringLiteral("select %1, 结账期间, %2, %3 from 结账 where 结账期间<? group by 1, 2")
                  .arg(d.leftOf(QStringLiteral("科目编码"), kCodeLength), d.sumOrZero(QStringLiteral("借方合计")),
                       d.sumOrZero(QStringLiteral("贷方合计"))),
              {kMonth});
    };
    using Statements::Kind;
    auto statement = [](Kind kind) {
        return [kind](Database& db) {
            return Statements::compute(db, kind, kCodeLength, kMonth, Statements::loadLayout(db, kind)).sheet;
        };
    };
    out.append({QStringLiteral("资产负债表 计算"), statement(Kind::BalanceSheet), [=](Database& db) {
                    monthGroup(db);
                    closingGroup(db);
                }});
    out.append({QStringLiteral("利润表 计算"), statement(Kind::IncomeStatement), [=](Database& db) {
                    monthGroup(db);
                    closingGroup(db);
                }});
    out.append({QStringLiteral("现金流量表 计算"), statement(Kind::CashFlow), [=](Database& db) {
                    const Dialect& d = db.dialect();
                    drain(db,
                          QStringLiteral("select 流量编码, case when %1=? then 1 else 0 end, %2, %3 from 凭证 where "
                                         "流量编码>'' and %1<=? group by 1, 2")
                              .arg(monthOf(db), d.sumOrZero(QStringLiteral("借方金额")),
                                   d.sumOrZero(QStringLiteral("贷方金额"))),
                          {kMonth, kMonth});
                }});
    return out;
}

Timing measure(const Case& c, Database& db) {
    Timing t;
    if (c.floor) t.floor = medianMs([&] { c.floor(db); }, 3);
    ReportRows rows;
    t.ours = medianMs([&] { rows = c.ours(db); }, 3);
    t.figures = fingerprint(rows);
    return t;
}

struct ClosingFigures {
    double closing = 0, floor = 0, reopening = 0;
    int rows = 0;
    QByteArray figures;
};

ClosingFigures measureClosing(Database& db) {
    ClosingFigures out;
    QVector<double> closing, reopening, floor;
    const Dialect& d = db.dialect();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        {
            // The floor: one bare grouped insert of the month, committed, as any closing must pay.
            Transaction tx(db, Transaction::Mode::Immediate);
            db.execute(QStringLiteral("insert into 结账 (科目编码,资产编码,主项目编码,次项目编码,借方合计,贷方合计,"
                                      "入库合计,出库合计,结账期间) select 科目编码,资产编码,主项目编码,次项目编码,"
                                      "%1,%2,%3,%4,? from 凭证 where %5=? group by 科目编码,资产编码,主项目编码,次项目编码")
                           .arg(d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")),
                                d.sumOrZero(QStringLiteral("入库")), d.sumOrZero(QStringLiteral("出库")),
                                d.monthOf(QStringLiteral("入账日期"))),
                       {kMonth, kMonth});
            tx.commit();
        }
        floor << t.nsecsElapsed() / 1e6;
        db.execute(QStringLiteral("delete from 结账 where 结账期间=?"), {kMonth});
        t.restart();
        const Outcome closed = Closing::closeMonth(db, kMonth, 1);
        closing << t.nsecsElapsed() / 1e6;
        if (!closed.ok) throw DbError(closed.text);
        if (run == 0) {
            const QString sums = QStringLiteral("select count(*), %1, %2, %3, %4 from 结账 where 结账期间=?")
                                     .arg(d.sumOrZero(QStringLiteral("借方合计")), d.sumOrZero(QStringLiteral("贷方合计")),
                                          d.sumOrZero(QStringLiteral("入库合计")), d.sumOrZero(QStringLiteral("出库合计")));
            const DbRow r = db.query(sums, {kMonth}).first();
            out.rows = r.integer(0);
            out.figures = QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(out.rows)
                              .arg(r.number(1), 0, 'f', 2)
                              .arg(r.number(2), 0, 'f', 2)
                              .arg(r.number(3), 0, 'f', 2)
                              .arg(r.number(4), 0, 'f', 2)
                              .toUtf8();
        }
        t.restart();
        const Outcome reopened = Closing::reopenMonth(db, kMonth + 1, 1);
        reopening << t.nsecsElapsed() / 1e6;
        if (!reopened.ok) throw DbError(reopened.text);
    }
    out.closing = median(closing);
    out.floor = median(floor);
    out.reopening = median(reopening);
    return out;
}

// The four batch commands on the worked month, in the order a user runs them and takes them back, so the
// month ends as it began. The floor is the bare update of the same lines, committed: what any batch pays. The
// write lock is held for the whole command, so its time is also how long every other writer waits.
struct BatchFigures {
    QString name;
    double ours = 0, floor = 0;
    double longestHold = 0; // the longest chunk: what another machine's save waits at most
    int rows = 0;
};

QVector<BatchFigures> measureBatches(Database& db) {
    struct Step {
        const char* name;
        Mark mark;
        const char* floorSql;
    };
    const Step steps[] = {
        {"批量记账", Mark::Post, "update 凭证 set 记账编号=? where %1=? and 记账编号 is null"},
        {"批量审核", Mark::Audit, "update 凭证 set 审核编号=? where %1=? and 审核编号 is null and 记账编号<>''"},
        {"批量取消审核", Mark::Unaudit, "update 凭证 set 审核编号=null where %1=? and 审核编号 is not null"},
        {"批量取消记账", Mark::Unpost, "update 凭证 set 记账编号=null where %1=? and 记账编号 is not null and 审核编号 is null"},
    };
    const LedgerUser user{QStringLiteral("001"), 2024, 1, kMonth};
    const QString month = db.dialect().monthOf(QStringLiteral("入账日期"));
    QVector<QVector<double>> ours(4), floor(4);
    QVector<BatchFigures> out(4);
    for (int run = 0; run < 3; ++run) {
        // The floor's round first, leaving the month as it found it, then the commands themselves.
        for (int i = 0; i < 4; ++i) {
            const bool setsUser = steps[i].mark == Mark::Post || steps[i].mark == Mark::Audit;
            Params params;
            if (setsUser) params << QStringLiteral("001");
            params << kMonth;
            QElapsedTimer t;
            t.start();
            Transaction tx(db, Transaction::Mode::Immediate);
            db.execute(QString::fromUtf8(steps[i].floorSql).arg(month), params);
            tx.commit();
            floor[i] << t.nsecsElapsed() / 1e6;
        }
        for (int i = 0; i < 4; ++i) {
            QElapsedTimer t, chunk;
            t.start();
            chunk.start();
            const BatchResult r = markPeriod(db, steps[i].mark, kMonth, user, [&](int, int) {
                out[i].longestHold = std::max(out[i].longestHold, chunk.nsecsElapsed() / 1e6);
                chunk.restart();
            });
            ours[i] << t.nsecsElapsed() / 1e6;
            if (!r.outcome.ok) throw DbError(r.outcome.text);
            out[i].rows = r.rows;
        }
    }
    for (int i = 0; i < 4; ++i) {
        out[i].name = QString::fromUtf8(steps[i].name);
        out[i].ours = median(ours[i]);
        out[i].floor = median(floor[i]);
    }
    return out;
}

void admin(const ServerAddress& server, const QString& sql) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        if (!db.open()) throw DbError(db.lastError().text());
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET client_min_messages = warning")) || !q.exec(sql))
            throw DbError(q.lastError().text());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
}

QString ratio(double a, double b) { return b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("-"); }

// Pads to a width in terminal columns (a Chinese character takes two).
QByteArray padded(const QString& text, int width) {
    int used = 0;
    for (const QChar ch : text) used += ch.unicode() >= 0x2e80 ? 2 : 1;
    return (text + QString(qMax(0, width - used), QLatin1Char(' '))).toUtf8();
}

void row(const QString& name, double s, double sf, double p, double pf, const QString& same) {
    auto floorText = [](double f) { return f > 0 ? QString::number(f, 'f', 1) : QStringLiteral("-"); };
    std::printf("%s %9.1f %9s %6s   %9.1f %9s %6s   %6s  %s\n", padded(name, 34).constData(), s, qPrintable(floorText(sf)),
                qPrintable(ratio(s, sf)), p, qPrintable(floorText(pf)), qPrintable(ratio(p, pf)),
                qPrintable(ratio(p, s)), qPrintable(same));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int monthLines = (args.size() > 1 ? args.at(1).toInt() : 100000) / 4 * 4;
    const int allLines = args.size() > 2 ? args.at(2).toInt() : 1000000;
    const QString pg = qEnvironmentVariable("TAVRIN_PG");
    if (pg.isEmpty()) {
        std::fprintf(stderr, "TAVRIN_PG names no server (scripts/pg-cluster.sh start DIR prints one)\n");
        return 1;
    }
    const ServerAddress server = ServerAddress::fromText(pg);
    ServerAddress target = server;
    target.database = QStringLiteral("tavrin_bench");
    try {
        QTemporaryDir dir;
        Registry registry = Registry::open(dir.path());
        const Outcome created = registry.createSet({QStringLiteral("基准"), QStringLiteral("bench"), QStringLiteral("基准公司"),
                                                    QStringLiteral("1"), QStringLiteral("2024"), QString::number(kCodeLength)});
        if (!created.ok) throw DbError(created.text);
        Database file = Database::open(registry.accountSetPath(QStringLiteral("bench")), Database::Kind::AccountSet);
        admin(server, QStringLiteral("DROP DATABASE IF EXISTS tavrin_bench"));
        admin(server, QStringLiteral("CREATE DATABASE tavrin_bench"));
        {
            // The server set starts as the file set does: the template's chart, layouts and users.
            Database onServer = Database::createServer(target, QString(), Database::Kind::AccountSet);
            SetTransfer::copyTables(file, onServer);
        }
        Database onServer = Database::openServer(target, QString(), Database::Kind::AccountSet);
        QElapsedTimer t;
        t.start();
        generateYear(file, monthLines, allLines);
        file.execute(QStringLiteral("ANALYZE"));
        const double fileS = t.nsecsElapsed() / 1e9;
        t.restart();
        generateYear(onServer, monthLines, allLines);
        onServer.dialect().refreshStatistics(onServer, SetTransfer::tablesOf(Database::Kind::AccountSet));
        const double serverS = t.nsecsElapsed() / 1e9;
        const qint64 lines = onServer.scalar(QStringLiteral("select count(*) from 凭证")).toLongLong();
        const int accounts = onServer.scalar(QStringLiteral("select count(*) from 科目")).toInt();
        std::printf("%lld voucher lines over %d accounts, worked month %d of %d lines, months 1-%d closed; "
                    "generated and closed in %.1f s (SQLite), %.1f s (PostgreSQL)\n",
                    lines, accounts, kMonth, monthLines, kMonth - 1, fileS, serverS);
        if (args.contains(QStringLiteral("move"))) {
            // The menu command's way onto a server: every row through the client.
            ServerAddress moved = server;
            moved.database = QStringLiteral("tavrin_bench_move");
            admin(server, QStringLiteral("DROP DATABASE IF EXISTS tavrin_bench_move"));
            admin(server, QStringLiteral("CREATE DATABASE tavrin_bench_move"));
            t.restart();
            {
                Database copy = Database::createServer(moved, QString(), Database::Kind::AccountSet);
                SetTransfer::copyTables(file, copy);
            }
            std::printf("moving the file set onto the server: %.1f s\n", t.nsecsElapsed() / 1e9);
            admin(server, QStringLiteral("DROP DATABASE tavrin_bench_move"));
        }
        std::printf("medians of 3 runs, ms; floor = the bare SQL reading the same data; ratio = ours / floor\n");
        std::printf("%-34s %9s %9s %6s   %9s %9s %6s   %6s  %s\n", "", "SQLite", "floor", "ratio", "Postgres", "floor",
                    "ratio", "pg/lt", "same figures");
        bool same = true, fast = true;
        // "only=TEXT" times the cases whose name holds TEXT and nothing else (for a profiler's run).
        QString only;
        for (const QString& a : args)
            if (a.startsWith(QLatin1String("only="))) only = a.mid(5);
        for (const Case& c : cases()) {
            if (!only.isEmpty() && !c.name.contains(only)) continue;
            const Timing s = measure(c, file);
            const Timing p = measure(c, onServer);
            const bool agree = s.figures == p.figures;
            same = same && agree;
            fast = fast && p.ours < 1000;
            row(c.name, s.ours, s.floor, p.ours, p.floor, agree ? QStringLiteral("yes") : QStringLiteral("NO"));
        }
        if (!only.isEmpty()) return same ? 0 : 2;
        const ClosingFigures sc = measureClosing(file);
        const ClosingFigures pc = measureClosing(onServer);
        same = same && sc.figures == pc.figures;
        fast = fast && pc.closing < 1000;
        row(QStringLiteral("结账 worked month"), sc.closing, sc.floor, pc.closing, pc.floor,
            sc.figures == pc.figures ? QStringLiteral("yes (%1 rows)").arg(pc.rows) : QStringLiteral("NO"));
        row(QStringLiteral("取消结账"), sc.reopening, 0, pc.reopening, 0, QString());
        const QVector<BatchFigures> sb = measureBatches(file);
        const QVector<BatchFigures> pb = measureBatches(onServer);
        for (int i = 0; i < sb.size(); ++i) {
            const bool agree = sb[i].rows == pb[i].rows;
            same = same && agree;
            // A batch commits in chunks: what others wait for is its longest chunk, not the whole month.
            fast = fast && sb[i].longestHold < 1000 && pb[i].longestHold < 1000;
            row(sb[i].name + QStringLiteral(" worked month"), sb[i].ours, sb[i].floor, pb[i].ours, pb[i].floor,
                agree ? QStringLiteral("yes (%1 lines)").arg(pb[i].rows) : QStringLiteral("NO"));
            row(sb[i].name + QStringLiteral(" longest lock"), sb[i].longestHold, 0, pb[i].longestHold, 0, QString());
        }

        // The sums over every line to the cent: the file's doubles, the server's numeric (exact), and what a
        // double precision column would have summed on the server.
        auto sumsText = [](const Database& db, const QString& sql) {
            const DbRow r = db.query(sql).first();
            return QStringLiteral("%1 / %2").arg(r.text(0), r.text(1));
        };
        const QString fileSums =
            sumsText(file, QStringLiteral("select printf('%.2f',total(借方金额)), printf('%.2f',total(贷方金额)) from 凭证"));
        QString exactSums, doubleSums;
        const double exactMs = medianMs(
            [&] {
                exactSums = sumsText(onServer, QStringLiteral("select CAST(round(sum(借方金额),2) AS text), "
                                                             "CAST(round(sum(贷方金额),2) AS text) from 凭证"));
            },
            3);
        const double doubleMs = medianMs(
            [&] {
                doubleSums = sumsText(onServer, QStringLiteral("select to_char(sum(CAST(借方金额 AS double precision)),'FM999999999999990.00'), "
                                                              "to_char(sum(CAST(贷方金额 AS double precision)),'FM999999999999990.00') from 凭证"));
            },
            3);
        const bool sumsAgree = fileSums == exactSums;
        std::printf("sums of debits / credits over %lld lines:\n", lines);
        std::printf("  SQLite (8-byte floats)        %s\n", qPrintable(fileSums));
        std::printf("  PostgreSQL numeric            %s   (%.1f ms)\n", qPrintable(exactSums), exactMs);
        std::printf("  PostgreSQL double precision   %s   (%.1f ms)\n", qPrintable(doubleSums), doubleMs);
        std::printf("sums agree to the cent: %s; every book, statement and closing the same on both: %s\n",
                    sumsAgree ? "yes" : "NO", same ? "yes" : "NO");
        onServer.close();
        // "keep" leaves the server set for a look at its plans (psql ... dbname=tavrin_bench).
        if (!args.contains(QStringLiteral("keep"))) admin(server, QStringLiteral("DROP DATABASE IF EXISTS tavrin_bench"));
        return sumsAgree && same && fast ? 0 : 2;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
