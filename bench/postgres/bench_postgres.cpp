// The same books on both engines: a year of voucher lines is generated in a file set (months before the
// worked month closed), moved onto the PostgreSQL server named by TAVRIN_PG (host=...;port=...;dbname=...;
// user=..., scripts/pg-cluster.sh starts one), and on each engine every book, every statement and the
// closing of the worked month are timed through the program's own functions beside the bare SQL that
// reads the same data. Each book's figures are compared between the engines, and the sums over all lines
// to the cent (numeric on the server, and what double precision would have given).
// Usage: TAVRIN_PG=... bench_postgres [lines in the worked month, default 100000] [lines in all, default 1000000]
// [keep: leave the server database tavrin_bench for a look at its plans] [move: also time moving the file
// set onto the server, every row through the client] [reuse=DIR: keep the generated year between runs, the
// file set in DIR and the server database tavrin_bench left standing; a later run with the same DIR times
// the books on them without generating again (with only=..., since the closing and batch cases change them)]
#include "../support/GeneratedYear.h"
#include "books/Books.h"
#include "books/DetailLedger.h"
#include "books/JournalReader.h"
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
using bench::drain;
using bench::generateYear;
using bench::kMonth;
constexpr int kCodeLength = 4;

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
    // The journal's first screen: what the window waits for before it shows lines (the first block, read
    // through the month index), beside the bare statement of that block.
    auto workedMonth = [=](const Database& db) {
        return QueryCondition{QStringLiteral("month(入账日期)=12"), QStringLiteral("(%1=?)").arg(monthOf(db)), {kMonth}, {}, {kMonth}};
    };
    auto firstScreen = [](const Database& db, const QueryCondition& condition) {
        JournalReader reader(db, condition);
        reader.readMore(JournalReader::kFirstBlock);
        reader.publish();
        return reader.rows();
    };
    out.append({QStringLiteral("流水账 worked month, first screen"),
                [=](Database& db) { return firstScreen(db, workedMonth(db)); },
                [=](Database& db) {
                    drain(db, JournalReader::monthBlockSql(db.dialect(), workedMonth(db).sql, false, JournalReader::kFirstBlock),
                          {kMonth, kMonth});
                }});
    // A condition no index serves in the journal's order: the first block is one sorted read of the whole
    // result with a limit, the rest one more read (never a sort per block).
    out.append({QStringLiteral("流水账 cash account year, first screen"), [=](Database& db) { return firstScreen(db, cash); },
                [=](Database& db) {
                    drain(db,
                          QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, "
                                         "主项目编码, 次项目编码, 流量编码, 发票, 入库, 出库, 附件, 制单编号, 记账编号, "
                                         "审核编号 from 凭证 where 科目编码=? order by 入账日期, 凭证编号 limit %1")
                              .arg(JournalReader::kFirstBlock),
                          {QStringLiteral("1001")});
                }});
    out.append({QStringLiteral("流水账 cash account year"), [=](Database& db) { return journal(db, cash); },
                [=](Database& db) {
                    drain(db,
                          QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, "
                                         "主项目编码, 次项目编码, 流量编码, 发票, 入库, 出库, 附件, 制单编号, 记账编号, "
                                         "审核编号 from 凭证 where 科目编码=? order by 入账日期, 凭证编号"),
                          {QStringLiteral("1001")});
                }});
    out.append({QStringLiteral("流水账 worked month"), [=](Database& db) { return journal(db, workedMonth(db)); },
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
        QTemporaryDir temporary;
        QString reuse;
        for (const QString& a : args)
            if (a.startsWith(QLatin1String("reuse="))) reuse = a.mid(6);
        const QString dir = reuse.isEmpty() ? temporary.path() : reuse;
        const bool generated = !reuse.isEmpty() && QFile::exists(reuse + QStringLiteral("/generated"));
        Database file = generated ? Database::open(Registry::open(dir).accountSetPath(QStringLiteral("bench")),
                                                   Database::Kind::AccountSet)
                                  : bench::createBenchSet(dir);
        if (!generated) {
            admin(server, QStringLiteral("DROP DATABASE IF EXISTS tavrin_bench"));
            admin(server, QStringLiteral("CREATE DATABASE tavrin_bench"));
            // The server set starts as the file set does: the template's chart, layouts and users.
            Database onServer = Database::createServer(target, QString(), Database::Kind::AccountSet);
            SetTransfer::copyTables(file, onServer);
        }
        Database onServer = Database::openServer(target, QString(), Database::Kind::AccountSet);
        QElapsedTimer t;
        double fileS = 0, serverS = 0;
        if (!generated) {
            t.start();
            generateYear(file, monthLines, allLines);
            file.execute(QStringLiteral("ANALYZE"));
            fileS = t.nsecsElapsed() / 1e9;
            t.restart();
            generateYear(onServer, monthLines, allLines);
            onServer.dialect().refreshStatistics(onServer, SetTransfer::tablesOf(Database::Kind::AccountSet));
            serverS = t.nsecsElapsed() / 1e9;
            if (!reuse.isEmpty()) {
                QFile mark(reuse + QStringLiteral("/generated"));
                if (!mark.open(QIODevice::WriteOnly)) throw DbError(QStringLiteral("cannot mark %1").arg(reuse));
            }
        }
        // Timed as a server keeps a set between bursts of writes: vacuumed, so the covering indexes answer
        // without visiting the table (autovacuum does the same a little later; a reused year may have been
        // written by the cases that post and close since it was generated).
        onServer.dialect().refreshStatistics(onServer, {QStringLiteral("凭证"), QStringLiteral("结账")});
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
        if (!args.contains(QStringLiteral("keep")) && reuse.isEmpty()) admin(server, QStringLiteral("DROP DATABASE IF EXISTS tavrin_bench"));
        return sumsAgree && same && fast ? 0 : 2;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
