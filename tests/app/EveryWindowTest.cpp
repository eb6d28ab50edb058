// Every window of the main menu opens on a year of books without an error, computes what it shows, and on a
// server set shows the same cells, to the cent, as the same books in a file set.
#include "app/Tasks.h"
#include "books/Books.h"
#include "books/DetailLedger.h"
#include "demo/DemoCompany.h"
#include "ledger/MonthClosing.h"
#include "platform/GridView.h"
#include "store/SetTransfer.h"
#include "support/Fixture.h"
#include <QAction>
#include <QPushButton>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
const char* const kWindows[] = {"科目",     "项目",     "流量",     "用户",       "期初",       "资产",
                                "期初资产", "工作量",   "折旧表",   "凭证",       "凭证打印",   "资产负债表",
                                "利润表",   "现金流量表", "明细账", "汇总表",     "流水账",     "科目余额表",
                                "科目汇总表", "流量明细表", "总账",     "现金日记账", "银行日记账",
                                "多栏账",   "数量金额账"};

// Opens the window of `caption` as the main menu does, lets it compute (its search buttons and 计算), and
// returns every cell of every grid it shows, one line per row.
QStringList openAndRead(AppContext& ctx, TestNavigator& navigator, const QString& caption) {
    TaskRegistry tasks;
    registerAllTasks(tasks);
    QStringList cells;
    navigator.onNextOpen([&](QDialog& w) -> int {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->objectName().startsWith(QStringLiteral("搜索")) && b->isEnabled()) b->click();
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == QStringLiteral("计算") && a->isEnabled()) a->trigger();
        for (GridView* v : w.findChildren<GridView*>()) {
            const GridModel* m = v->gridModel();
            if (!m) continue;
            cells << v->objectName();
            for (int r = 0; r < m->rows(); ++r) {
                QStringList row;
                for (int c = 0; c < m->columns(); ++c) row << m->text(r, c);
                cells << row.join(QLatin1Char('|'));
            }
        }
        return QDialog::Rejected;
    });
    const TaskCommand* cmd = tasks.find(caption);
    if (!cmd) return {QStringLiteral("no window ") + caption};
    (*cmd)(ctx, nullptr);
    return cells;
}
QStringList cellsOf(const ReportRows& rows) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < rows.columnCount(); ++c) row << rows.text(r, c);
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// The books that need a condition, as the query dialog hands them one: the whole year of the demo books.
QStringList queriedBook(const Database& db, const QString& book, const QString& fields) {
    const QueryCondition all{QStringLiteral("科目编码 like 1%"), QStringLiteral("科目编码 like ?"), {QStringLiteral("%")}, {}};
    if (book == QStringLiteral("明细账"))
        return cellsOf(detailLedger(db, {all, 1, 12, fields.split(QLatin1Char(','))}).rows);
    if (book == QStringLiteral("汇总表")) return cellsOf(summaryTable(db, {all, fields, 1, 12}));
    return cellsOf(journal(db, all));
}
} // namespace

class EveryWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountSetFixture> m_set;
    // The same books in a file set, to hold a server set's windows against (server runs only).
    QTemporaryDir m_fileDir;
    TestServices m_fileServices;
    std::unique_ptr<AppContext> m_fileSet;

private slots:
    void initTestCase() {
        AccountSetOptions options;
        options.name = Demo::setName();
        options.company = QStringLiteral("华新商贸有限公司");
        options.startYear = 2026;
        m_set = std::make_unique<AccountSetFixture>(options);
        m_set->ctx().mainSize = QSize(1280, 800);
        Demo::fillDemoBooks(m_set->db(), options.startYear, noProgress());
        m_set->login().currentPeriod = computeCurrentPeriod(m_set->db(), 1);
        QCOMPARE(m_set->login().currentPeriod, 12);
        if (!m_set->onServer()) return;
        Database file = Database::create(m_fileDir.filePath(QStringLiteral("same.mdb")), Database::Kind::AccountSet);
        SetTransfer::copyTables(m_set->db(), file);
        QVERIFY(SetTransfer::differingTables(m_set->db(), file).isEmpty());
        m_fileSet = std::make_unique<AppContext>(m_fileServices.services(), m_set->home().registry(), std::move(file),
                                                 m_set->login());
        m_fileSet->mainSize = m_set->ctx().mainSize;
    }
    void cleanupTestCase() {
        m_fileSet.reset();
        m_set.reset();
    }

    void opensWithoutError_data() {
        QTest::addColumn<QString>("caption");
        for (const char* c : kWindows) QTest::newRow(c) << QString::fromUtf8(c);
    }
    void opensWithoutError() {
        QFETCH(QString, caption);
        m_set->messages().clear();
        const int opened = int(m_set->navigator().openedNames().size());
        const QStringList cells = openAndRead(m_set->ctx(), m_set->navigator(), caption);
        QCOMPARE(m_set->navigator().openedNames().size(), opened + 1);
        // What a window says when it is done (计算完毕, 试算平衡) is fine; a refusal or a failure is not.
        for (const auto& m : m_set->messages().shown())
            QVERIFY2(m.icon != Messages::Icon::Error && m.icon != Messages::Icon::Warning, qPrintable(m.text));
        qInfo("%s: %d grid lines", qPrintable(caption), int(cells.size()));
        if (!m_fileSet) return;
        m_fileServices.messages.clear();
        const QStringList inFile = openAndRead(*m_fileSet, m_fileServices.navigator, caption);
        QCOMPARE(m_fileServices.messages.texts(), m_set->messages().texts());
        for (int i = 0; i < std::min(cells.size(), inFile.size()); ++i)
            QVERIFY2(cells.at(i) == inFile.at(i),
                     qPrintable(QStringLiteral("line %1\nserver: %2\nfile:   %3").arg(i).arg(cells.at(i), inFile.at(i))));
        QCOMPARE(cells.size(), inFile.size());
    }

    // The books a user fills through the query dialog, over every line of the year, grouped by each code.
    void queriedBooksAgree_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("fields");
        QTest::newRow("明细账") << "明细账" << "科目编码";
        QTest::newRow("汇总表 by project") << "汇总表" << "科目编码,主项目编码";
        QTest::newRow("汇总表 by every code") << "汇总表" << "科目编码,资产编码,主项目编码,次项目编码";
        QTest::newRow("流水账") << "流水账" << "科目编码";
    }
    void queriedBooksAgree() {
        QFETCH(QString, book);
        QFETCH(QString, fields);
        const QStringList cells = queriedBook(m_set->db(), book, fields);
        QVERIFY(cells.size() > 20);
        if (!m_fileSet) return;
        const QStringList inFile = queriedBook(m_fileSet->db(), book, fields);
        for (int i = 0; i < std::min(cells.size(), inFile.size()); ++i)
            QVERIFY2(cells.at(i) == inFile.at(i),
                     qPrintable(QStringLiteral("line %1\nserver: %2\nfile:   %3").arg(i).arg(cells.at(i), inFile.at(i))));
        QCOMPARE(cells.size(), inFile.size());
    }
};

QTEST_MAIN(EveryWindowTest)
#include "EveryWindowTest.moc"
