#include "OpeningBalancesWindow.h"
#include "platform/Amount.h"
#include "platform/NumberCell.h"
#include "shell/Guard.h"
#include <QSet>
#include <QSqlQuery>

namespace tavrin {

namespace {
// Every code of the rows to store must exist; the tables are read once for the whole save.
Outcome checkCodes(Database& db, const GridModel& grid, const QVector<int>& rows) {
    auto codesOf = [&db](const QString& sql) {
        QSet<QString> codes;
        db.forEach(sql, {}, [&](const QSqlQuery& q) {
            codes.insert(q.value(0).toString());
            return true;
        });
        return codes;
    };
    const AccountChart chart = AccountChart::load(db);
    QSet<QString> accounts;
    for (const ChartAccount& a : chart.accounts())
        accounts.insert(a.code);
    const QSet<QString> assets = codesOf(QStringLiteral("select 资产编码 from 资产"));
    const QSet<QString> projects = codesOf(QStringLiteral("select 项目编码 from 项目"));
    const std::pair<int, const QSet<QString>*> tests[] = {
        {1, &accounts}, {2, &assets}, {3, &projects}, {4, &projects}};
    for (int r : rows) {
        const ChartAccount* account = chart.byCode(grid.text(r, 1).trimmed());
        if (account && !account->leaf)
            return Outcome::refusal(QStringLiteral("第%1行的科目“%2”有下级科目，期初余额请录入在末级科目上，保存失败")
                                        .arg(r)
                                        .arg(account->lineText()),
                                    QStringLiteral("系统消息"), Messages::Icon::Warning);
        for (const auto& [column, known] : tests) {
            const QString code = grid.text(r, column).trimmed();
            if (code.isEmpty() || known->contains(code)) continue;
            const QString where = column == 1 ? QStringLiteral("不在科目表中") : QStringLiteral("不存在");
            return Outcome::refusal(
                QStringLiteral("第%1行的%2“%3”%4，保存失败").arg(r).arg(grid.headerText(column), code, where),
                QStringLiteral("系统消息"), Messages::Icon::Warning);
        }
    }
    return Outcome::success();
}

// The opening debit and credit totals of all rows must agree for the books to balance; the user may be
// entering them in several sittings, so a difference is told, not refused.
QVector<Outcome> warnIfUnbalanced(Database& db) {
    const QVector<DbRow> totals =
        db.query(QStringLiteral("select %1, %2 from 结账 where 结账期间=0")
                     .arg(db.dialect().sumOrZero(QStringLiteral("借方合计")), db.dialect().sumOrZero(QStringLiteral("贷方合计"))));
    const double debit = round2(totals.value(0).number(0)), credit = round2(totals.value(0).number(1));
    if (nearlyEqual(debit, credit)) return {};
    return {
        Outcome::refusal(QStringLiteral("期初借方合计%1与贷方合计%2不相等，相差%3，请检查期初余额")
                             .arg(amountText(debit), amountText(credit), amountText(round2(debit - credit))),
                         QStringLiteral("提示"), Messages::Icon::Warning)};
}
} // namespace

MasterGridDescription openingBalancesDescription(Database& db) {
    MasterGridDescription d;
    d.windowName = QStringLiteral("期初");
    d.table = QStringLiteral("结账");
    auto code = [](const QString& name, bool nullWhenEmpty) {
        return MasterColumn{name, name, CellKind::Text, 0, {}, nullWhenEmpty};
    };
    auto amount = [](const QString& name) { return MasterColumn{name, name, CellKind::Number}; };
    d.columns = {
        {QStringLiteral("序号"), QString(), CellKind::Text, 35},
        {QStringLiteral("科目编码"), QStringLiteral("科目编码"), CellKind::Text, 220},
        code(QStringLiteral("资产编码"), true),
        code(QStringLiteral("主项目编码"), true),
        code(QStringLiteral("次项目编码"), true),
        amount(QStringLiteral("借方合计")),
        amount(QStringLiteral("贷方合计")),
        amount(QStringLiteral("入库合计")),
        amount(QStringLiteral("出库合计")),
    };
    d.keyColumns = {1, 2, 3, 4};
    // By account and its codes, a row without a code before the rows with one.
    d.orderBy = QStringLiteral("科目编码, coalesce(资产编码,''), coalesce(主项目编码,''), coalesce(次项目编码,'')");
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
    d.validateRows = [&db](const GridModel& grid, const QVector<int>& rows) {
        return checkCodes(db, grid, rows);
    };
    d.afterSave = [&db] { return warnIfUnbalanced(db); };
    return d;
}

OpeningBalancesWindow::OpeningBalancesWindow(AppContext& ctx, QWidget* parent)
    : MasterDataWindow(ctx, openingBalancesDescription(ctx.db()), parent) {
    guarded(ctx.messages, [&] { m_chart = AccountChart::load(ctx.db()); });
    GridModel& model = grid().model();
    // Loaded, imported and refilled rows come in by a reset; a typed code by a user edit.
    connect(&model, &QAbstractItemModel::modelReset, this,
            [this] { showAccountNames(1, grid().model().rows() - 1); });
    // A typed figure changes the sum a parent's row shows.
    connect(&model, &GridModel::cellEdited, this, [this](int, int) { showAccountNames(1, grid().model().rows() - 1); });
    showAccountNames(1, model.rows() - 1);
}

void OpeningBalancesWindow::showAccountNames(int firstRow, int lastRow) {
    GridModel& model = grid().model();
    for (int r = firstRow; r <= lastRow; ++r) {
        const QString code = model.text(r, 1).trimmed();
        const ChartAccount* account = m_chart.byCode(code);
        QString note;
        if (!code.isEmpty() && !account) {
            // A code not in the chart says so at once, before the save refuses it.
            note = QStringLiteral("（科目表中没有此科目）");
        } else if (account && account->leaf) {
            note = account->path;
        } else if (account) {
            double debit = 0, credit = 0;
            for (int k = 1; k < model.rows(); ++k) {
                const ChartAccount* below = m_chart.byCode(model.text(k, 1).trimmed());
                if (!below || !below->leaf || !below->code.startsWith(code)) continue;
                debit += NumberCell::read(model.text(k, 5), NumberRule::Decimal).value;
                credit += NumberCell::read(model.text(k, 6), NumberRule::Decimal).value;
            }
            note = QStringLiteral("%1（有下级科目，在下级录入；下级合计 借%2 贷%3）")
                       .arg(account->path, amountText(debit), amountText(credit));
        }
        model.setCellNote(r, 1, note);
    }
}

} // namespace tavrin
