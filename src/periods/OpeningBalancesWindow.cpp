#include "OpeningBalancesWindow.h"
#include "platform/Amount.h"

namespace tavrin {

namespace {
constexpr int kFirstAmount = 5;
constexpr int kLastAmount = 8;

// An amount cell that is neither empty nor a number would otherwise be stored as 0 without a word. It is
// checked before anything is stored, so a typo in a late row never leaves the rows above it half saved.
Outcome checkAmounts(const GridModel& grid, int row) {
    for (int c = kFirstAmount; c <= kLastAmount; ++c) {
        bool ok = false;
        parseAmountText(grid.text(row, c), &ok);
        if (!ok)
            return Outcome::refusal(
                QStringLiteral("第%1行的“%2”不是数字，保存失败").arg(row).arg(grid.headerText(c)),
                QStringLiteral("系统消息"), Messages::Icon::Warning);
    }
    return Outcome::success();
}
} // namespace

MasterGridDescription openingBalancesDescription() {
    MasterGridDescription d;
    d.windowName = QStringLiteral("期初");
    d.table = QStringLiteral("结账");
    auto code = [](const QString& name, bool nullWhenEmpty) {
        return MasterColumn{name, name, CellKind::Text, 0, {}, nullWhenEmpty};
    };
    auto amount = [](const QString& name) { return MasterColumn{name, name, CellKind::Number}; };
    d.columns = {
        {QStringLiteral("序号"), QString(), CellKind::Text, 35},
        code(QStringLiteral("科目编码"), false),
        code(QStringLiteral("资产编码"), true),
        code(QStringLiteral("主项目编码"), true),
        code(QStringLiteral("次项目编码"), true),
        amount(QStringLiteral("借方合计")),
        amount(QStringLiteral("贷方合计")),
        amount(QStringLiteral("入库合计")),
        amount(QStringLiteral("出库合计")),
    };
    d.keyColumns = {1, 2, 3, 4};
    d.scope = {QStringLiteral("结账期间=0")};
    d.fixedValues = {{QStringLiteral("结账期间"), 0}};
    d.emptyColumns = {1, 2, 3, 4, 5, 6, 7, 8};
    d.requiredColumns = {1};
    d.updateColumns = {5, 6, 7, 8};
    // A new row is refused when any opening row agrees with it on every code it fills in.
    d.duplicateByFilledKeys = true;
    d.duplicateText = QStringLiteral("此期初重复，保存失败");
    d.refillAfterChange = true;
    d.saveDoneText = QStringLiteral("操作完毕");
    d.deleteDoneText = QStringLiteral("操作完毕");
    d.exportTitle = QStringLiteral("期初余额表");
    d.validateRow = checkAmounts;
    return d;
}

} // namespace tavrin
