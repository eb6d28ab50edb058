#pragma once
// The 期初 window: the opening balances, rows of 结账 with period 0, kept on the master-data grid.
#include "masterdata/MasterDataWindow.h"

namespace tavrin {

// How the opening rows sit on the master-data grid. A row is identified by its four codes; an empty code
// cell stands for "no code", so an account-only row addresses exactly the account's row without asset and
// projects, never the rows that carry one, and a row with all four codes empty addresses nothing.
MasterGridDescription openingBalancesDescription();

class OpeningBalancesWindow : public MasterDataWindow {
    Q_OBJECT
public:
    OpeningBalancesWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx, openingBalancesDescription(), parent) {}
};

} // namespace tavrin
