#include "WorkloadWindow.h"
#include "exchange/GridExchange.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include "shell/YearState.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QColor kGrey(236, 236, 236);
namespace C = WorkloadColumn;
} // namespace

WorkloadWindow::WorkloadWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("工作量"), QStringLiteral("工作量"), {733, 557}, Placement::Maximized, true,
                QColor(Qt::white));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    m_toolbar->addCommand(QStringLiteral("保存"), [this] { save(); });
    m_toolbar->addCommand(QStringLiteral("导出"), [this] { exportSheet(); })->setToolTip(QStringLiteral("导出excel"));
    layout->addWidget(m_toolbar);

    auto* row = new QHBoxLayout;
    row->addWidget(makeLabel(QStringLiteral("第"), this, QStringLiteral("透明标签1")));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("工作量组合框"));
    for (int p = ctx.login.startPeriod; p <= std::min(ctx.login.currentPeriod, 12); ++p)
        m_period->addItem(QString::number(p));
    m_period->setCurrentIndex(m_period->count() - 1);
    row->addWidget(m_period);
    row->addWidget(makeLabel(QStringLiteral("期"), this, QStringLiteral("透明标签2")));
    row->addSpacing(24);
    row->addWidget(makeLabel(QStringLiteral("资产编码或名称"), this, QStringLiteral("透明标签3")));
    m_searchEdit = makeEdit(this, QStringLiteral("工作量编辑框"));
    row->addWidget(m_searchEdit);
    m_searchButton = makeButton(this, QStringLiteral("工作量搜索按钮"), QStringLiteral("搜索"));
    row->addWidget(m_searchButton);
    if (isYearClosed(ctx.login.currentPeriod)) {
        m_toolbar->setCommandEnabled(QStringLiteral("保存"), false);
        row->addSpacing(24);
        row->addWidget(makeLabel(closedYearNote(), this, QStringLiteral("年结透明标签")));
    }
    row->addStretch();
    layout->addLayout(row);

    m_model.setHeader({QStringLiteral("序号"), QStringLiteral("资产编码"), QStringLiteral("资产名称"),
                       QStringLiteral("计量单位"), QStringLiteral("数量"), QStringLiteral("总工作量"),
                       QStringLiteral("折旧码"), QStringLiteral("备注"), QStringLiteral("月工作量"),
                       QStringLiteral("剩余工作量"), QStringLiteral("入账日期")});
    m_model.setColumnKind(C::Code, ColumnKind::Code);
    for (int c = 0; c < C::Count; ++c)
        m_model.setColumnReadOnly(c, c != C::Workload);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_model);
    const int widths[C::Count] = {35, 80, 150, 60, 60, 80, 50, 120, 90, 90, 90};
    for (int c = 0; c < C::Count; ++c)
        m_view->setColumnWidth(c, widths[c]);
    const QSize gridSize = ctx.taskGridSize();
    m_view->setMinimumSize(std::min(gridSize.width(), 400), std::min(gridSize.height(), 300));
    layout->addWidget(m_view, 1);
    m_toolbar->commitEditorsOf(m_view);

    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] { m_searchButton->setFocus(); });
    m_searchButton->installEventFilter(this);
    connect(m_period, &QComboBox::currentIndexChanged, this, [this] { periodChanged(); });
    connect(&m_model, &GridModel::cellEdited, this, &WorkloadWindow::workloadEdited);

    search();
}

int WorkloadWindow::selectedPeriod() const {
    return m_period->currentText().toInt();
}

void WorkloadWindow::search() {
    guarded(m_ctx.messages, [&] {
        m_sheet = loadWorkloads(m_ctx.db(), selectedPeriod(), m_searchEdit->text());
        m_shownPeriod = m_sheet.period;
        m_dirty = false;
        QVector<GridModel::Row> rows;
        rows.reserve(m_sheet.rows.size());
        for (const AssetWorkload& a : m_sheet.rows)
            rows.append({QString::number(a.number), a.code, a.name, a.unit, numberText(a.quantity), numberText(a.total),
                         QString::number(a.method), a.note, a.workload ? numberText(*a.workload) : QString(),
                         numberText(a.remaining), a.entryDate});
        m_model.setBody(rows);
        m_model.setEditable(!isYearClosed(m_ctx.login.currentPeriod));
        for (int r = 1; r < m_model.rows(); ++r)
            for (int c = C::Code; c < C::Count; ++c)
                if (c != C::Workload) m_model.setBackground(r, c, kGrey);
    });
}

void WorkloadWindow::workloadEdited(int row, int column) {
    if (column != C::Workload || row < 1 || row > m_sheet.rows.size()) return;
    const QString text = m_model.text(row, column).trimmed();
    m_sheet.rows[row - 1].workload = text.isEmpty() ? std::nullopt : std::optional<double>(parseAmountText(text));
    m_dirty = true;
}

void WorkloadWindow::periodChanged() {
    if (selectedPeriod() == m_shownPeriod) return;
    // The rows belong to one period: what remains and what is stored differ from period to period.
    if (m_dirty && !m_ctx.messages.question(QStringLiteral("工作量已修改尚未保存，换期间将放弃这些修改，继续吗?"),
                                            Title::Attention)) {
        const QSignalBlocker block(m_period);
        m_period->setCurrentText(QString::number(m_shownPeriod));
        return;
    }
    search();
}

void WorkloadWindow::save() {
    const QVector<Outcome> outcomes = saveWorkloads(m_ctx.db(), m_sheet, m_ctx.login.currentPeriod);
    for (const Outcome& o : outcomes)
        o.showWith(m_ctx.messages);
    if (!outcomes.isEmpty() && outcomes.last().ok) m_dirty = false;
}

void WorkloadWindow::exportSheet() {
    exportGrid(m_model, QStringLiteral("工作量表"), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

void WorkloadWindow::reject() {
    if (m_dirty && !m_ctx.messages.question(QStringLiteral("工作量已修改尚未保存，关闭将放弃这些修改，继续吗?"),
                                            Title::Attention))
        return;
    QDialog::reject();
}

bool WorkloadWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_searchButton && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
