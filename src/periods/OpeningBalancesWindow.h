#pragma once
// The 期初 window: the opening balances, rows of 结账 with period 0, kept on the master-data grid.
#include "masterdata/MasterDataWindow.h"
#include <QHash>

namespace tavrin {

// How the opening rows sit on the master-data grid. A row is identified by its four codes; an empty code
// cell stands for "no code", so an account-only row addresses exactly the account's row without asset and
// projects, never the rows that carry one, and a row with all four codes empty addresses nothing.
// Before anything is stored every code must exist (the account in the chart, the asset in 资产, the
// projects in 项目); after a save a difference between the debit and credit totals is warned about.
MasterGridDescription openingBalancesDescription(Database& db);

class OpeningBalancesWindow : public MasterDataWindow {
    Q_OBJECT
public:
    OpeningBalancesWindow(AppContext& ctx, QWidget* parent = nullptr);

private:
    // Shows each row's account name beside its code.
    void showAccountNames(int firstRow, int lastRow);

    QHash<QString, QString> m_accountNames; // read once: the chart cannot change while this window is open
};

} // namespace tavrin
