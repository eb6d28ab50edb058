// A print run of 1,000 vouchers of 5 lines: reading them with their names, laying out the form and writing
// the PDF, beside the bare SQL that reads the same lines. Pass a file name to keep the PDF.
#include "books/QueryBuilder.h"
#include "printing/PrintVoucherSource.h"
#include "printing/VoucherPrint.h"
#include "support/Fixture.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace tavrin;

namespace {
constexpr int kVouchers = 1000;
constexpr int kLines = 5;
constexpr int kRuns = 5;

// The processor time of the process beside the wall time: this machine is shared, and the wall time of a
// run says as much about the other users as about us.
double cpuMs() {
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Each of the kRuns runs is timed on both clocks, and the median of each is returned. Wall and CPU
// lists are sorted apart, so the two medians can come from different runs.
Timing timeIt(const std::function<void()>& work) {
    QVector<double> wall, cpu;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        const double c0 = cpuMs();
        t.start();
        work();
        // nsecsElapsed divided by 1e6 gives milliseconds, the same unit cpuMs returns.
        wall << t.nsecsElapsed() / 1e6;
        cpu << cpuMs() - c0;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    // With kRuns at 5 the sorted index is 5 / 2 = 2, the middle run, so one slow run cannot move
    // the result.
    return {wall.at(wall.size() / 2), cpu.at(cpu.size() / 2)};
}

void report(const char* what, Timing ours, Timing bare) {
    // Only CPU times are compared, since the wall time depends on the machine's other load; a zero
    // bare time prints a ratio of 0 instead of dividing by zero.
    std::printf("%-40s wall %8.1f ms  cpu %8.1f ms   bare SQL cpu %6.1f ms   ratio (cpu) %6.2f\n", what, ours.wall,
                ours.cpu, bare.cpu, bare.cpu > 0 ? ours.cpu / bare.cpu : 0.0);
}

void generate(Database& db) {
    // The debit lines below name project '01' in 主项目编码, so that project is inserted before them.
    db.execute(QStringLiteral("update 科目 set 凭证显示='主项目名称' where 科目编码='1001'"));
    db.execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('01','总部')"));
    // All 5,000 inserts reuse one prepared query and are committed together at the end.
    Transaction tx(db);
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,主项目编码,附件,"
                             "制单编号,记账编号,审核编号) values (?,?,?,?,?,?,?,?,?,?,?)"));
    for (int v = 0; v < kVouchers; ++v) {
        // Months cycle 1 to 12 and numbers rise once per twelve vouchers, so each month-and-number
        // pair is distinct. For example, v = 13 gives month 2, number 2, and v = 999 gives month
        // 4, number 84.
        const int month = 1 + v % 12;
        for (int l = 0; l < kLines; ++l) {
            // The fifth line credits 1002 with 4 × 1234.56 = 4938.24, balancing the four debits on
            // 1001.
            const bool credit = l == kLines - 1;
            q.addBindValue(v / 12 + 1);
            q.addBindValue(QStringLiteral("2024-%1-15").arg(month, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("报销差旅费第%1笔").arg(l + 1));
            q.addBindValue(credit ? QStringLiteral("1002") : QStringLiteral("1001"));
            q.addBindValue(credit ? 0.0 : 1234.56);
            q.addBindValue(credit ? 1234.56 * (kLines - 1) : 0.0);
            q.addBindValue(credit ? QVariant() : QVariant(QStringLiteral("01")));
            q.addBindValue(3);
            q.addBindValue(QStringLiteral("001"));
            q.addBindValue(QStringLiteral("001"));
            q.addBindValue(QStringLiteral("001"));
            // A failed insert aborts the whole bench rather than timing a partial year.
            if (!q.exec()) qFatal("insert failed");
        }
    }
    tx.commit();
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    test::AccountSetFixture f;
    Database& db = f.db();
    generate(db);
    // Every voucher of the year: 期间 >= 1.
    const FragmentResult all =
        buildFragment(kPeriodField, QStringLiteral(">="), QStringLiteral("1"), voucherQueryFields(db), db.dialect());
    const QueryCondition condition = joinFragments({*all.fragment});
    const PrintSettings settings = loadPrintSettings(db);
    QTemporaryDir dir;
    // Without a file name, the PDF goes into a temporary directory that is removed when dir is
    // destroyed.
    const QString pdf = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("run.pdf"));

    const Timing bare = timeIt([&] {
        int n = 0;
        // The callback only counts rows and returns true for each, so this times the engine's
        // stepping alone.
        db.forEach(QStringLiteral("select 凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, 贷方金额 from 凭证 "
                                  "order by 入账日期, 凭证编号"),
                   {}, [&](const QSqlQuery&) { return ++n > 0; });
    });
    QVector<PrintVoucher> vouchers;
    // The vouchers from the last run are kept, so layout is timed on exactly what was read.
    const Timing read = timeIt([&] { vouchers = loadPrintVouchers(db, condition, 4); });
    PrintDocument doc;
    const Timing layout = timeIt([&] { doc = voucherDocument(vouchers, settings, QStringLiteral("测试公司")); });
    QtPrintService service;
    const Timing write = timeIt([&] {
        if (!service.writePdf(doc, pdf)) qFatal("pdf not written");
    });
    // Each run reads and lays out afresh before writing, so the intermediate results are part of
    // the time.
    const Timing whole = timeIt([&] {
        const PrintDocument d = voucherDocument(loadPrintVouchers(db, condition, 4), settings, QStringLiteral("测试公司"));
        service.writePdf(d, pdf);
    });
    const Timing firstPage = timeIt([&] {
        const PrintDocument d = voucherDocument(loadPrintVouchers(db, condition, 4), settings, QStringLiteral("测试公司"));
        // Only page 0 is rendered, which times a preview without the PDF.
        const QImage page = renderPageImage(d, 0, 150);
        if (page.isNull()) qFatal("no page");
    });
    // The page count comes from the document of the last layout run.
    std::printf("%d vouchers of %d lines, %d pages\n", int(vouchers.size()), kLines, doc.pageCount);
    report("read vouchers with names (one join)", read, bare);
    report("lay out the form", layout, bare);
    report("write the PDF", write, bare);
    report("read + lay out + PDF (the whole run)", whole, bare);
    report("read + lay out + first page (preview)", firstPage, bare);
    return 0;
}
