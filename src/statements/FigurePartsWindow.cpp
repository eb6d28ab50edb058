/*
 * Turns a figure's parts into report rows closed by a 合计 total, and shows them read-only in a grid
 * dialog. View rows sit one below report rows: view row r is part r-1, which openPart checks
 * against the parts kept in m_parts. Double-click and Enter both route through openPart, which
 * opens the ledger through AppContext for the months given at construction.
 */
#include "FigurePartsWindow.h"
#include "platform/Ui.h"
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

ReportRows figurePartRows(const QVector<Statements::FigurePart>& parts) {
    namespace P = PartColumn;
    ReportRows rows({{QStringLiteral("编码"), ColumnKind::Code},
                     {QStringLiteral("名称"), ColumnKind::Text},
                     {QStringLiteral("金额"), ColumnKind::Amount, false},
                     {QStringLiteral("加减"), ColumnKind::Text},
                     {QStringLiteral("计入金额"), ColumnKind::Amount, false}});
    Money total;
    for (const Statements::FigurePart& p : parts) {
        const int r = rows.addRow();
        // A part that matched no account or item has no code, so its term text is shown instead.
        rows.set(r, P::Code, p.code.isEmpty() ? p.term : p.code);
        rows.set(r, P::Name, p.name);
        rows.set(r, P::Amount, p.amount.toStored());
        rows.set(r, P::Sign, p.subtract ? QStringLiteral("减") : QStringLiteral("加"));
        // The total adds the counted amounts, not the raw ones: parts of 500.00 added and 200.00
        // taken away give a 合计 of 300.00.
        const Money counted = p.subtract ? -p.amount : p.amount;
        rows.set(r, P::Counted, counted.toStored());
        total += counted;
    }
    // The total row carries only its name and the counted sum; its code, amount and sign cells
    // stay empty.
    const int t = rows.addRow(RowKind::Total);
    rows.set(t, P::Name, QStringLiteral("合计"));
    rows.set(t, P::Counted, total.toStored());
    return rows;
}

FigurePartsWindow::FigurePartsWindow(AppContext& ctx, const QString& caption, QVector<Statements::FigurePart> parts,
                                     int fromPeriod, int toPeriod, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_parts(std::move(parts)), m_from(fromPeriod), m_to(toPeriod) {
    setupWindow(this, QStringLiteral("数据构成"), QStringLiteral("数据构成"), {720, 420}, Placement::Centred, true);
    auto* label = makeLabel(caption, this, QStringLiteral("数据说明透明标签"));
    label->setWordWrap(true);
    auto* hint = makeLabel(QStringLiteral("双击或回车打开科目的明细账"), this, QStringLiteral("提示透明标签"));
    hint->setStyleSheet(QStringLiteral("color: #606060"));
    m_model = new GridModel(this);
    m_model->setReport(figurePartRows(m_parts));
    m_model->setEditable(false);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(m_model);
    m_view->setColumnWidths({100, 220, 120, 50, 130});
    // The total row maps past the end of m_parts, so openPart ignores it.
    connect(m_view, &GridView::cellDoubleClicked, this, [this](int row, int) { openPart(row - 1); });
    m_view->setKeyHandler([this](int key, Qt::KeyboardModifiers) {
        // Any key other than Return or Enter is left unhandled.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        openPart(m_view->currentRow() - 1);
        return true;
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_view, 1);
    layout->addWidget(hint);
    // Puts the cursor on the first part's name when there is one, so Enter opens it at once.
    if (m_model->rows() > 1) m_view->setCurrentCell(1, PartColumn::Name);
    m_view->setFocus();
}

void FigurePartsWindow::openPart(int reportRow) {
    // Negative rows, the total row and parts that are not accounts (cash-flow items, unmatched
    // terms) open nothing.
    if (reportRow < 0 || reportRow >= m_parts.size() || !m_parts.at(reportRow).isAccount) return;
    m_ctx.openLedger(this, m_parts.at(reportRow).code, m_from, m_to);
}

} // namespace tavrin
