/*
 * Exercises GridModel, a table model whose row 0 holds the header texts and whose body starts at
 * row 1, together with GridView, which shows it and hides that row. Writes made through setText,
 * setNumber and setBody stay silent, while setData, the path editors use, emits cellEdited with
 * the row and column. Per-column roles for check, drop-down list and amount shape the display and
 * edit data. Per-cell backgrounds and notes shift when rows are inserted or removed. Some slots
 * drive a shown view with key clicks, so the test runs under QTEST_MAIN rather than the guiless
 * form.
 */
#include "platform/GridModel.h"
#include "platform/GridView.h"
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

using namespace tavrin;

class GridTest : public QObject {
    Q_OBJECT
private slots:
    // The windows tell the user's edits from their own writes by this signal alone.
    void onlyUserEditsSignal() {
        GridModel m;
        m.setHeader({"a", "b"});
        m.setRowCount(3);
        QSignalSpy spy(&m, &GridModel::cellEdited);
        m.setText(1, 0, "program");
        m.setNumber(2, 1, 4.5);
        m.setBody({{"x", "y"}});
        QCOMPARE(spy.count(), 0);
        // setData with EditRole returns true and emits exactly once, carrying row 1 and column 1
        // as its two arguments.
        QVERIFY(m.setData(m.index(1, 1), "typed", Qt::EditRole));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(0).at(1).toInt(), 1);
        QCOMPARE(m.text(1, 1), QStringLiteral("typed"));
    }

    void numbersReadBack_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<double>("number");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("text") << "abc" << 0.0;
        QTest::newRow("grouped") << "1,234.5" << 1234.5;
        QTest::newRow("negative") << "-7" << -7.0;
    }
    void numbersReadBack() {
        QFETCH(QString, cell);
        QFETCH(double, number);
        GridModel m;
        m.setHeader({"a"});
        m.appendRow({cell});
        // number() parses the cell text as an amount: grouped text is read, and empty or
        // non-numeric text yields 0. setNumber of 0.1 + 0.2 must read back as exactly 0.3, so the
        // value is stored rounded.
        QCOMPARE(m.number(1, 0), number);
        m.setNumber(1, 0, 0.1 + 0.2);
        QCOMPARE(m.number(1, 0), 0.3);
    }

    void checkColumnsAndUserTicks() {
        GridModel m;
        m.setHeader({"名", "流量"});
        // In a check column the text "1" means ticked and empty means unticked. A user tick
        // through CheckStateRole writes "1" and counts as a user edit.
        m.setCheckColumn(1);
        m.appendRow({"1001", "1"});
        m.appendRow({"1002", ""});
        QVERIFY(m.isChecked(1, 1));
        QVERIFY(!m.isChecked(2, 1));
        QVERIFY(m.flags(m.index(1, 1)) & Qt::ItemIsUserCheckable);
        QSignalSpy spy(&m, &GridModel::cellEdited);
        m.setData(m.index(2, 1), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m.text(2, 1), QStringLiteral("1"));
        QCOMPARE(m.data(m.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("流量"));
    }

    // Colours follow their rows when rows are inserted or removed above them.
    void backgroundsMoveWithRows() {
        GridModel m;
        m.setHeader({"a"});
        for (int i = 0; i < 4; ++i) m.appendRow({QString::number(i)});
        m.setBackground(3, 0, Qt::red);
        // Inserting at row 1 pushes the red cell from row 3 to row 4. Removing rows 1 and 2 then
        // brings it to row 2, and that row's text "2" shows the text moved along with the colour.
        m.insertRowAt(1);
        QCOMPARE(m.background(4, 0), QColor(Qt::red));
        QVERIFY(!m.background(3, 0).isValid());
        m.removeRowRange(1, 2);
        QCOMPARE(m.background(2, 0), QColor(Qt::red));
        QCOMPARE(m.text(2, 0), QStringLiteral("2"));
        m.removeRowAt(0); // the header row cannot be removed
        QCOMPARE(m.text(0, 0), QStringLiteral("a"));
    }

    // A drop-down cell once set could not be emptied again: its list offered only the items.
    void dropDownCellCanBeEmptiedByKeys() {
        GridModel m;
        m.setHeader({"序号", "凭证显示"});
        // Home on the open box must pick an entry that commits an empty text, so the list offers
        // an empty choice besides its items. The commit is queued, so QTRY_COMPARE lets the event
        // loop run.
        m.setListColumn(1, {"主项目名称", "资产名称"});
        m.setBody({{"1#", "资产名称"}, {"2#", "旧的文字"}});
        GridView v;
        v.setGridModel(&m);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QSignalSpy spy(&m, &GridModel::cellEdited);
        v.setCurrentCell(1, 1);
        QTest::keyClick(&v, Qt::Key_F2);
        auto* box = v.findChild<QComboBox*>();
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("资产名称"));
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(m.text(1, 1), QString()); // the delegate commits queued
        QCOMPARE(spy.count(), 1);

        // A text that is not an item survives opening and leaving the cell.
        v.setCurrentCell(2, 1);
        QTest::keyClick(&v, Qt::Key_F2);
        box = v.findChild<QComboBox*>();
        QVERIFY(box);
        // Return without moving in the list must leave a text that is not an item unchanged.
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!v.findChild<QComboBox*>() || !v.findChild<QComboBox*>()->isVisible());
        QCOMPARE(m.text(2, 1), QStringLiteral("旧的文字"));
    }

    void amountColumnsAndNotesAreDisplayOnly() {
        GridModel m;
        m.setHeader({"科目编码", "借方"});
        m.setAmountColumn(1);
        // Amount columns show readable numbers grouped and right-aligned, but EditRole returns the
        // stored text. Unreadable text is shown as typed, and empty stays empty.
        m.setBody({{"1001", "1234567.5"}, {"1002", "5元"}, {"1003", ""}});
        auto shown = [&m](int r, int c) { return m.data(m.index(r, c), Qt::DisplayRole).toString(); };
        QCOMPARE(shown(1, 1), QStringLiteral("1,234,567.5"));
        QCOMPARE(shown(2, 1), QStringLiteral("5元")); // unreadable: shown as typed
        QCOMPARE(shown(3, 1), QString());
        QCOMPARE(m.data(m.index(1, 1), Qt::EditRole).toString(), QStringLiteral("1234567.5"));
        QCOMPARE(m.data(m.index(1, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        // A note is shown after the cell text with two spaces between them, but text() omits it.
        // Notes move down with an inserted row and go with a removed one.
        m.setCellNote(2, 0, "银行存款");
        QCOMPARE(shown(2, 0), QStringLiteral("1002  银行存款"));
        QCOMPARE(m.text(2, 0), QStringLiteral("1002"));
        m.insertRowAt(1);
        QCOMPARE(m.cellNote(3, 0), QStringLiteral("银行存款"));
        m.removeRowAt(3);
        QVERIFY(m.cellNote(3, 0).isEmpty());
    }

    void viewHidesHeaderRowAndReportsSelection() {
        GridModel m;
        m.setHeader({"a", "b"});
        GridView v;
        v.setGridModel(&m);
        // The body is set after the view is attached, yet row 0 ends up hidden, so the view reacts
        // to changes in the model.
        m.setBody({{"1", "x"}, {"2", "y"}, {"3", "z"}});
        QVERIFY(v.isRowHidden(0));
        QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("b"));
        v.setCurrentCell(2, 0);
        QCOMPARE(v.currentRow(), 2);
        v.selectionModel()->select(QItemSelection(m.index(1, 0), m.index(3, 1)), QItemSelectionModel::ClearAndSelect);
        // A selection from cell (1,0) to cell (3,1) is reported as the row pair 1 to 3.
        QCOMPARE(v.selectedRowRange(), std::make_pair(1, 3));
        int seen = 0;
        // The handler records every key it sees and returns true only for F3.
        v.setKeyHandler([&](int key, Qt::KeyboardModifiers) {
            seen = key;
            return key == Qt::Key_F3;
        });
        QTest::keyClick(&v, Qt::Key_F3);
        QCOMPARE(seen, int(Qt::Key_F3));
    }
};

QTEST_MAIN(GridTest)
#include "GridTest.moc"
