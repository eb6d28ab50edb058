// The voucher window on a year of 1,000,000 lines, as the user meets it: opening the window, PgUp and PgDn,
// saving a voucher, and the query dialog's whole-year query, each timed through the window and beside the
// bare SQL the same step cannot do without (its floor). Two years are built: 50,000 vouchers of 20 lines
// (realistic books) and 1,000,000 vouchers of one line (the worst case for a query's result).
// Usage: QT_QPA_PLATFORM=offscreen ./bench/vouchers/bench_voucher_window [lines in the year]
#include "../BenchTiming.h"
#include "books/QueryBuilder.h"
#include "ledger/LedgerStore.h"
#include "store/Dialect.h"
#include "support/Fixture.h"
#include "vouchers/VoucherBrowser.h"
#include "vouchers/VoucherWindow.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tavrin;
using tavrin::bench::median;
using tavrin::bench::timeMs;

namespace {
constexpr int kRuns = 11;
int failures = 0;

// Runs a select to its end, reading every column, as any caller of it must.
void drain(const Database& db, const QString& sql, const Params& params) {
    int columns = -1; // QSqlQuery::record() builds a record each time: asked once
    db.forEach(sql, params, [&](const QSqlQuery& q) {
        if (columns < 0) columns = q.record().count();
        for (int i = 0; i < columns; ++i)
            q.value(i);
        return true;
    });
}

void report(const char* what, double ours, double floor, double limitMs) {
    const bool over = ours > limitMs;
    if (over) ++failures;
    std::printf("  %-44s %8.1f ms   floor %8.1f ms   ratio %6.2f   %s %.0f ms\n", what, ours, floor,
                floor > 0 ? ours / floor : 0.0, over ? "OVER" : "under", limitMs);
    std::fflush(stdout);
}

// A year written by the engine itself: `perVoucher` lines to a voucher, the vouchers spread evenly over
// the twelve months and numbered from 1 in each; every seventh line unaudited.
void generateYear(Database& db, int lines, int perVoucher) {
    const int perMonth = (lines + 11) / 12;
    // Tokens, not QString::arg: the printf patterns hold "%02d", which arg would read as a place marker.
    QString sql = QStringLiteral(
        "with recursive c(i) as (select 0 union all select i+1 from c where i < LAST) "
        "insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, 贷方金额, 附件, 制单编号, "
        "主项目编码, 记账编号, 审核编号) "
        "select (i % PM) / PV + 1, printf('2024-%02d-%02d', i / PM + 1, 1 + (i % PM / PV) % 28), "
        "'摘要' || (i % 997), case when i % PV = PV - 1 then '1002' else '1001' end, "
        "case when i % PV = PV - 1 then 0 else 10 end, case when i % PV = PV - 1 then 10 * (PV - 1) "
        "else 0 end, 1, '001', case when i % 3 = 0 then 'P01' end, '001', "
        "case when i % 7 = 0 then null else '001' end from c");
    sql.replace(QStringLiteral("LAST"), QString::number(lines - 1))
        .replace(QStringLiteral("PM"), QString::number(perMonth))
        .replace(QStringLiteral("PV"), QString::number(perVoucher));
    db.execute(sql);
    db.execute(QStringLiteral("ANALYZE"));
}

VoucherLine line(const QString& account, const QString& code, const QString& debit, const QString& credit) {
    VoucherLine l;
    l.summary = QStringLiteral("采购办公用品");
    l.account = account;
    l.aux[AuxAccountCode] = code;
    l.debit = debit;
    l.credit = credit;
    return l;
}

// 19 debit lines and the credit that balances them.
QVector<VoucherLine> twentyLines() {
    QVector<VoucherLine> lines;
    for (int i = 0; i < 19; ++i)
        lines << line(QStringLiteral("库存现金"), QStringLiteral("1001"), QStringLiteral("10.00"), {});
    lines << line(QStringLiteral("银行存款"), QStringLiteral("1002"), {}, QStringLiteral("190.00"));
    return lines;
}

void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
}

// Opening, PgUp/PgDn and saving on the year in `f`.
void timeWindow(test::AccountSetFixture& f) {
    Database& db = f.db();
    const QString month = voucherMonth(db.dialect());
    const int period = f.login().currentPeriod;

    // Opening: what the user waits for between the click and a window that takes typing.
    QVector<double> open, openFloor;
    for (int run = 0; run < kRuns; ++run) {
        open << timeMs([&] {
            VoucherWindow w(f.ctx());
            w.show();
            QApplication::processEvents();
        });
        openFloor << timeMs([&] {
            drain(db, QStringLiteral("select max(凭证编号) from 凭证 where %1=?").arg(month), {period});
        });
    }
    report("open the window", median(open), median(openFloor), 100);

    VoucherWindow w(f.ctx());
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    if (!QApplication::focusWidget()) w.lineView()->setFocus();
    // The first PgUp goes from the new voucher to the month's last one; the walk goes on from there.
    press(Qt::Key_PageUp);
    const QString loadSql = QStringLiteral("select v.*, k.科目名称 from 凭证 v left join 科目 k on k.科目编码=v.科目编码 "
                                           "where v.凭证编号=? and %1=?")
                                .arg(voucherMonth(db.dialect(), QStringLiteral("v")));
    for (const auto& [key, label] : {qMakePair(int(Qt::Key_PageUp), "PgUp (previous voucher)"),
                                     qMakePair(int(Qt::Key_PageDown), "PgDn (next voucher)")}) {
        QVector<double> ours, floor;
        for (int run = 0; run < kRuns; ++run) {
            const int before = w.loadedVoucherNumber();
            ours << timeMs([&] { press(key); });
            if (w.loadedVoucherNumber() == before) {
                std::printf("  %s did not move at once (still %d)\n", label, before);
                ++failures;
            }
            const int n = w.loadedVoucherNumber();
            floor << timeMs([&] {
                drain(db, QStringLiteral("select max(凭证编号) from 凭证 where %1=? and 凭证编号<?").arg(month),
                      {period, n + 1});
                drain(db, loadSql, {n, period});
            });
        }
        report(label, median(ours), median(floor), 100);
    }

    // Saving a new voucher of 20 lines from the window: reading the lines, the checks and the inserts.
    QVector<double> save, saveFloor;
    int bareNumber = 900000;
    for (int run = 0; run < kRuns; ++run) {
        w.showDraft(twentyLines());
        const int before = db.scalar(QStringLiteral("select count(*) from 凭证")).toInt();
        save << timeMs([&] { w.dispatch(QStringLiteral("保存")); });
        if (db.scalar(QStringLiteral("select count(*) from 凭证")).toInt() != before + 20) {
            std::printf("  save stored nothing: %s\n", qPrintable(f.messages().lastText()));
            ++failures;
            return;
        }
        saveFloor << timeMs([&] {
            Transaction tx(db, Transaction::Mode::Immediate);
            drain(db, QStringLiteral("select max(凭证编号) from 凭证 where %1=?").arg(month), {period});
            QSqlQuery q(db.connection());
            q.prepare(QStringLiteral("insert into 凭证 (凭证编号, 凭证摘要, 科目编码, 借方金额, 贷方金额, 入账日期, "
                                     "附件, 制单编号) values (?,?,?,?,?,?,?,?)"));
            ++bareNumber;
            for (int i = 0; i < 20; ++i) {
                for (const QVariant& v : {QVariant(bareNumber), QVariant(QStringLiteral("采购办公用品")),
                                          QVariant(i < 19 ? QStringLiteral("1001") : QStringLiteral("1002")),
                                          QVariant(i < 19 ? 10.0 : 0.0), QVariant(i < 19 ? 0.0 : 190.0),
                                          QVariant(QStringLiteral("2024-01-15")), QVariant(0),
                                          QVariant(QStringLiteral("001"))})
                    q.addBindValue(v);
                q.exec();
            }
            tx.commit();
        });
    }
    report("save a 20-line voucher", median(save), median(saveFloor), 100);
    w.close();
}

// The query dialog's whole-year query (期间 >= 1), from 查询 in the dialog to the first voucher shown.
void timeQuery(test::AccountSetFixture& f, const char* label, double limitMs) {
    Database& db = f.db();
    const QVector<QueryField> fields = voucherQueryFields(db);
    const FragmentResult r = buildFragment(QStringLiteral("期间"), QStringLiteral(">="), QStringLiteral("1"),
                                           fields, db.dialect());
    const QueryCondition cond = joinFragments({*r.fragment});
    const QStringList bareForms = {
        VoucherBrowser::querySql(db.dialect(), cond.sql, true),
        QStringLiteral("select distinct 凭证编号, 入账日期 from 凭证 where %1").arg(cond.sql),
        QStringLiteral("select distinct 凭证编号, 入账日期 from 凭证 not indexed where %1").arg(cond.sql)};
    VoucherWindow w(f.ctx());
    f.navigator().keepAlive(&w);
    w.show();
    QVector<double> ours, floor;
    int found = 0;
    for (int run = 0; run < 5; ++run) {
        f.navigator().onNextOpen([](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("字段名组合框"))->setCurrentText(QStringLiteral("期间"));
            d.findChild<QComboBox*>(QStringLiteral("比较符组合框"))->setCurrentText(QStringLiteral(">="));
            d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"))->setText(QStringLiteral("1"));
            d.findChild<QPushButton*>(QStringLiteral("添加条件按钮"))->click();
            d.findChild<QPushButton*>(QStringLiteral("查询按钮"))->click();
            return d.result();
        });
        w.newVoucher();
        ours << timeMs([&] { w.dispatch(QStringLiteral("查询")); });
        if (!w.inQueryMode()) {
            std::printf("  query found nothing: %s\n", qPrintable(f.messages().lastText()));
            ++failures;
            return;
        }
        // The floor is the engine's own stepping through the bare forms' rows, no value objects made.
        double best = 1e12;
        for (const QString& sql : bareForms)
            best = std::min(best, timeMs([&] {
                qint64 sink = 0;
                db.forEachFast(sql, cond.params, [&](const FastRow& row) { return sink += row.integer(0), true; });
                if (sink < 0) std::printf("?");
            }));
        floor << best;
        found = int(VoucherBrowser::find(db, cond).size());
    }
    report(qPrintable(QStringLiteral("%1: 期间>=1 finds %2").arg(QString::fromUtf8(label)).arg(found)), median(ours),
           median(floor), limitMs);
    w.close();
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int lines = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 1000000;
    {
        test::AccountSetFixture f;
        const double ms = timeMs([&] { generateYear(f.db(), lines, 20); });
        std::printf("%d lines in vouchers of 20 lines (%.0f ms to build):\n", lines, ms);
        timeWindow(f);
        timeQuery(f, "query of 20-line vouchers", 300);
    }
    {
        test::AccountSetFixture f;
        const double ms = timeMs([&] { generateYear(f.db(), lines, 1); });
        std::printf("%d one-line vouchers (%.0f ms to build):\n", lines, ms);
        timeWindow(f);
        timeQuery(f, "query of one-line vouchers", 500);
    }
    std::printf("%s\n", failures ? "SOME STEPS OVER THEIR LIMIT" : "every step under its limit");
    return failures ? 2 : 0;
}
