#pragma once
// The 期初 window: the opening balances, rows of 结账 with period 0, kept on the master-data grid.
#include "ledger/AccountChart.h"
#include "masterdata/MasterDataWindow.h"

namespace tavrin {

// How the opening rows sit on the master-data grid. A row is identified by its four codes; an empty code
// cell stands for "no code", so an account-only row addresses exactly the account's row without asset and
// projects, never the rows that carry one, and a row with all four codes empty addresses nothing.
// The grid checks what it can see (an account typed, amounts the money parser reads, quantities that read
// as numbers); the ledger writes the rows (editOpeningRows) and checks inside its transaction that every code
// exists, that the account is a leaf (末级科目) and that a new row is no duplicate. After a save a difference between the debit and credit
// totals is warned about.
MasterGridDescription openingBalancesDescription(Database& db);

class OpeningBalancesWindow : public MasterDataWindow {
    Q_OBJECT
public:
    OpeningBalancesWindow(AppContext& ctx, QWidget* parent = nullptr);

private:
    // Shows each row's account path beside its code; a parent's shows the sum of its sub-accounts' rows.
    void showAccountNames(int firstRow, int lastRow);

    AccountChart m_chart; // read once: the chart cannot change while this window is open
};

} // namespace tavrin
