// 流水账 at length, on the generated year the engine comparison uses. Three steps, each its own process so
// the peak memory printed (getrusage) is that step's own:
//   bench_journal make DIR [lines in the worked month, default 100000] [lines in all, default 1000000]
//       generates the year into a file set under DIR once;
//   bench_journal screen DIR
//       the first screen of the worked month's 流水账 (the first block read, the grid taking it, the first
//       paint) beside the bare statement of that block; the whole read beside the bare SQL that reads the
//       same lines; then paging down through the month;
//   bench_journal export DIR
//       the whole year's 流水账 into a workbook, with the peak memory of the process.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench/books/bench_journal screen /tmp/journal-year
#include "../support/GeneratedYear.h"
#include "books/Books.h"
#include "books/JournalReader.h"
#include "platform/GridView.h"
#include "platform/Spreadsheet.h"
#include "store/Registry.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace tavrin;

namespace {

using bench::drain;
using bench::medianMs;

long peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

const QString kJournalSql = QStringLiteral(
    "select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, 主项目编码, 次项目编码, 流量编码, 发票, "
    "入库, 出库, 附件, 制单编号, 记账编号, 审核编号 from 凭证 where %1=? order by 入账日期, 凭证编号");

QString setPath(const QString& dir) { return Registry::open(dir).accountSetPath(QStringLiteral("bench")); }

int make(const QString& dir, int monthLines, int allLines) {
    QDir().mkpath(dir);
    Database db = bench::createBenchSet(dir);
    QElapsedTimer t;
    t.start();
    bench::generateYear(db, monthLines, allLines);
    db.execute(QStringLiteral("ANALYZE"));
    std::printf("generated %lld lines (worked month %d: %lld) in %.1f s\n",
                db.scalar(QStringLiteral("select count(*) from 凭证")).toLongLong(), bench::kMonth,
                db.scalar(QStringLiteral("select count(*) from 凭证 where %1=?").arg(db.dialect().monthOf(QStringLiteral("入账日期"))),
                          {bench::kMonth})
                    .toLongLong(),
                t.nsecsElapsed() / 1e9);
    return 0;
}

int screen(const QString& dir) {
    Database db = Database::open(setPath(dir), Database::Kind::AccountSet);
    const QString month = db.dialect().monthOf(QStringLiteral("入账日期"));
    const QueryCondition worked{QStringLiteral("month(入账日期)=12"), month + QStringLiteral("=?"), {bench::kMonth}, {}, {bench::kMonth}};
    GridModel model;
    model.setEditable(false);
    GridView view;
    view.setGridModel(&model);
    view.resize(1200, 700);
    view.show();
    QApplication::processEvents();
    int lines = 0;
    const double floor = medianMs([&] { drain(db, kJournalSql.arg(month), {bench::kMonth}); }, 3);
    const double firstFloor = medianMs(
        [&] {
            drain(db, JournalReader::monthBlockSql(db.dialect(), worked.sql, false, JournalReader::kFirstBlock),
                  {bench::kMonth, bench::kMonth});
        },
        3);
    const double read = medianMs([&] { journal(db, worked); }, 3);
    // The first screen as the window shows it: the first block read, the grid taking it, the first paint.
    const double first = medianMs(
        [&] {
            JournalReader reader(db, worked);
            reader.readMore(JournalReader::kFirstBlock);
            reader.publish();
            model.setReport(reader.rows());
            view.scrollToTop();
            view.viewport()->grab();
        },
        3);
    std::printf("流水账 first screen %.1f ms, its bare statement %.1f ms, ratio %.2f\n", first, firstFloor,
                firstFloor > 0 ? first / firstFloor : 0.0);
    // The whole month in the grid for the paging below, grown block by block as the window grows it: the
    // longest block is the longest the window is busy between two key presses.
    {
        JournalReader reader(db, worked);
        reader.readMore(JournalReader::kFirstBlock);
        reader.publish();
        model.setReport(reader.rows());
        QElapsedTimer all, one;
        all.start();
        double longest = 0;
        int blocks = 0;
        while (!reader.atEnd()) {
            one.start();
            reader.readMore(JournalReader::kBlock);
            model.growReport(reader.pending(), [&] { reader.publish(); });
            QApplication::processEvents();
            longest = std::max(longest, one.nsecsElapsed() / 1e6);
            ++blocks;
        }
        lines = model.rows() - 1;
        std::printf("流水账 grown by %d blocks in %.1f ms, the longest block %.1f ms\n", blocks, all.nsecsElapsed() / 1e6,
                    longest);
    }
    // Paging down: each step scrolls a screen and paints it.
    const int steps = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < steps; ++i) {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + view.verticalScrollBar()->pageStep());
        view.viewport()->grab();
    }
    const double page = t.nsecsElapsed() / 1e6 / steps;
    std::printf("流水账 of %d lines: the whole read %.1f ms, bare SQL %.1f ms, ratio %.2f; a page down %.2f ms; "
                "peak %ld MB\n",
                lines, read, floor, floor > 0 ? read / floor : 0.0, page, peakMb());
    return first < 300 ? 0 : 2;
}

int exportYear(const QString& dir) {
    Database db = Database::open(setPath(dir), Database::Kind::AccountSet);
    const QueryCondition year{QStringLiteral("科目编码>'0'"), QStringLiteral("科目编码>?"), {QStringLiteral("0")}, {}};
    const QString path = dir + QStringLiteral("/journal.xlsx");
    QElapsedTimer t;
    t.start();
    const ReportRows rows = journal(db, year);
    const double read = t.nsecsElapsed() / 1e6;
    writeWorkbook(path, QStringLiteral("流水账"), rows);
    const double all = t.nsecsElapsed() / 1e6;
    std::printf("流水账 of %d lines into a workbook of %.1f MB: read %.0f ms, all %.0f ms; peak %ld MB\n", rows.rowCount(),
                QFileInfo(path).size() / 1048576.0, read, all, peakMb());
    QFile::remove(path);
    return peakMb() < 200 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_journal make|screen|export DIR [month lines] [all lines]\n");
        return 1;
    }
    try {
        const QString dir = args.at(2);
        if (args.at(1) == QLatin1String("make"))
            return make(dir, (args.size() > 3 ? args.at(3).toInt() : 100000) / 4 * 4,
                        args.size() > 4 ? args.at(4).toInt() : 1000000);
        if (args.at(1) == QLatin1String("screen")) return screen(dir);
        if (args.at(1) == QLatin1String("export")) return exportYear(dir);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const SpreadsheetError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 1;
}
