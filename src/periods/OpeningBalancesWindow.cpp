#include "OpeningBalancesWindow.h"
#include "ledger/MonthClosing.h"
#include "platform/Amount.h"
#include "shell/Guard.h"

namespace tavrin {

namespace {
// The grid's rows as the ledger's edits of the opening rows: the four codes, then the four figures.
QVector<OpeningEdit> openingEdits(const QVector<MasterRowWrite>& rows) {
    QVector<OpeningEdit> edits;
    for (const MasterRowWrite& w : rows) {
        OpeningEdit e;
        e.kind = w.kind == MasterRowWrite::Kind::Insert   ? OpeningEdit::Kind::Add
                 : w.kind == MasterRowWrite::Kind::Update ? OpeningEdit::Kind::Change
                                                          : OpeningEdit::Kind::Remove;
        e.line = w.row;
        e.row.account = w.key.value(0);
        e.row.asset = w.key.value(1);
        e.row.primary = w.key.value(2);
        e.row.secondary = w.key.value(3);
        // The grid read the amounts with the money parser; its stored form goes back to the same cents.
        e.row.debit = Money::fromStored(w.values.value(5).toDouble());
        e.row.credit = Money::fromStored(w.values.value(6).toDouble());
        e.row.stockIn = w.values.value(7).toDouble();
        e.row.stockOut = w.values.value(8).toDouble();
        edits << e;
    }
    return edits;
}

// The opening debit and credit totals of all rows must agree for the books to balance; the user may be
// entering them in several sittings, so a difference is told, not refused.
QVector<Outcome> warnIfUnbalanced(const Database& db) {
    const OpeningTotals t = openingTotals(db);
    if (t.debit == t.credit) return {};
    return {Outcome::refusal(QStringLiteral("期初借方合计%1与贷方合计%2不相等，相差%3，请检查期初余额")
                                 .arg(amountText(t.debit.toStored()), amountText(t.credit.toStored()),
                                      amountText((t.debit - t.credit).toStored())),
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
    auto amount = [](const QString& name) { return MasterColumn{name, name, CellKind::Money}; };
    auto quantity = [](const QString& name) { return MasterColumn{name, name, CellKind::Number}; };
    d.columns = {
        {QStringLiteral("序号"), QString(), CellKind::Text, 35},
        {QStringLiteral("科目编码"), QStringLiteral("科目编码"), CellKind::Text, 220},
        code(QStringLiteral("资产编码"), true),
        code(QStringLiteral("主项目编码"), true),
        code(QStringLiteral("次项目编码"), true),
        amount(QStringLiteral("借方合计")),
        amount(QStringLiteral("贷方合计")),
        quantity(QStringLiteral("入库合计")),
        quantity(QStringLiteral("出库合计")),
    };
    d.keyColumns = {1, 2, 3, 4};
    // By account and its codes, a row without a code before the rows with one.
    d.orderBy = QStringLiteral("科目编码, coalesce(资产编码,''), coalesce(主项目编码,''), coalesce(次项目编码,'')");
    d.scope = {QStringLiteral("结账期间=0")};
    d.emptyColumns = {1, 2, 3, 4, 5, 6, 7, 8};
    d.requiredColumns = {1};
    // The ledger writes the rows and checks their codes and duplicates inside its write transaction.
    d.writeRows = [&db](const QVector<MasterRowWrite>& rows) { return editOpeningRows(db, openingEdits(rows)); };
    d.refillAfterChange = true;
    d.saveDoneText = QStringLiteral("操作完毕");
    d.deleteDoneText = QStringLiteral("操作完毕");
    d.exportTitle = QStringLiteral("期初余额表");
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
            Money debit, credit; // a cell the save would refuse counts as nothing here
            for (int k = 1; k < model.rows(); ++k) {
                const ChartAccount* below = m_chart.byCode(model.text(k, 1).trimmed());
                if (!below || !below->leaf || !below->code.startsWith(code)) continue;
                debit += parseMoney(model.text(k, 5)).value;
                credit += parseMoney(model.text(k, 6)).value;
            }
            note = QStringLiteral("%1（有下级科目，在下级录入；下级合计 借%2 贷%3）")
                       .arg(account->path, amountText(debit.toStored()), amountText(credit.toStored()));
        }
        model.setCellNote(r, 1, note);
    }
}

} // namespace tavrin
