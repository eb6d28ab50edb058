#include "ledger/LedgerStore.h"
#include "store/Dialect.h"
#include "support/Fixture.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;
Q_DECLARE_METATYPE(tavrin::LedgerLine)
Q_DECLARE_METATYPE(QVector<tavrin::LedgerLine>)

namespace {
LedgerLine line(const char* account, qint64 debitCents, qint64 creditCents, int row = 0) {
    LedgerLine l;
    l.row = row;
    l.accountCode = QString::fromUtf8(account);
    l.debit = Money::fromCents(debitCents);
    l.credit = Money::fromCents(creditCents);
    return l;
}

Voucher voucher(int number, QVector<LedgerLine> lines, bool typed = false) {
    Voucher v;
    v.number = number;
    v.date = QDate(2024, 1, 15);
    v.numberTyped = typed;
    v.lines = std::move(lines);
    return v;
}

LedgerUser writer() {
    return {QStringLiteral("001"), 2024, 1, 1};
}

int storedLines(Database& db, int number = 0) {
    if (number == 0) return db.scalar(QStringLiteral("select count(*) from 凭证")).toInt();
    return db.scalar(QStringLiteral("select count(*) from 凭证 where 凭证编号=?"), {number}).toInt();
}
} // namespace

class LedgerStoreTest : public QObject {
    Q_OBJECT
private slots:
    // The store checks the voucher itself, inside its transaction: a caller that skipped every check cannot
    // store an unbalanced voucher or one on an account that does not exist.
    void saveRefusesWhatTheCallerDidNotCheck_data() {
        QTest::addColumn<QVector<LedgerLine>>("lines");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unbalanced by a cent") << QVector<LedgerLine>{line("1001", 10001, 0), line("1002", 0, 10000)}
                                              << "借贷不平";
        QTest::newRow("unknown account") << QVector<LedgerLine>{line("1001", 100, 0), line("9999", 0, 100)}
                                         << "科目未添,保存失败";
        QTest::newRow("both sides on one line") << QVector<LedgerLine>{line("1001", 100, 100)}
                                                << "金额不能全添,保存失败";
    }
    void saveRefusesWhatTheCallerDidNotCheck() {
        QFETCH(QVector<LedgerLine>, lines);
        QFETCH(QString, refusal);
        AccountSetFixture f;
        const SaveResult r = saveVoucher(f.db(), voucher(1, lines), writer());
        QVERIFY(!r.outcome.ok);
        QCOMPARE(r.outcome.text, refusal);
        QCOMPARE(storedLines(f.db()), 0);
    }

    void unknownProjectIsNamedWithItsLine() {
        AccountSetFixture f;
        LedgerLine second = line("1002", 0, 100, 3);
        second.primaryCode = QStringLiteral("P9");
        const SaveResult r = saveVoucher(f.db(), voucher(1, {line("1001", 100, 0, 1), second}), writer());
        QCOMPARE(r.outcome.text, QStringLiteral("第3行的主项目编码“P9”不存在,保存失败"));
    }

    // Two people were offered the same number: the second save takes the next free one and says so; a number
    // the user typed is never changed behind his back.
    void proposedNumberGivesWayTypedNumberIsRefused() {
        AccountSetFixture f;
        const QVector<LedgerLine> lines{line("1001", 100, 0), line("1002", 0, 100)};
        QCOMPARE(saveVoucher(f.db(), voucher(1, lines), writer()).number, 1);
        const SaveResult second = saveVoucher(f.db(), voucher(1, lines), writer());
        QVERIFY(second.outcome.ok);
        QCOMPARE(second.number, 2);
        QCOMPARE(second.outcome.text, QStringLiteral("凭证已保存为 2 号"));
        QCOMPARE(storedLines(f.db(), 2), 2);
        const SaveResult typed = saveVoucher(f.db(), voucher(1, lines, true), writer());
        QVERIFY(!typed.outcome.ok);
        QCOMPARE(typed.outcome.text, QStringLiteral("凭证号重复"));
        QCOMPARE(storedLines(f.db()), 4);
    }

    // Lines of zero are not stored; a voucher of nothing but zeros is not stored at all and uses no number.
    void zeroLinesAreLeftOut() {
        AccountSetFixture f;
        const SaveResult r =
            saveVoucher(f.db(), voucher(1, {line("1001", 100, 0), line("1002", 0, 0), line("1002", 0, 100)}), writer());
        QVERIFY(r.outcome.ok);
        QCOMPARE(storedLines(f.db(), 1), 2);
        const SaveResult empty = saveVoucher(f.db(), voucher(2, {line("1001", 0, 0)}), writer());
        QVERIFY(!empty.outcome.ok);
        QCOMPARE(storedLines(f.db()), 2);
        QCOMPARE(nextVoucherNumber(f.db(), 1), 2);
    }

    // Sums of large amounts are exact through the stored doubles: the stored voucher balances to the cent.
    void largeAmountsKeepTheirCents() {
        AccountSetFixture f;
        const qint64 big = 999'999'999'999'99; // 9,999,999,999,999.99
        QVERIFY(saveVoucher(f.db(), voucher(1, {line("1001", big, 0), line("1002", 0, big - 1), line("1002", 0, 1)}),
                            writer())
                    .outcome.ok);
        const auto rows = f.db().query(QStringLiteral("select 借方金额, 贷方金额 from 凭证 order by 贷方金额"));
        Money debit, credit;
        for (const DbRow& r : rows) {
            debit += Money::fromStored(r.number(0));
            credit += Money::fromStored(r.number(1));
        }
        QCOMPARE(debit.cents(), big);
        QCOMPARE(credit, debit);
    }

    // The four marks as one table: each batch changes only the lines it is about, and refuses in the order
    // the bookkeeper knows from the menu.
    void marksOfAPeriod() {
        AccountSetFixture f;
        const QVector<LedgerLine> lines{line("1001", 100, 0), line("1002", 0, 100)};
        for (int n = 1; n <= 3; ++n)
            QVERIFY(saveVoucher(f.db(), voucher(n, lines), writer()).outcome.ok);
        QCOMPARE(markCandidates(f.db(), Mark::Post, 1), 6);
        QCOMPARE(markPeriod(f.db(), Mark::Audit, 1, writer()).outcome.text,
                 QStringLiteral("审核失败,有凭证未记账,请先批量记账"));
        QVERIFY(markVoucher(f.db(), Mark::Post, 2, 1, writer()).ok);
        QCOMPARE(markPeriod(f.db(), Mark::Post, 1, writer()).rows, 4);
        QCOMPARE(markPeriod(f.db(), Mark::Audit, 1, writer()).rows, 6);
        QCOMPARE(markPeriod(f.db(), Mark::Unpost, 1, writer()).outcome.text,
                 QStringLiteral("取消记账失败,有凭证已审核,请先批量取消审核"));
        QCOMPARE(markVoucher(f.db(), Mark::Unpost, 1, 1, writer()).text,
                 QStringLiteral("凭证已审核,取消记账失败,请先取消审核"));
        QCOMPARE(markPeriod(f.db(), Mark::Unaudit, 1, writer()).rows, 6);
        QCOMPARE(markPeriod(f.db(), Mark::Unpost, 1, writer()).rows, 6);
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 凭证 where 记账编号 is not null or 审核编号 is not null"))
                     .toInt(),
                 0);
        QCOMPARE(markVoucher(f.db(), Mark::Audit, 9, 1, writer()).text, QStringLiteral("凭证未保存,审核失败,请先保存凭证"));
    }

    // A batch over a big month commits a few vouchers at a time: between two chunks another copy of the
    // program saves at once instead of waiting for the whole month, and what it saved meanwhile is left for
    // the next batch rather than marked unseen. Each voucher is marked and logged whole.
    void aBatchLetsOthersWriteBetweenChunks() {
        AccountSetFixture f;
        const QVector<LedgerLine> lines{line("1001", 100, 0), line("1002", 0, 100)};
        for (int n = 1; n <= 6; ++n)
            QVERIFY(saveVoucher(f.db(), voucher(n, lines), writer()).outcome.ok);
        Database other = f.db().openAgain();
        other.setBusyTimeout(200);
        QVector<int> seen;
        const BatchResult r = markPeriod(
            f.db(), Mark::Post, 1, writer(),
            [&](int done, int total) {
                seen << done;
                QCOMPARE(total, 12);
                if (done > 0 && done < total)
                    QVERIFY(saveVoucher(other, voucher(nextVoucherNumber(other, 1), lines), writer()).outcome.ok);
            },
            4);
        QVERIFY(r.outcome.ok);
        QCOMPARE(r.rows, 12);
        QCOMPARE(seen, (QVector<int>{0, 4, 8, 12}));
        QCOMPARE(markCandidates(f.db(), Mark::Post, 1), 4);
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 操作日志 where 操作='批量记账'")).toInt(), 6);
        QCOMPARE(f.db().scalar(QStringLiteral("select count(distinct 凭证编号) from 凭证 where 记账编号 is not null")).toInt(), 6);
    }

    // The month expression is written once: the store's is the one the indexes were built on.
    void monthExpressionIsTheIndexedOne() {
        AccountSetFixture f;
        const Dialect& d = f.db().dialect();
        QCOMPARE(voucherMonth(d), d.monthOf(QStringLiteral("入账日期")));
        QCOMPARE(voucherMonth(d, QStringLiteral("v")), d.monthOf(QStringLiteral("v.入账日期")));
    }
};

QTEST_MAIN(LedgerStoreTest)
#include "LedgerStoreTest.moc"
