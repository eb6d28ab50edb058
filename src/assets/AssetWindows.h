#pragma once
// The asset register (固定资产) and the opening assets (期初固定资产): master-data grids over table 资产 with
// their own rules: method codes 1/2 (a workload code shown pink), method data frozen once an asset is in use
// (voucher lines or stored depreciation), and for opening assets an entry date before the start of the books.
#include "masterdata/MasterDataWindow.h"

namespace tavrin {

MasterGridDescription assetRegisterDescription();
MasterGridDescription openingAssetsDescription(int startYear, int startPeriod);

class AssetRegisterWindow : public MasterDataWindow {
    Q_OBJECT
public:
    explicit AssetRegisterWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx, assetRegisterDescription(), parent) {}
};

class OpeningAssetsWindow : public MasterDataWindow {
    Q_OBJECT
public:
    explicit OpeningAssetsWindow(AppContext& ctx, QWidget* parent = nullptr)
        : MasterDataWindow(ctx, openingAssetsDescription(ctx.login.startYear, ctx.login.startPeriod), parent) {}
};

} // namespace tavrin
