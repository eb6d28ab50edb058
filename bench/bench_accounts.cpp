// Opening and searching the 科目 window over a chart of 5,000 accounts, beside the bare select that feeds it.
#include "masterdata/MasterDataWindows.h"
#include "support/Fixture.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#include <functional>

using namespace tavrin;

namespace {

constexpr int kAccounts = 5000;
constexpr int kRuns = 7;

// Best of several runs, in milliseconds: the floor of what the code costs, without the noise of a shared
// machine.
double best(const std::function<void()>& fn) {
    // Starting far above any real time means the first run always replaces it.
    double bestMs = 1e12;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        bestMs = std::min(bestMs, t.nsecsElapsed() / 1e6);
    }
    return bestMs;
}

// Replaces the chart with kAccounts rows in one transaction, reusing one prepared insert for every
// row.
void buildChart(Database& db) {
    static const char* const categories[] = {"资产", "负债", "权益", "成本", "收入", "损益"};
    Transaction tx(db);
    db.execute(QStringLiteral("delete from 科目"));
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral(
        "insert into 科目 (科目编码,科目名称,科目类别,流量,资产,数量,发票,主项目,次项目,凭证显示) "
        "values (?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < kAccounts; ++i) {
        // Accounts come in groups of 50. The first in each group is the four-digit top code, and
        // the rest append a two-digit suffix. For example, i=50 gives 1002 and i=51 gives 100201;
        // the last group's top is 1100.
        const int top = 1001 + i / 50;
        const QString code = i % 50 == 0
                                 ? QString::number(top)
                                 : QStringLiteral("%1%2").arg(top).arg(i % 50, 2, 10, QLatin1Char('0'));
        q.addBindValue(code);
        q.addBindValue(QStringLiteral("科目名称%1").arg(i));
        q.addBindValue(QString::fromUtf8(categories[i % 6]));
        // Bits 0 to 5 of i fill the six columns after 科目类别. For example, i=5 (binary 101) binds
        // 1,0,1,0,0,0.
        for (int f = 0; f < 6; ++f)
            q.addBindValue((i >> f) & 1);
        // Every seventh account gets a text in the last column; the rest get a null string.
        q.addBindValue(i % 7 == 0 ? QStringLiteral("主项目名称") : QString());
        // A failed insert throws before commit, so the transaction is left uncommitted.
        if (!q.exec()) throw DbError(QStringLiteral("insert failed"));
    }
    tx.commit();
}

void report(const char* what, double ms, double floorMs) {
    std::printf("%-40s %8.2f ms   %5.1f x the bare select\n", what, ms, floorMs > 0 ? ms / floorMs : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is chosen unless one is already set, so the window can be built
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::AccountSetFixture fixture;
    Database& db = fixture.db();
    buildChart(db);

    // Reads all ten columns of each row as strings, so every value is converted as the grid would
    // need it.
    auto bareSelect = [&](const QString& sql, const Params& params) {
        return best([&] {
            int n = 0;
            db.forEach(sql, params, [&](const QSqlQuery& q) {
                for (int c = 0; c < 10; ++c)
                    n += int(q.value(c).toString().size());
                return true;
            });
        });
    };
    const QString all =
        QStringLiteral("select 科目编码,科目名称,科目类别,流量,资产,数量,发票,主项目,次项目,凭证显示 "
                       "from 科目 order by 科目编码");
    const double floorAll = bareSelect(all, {});
    // Cuts `all` just before its ordering and appends the window's LIKE filter on code or name,
    // keeping the same order.
    const double floorSearch = bareSelect(
        all.left(all.indexOf(QStringLiteral(" order"))) +
            QStringLiteral(
                " where 科目编码 like ? escape '\\' or 科目名称 like ? escape '\\' order by 科目编码"),
        {QStringLiteral("%10%"), QStringLiteral("%10%")});

    // Each run builds and destroys a fresh window, so the set-up and the fill are timed together.
    const double open = best([&] { AccountsWindow w(fixture.ctx()); });
    AccountsWindow window(fixture.ctx());
    const int loaded = window.grid().model().rows();
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("科目编辑框"));
    const double searchAll = best([&] {
        box->clear();
        window.search();
    });
    int matched = 0;
    // One is subtracted for the header row, which the printed grid count includes.
    const double searchText = best([&] {
        box->setText(QStringLiteral("10"));
        window.search();
        matched = window.grid().model().rows() - 1;
    });
    const double floorFew = bareSelect(
        all.left(all.indexOf(QStringLiteral(" order"))) +
            QStringLiteral(
                " where 科目编码 like ? escape '\\' or 科目名称 like ? escape '\\' order by 科目编码"),
        {QStringLiteral("%1050%"), QStringLiteral("%1050%")});
    const double searchFew = best([&] {
        box->setText(QStringLiteral("1050"));
        window.search();
    });

    std::printf("科目 window, %d accounts (grid rows incl. header: %d; \"10\" fills %d rows)\n", kAccounts,
                loaded, matched);
    std::printf("%-40s %8.2f ms\n", "bare select, all rows", floorAll);
    std::printf("%-40s %8.2f ms\n", "bare select, like '%10%'", floorSearch);
    report("open the window (set-up + fill)", open, floorAll);
    report("search, empty box", searchAll, floorAll);
    report("search \"10\" (matches every row)", searchText, floorSearch);
    std::printf("%-40s %8.2f ms\n", "bare select, like '%1050%'", floorFew);
    report("search \"1050\" (a few dozen rows)", searchFew, floorFew);
    return 0;
}
