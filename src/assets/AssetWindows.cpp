#include "AssetWindows.h"
#include "Depreciation.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "store/Dialect.h"

namespace tavrin {

namespace {

const QColor kWorkloadPink(255, 128, 192);
const QStringList kMethods = {QStringLiteral("1"), QStringLiteral("2")};

MasterColumn markerColumn() {
    return {QStringLiteral("序号"), QString(), CellKind::Text, 35};
}

// What both windows share; `methodColumn` is where the method code sits in the window's grid.
void describeAssetGrid(MasterGridDescription& d, int methodColumn, bool yearClosed) {
    d.table = QStringLiteral("资产");
    if (yearClosed) {
        d.readOnlyText = closedYearText();
        d.readOnlyNote = closedYearNote();
    }
    d.showProgress = true;
    d.legend = QStringLiteral("折旧码：1直线法2工作量法");
    d.incompleteText = QStringLiteral("未添全保存失败,没有数值需填0");
    d.duplicateText = QStringLiteral("此资产编码重复，保存失败");
    d.saveDoneText = QStringLiteral("操作完毕");
    // Once an asset has voucher lines or stored depreciation, its method data are what that depreciation
    // was computed with: a save keeps them and stores only the descriptive fields.
    d.inUse = {{QStringLiteral("凭证"), {QStringLiteral("资产编码")}},
               {QStringLiteral("折旧"), {QStringLiteral("资产编码")}}};
    d.inUseText = QStringLiteral("此资产已使用，删除失败");
    d.decorateRow = [methodColumn](GridModel& m, int r) {
        if (m.text(r, methodColumn) == QLatin1String("2")) m.setBackground(r, methodColumn, kWorkloadPink);
    };
    // A method code other than 1 or 2 disappears as soon as the cursor moves, so the save asks for one.
    d.currentCellChanged = [methodColumn](GridModel& m, int r, int) {
        if (r < 1 || r >= m.rows()) return;
        const QString code = m.text(r, methodColumn);
        if (!code.isEmpty() && !kMethods.contains(code)) m.setText(r, methodColumn, QString());
    };
    // An imported sheet bypasses the cursor check; an asset of an unknown method would never be depreciated.
    d.validateRow = [methodColumn](const GridModel& m, int r) {
        const QString code = m.text(r, methodColumn).trimmed();
        if (kMethods.contains(code)) return Outcome::success();
        return Outcome::refusal(QStringLiteral("第%1行的折旧码“%2”无效，应为1（直线法）或2（工作量法），保存失败")
                                    .arg(r)
                                    .arg(code),
                                Title::System, Messages::Icon::Warning);
    };
}

} // namespace

MasterGridDescription assetRegisterDescription(bool yearClosed) {
    MasterGridDescription d;
    d.windowName = QStringLiteral("固定资产");
    describeAssetGrid(d, 7, yearClosed);
    d.columns = {
        markerColumn(),
        {QStringLiteral("资产编码"), QStringLiteral("资产编码"), CellKind::Text, 90},
        {QStringLiteral("资产名称"), QStringLiteral("资产名称"), CellKind::Text, 160},
        {QStringLiteral("计量单位"), QStringLiteral("计量单位"), CellKind::Text, 70},
        {QStringLiteral("数量"), QStringLiteral("数量"), CellKind::Number, 70},
        {QStringLiteral("总月份/工作量"), QStringLiteral("总月份"), CellKind::Number, 100},
        {QStringLiteral("残值率"), QStringLiteral("残值率"), CellKind::Rate, 70},
        {QStringLiteral("折旧码"), QStringLiteral("折旧码"), CellKind::Integer, 60, kMethods},
        {QStringLiteral("备注"), QStringLiteral("备注"), CellKind::Text, 200},
    };
    // Enter in the box or on the button does not search here; only a click does.
    d.search = {QStringLiteral("资产编码或名称"),
                QStringLiteral("资产编辑框"),
                QStringLiteral("资产搜索"),
                {QStringLiteral("资产编码"), QStringLiteral("资产名称")},
                false};
    d.emptyColumns = {1, 2, 3, 4, 5, 6, 7, 8};
    d.requiredColumns = {1, 5, 7};
    d.updateColumns = {2, 3, 4, 5, 6, 7, 8};
    d.updateColumnsInUse = {2, 3, 4, 8};
    d.exportTitle = QStringLiteral("固定资产表");
    return d;
}

MasterGridDescription openingAssetsDescription(int startYear, int startPeriod, bool yearClosed) {
    MasterGridDescription d;
    d.windowName = QStringLiteral("期初固定资产");
    describeAssetGrid(d, 11, yearClosed);
    d.columns = {
        markerColumn(),
        {QStringLiteral("资产编码"), QStringLiteral("资产编码"), CellKind::Text, 90},
        {QStringLiteral("资产名称"), QStringLiteral("资产名称"), CellKind::Text, 140},
        {QStringLiteral("计量单位"), QStringLiteral("计量单位"), CellKind::Text, 60},
        {QStringLiteral("数量"), QStringLiteral("数量"), CellKind::Number, 60},
        {QStringLiteral("入账日期"), QStringLiteral("入账日期"), CellKind::Date, 90, {}, true},
        {QStringLiteral("年初原值"), QStringLiteral("年初原值"), CellKind::Money, 90},
        {QStringLiteral("年初折旧"), QStringLiteral("年初折旧"), CellKind::Money, 90},
        {QStringLiteral("年初工作量"), QStringLiteral("年初工作量"), CellKind::Number, 80},
        {QStringLiteral("总月份/工作量"), QStringLiteral("总月份"), CellKind::Number, 100},
        {QStringLiteral("残值率"), QStringLiteral("残值率"), CellKind::Rate, 60},
        {QStringLiteral("折旧码"), QStringLiteral("折旧码"), CellKind::Integer, 60, kMethods},
        {QStringLiteral("备注"), QStringLiteral("备注"), CellKind::Text, 160},
    };
    // Every asset is listed, in code order: an asset that came into the year without its opening values
    // (a year end of an older version, an asset booked by voucher) can only be put right here.
    d.orderBy = QStringLiteral("资产编码");
    d.search = {QStringLiteral("资产编码或名称"),
                QStringLiteral("期初资产编辑框"),
                QStringLiteral("期初资产搜索"),
                {QStringLiteral("资产编码"), QStringLiteral("资产名称")},
                false};
    // One code names one asset, whether it was entered here or in the register.
    d.duplicatesAcrossTable = true;
    d.stopAtDuplicate = false;
    d.emptyColumns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The entry date and the opening gross value are asked for only of an asset that has either (see below).
    d.requiredColumns = {1, 11};
    d.updateColumns = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    d.updateColumnsInUse = {2, 3, 4, 12};
    d.deleteDoneText = QStringLiteral("操作完毕");
    d.exportTitle = QStringLiteral("期初固定资产表");
    const auto methodCheck = d.validateRow;
    d.validateRow = [methodCheck](const GridModel& m, int r) {
        const QString text = m.text(r, 5).trimmed();
        const bool hasOpening = isNonZero(m.number(r, 6)) || isNonZero(m.number(r, 7)) || isNonZero(m.number(r, 8));
        // An asset booked during the year: no entry date, nothing before the start.
        if (text.isEmpty() && !hasOpening) return methodCheck(m, r);
        if (text.isEmpty() || m.text(r, 6).trimmed().isEmpty())
            return Outcome::refusal(QStringLiteral("未添全保存失败,没有数值需填0"), Title::System, Messages::Icon::Warning);
        if (!QDate::fromString(text, QStringLiteral("yyyy-M-d")).isValid())
            return Outcome::refusal(
                QStringLiteral("第%1行的入账日期“%2”无效，请按“年-月-日”填写，如2008-03-15，保存失败").arg(r).arg(text),
                Title::System, Messages::Icon::Warning);
        return methodCheck(m, r);
    };
    d.checkRow = [startYear, startPeriod](const GridModel& m, int r) {
        if (m.text(r, 5).trimmed().isEmpty()) return Outcome::success();
        const YearMonth entry = yearMonthOf(m.text(r, 5));
        if (entry.year < startYear || (entry.year == startYear && entry.month < startPeriod))
            return Outcome::success();
        return Outcome::refusal(QStringLiteral("日期只能小于启用期间"), Title::Error, Messages::Icon::Error);
    };
    return d;
}

} // namespace tavrin
