#pragma once
// The 凭证 window: one voucher at a time, its lines in the line grid and, row for row, the account and
// auxiliary values in the hidden auxiliary grid.
#include "VoucherBook.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>
#include <QMap>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeWidget;

namespace tavrin {

class VoucherWindow : public QDialog {
    Q_OBJECT
public:
    VoucherWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Toolbar commands, dispatched on the caption.
    void dispatch(const QString& caption);
    void newVoucher();
    void saveVoucher();
    void deleteVoucher();
    void post();
    void unpost();
    void audit();
    void unaudit();
    void exportLines();
    void runQuery();

    void goFirst();
    void goPrevious();
    void goNext();
    void goLast();

    // Shows the stored voucher of the number and the date's month.
    void showVoucher(int number, const QDate& date);
    // Loads the number in 凭证号编辑框 in the month of 日期框1.
    void loadShown();
    // A new voucher of the current period holding proposed lines, not yet saved.
    void showDraft(const QVector<VoucherLine>& lines);

    void insertRow();
    void deleteRow();

    // The account pick list (for the line grid's account column).
    void openPickList(int row);
    void refillPickList(const QString& text);
    void takePick();

    bool isLocked() const { return m_locked; }
    bool inQueryMode() const { return !m_ctx.login.queryCondition.isEmpty(); }
    int loadedVoucherNumber() const { return m_loadedNumber; }
    QVector<VoucherLine> lines() const;
    GridModel& lineGrid() { return m_lines; }
    GridModel& auxiliaryGrid() { return m_aux; }
    GridView* lineView() const { return m_lineView; }
    QAction* toolbarAction(const QString& caption) const { return m_actions.value(caption); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setUpGrids();
    void clearGrids(bool cutToStart);
    void appendRowBoth();
    void updateToolbar();
    void commitOpenEditor();
    void setLocked(bool locked);
    int shownNumber() const;
    int shownMonth() const;
    bool isShownLoaded() const;
    bool requireLoaded(const QString& what);
    VoucherDraft draft() const;

    void cellChanged(int row, int column);
    void resolveAccount(int row);
    void rewriteAmounts();
    void updateTotals();
    void placeTotals();
    void hideAuxInputs();
    void showAuxInputs(int row);
    void hidePickList();
    void restoreEditable();
    bool rowKey(int key, Qt::KeyboardModifiers mods);
    void summaryCopy();
    void auxTextChanged(int column, const QString& text);
    void auxCodeChanged(AuxColumn codeColumn, AuxKind kind, QLabel* nameLabel, const QString& code);
    void auxKeyPressed(int lookupKind, int key);
    void showQueryRecord();
    void afterNewSave(int number);

    AppContext& m_ctx;
    Chart m_chart;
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
    QLineEdit* m_stockIn = nullptr;
    QLineEdit* m_stockOut = nullptr;
    QComboBox* m_invoice = nullptr;
    QLineEdit* m_asset = nullptr;
    QLineEdit* m_flow = nullptr;
    QLineEdit* m_primary = nullptr;
    QLineEdit* m_secondary = nullptr;
    QLabel* m_assetName = nullptr;
    QLabel* m_flowName = nullptr;
    QLabel* m_primaryName = nullptr;
    QLabel* m_secondaryName = nullptr;
    // The widgets of each auxiliary group (inputs with their caption labels), shown by the account's flags.
    QVector<QWidget*> m_quantityGroup, m_invoiceGroup, m_assetGroup, m_flowGroup, m_primaryGroup,
        m_secondaryGroup;
    QLineEdit* m_pickEdit = nullptr;
    QTreeWidget* m_pickList = nullptr;
    QMenu* m_rowMenu = nullptr;

    int m_loadedNumber = 0;
    int m_loadedMonth = 0;
    int m_pickRow = -1;
    int m_currentRow = -1;
    bool m_locked = false;
    bool m_filling = false;
    struct QueryRecord {
        int number;
        QDate date;
    };
    QVector<QueryRecord> m_queryResult;
    int m_queryPos = 0;
};

} // namespace tavrin
