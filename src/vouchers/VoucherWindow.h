#pragma once
// The 凭证 window: one voucher at a time, its lines in the line grid and, row for row, the account and
// auxiliary values in the hidden auxiliary grid. The rules of a line live in VoucherBook, browsing in
// VoucherBrowser, the auxiliary inputs and the account pick list in their own widgets; this class lays them
// out and carries the keyboard from cell to cell.
#include "VoucherBook.h"
#include "VoucherBrowser.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>
#include <QMap>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;

namespace tavrin {

class AccountPickList;
class AuxiliaryPanel;

class VoucherWindow : public QDialog {
    Q_OBJECT
public:
    VoucherWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Toolbar commands, dispatched on the caption.
    void dispatch(const QString& caption);
    void newVoucher();
    // Returns whether the voucher was stored.
    bool saveVoucher();
    void deleteVoucher();
    void post();
    void unpost();
    void audit();
    void unaudit();
    void exportLines();
    void runQuery();

    // Navigation; each asks first when typed lines are not saved.
    void goFirst();
    void goPrevious();
    void goNext();
    void goLast();

    // Shows the stored voucher of the number and the date's month.
    void showVoucher(int number, const QDate& date);
    // Loads the number in 凭证号编辑框 in the month of 日期框1.
    void loadShown();
    // A new voucher of the current period holding proposed lines, not yet saved.
    void showDraft(const QVector<VoucherLine>& lines, const QDate& date = {});

    void insertRow();
    void deleteRow();

    // Whether the shown voucher holds typed changes that are not stored.
    bool isModified() const;
    // Asks "保存 / 不保存 / 取消" when there are unsaved changes; true when the window may move on.
    bool confirmLeave();

    bool isLocked() const { return m_locked; }
    bool inQueryMode() const { return m_browser.inQueryMode(); }
    int loadedVoucherNumber() const { return m_loadedNumber; }
    QVector<VoucherLine> lines() const;
    GridModel& lineGrid() { return m_lines; }
    GridModel& auxiliaryGrid() { return m_aux; }
    GridView* lineView() const { return m_lineView; }
    AccountPickList* pickList() const { return m_pick; }
    QAction* toolbarAction(const QString& caption) const { return m_actions.value(caption); }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setUpGrids();
    void clearGrids();
    void appendRowBoth();
    void updateToolbar();
    void commitOpenEditor();
    void setLocked(bool locked);
    int shownNumber() const;
    int shownMonth() const;
    VoucherKey shownKey() const;
    bool isShownLoaded() const;
    bool requireLoaded(const QString& what);
    VoucherDraft draft() const;
    void takeSnapshot();
    void browse(VoucherBrowser::Move move);
    void showKey(const VoucherKey& key);

    VoucherLine lineAt(int row) const;
    void setLine(int row, const VoucherLine& line);
    void cellChanged(int row, int column);
    void cellEdited(int row, int column);
    void resolveAccount(int row);
    void amountCommitted(int row, int column);
    void rewriteAmounts();
    void updateTotals();
    void placeTotals();
    void showAuxInputs(int row);
    void restoreEditable();
    bool rowKey(int key, Qt::KeyboardModifiers mods);
    void enterFrom(int row, int column);
    void moveToNextLine(int row);
    void summaryCopy(int row);
    void openPickList(int row, const QString& filter);
    void accountPicked(int row, const AccountInfo& account);
    void lookUpAccount(int row);
    void afterNewSave(int number);

    AppContext& m_ctx;
    Chart m_chart;
    VoucherBrowser m_browser;
    GridModel m_lines;
    GridModel m_aux;
    GridView* m_lineView = nullptr;
    GridView* m_auxView = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMap<QString, QAction*> m_actions;
    QLineEdit* m_number = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_attachments = nullptr;
    QLabel* m_company = nullptr;
    QLabel* m_condition = nullptr;
    QWidget* m_totalsBar = nullptr;
    QLabel* m_totalsCaption = nullptr;
    QLabel* m_debitTotal = nullptr;
    QLabel* m_creditTotal = nullptr;
    QLabel* m_auditor = nullptr;
    QLabel* m_poster = nullptr;
    QLabel* m_preparer = nullptr;
    AuxiliaryPanel* m_auxPanel = nullptr;
    AccountPickList* m_pick = nullptr;
    QMenu* m_rowMenu = nullptr;

    int m_loadedNumber = 0;
    int m_loadedMonth = 0;
    int m_currentRow = -1;
    bool m_locked = false;
    // What the shown voucher held when it was loaded, cleared or saved: the lines that are filled and the
    // attachment count. Typed work differs from it.
    QVector<VoucherLine> m_snapshot;
    QString m_snapshotAttachments;
};

} // namespace tavrin
