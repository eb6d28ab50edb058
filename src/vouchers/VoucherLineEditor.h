#pragma once
// The lines of the 凭证 window: the line grid (高级表格1) and, row for row, the hidden auxiliary grid
// (高级表格2) as the text the user types, the totals under the amount columns, the account pick list and the
// auxiliary inputs of the current line, and the keyboard from cell to cell. It holds the voucher being typed
// as text only; the window turns that text into a voucher at its edge (VoucherLines) when it saves.
#include "VoucherBook.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QObject>
#include <functional>

class QLabel;
class QMenu;

namespace tavrin {

class AccountPickList;
class AuxiliaryPanel;

// The line grid as the form shows it: the account cell reads "code  path" (and the auxiliary name a loaded
// line displays after it), while the cell's text stays what the user typed or picked, which is what
// resolving, saving and the export read.
class VoucherLineGrid : public GridModel {
public:
    std::function<QString(int row)> accountShown;
    QVariant data(const QModelIndex& index, int role) const override;
};

class VoucherLineEditor : public QObject {
    Q_OBJECT
public:
    // Widgets are made as children of `host`, which lays out view(), totalsBar() and auxPanel().
    // `mayEdit` tells whether the shown voucher takes typing at all (its month open, not posted).
    VoucherLineEditor(AppContext& ctx, QWidget* host, std::function<bool()> mayEdit);

    GridModel& lineGrid() { return m_lines; }
    GridModel& auxiliaryGrid() { return m_aux; }
    GridView* view() const { return m_view; }
    QWidget* totalsBar() const { return m_totalsBar; }
    AuxiliaryPanel* auxPanel() const { return m_auxPanel; }
    AccountPickList* pickList() const { return m_pick; }
    const AccountChart& chart() const { return m_chart; }

    VoucherLine lineAt(int row) const;
    void setLine(int row, const VoucherLine& line);
    QVector<VoucherLine> lines() const;
    // The lines that hold something, for telling typed work from what was loaded.
    QVector<VoucherLine> filledLines() const;

    // Empty lines, nothing open, the cursor not yet anywhere.
    void clear();
    // Shows lines: a loaded voucher in the voucher font, with rows as high as their texts need; proposed
    // lines as typed ones.
    void showLines(const QVector<VoucherLine>& lines, bool asLoaded);
    // Settles every line's account from its text and shows every amount as amount text; before a save.
    void settle();
    void updateTotals();
    void clearTotals();
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    // Closes the pick list and the auxiliary inputs.
    void closePopups();
    // A toolbar button takes no focus, so a click on it leaves a cell editor open; what is typed there
    // belongs to the voucher the command works on.
    void commitOpenEditor();
    // The cursor in the first line's summary, ready to type.
    void startTyping();
    // The keyboard back in the lines, on the cell the cursor was on (the first summary when none).
    void focusLines();

    void insertRow();
    void deleteRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrids();
    void appendRowBoth();
    void placeTotals();
    // The account cell of a row as the form shows it (see VoucherLineGrid).
    QString accountShown(int row) const;
    // Rows of a loaded voucher are as high as their wrapped texts need at the columns' present widths.
    void fitRowHeights();
    void cellChanged(int row, int column);
    void cellEdited(int row, int column);
    void resolveAccount(int row);
    void amountCommitted(int row, int column);
    void rewriteAmounts();
    void showAuxInputs(int row);
    bool asksFlowItem(int row) const;
    void restoreEditable();
    bool rowKey(int key, Qt::KeyboardModifiers mods);
    void enterFrom(int row, int column);
    void moveToNextLine(int row);
    void amountDone(int row);
    void summaryCopy(int row);
    void openPickList(int row, const QString& filter);
    void accountPicked(int row, const ChartAccount& account);
    void lookUpAccount(int row);
    // F3 in the summary column: the 常用摘要 list; the pick becomes the line's summary.
    void pickSummary(int row);

    AppContext& m_ctx;
    QWidget* m_host;
    std::function<bool()> m_mayEdit;
    AccountChart m_chart;
    VoucherLineGrid m_lines;
    GridModel m_aux;
    GridView* m_view = nullptr;
    GridView* m_auxView = nullptr;
    QMenu* m_rowMenu = nullptr;
    QWidget* m_totalsBar = nullptr;
    QLabel* m_totalsCaption = nullptr;
    QLabel* m_capitalTotal = nullptr;
    QLabel* m_debitTotal = nullptr;
    QLabel* m_creditTotal = nullptr;
    AuxiliaryPanel* m_auxPanel = nullptr;
    AccountPickList* m_pick = nullptr;
    int m_currentRow = -1;
    bool m_locked = false;
    bool m_loadedLook = false;
};

} // namespace tavrin
