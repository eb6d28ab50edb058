#pragma once
// The master-data windows of this subsystem: chart of accounts (科目), projects (项目) and cash-flow items
// (流量). Each is the shared master-data window with its own description.
#include "MasterDataWindow.h"

namespace tavrin {

MasterGridDescription accountsDescription();
MasterGridDescription projectsDescription();
MasterGridDescription cashFlowItemsDescription();

class AccountsWindow : public MasterDataWindow {
    Q_OBJECT
public:
    explicit AccountsWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx, accountsDescription(), parent) {}
};

class ProjectsWindow : public MasterDataWindow {
    Q_OBJECT
public:
    explicit ProjectsWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx, projectsDescription(), parent) {}
};

class CashFlowItemsWindow : public MasterDataWindow {
    Q_OBJECT
public:
    explicit CashFlowItemsWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx, cashFlowItemsDescription(), parent) {}
};

} // namespace tavrin
