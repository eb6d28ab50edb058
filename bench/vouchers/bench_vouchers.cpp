// Timings of voucher saving, loading and batch posting, each beside the bare SQL doing the same work on the
// same data, so the ratio shows what our code adds to the floor.
#include "../BenchTiming.h"
#include "books/QueryBuilder.h"
#include "store/Dialect.h"
#include "platform/Amount.h"
#include "support/Fixture.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/VoucherBrowser.h"
#include "vouchers/VoucherPosting.h"
#include <QCoreApplication>
#include <QSqlRecord>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tavrin;
using tavrin::bench::median;

namespace {
// Each generated voucher has this many lines. 49 debit lines of 10 and one closing credit of 490
// make every voucher balance.
constexpr int kLinesPerVoucher = 50;
constexpr int kMonthLines = 20000; // the month that is posted in one batch
// Month 3 gets 20,000 lines, which is vouchers 1 to 400. Each other month gets 8,000 lines, which
// is vouchers 1 to 160.
constexpr int kOtherMonthLines = 8000;
constexpr int kRuns = 15;
constexpr int kBigVoucherLines = 20000;
constexpr int kYearLines = 1000000; // the year the query dialog searches

// The median of several runs, in milliseconds.
double timeIt(const std::function<void()>& setUp, const std::function<void()>& work, int runs = kRuns) {
    // Only work() is timed. setUp runs before the timer starts, so resetting the data between runs
    // is not counted.
    QVector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (setUp) setUp();
        QElapsedTimer t;
        t.start();
        work();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    // The median is read from the sorted list. With 15 runs it is index 7, the middle run. With an
    // even count it is the upper of the two middle values.
    return ms.at(ms.size() / 2);
}

// Ours is divided by bare, so above 1 means our code costs more than the bare SQL. A bare time of
// 0 prints a ratio of 0 instead of dividing by zero.
void report(const char* what, double ours, double bare) {
    std::printf("%-40s %9.3f ms   bare SQL %9.3f ms   ratio %5.2f\n", what, ours, bare,
                bare > 0 ? ours / bare : 0.0);
}

// Vouchers of 50 lines for every month; the third month holds 20,000 lines.
void generate(Database& db) {
    // All 108,000 inserts (20,000 for month 3 plus 11 × 8,000) run in one transaction through one
    // prepared statement.
    Transaction tx(db);
    const QString sql = QStringLiteral("insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, "
                                       "贷方金额, 附件, 制单编号, 主项目编码) "
                                       "values (?,?,?,?,?,?,?,?,?)");
    QSqlQuery q(db.connection());
    q.prepare(sql);
    for (int month = 1; month <= 12; ++month) {
        // Voucher numbers restart in every month, so the same number appears once per month.
        const int lines = month == 3 ? kMonthLines : kOtherMonthLines;
        for (int i = 0; i < lines; ++i) {
            // For example, lines i = 9,950 to 9,999 of month 3 make voucher 200, which the load
            // timing reads.
            const int number = i / kLinesPerVoucher + 1;
            const bool credit = i % kLinesPerVoucher == kLinesPerVoucher - 1;
            q.addBindValue(number);
            // The day follows the line index as 1 + i % 28. For example, i = 30 gives day 03, so
            // lines of one voucher fall on different days.
            q.addBindValue(QStringLiteral("2024-%1-%2")
                               .arg(month, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("摘要"));
            q.addBindValue(credit ? QStringLiteral("1002") : QStringLiteral("1001"));
            q.addBindValue(credit ? 0.0 : 10.0);
            q.addBindValue(credit ? 10.0 * (kLinesPerVoucher - 1) : 0.0);
            q.addBindValue(1);
            q.addBindValue(QStringLiteral("001"));
            // Every third line carries project P01. The other lines bind a null QVariant.
            q.addBindValue(i % 3 == 0 ? QVariant(QStringLiteral("P01")) : QVariant());
            if (!q.exec()) qFatal("generate failed");
        }
    }
    tx.commit();
}

// A year of 1,000,000 lines in 50,000 vouchers of 20 lines, written by the engine itself.
void generateYear(Database& db) {
    // The recursive CTE yields i = 0 to kYearLines − 1, so the engine writes the million rows with
    // no bind calls. The month is i / 83334 + 1: i = 83,334 gives month 2, and i = 999,999 gives
    // 12. Voucher numbers restart in each month from (i % 83334) / 20 + 1. The line with i % 20 =
    // 19 is a credit of 190 that balances 19 debits of 10. Summaries take 997 distinct suffixes,
    // and every seventh line leaves 审核编号 null.
    db.execute(QStringLiteral(
        "with recursive c(i) as (select 0 union all select i+1 from c where i < %1) "
        "insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, 贷方金额, 附件, 制单编号, 主项目编码, "
        "记账编号, 审核编号) "
        "select (i % 83334) / 20 + 1, printf('2024-%02d-%02d', i / 83334 + 1, 1 + (i % 83334 / 20) % 28), "
        "'摘要' || (i % 997), case when i % 20 = 19 then '1002' else '1001' end, "
        "case when i % 20 = 19 then 0 else 10 end, case when i % 20 = 19 then 190 else 0 end, 1, '001', "
        "case when i % 3 = 0 then 'P01' end, '001', case when i % 7 = 0 then null else '001' end from c")
                   .arg(kYearLines - 1));
}

// This voucher is dated 15 May and has 19,999 debits of "10". Its last line is a credit of 199,990
// written through amountText. The account code goes under AuxAccountCode beside the account name.
VoucherDraft bigVoucher(int number) {
    VoucherDraft d;
    d.number = number;
    d.date = QDate(2024, 5, 15);
    for (int i = 0; i < kBigVoucherLines; ++i) {
        VoucherLine l;
        l.summary = QStringLiteral("摘要%1").arg(i);
        const bool credit = i == kBigVoucherLines - 1;
        l.account = credit ? QStringLiteral("银行存款") : QStringLiteral("库存现金");
        l.aux[AuxAccountCode] = credit ? QStringLiteral("1002") : QStringLiteral("1001");
        (credit ? l.credit : l.debit) = credit ? amountText(10.0 * (kBigVoucherLines - 1)) : QStringLiteral("10");
        d.lines << l;
    }
    return d;
}

// This voucher is dated 15 April. Its 49 debits of 100 are balanced by one credit written as
// "4,900".
VoucherDraft fiftyLines(int number) {
    VoucherDraft d;
    d.number = number;
    d.date = QDate(2024, 4, 15);
    for (int i = 0; i < kLinesPerVoucher; ++i) {
        VoucherLine l;
        l.summary = QStringLiteral("摘要%1").arg(i);
        const bool credit = i == kLinesPerVoucher - 1;
        l.account = credit ? QStringLiteral("银行存款") : QStringLiteral("库存现金");
        l.aux[AuxAccountCode] = credit ? QStringLiteral("1002") : QStringLiteral("1001");
        (credit ? l.credit : l.debit) = credit ? QStringLiteral("4,900") : QStringLiteral("100");
        d.lines << l;
    }
    return d;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::AccountSetFixture f;
    Database& db = f.db();
    QElapsedTimer gen;
    gen.start();
    generate(db);
    std::printf("generated %d voucher lines in %.0f ms\n", db.scalar("select count(*) from 凭证").toInt(),
                gen.nsecsElapsed() / 1e6);
    // This is the dialect's month expression over 入账日期. Every bare WHERE uses it, so the bare SQL
    // picks a month the same way our code does on that engine.
    const QString month = db.dialect().monthOf(QStringLiteral("入账日期"));

    // Save a new 50-line voucher: validation, duplicate test and inserts, against the bare inserts.
    int number = 1000;
    // number starts at 1000 and is raised before every run of both timings. No number repeats
    // April's generated vouchers 1 to 160 or an earlier run. Validation for 2024 is timed together
    // with the save.
    const double save = timeIt({}, [&] {
        const VoucherDraft d = fiftyLines(++number);
        if (!validateVoucher(db, d, 2024).ok || !saveNewVoucher(db, d, f.login()).ok)
            qFatal("save failed");
    });
    // The bare counterpart is one prepared insert per line inside one transaction, with fixed
    // values and no validation or duplicate test.
    const double saveBare = timeIt({}, [&] {
        ++number;
        Transaction tx(db);
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral(
            "insert into 凭证 (凭证编号, 凭证摘要, 科目编码, 借方金额, 贷方金额, 入账日期, 附件, 制单编号) "
            "values (?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < kLinesPerVoucher; ++i) {
            for (const QVariant& v :
                 {QVariant(number), QVariant(QStringLiteral("摘要")), QVariant(QStringLiteral("1001")),
                  QVariant(100.0), QVariant(0.0), QVariant(QStringLiteral("2024-04-15")), QVariant(0),
                  QVariant(QStringLiteral("001"))})
                q.addBindValue(v);
            q.exec();
        }
        tx.commit();
    });
    report("save a 50-line voucher", save, saveBare);

    // Load one 50-line voucher of the 20,000-line month with its names.
    const double load = timeIt({}, [&] {
        // Voucher 200 of month 3 holds exactly 50 lines, so any other count stops the program.
        if (loadVoucher(db, 200, 3).lines.size() != kLinesPerVoucher) qFatal("load failed");
    });
    const double loadBare = timeIt({}, [&] {
        int n = 0;
        // The callback counts each row and returns true through the comma operator, so forEach
        // goes on to the next row.
        db.forEach(QStringLiteral("select * from 凭证 where 凭证编号=? and %1=?").arg(month), {200, 3},
                   [&](const QSqlQuery&) { return ++n, true; });
    });
    report("load a 50-line voucher", load, loadBare);

    // Batch posting of the month, against the bare UPDATE; each run starts from an unposted month.
    auto unpostAll = [&] {
        // This runs as setUp, outside the timed span, so every run posts all 20,000 lines of month
        // 3 again.
        db.execute(QStringLiteral("update 凭证 set 记账编号=null where %1=3").arg(month));
    };
    const double batch = timeIt(unpostAll, [&] {
        // Fewer than 20,000 rows means the batch did not post the whole month.
        if (runBatchCommand(db, BatchCommand::Post, 3, f.login()).rows < kMonthLines) qFatal("batch failed");
    });
    const double batchBare = timeIt(unpostAll, [&] {
        Transaction tx(db);
        db.execute(
            QStringLiteral("update 凭证 set 记账编号='001' where 记账编号 is null and %1=3").arg(month));
        tx.commit();
    });
    report("batch posting of 20,000 lines", batch, batchBare);

    // Save a voucher of 20,000 lines (one prepared insert run per line), against the bare inserts.
    const VoucherDraft big = bigVoucher(1);
    // This deletes every month-5 line before each run, including the generated May voucher
    // numbered 1. Voucher 1 of 15 May then saves without meeting a duplicate number.
    auto dropBig = [&] { db.execute(QStringLiteral("delete from 凭证 where %1=5").arg(month)); };
    const double bigSave = timeIt(dropBig, [&] {
        if (!saveNewVoucher(db, big, f.login()).ok) qFatal("big save failed");
    }, 5);
    const double bigBare = timeIt(dropBig, [&] {
        Transaction tx(db, Transaction::Mode::Immediate);
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral(
            "insert into 凭证 (凭证编号, 凭证摘要, 科目编码, 入库, 出库, 发票, 资产编码, 流量编码, 主项目编码, "
            "次项目编码, 借方金额, 贷方金额, 入账日期, 附件, 制单编号) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < kBigVoucherLines; ++i) {
            const QVariant values[] = {1, QStringLiteral("摘要"), QStringLiteral("1001"), 0.0, 0.0, QVariant(),
                                       QVariant(), QVariant(), QVariant(), QVariant(), 10.0, 0.0,
                                       QStringLiteral("2024-05-15"), 0, QStringLiteral("001")};
            // The 15 values bind by position to the 15 placeholders, in the column order of the
            // insert.
            for (int k = 0; k < 15; ++k)
                q.bindValue(k, values[k]);
            q.exec();
        }
        tx.commit();
    }, 5);
    report("save a 20,000-line voucher", bigSave, bigBare);

    // Every kind of condition of the query dialog over a year of 1,000,000 lines: ours (the statement of
    // the voucher window, with its sort) against the fastest bare form of the same result.
    test::AccountSetFixture year;
    // The year lives in a second fixture, so its million lines do not touch the first set's data.
    Database& ydb = year.db();
    QElapsedTimer yearGen;
    yearGen.start();
    generateYear(ydb);
    std::printf("generated %d voucher lines in %.0f ms\n", ydb.scalar("select count(*) from 凭证").toInt(),
                yearGen.nsecsElapsed() / 1e6);
    // These are the fields the query dialog offers. buildFragment uses them to resolve each
    // condition's field name.
    const QVector<QueryField> fields = voucherQueryFields(ydb);
    const struct {
        const char* field;
        const char* op;
        const char* value;
    } conditions[] = {{"期间", ">=", "1"},          {"期间", "=", "3"},           {"期间", "包含", "1-6"},
                      {"凭证编号", "=", "7"},       {"凭证编号", "<", "100"},     {"入账日期", "包含", "2024"},
                      {"入账日期", "<=", "2024-3-10"}, {"凭证摘要", "包含", "摘要99"}, {"凭证摘要", "起始于", "摘要1"},
                      {"凭证摘要", "结束于", "99"},   {"科目编码", "=", "1002"},    {"科目编码", "起始于", "100"},
                      {"借方金额", ">", "5"},         {"主项目编码", "=", "P01"},   {"审核编号", "=", "001"},
                      {"制单编号", "包含", "0"}};
    double worstRatio = 0, slowest = 0;
    // Each condition is a field, an operator and a value as typed into the dialog. They cover 期间,
    // numbers, dates, text matches, amounts and codes.
    for (const auto& c : conditions) {
        const FragmentResult r = buildFragment(QString::fromUtf8(c.field), QString::fromUtf8(c.op),
                                               QString::fromUtf8(c.value), fields, ydb.dialect());
        // A condition the builder cannot turn into SQL stops the program and names the field.
        if (!r.fragment) qFatal("bad condition %s", c.field);
        // A single fragment is joined so that cond.sql and cond.params take the same shape the
        // voucher window uses.
        const QueryCondition cond = joinFragments({*r.fragment});
        int found = 0;
        const QString where = cond.sql;
        // There are four bare forms: with or without the month column, and with or without
        // SQLite's NOT INDEXED, which forbids index use. The fastest in each round is the floor.
        const QStringList bareForms = {
            QStringLiteral("select distinct %1, 凭证编号, 入账日期 from 凭证 where %2").arg(month, where),
            QStringLiteral("select distinct %1, 凭证编号, 入账日期 from 凭证 not indexed where %2").arg(month, where),
            QStringLiteral("select distinct 凭证编号, 入账日期 from 凭证 where %1").arg(where),
            QStringLiteral("select distinct 凭证编号, 入账日期 from 凭证 not indexed where %1").arg(where)};
        // This bare form is sorted like the voucher window's result, and it is printed in the last
        // column.
        const QString before =
            QStringLiteral("select distinct 凭证编号, 入账日期 from 凭证 where %1 order by %2, 凭证编号, 入账日期")
                .arg(where, month);
        auto runBare = [&](const QString& sql) {
            QElapsedTimer t;
            t.start();
            // The bare form reads the values it selects, as any caller must.
            int columns = -1; // QSqlQuery::record() builds a record on every call: asked once
            ydb.forEach(sql, cond.params, [&](const QSqlQuery& q) {
                // A row with no columns leaves columns at 0, so record() is asked again on later
                // rows.
                if (columns < 0) columns = q.record().count();
                for (int i = 0; i < columns; ++i)
                    q.value(i);
                return true;
            });
            return t.nsecsElapsed() / 1e6;
        };
        // Ours and every bare form run in turn in each round, so a busy machine slows them alike.
        QVector<double> oursMs, bestMs, beforeMs;
        // There are seven rounds, so each median is the fourth-fastest time.
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer t;
            t.start();
            // found keeps the voucher count of the last round, which goes into the label.
            found = int(VoucherBrowser::find(ydb, cond).size());
            oursMs << t.nsecsElapsed() / 1e6;
            double best = 1e12;
            for (const QString& sql : bareForms)
                best = std::min(best, runBare(sql));
            bestMs << best;
            beforeMs << runBare(before);
        }
        const double ours = median(oursMs), best = median(bestMs), old = median(beforeMs);
        const QString label = QStringLiteral("query %1 %2 %3 (%4 vouchers)")
                                  .arg(QString::fromUtf8(c.field), QString::fromUtf8(c.op),
                                       QString::fromUtf8(c.value))
                                  .arg(found);
        std::printf("%-48s ours %8.1f ms   best bare %8.1f ms   ratio %5.2f   before %8.1f ms\n",
                    qPrintable(label), ours, best, best > 0 ? ours / best : 0.0, old);
        // The summary keeps the worst ratio and the slowest time over all conditions. A best of 0
        // counts as ratio 0.
        worstRatio = std::max(worstRatio, best > 0 ? ours / best : 0.0);
        slowest = std::max(slowest, ours);
    }
    std::printf("query dialog: slowest %.1f ms, worst ratio %.2f\n", slowest, worstRatio);
    return 0;
}
