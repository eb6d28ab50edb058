#include "StatementWindow.h"
#include "FigurePartsWindow.h"
#include "exchange/GridExchange.h"
#include "platform/ReportDocument.h"
#include "platform/Titles.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

namespace {
constexpr int kAmountWidth = 130;
} // namespace

StatementWindow::StatementWindow(AppContext& ctx, Statements::Kind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    const Statements::Description& desc = Statements::describe(kind);
    setupWindow(this, desc.name, desc.name, {799, 500}, Placement::Maximized, true, QColor(Qt::white));

    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    const std::pair<const char*, const char*> commands[] = {
        {"导入", "导入excel"}, {"导出", "导出excel"}, {"保存", "保存报表及公式"}, {"计算", "计算并生成报表"},
        {"打印", "打印预览，可打印或导出PDF"}};
    for (const auto& [caption, tip] : commands) {
        const QString c = QString::fromUtf8(caption);
        QAction* a = m_toolbar->addCommand(c, [this, c] {
            if (c == QStringLiteral("导入")) importSheet();
            else if (c == QStringLiteral("导出")) exportSheet();
            else if (c == QStringLiteral("保存")) save();
            else if (c == QStringLiteral("打印")) printSheet();
            else compute();
        });
        a->setToolTip(QString::fromUtf8(tip));
    }
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });

    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("期间组合框"));
    // The months that can be reported: from the first month of the books to the current one (a closed
    // year stops at 12).
    const int last = std::min(ctx.login.currentPeriod, 12);
    for (int m = ctx.login.startPeriod; m <= last; ++m)
        m_period->addItem(QString::number(m));
    m_period->setCurrentIndex(m_period->count() - 1);

    m_model = new GridModel(this);
    m_model->setHeader(desc.captions);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格2"));
    m_view->setGridModel(m_model);
    m_toolbar->commitEditorsOf(m_view);
    // A computed figure opens what makes it: double-click, or Enter on it.
    connect(m_view, &GridView::cellDoubleClicked, this,
            [this](int row, int column) { guarded(m_ctx.messages, [&] { openFigure(row - 1, column); }); });
    m_view->setKeyHandler([this](int key, Qt::KeyboardModifiers) {
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || m_computedMonth == 0) return false;
        guarded(m_ctx.messages, [&] { openFigure(m_view->currentRow() - 1, m_view->currentColumn()); });
        return true;
    });
    const QSize gridSize = ctx.taskGridSize();
    m_view->setMinimumSize(std::min(gridSize.width(), 400), std::min(gridSize.height(), 300));

    m_workingModel = new GridModel(this);
    m_workingModel->setHeader(desc.workingCaptions);
    m_working = new GridView(this);
    m_working->setObjectName(QStringLiteral("高级表格1"));
    m_working->setGridModel(m_workingModel);
    m_working->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(m_toolbar);
    top->addSpacing(16);
    top->addWidget(makeLabel(QStringLiteral("期间"), this));
    top->addWidget(m_period);
    top->addWidget(makeLabel(QStringLiteral("月"), this));
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_working);

    guarded(m_ctx.messages, [&] { loadLayout(); });
}

void StatementWindow::runCommand(const QString& caption) { m_toolbar->run(caption); }

Statements::Layout StatementWindow::loadLayout() {
    const Statements::Description& desc = Statements::describe(m_kind);
    const Statements::Layout layout = Statements::loadLayout(m_ctx.db(), m_kind);
    QVector<GridModel::Row> rows;
    rows.reserve(layout.size());
    for (int i = 0; i < layout.size(); ++i) {
        GridModel::Row row;
        row << QString::number(i + 1);
        for (const QString& field : layout.at(i))
            row << field;
        rows.append(row);
    }
    m_model->setHeader(desc.captions);
    m_model->setBody(rows);
    for (int c = 0; c < desc.widths.size(); ++c) {
        m_view->setColumnWidth(c, desc.widths.at(c) > 0 ? desc.widths.at(c) : kAmountWidth);
        m_model->setColumnAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_view->setColumnHidden(0, true);
    fitTextColumns();
    return layout;
}

void StatementWindow::fitTextColumns() {
    // A caption column keeps its designed width but grows (up to a limit) to show the longest line text in
    // full, so "负债和所有者权益（或股东权益）总计" is not cut off behind an ellipsis.
    constexpr int kWidest = 420;
    const Statements::Description& desc = Statements::describe(m_kind);
    const QFontMetrics metrics(m_view->font());
    QVector<int> captionColumns;
    int others = 0;
    for (int c = 1; c < desc.captions.size(); ++c) {
        if (desc.amountColumns.contains(c) || desc.widths.value(c) < 100) {
            others += m_view->columnWidth(c);
            continue;
        }
        captionColumns << c;
        int widest = desc.widths.value(c);
        for (int r = 1; r < m_model->rows(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(m_model->text(r, c)) + 16);
        m_view->setColumnWidth(c, std::min(widest, kWidest));
    }
    // Both halves of the balance sheet stay in view on the window as opened (1366 pixels wide included):
    // the caption columns give up width, down to their designed one, before a scroll bar would hide one.
    const int room = m_ctx.taskGridSize().width() - 60 - others;
    if (captionColumns.isEmpty() || room <= 0) return;
    const int share = room / int(captionColumns.size());
    for (int c : captionColumns)
        if (m_view->columnWidth(c) > share) m_view->setColumnWidth(c, std::max(share, desc.widths.value(c)));
}

Statements::Layout StatementWindow::layoutFromGrid() const {
    const int fields = int(Statements::describe(m_kind).fields.size());
    Statements::Layout layout;
    for (int r = 1; r < m_model->rows(); ++r) {
        QStringList line;
        for (int c = 1; c <= fields; ++c)
            line << m_model->text(r, c);
        layout.append(line);
    }
    return layout;
}

void StatementWindow::compute() {
    // The stored layout is computed, never unsaved edits: the formulas on screen become amounts, and only
    // what was saved can be computed again.
    m_toolbar->setCommandEnabled(QStringLiteral("保存"), false);
    const Statements::Layout layout = loadLayout();
    const int month = m_period->currentText().toInt();
    if (month < 1) return;
    Statements::Computed computed =
        Statements::compute(m_ctx.db(), m_kind, m_ctx.login.accountCodeLength, month, layout);
    m_workingModel->setReport(std::move(computed.working));
    m_model->setReport(std::move(computed.sheet));
    m_computedLayout = layout;
    m_computedMonth = month;
    m_view->setColumnHidden(0, true);
    computed.outcome.showWith(m_ctx.messages);
}

void StatementWindow::save() {
    const Outcome saved = Statements::saveLayout(m_ctx.db(), m_kind, layoutFromGrid());
    // Both messages come after the commit: the old layout is gone only when the new one is stored.
    if (saved.ok) m_ctx.messages.information(QStringLiteral("原信息删除成功,请重新查询"), Title::System);
    saved.showWith(m_ctx.messages);
}

void StatementWindow::importSheet() {
    importGrid(*m_model, ImportForm::Numbering, m_ctx.fileDialogs).showWith(m_ctx.messages);
    m_view->setColumnHidden(0, true);
    fitTextColumns();
}

void StatementWindow::printSheet() {
    if (m_computedMonth == 0) compute();
    const ReportRows* sheet = m_model->report();
    if (!sheet || m_computedMonth == 0) return;
    const Statements::Description& desc = Statements::describe(m_kind);
    // Column 0 holds the grid's own row numbers, which the window does not show either.
    QVector<int> columns;
    for (int c = 1; c < sheet->columnCount(); ++c) columns.append(c);
    const ReportHeading heading{desc.name, m_ctx.login.companyName,
                                periodRangeText(m_ctx.login.startYear, m_computedMonth, m_computedMonth), QString()};
    m_ctx.printer().preview(reportDocument(std::make_shared<const ReportRows>(*sheet), heading, columns), this);
}

void StatementWindow::openFigure(int line, int column) {
    const Statements::Description& desc = Statements::describe(m_kind);
    const ReportRows* sheet = m_model->report();
    if (m_computedMonth == 0 || !sheet || line < 0 || line >= sheet->rowCount() || !desc.amountColumns.contains(column))
        return;
    const QVector<Statements::FigurePart> parts = Statements::figureParts(
        m_ctx.db(), m_kind, m_ctx.login.accountCodeLength, m_computedMonth, m_computedLayout, line, column);
    if (parts.isEmpty()) return;
    // The months the figure covers: the month itself, the year to date, or (年初数) the year's opening.
    const int start = m_ctx.login.startPeriod, month = m_computedMonth;
    int from = start, to = month;
    if (m_kind == Statements::Kind::BalanceSheet && (column == 3 || column == 7)) to = start;
    else if (m_kind != Statements::Kind::BalanceSheet && column == 3) from = month;
    // The balance sheet's right half has its own captions.
    const int captionColumn = m_kind == Statements::Kind::BalanceSheet && column > 4 ? 5 : 1;
    const QString caption = QStringLiteral("%1  %2  %3 %4：%5")
                                .arg(desc.name, periodRangeText(m_ctx.login.startYear, month, month),
                                     sheet->text(line, captionColumn).trimmed(), desc.captions.value(column),
                                     sheet->text(line, column));
    FigurePartsWindow window(m_ctx, caption, parts, from, to, this);
    m_ctx.navigator.openModal(&window);
}

void StatementWindow::exportSheet() {
    exportGrid(*m_model, Statements::describe(m_kind).name, -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

} // namespace tavrin
