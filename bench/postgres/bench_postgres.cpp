// The same books on both engines: a year of voucher lines is generated in a file set, moved onto the
// PostgreSQL server named by TAVRIN_PG (host=...;port=...;dbname=...;user=..., scripts/pg-cluster.sh starts
// one), and on each engine the closing of one month is timed beside the bare grouped selects over that
// month, and the sums over all lines are compared to the cent.
// Usage: TAVRIN_PG=... bench_postgres [lines in the closed month, default 100000] [lines in all, default 1000000]
#include "periods/MonthClosing.h"
#include "store/Registry.h"
#include "store/SetTransfer.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace tavrin;

namespace {
constexpr int kMonth = 3;

// Realistic lines in one statement: 200 accounts, 50 assets, 30 projects, all audited, amounts in cents.
void generateMonth(Database& db, int month, int lines) {
    db.execute(
        QStringLiteral(
            "with recursive c(i) as (select 0 union all select i+1 from c where i<?-1) "
            "insert into 凭证 "
            "(凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,入库,出库,资产编码,主项目编码,"
            "次项目编码,附件,制单编号,记账编号,审核编号) "
            "select i/4+1, printf('2024-%02d-%02d',?,1+i%28), '摘要', printf('%d',1001+(i*7)%200), "
            "case when i%2=0 then round((i%99991)*1.37 + (i%97)/100.0, 2) else 0 end, "
            "case when i%2=1 then round((i%99989)*1.29 + (i%89)/100.0, 2) else 0 end, "
            "i%5, i%3, case when i%4=0 then printf('A%02d',i%50) end, case when i%3=0 then "
            "printf('P%02d',i%30) end, "
            "case when i%5=0 then printf('P%02d',i%29) end, 1, '001', '001', '001' from c"),
        {lines, month});
}

double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

struct Figures {
    double closing = 0, floor = 0, reopening = 0;
    int rows = 0;
    double debit = 0, credit = 0;
};

Figures measure(Database& db) {
    Figures out;
    QVector<double> closing, reopening, floor;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        {
            // The floor: one bare grouped insert of the month, committed, as any closing must pay.
            Transaction tx(db, Transaction::Mode::Immediate);
            const Dialect& d = db.dialect();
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
        const Outcome closed = Closing::closeMonth(db, kMonth, kMonth);
        closing << t.nsecsElapsed() / 1e6;
        if (!closed.ok) throw DbError(closed.text);
        out.rows = db.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=?"), {kMonth}).toInt();
        t.restart();
        Closing::reopenMonth(db, kMonth + 1, kMonth);
        reopening << t.nsecsElapsed() / 1e6;
    }
    out.closing = median(closing);
    out.floor = median(floor);
    out.reopening = median(reopening);
    const auto sums = db.query(QStringLiteral("select %1, %2 from 凭证")
                                   .arg(db.dialect().sumOrZero(QStringLiteral("借方金额")),
                                        db.dialect().sumOrZero(QStringLiteral("贷方金额"))));
    out.debit = sums.first().number(0);
    out.credit = sums.first().number(1);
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
        if (!q.exec(sql)) throw DbError(q.lastError().text());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int monthLines = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int allLines = args.size() > 2 ? args.at(2).toInt() : 1000000;
    const QString pg = qEnvironmentVariable("TAVRIN_PG");
    if (pg.isEmpty()) {
        std::fprintf(stderr, "TAVRIN_PG names no server (scripts/pg-cluster.sh start DIR prints one)\n");
        return 1;
    }
    try {
        QTemporaryDir dir;
        Registry registry = Registry::open(dir.path());
        const Outcome created = registry.createSet({QStringLiteral("基准"), QStringLiteral("bench"), QStringLiteral("基准公司"),
                                                    QString::number(kMonth), QStringLiteral("2024"), QStringLiteral("4")});
        if (!created.ok) throw DbError(created.text);
        Database file = Database::open(registry.accountSetPath(QStringLiteral("bench")), Database::Kind::AccountSet);
        {
            Transaction tx(file);
            const int other = (allLines - monthLines) / 11;
            for (int m = 1; m <= 12; ++m) generateMonth(file, m, m == kMonth ? monthLines : other);
            tx.commit();
        }
        file.execute(QStringLiteral("ANALYZE"));

        const ServerAddress server = ServerAddress::fromText(pg);
        ServerAddress target = server;
        target.database = QStringLiteral("tavrin_bench");
        admin(server, QStringLiteral("DROP DATABASE IF EXISTS tavrin_bench"));
        admin(server, QStringLiteral("CREATE DATABASE tavrin_bench"));
        QElapsedTimer t;
        t.start();
        double moveMs = 0;
        {
            Database onServer = Database::createServer(target, QString(), Database::Kind::AccountSet);
            SetTransfer::copyTables(file, onServer);
            moveMs = t.nsecsElapsed() / 1e6;
            onServer.execute(QStringLiteral("VACUUM ANALYZE"));
        }
        Database onServer = Database::openServer(target, QString(), Database::Kind::AccountSet);
        const qint64 lines = onServer.scalar(QStringLiteral("select count(*) from 凭证")).toLongLong();

        const Figures s = measure(file);
        const Figures p = measure(onServer);
        std::printf("%lld voucher lines, closing month %d of %d lines into %d rows (medians of 3)\n", lines, kMonth,
                    monthLines, s.rows);
        std::printf("                                   SQLite     PostgreSQL\n");
        std::printf("  closing                      %9.1f ms %9.1f ms\n", s.closing, p.closing);
        std::printf("  bare grouped selects         %9.1f ms %9.1f ms\n", s.floor, p.floor);
        std::printf("  ratio closing / floor        %9.2f    %9.2f\n", s.closing / s.floor, p.closing / p.floor);
        std::printf("  reopening                    %9.1f ms %9.1f ms\n", s.reopening, p.reopening);
        std::printf("  sum of debits            %15.2f %15.2f\n", s.debit, p.debit);
        std::printf("  sum of credits           %15.2f %15.2f\n", s.credit, p.credit);
        std::printf("  moving the set onto the server: %.1f s\n", moveMs / 1000);
        const bool agree = std::llround(s.debit * 100) == std::llround(p.debit * 100) &&
                           std::llround(s.credit * 100) == std::llround(p.credit * 100) && s.rows == p.rows;
        std::printf("  sums and closing rows agree to the cent: %s\n", agree ? "yes" : "NO");
        onServer.close();
        admin(server, QStringLiteral("DROP DATABASE IF EXISTS tavrin_bench"));
        return agree && p.closing < 1000 ? 0 : 2;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
