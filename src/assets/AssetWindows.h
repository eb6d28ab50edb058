#pragma once
// The asset register (固定资产) and the opening assets (期初固定资产): master-data grids over table 资产 with
// their own rules: method codes 1/2 (a workload code shown pink), method data frozen once an asset is in use
// (voucher lines or stored depreciation). The opening assets window lists every asset of the set, so the
// opening values of any of them can be put right; an entry date it is given lies before the start of the
// books, and an asset booked during the year keeps no date and no opening values.
#include "masterdata/MasterDataWindow.h"
#include "shell/YearState.h"

namespace tavrin {

// In a closed year both windows only show the assets, as the vouchers are only shown.
MasterGridDescription assetRegisterDescription(bool yearClosed = false);
MasterGridDescription openingAssetsDescription(int startYear, int startPeriod, bool yearClosed = false);

class AssetRegisterWindow : public MasterDataWindow {
    Q_OBJECT
public:
    explicit AssetRegisterWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx, assetRegisterDescription(isYearClosed(ctx.login.currentPeriod)), parent) {}
};

class OpeningAssetsWindow : public MasterDataWindow {
    Q_OBJECT
public:
    explicit OpeningAssetsWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx,
                           openingAssetsDescription(ctx.login.startYear, ctx.login.startPeriod,
                                                    isYearClosed(ctx.login.currentPeriod)),
                           parent) {}
};

} // namespace tavrin
