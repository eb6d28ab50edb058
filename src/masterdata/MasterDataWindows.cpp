/*
 * Builds the descriptions that turn the shared master-data window into the chart-of-accounts,
 * project and cash-flow-item windows. Each function fills a MasterGridDescription with its table,
 * columns, search fields and ordering. It also names the columns that decide whether a row is
 * empty, those that must be filled, those a changed stored row rewrites, and the tables whose
 * references block a deletion. MasterGrid reads all of these when it loads, saves and deletes.
 * Column numbers in the index lists count the marker column as 0, so they must follow the order of
 * the column list.
 */
#include "MasterDataWindows.h"
#include "platform/PinyinInitials.h"

namespace tavrin {

namespace {
// Column 0 of every grid has no field, so it is never selected or stored. MasterGrid keeps the row
// marker in it: a loaded row's number followed by '#', '*' for a new row, and '#' for a changed
// stored row.
MasterColumn markerColumn() {
    return {QStringLiteral("序号"), QString(), CellKind::Text, 35};
}
} // namespace

MasterGridDescription accountsDescription() {
    const QStringList categories = {QStringLiteral("资产"), QStringLiteral("负债"), QStringLiteral("权益"),
                                    QStringLiteral("成本"), QStringLiteral("收入"), QStringLiteral("损益")};
    const QStringList displays = {QStringLiteral("主项目名称"), QStringLiteral("次项目名称"),
                                  QStringLiteral("资产名称"), QStringLiteral("流量名称")};
    MasterGridDescription d;
    d.windowName = QStringLiteral("科目");
    d.table = QStringLiteral("科目");
    d.columns = {
        markerColumn(),
        {QStringLiteral("科目编码"), QStringLiteral("科目编码")},
        {QStringLiteral("科目名称"), QStringLiteral("科目名称"), CellKind::Text, 120},
        {QStringLiteral("科目类别"), QStringLiteral("科目类别"), CellKind::List, 0, categories},
        {QStringLiteral("流量"), QStringLiteral("流量"), CellKind::Check},
        {QStringLiteral("资产"), QStringLiteral("资产"), CellKind::Check},
        {QStringLiteral("数量"), QStringLiteral("数量"), CellKind::Check},
        {QStringLiteral("发票"), QStringLiteral("发票"), CellKind::Check},
        {QStringLiteral("主项目"), QStringLiteral("主项目"), CellKind::Check},
        {QStringLiteral("次项目"), QStringLiteral("次项目"), CellKind::Check},
        {QStringLiteral("凭证显示"), QStringLiteral("凭证显示"), CellKind::List, 0, displays},
        // What to type for the account in a voucher line: "yhck" finds 银行存款.
        {QStringLiteral("助记码"), QString(), CellKind::Text, 70, {}, false,
         [](const GridModel& m, int r) { return PinyinInitials::of(m.text(r, 2)); }},
    };
    d.search = {QStringLiteral("科目编码或名称"),
                QStringLiteral("科目编辑框"),
                QStringLiteral("科目搜索按钮"),
                {QStringLiteral("科目编码"), QStringLiteral("科目名称")}};
    d.orderBy = QStringLiteral("科目编码");
    // Counting the marker as 0, columns 1 to 3 are code, name and category. A row with nothing in
    // any of them is dropped at save, and an account to be stored needs all three.
    d.emptyColumns = {1, 2, 3};
    d.requiredColumns = {1, 2, 3};
    // A changed stored account rewrites every column except the code (1) and the mnemonic (11),
    // which has no field and is only computed.
    d.updateColumns = {2, 3, 4, 5, 6, 7, 8, 9, 10};
    d.duplicateText = QStringLiteral("此科目编码重复，保存失败");
    // An imported sheet can carry any text here; an account of another category would silently drop out of
    // every balance and statement, so it is refused before anything is stored.
    d.validateRow = [categories, displays](const GridModel& m, int r) {
        // Column 3 is the category and column 10 the voucher display. Trimming lets a sheet value
        // with stray spaces still match a list item.
        const QString category = m.text(r, 3).trimmed(), display = m.text(r, 10).trimmed();
        if (!categories.contains(category))
            return Outcome::refusal(QStringLiteral("第%1行的科目类别“%2”无效，应为%3之一，保存失败")
                                        .arg(r)
                                        .arg(category, categories.join(QStringLiteral("、"))),
                                    QStringLiteral("系统消息"), Messages::Icon::Warning);
        // An empty display is allowed; any other text must be one of the four display items.
        if (!display.isEmpty() && !displays.contains(display))
            return Outcome::refusal(QStringLiteral("第%1行的凭证显示“%2”无效，应为空或%3之一，保存失败")
                                        .arg(r)
                                        .arg(display, displays.join(QStringLiteral("、"))),
                                    QStringLiteral("系统消息"), Messages::Icon::Warning);
        return Outcome::success();
    };
    // An account code found in the 科目编码 field of the 凭证 or 结账 table blocks the deletion of that
    // account.
    d.inUse = {{QStringLiteral("凭证"), {QStringLiteral("科目编码")}},
               {QStringLiteral("结账"), {QStringLiteral("科目编码")}}};
    d.inUseText = QStringLiteral("此科目有数据，删除失败");
    // The flags and the voucher display stay out of the workbook: it lists the chart itself.
    d.exportTitle = QStringLiteral("科目表");
    d.exportColumns = 4;
    return d;
}

MasterGridDescription projectsDescription() {
    MasterGridDescription d;
    d.windowName = QStringLiteral("项目");
    d.table = QStringLiteral("项目");
    d.columns = {markerColumn(),
                 {QStringLiteral("项目编码"), QStringLiteral("项目编码")},
                 {QStringLiteral("项目名称"), QStringLiteral("项目名称"), CellKind::Text, 500}};
    d.search = {QStringLiteral("项目编码或名称"),
                QStringLiteral("项目编辑框"),
                QStringLiteral("项目搜索按钮"),
                {QStringLiteral("项目编码"), QStringLiteral("项目名称")}};
    d.orderBy = QStringLiteral("项目编码");
    d.showProgress = true;
    d.emptyColumns = {1, 2};
    d.requiredColumns = {1, 2};
    // On a stored project only the name is rewritten; the code stays as loaded.
    d.updateColumns = {2};
    d.duplicateText = QStringLiteral("此项目编码重复，保存失败");
    // One list serves both project dimensions of a voucher line and of a closing row.
    const QStringList both = {QStringLiteral("主项目编码"), QStringLiteral("次项目编码")};
    // A project code found in either project field of either table blocks its deletion.
    d.inUse = {{QStringLiteral("凭证"), both}, {QStringLiteral("结账"), both}};
    d.inUseText = QStringLiteral("此项目有数据，删除失败");
    d.exportTitle = QStringLiteral("项目表");
    return d;
}

MasterGridDescription cashFlowItemsDescription() {
    MasterGridDescription d;
    d.windowName = QStringLiteral("流量");
    d.table = QStringLiteral("流量");
    d.columns = {markerColumn(),
                 {QStringLiteral("流量编码"), QStringLiteral("流量编码")},
                 {QStringLiteral("流量名称"), QStringLiteral("流量名称"), CellKind::Text, 230}};
    d.orderBy = QStringLiteral("流量编码");
    d.emptyColumns = {1, 2};
    d.requiredColumns = {1, 2};
    d.updateColumns = {2};
    d.duplicateText = QStringLiteral("此流量编码重复，保存失败");
    // After a save or a delete the grid is reloaded with the last search text, so it shows the
    // stored rows in code order. deleteRows skips that reload while other unsaved rows would be
    // lost.
    d.refillAfterChange = true;
    // This text goes into the success outcome of a save; the delete below uses its own text in the
    // same way.
    d.saveDoneText = QStringLiteral("操作完毕");
    // Closing rows carry no cash-flow code; only voucher lines can hold one.
    d.inUse = {{QStringLiteral("凭证"), {QStringLiteral("流量编码")}}};
    d.inUseText = QStringLiteral("此流量有数据，删除失败");
    d.deleteDoneText = QStringLiteral("操作完毕");
    d.exportTitle = QStringLiteral("流量表");
    return d;
}

} // namespace tavrin
