// Timings of voucher saving, loading and batch posting, each beside the bare SQL doing the same work on the
// same data, so the ratio shows what our code adds to the floor.
#include "store/Dialect.h"
#include "support/Fixture.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/VoucherPosting.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tavrin;

namespace {
constexpr int kLinesPerVoucher = 50;
constexpr int kMonthLines = 20000; // the month that is posted in one batch
constexpr int kOtherMonthLines = 8000;
constexpr int kRuns = 15;

// The median of several runs, in milliseconds.
double timeIt(const std::function<void()>& setUp, const std::function<void()>& work) {
    QVector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        if (setUp) setUp();
        QElapsedTimer t;
        t.start();
        work();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

void report(const char* what, double ours, double bare) {
    std::printf("%-40s %9.3f ms   bare SQL %9.3f ms   ratio %5.2f\n", what, ours, bare,
                bare > 0 ? ours / bare : 0.0);
}

// Vouchers of 50 lines for every month; the third month holds 20,000 lines.
void generate(Database& db) {
    Transaction tx(db);
    const QString sql = QStringLiteral("insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, "
                                       "贷方金额, 附件, 制单编号, 主项目编码) "
                                       "values (?,?,?,?,?,?,?,?,?)");
    QSqlQuery q(db.connection());
    q.prepare(sql);
    for (int month = 1; month <= 12; ++month) {
        const int lines = month == 3 ? kMonthLines : kOtherMonthLines;
        for (int i = 0; i < lines; ++i) {
            const int number = i / kLinesPerVoucher + 1;
            const bool credit = i % kLinesPerVoucher == kLinesPerVoucher - 1;
            q.addBindValue(number);
            q.addBindValue(QStringLiteral("2024-%1-%2")
                               .arg(month, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("摘要"));
            q.addBindValue(credit ? QStringLiteral("1002") : QStringLiteral("1001"));
            q.addBindValue(credit ? 0.0 : 10.0);
            q.addBindValue(credit ? 10.0 * (kLinesPerVoucher - 1) : 0.0);
            q.addBindValue(1);
            q.addBindValue(QStringLiteral("001"));
            q.addBindValue(i % 3 == 0 ? QVariant(QStringLiteral("P01")) : QVariant());
            if (!q.exec()) qFatal("generate failed");
        }
    }
    tx.commit();
}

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
    const QString month = db.dialect().monthOf(QStringLiteral("入账日期"));

    // Save a new 50-line voucher: validation, duplicate test and inserts, against the bare inserts.
    int number = 1000;
    const double save = timeIt({}, [&] {
        const VoucherDraft d = fiftyLines(++number);
        if (!validateVoucher(db, d, 2024).ok || !saveNewVoucher(db, d, QStringLiteral("001")).ok)
            qFatal("save failed");
    });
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
        if (loadVoucher(db, 200, 3).lines.size() != kLinesPerVoucher) qFatal("load failed");
    });
    const double loadBare = timeIt({}, [&] {
        int n = 0;
        db.forEach(QStringLiteral("select * from 凭证 where 凭证编号=? and %1=?").arg(month), {200, 3},
                   [&](const QSqlQuery&) { return ++n, true; });
    });
    report("load a 50-line voucher", load, loadBare);

    // Batch posting of the month, against the bare UPDATE; each run starts from an unposted month.
    auto unpostAll = [&] {
        db.execute(QStringLiteral("update 凭证 set 记账编号=null where %1=3").arg(month));
    };
    const double batch = timeIt(unpostAll, [&] {
        if (runBatchCommand(db, BatchCommand::Post, 3, f.login()).rows < kMonthLines) qFatal("batch failed");
    });
    const double batchBare = timeIt(unpostAll, [&] {
        Transaction tx(db);
        db.execute(
            QStringLiteral("update 凭证 set 记账编号='001' where 记账编号 is null and %1=3").arg(month));
        tx.commit();
    });
    report("batch posting of 20,000 lines", batch, batchBare);
    return 0;
}
