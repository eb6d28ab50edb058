// Numbers in the asset windows, typed and imported: what is not a number is refused with its row and
// column, and nothing is stored; a rate may be typed as a percentage.
#include "assets/AssetWindows.h"
#include "exchange/GridExchange.h"
#include "support/Fixture.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// Writes text in the edit role, the same way typing into the cell does, so the window's own
// parsing sees it.
void type(GridModel& m, int r, int c, const QString& text) {
    m.setData(m.index(r, c), text, Qt::EditRole);
}
int assets(Database& db) {
    return db.scalar(QStringLiteral("select count(*) from 资产")).toInt();
}
} // namespace

class TestAssetNumbers : public QObject {
    Q_OBJECT
private slots:
    // Each case breaks one cell of grid row 1, which the refusal calls 第1行. A rate of "5" is
    // refused because a rate is a share from 0 to 1; "5%" is accepted and stored as 0.05.
    void registerRefusesWhatIsNotANumber_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("quantity with a unit") << 4 << QStringLiteral("2台") << QStringLiteral("第1行的“数量”不是数字，保存失败");
        QTest::newRow("months with a unit") << 5 << QStringLiteral("60个月")
                                            << QStringLiteral("第1行的“总月份/工作量”不是数字，保存失败");
        QTest::newRow("months in words") << 5 << QStringLiteral("六十")
                                         << QStringLiteral("第1行的“总月份/工作量”不是数字，保存失败");
        QTest::newRow("rate above one") << 6 << QStringLiteral("5")
                                        << QStringLiteral("第1行的“残值率”应在0到1之间（5%即0.05），保存失败");
    }
    void registerRefusesWhatIsNotANumber() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        AccountSetFixture f;
        AssetRegisterWindow w(f.ctx());
        GridModel& m = w.grid().model();
        // A valid row is typed first and then one cell is overwritten, so only that cell can cause
        // the refusal.
        for (const auto& [c, t] : {std::pair{1, "A9"}, std::pair{4, "1"}, std::pair{5, "60"}, std::pair{6, "5%"},
                                   std::pair{7, "1"}})
            type(m, 1, c, QString::fromUtf8(t));
        type(m, 1, column, text);
        w.save();
        QCOMPARE(f.messages().lastText(), refusal);
        // The refusal stores nothing at all.
        QCOMPARE(assets(f.db()), 0);
    }

    // "5%" is read as the share 0.05, while quantity and months are stored as the plain numbers
    // typed.
    void registerStoresAPercentageAsAShare() {
        AccountSetFixture f;
        AssetRegisterWindow w(f.ctx());
        GridModel& m = w.grid().model();
        for (const auto& [c, t] : {std::pair{1, "A9"}, std::pair{4, "2"}, std::pair{5, "60"}, std::pair{6, "5%"},
                                   std::pair{7, "1"}})
            type(m, 1, c, QString::fromUtf8(t));
        w.save();
        QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕"));
        const DbRow row = f.db().query(QStringLiteral("select 数量, 总月份, 残值率 from 资产")).value(0);
        QCOMPARE(row.number(0), 2.0);
        QCOMPARE(row.number(1), 60.0);
        QCOMPARE(row.number(2), 0.05);
    }

    void openingAssetsImportRefusesWhatIsNotANumber_data() {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("refusal");
        // The opening cost is an amount: read by the money parser, as the voucher's amounts are.
        QTest::newRow("currency word") << QStringLiteral("12,000.00元") << QStringLiteral("第2行的年初原值“12,000.00元”不是数字,保存失败");
        QTest::newRow("NaN") << QStringLiteral("NaN") << QStringLiteral("第2行的年初原值“NaN”不是数字,保存失败");
        QTest::newRow("words") << QStringLiteral("六十") << QStringLiteral("第2行的年初原值“六十”不是数字,保存失败");
        // An amount is refused if it has more than two decimals, so 19.005 is rejected instead of
        // being rounded.
        QTest::newRow("half a cent") << QStringLiteral("19.005") << QStringLiteral("第2行的年初原值“19.005”有误:金额最多两位小数,保存失败");
    }
    void openingAssetsImportRefusesWhatIsNotANumber() {
        QFETCH(QString, cost);
        QFETCH(QString, refusal);
        AccountSetOptions o;
        o.startYear = 2008;
        o.startPeriod = 4;
        AccountSetFixture f(o);
        OpeningAssetsWindow w(f.ctx());
        GridModel& m = w.grid().model();
        // A valid opening asset whose cost carries a thousands separator, which the money parser
        // accepts.
        const QStringList good = {"B1", QStringLiteral("货车"), QStringLiteral("辆"), "1", "2007-01-01",
                                  "12,000.00", "0", "0", "60", "5%", "1", ""};
        // The second data row differs only in its code and its cost, so the refusal can only come
        // from the cost.
        QStringList bad = good;
        bad[0] = "B2";
        bad[5] = cost;
        // A sheet of one's own making: its first row has headers of its own, not the window's.
        const QStringList header = {"code", "name", "unit", "qty", "date", "cost", "dep", "work", "months", "rate",
                                    "method", "note"};
        // The header row is not counted, so good becomes row 1 and bad becomes row 2, the 第2行
        // named in the refusal.
        fillGridFromSheet(m, {header, good, bad}, ImportForm::Marker);
        w.grid().markImported();
        w.save();
        QCOMPARE(f.messages().lastText(), refusal);
        // The valid row is not stored either: one bad row stops the whole save.
        QCOMPARE(assets(f.db()), 0);
    }
};

QTEST_MAIN(TestAssetNumbers)
#include "tst_AssetNumbers.moc"
