/*
 * Builds the shared frame in two steps. The constructor creates the toolbar and the grid. The
 * derived constructor then adds its commands and calls finishLayout, which adds the period list
 * and the search row and connects their signals. The derived class maintains `m_shownPeriod` and
 * `m_dirty`; this class reads them to ask before a period change or closing drops typed figures.
 */
#include "PeriodSheetWindow.h"
#include "platform/OnEnter.h"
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

PeriodSheetWindow::PeriodSheetWindow(AppContext& ctx, const Names& names, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_names(names) {
    setupWindow(this, names.window, names.window, names.designedSize, Placement::Maximized, true, QColor(Qt::white));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 4, 8, 8);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    // Every command added to the toolbar later runs inside guarded with the window's messages.
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    m_layout->addWidget(m_toolbar);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_model);
}

void PeriodSheetWindow::finishLayout(const QStringList& changingCommands, QWidget* aboveGrid) {
    auto* row = new QHBoxLayout;
    row->addWidget(makeLabel(QStringLiteral("第"), this, m_names.periodLabels[0]));
    m_period = new QComboBox(this);
    m_period->setObjectName(m_names.periodBox);
    // For example, start period 3 and current period 7 list 3 to 7. The list is capped at 12, so a
    // higher current period lists up to 12.
    for (int p = m_ctx.login.startPeriod; p <= std::min(m_ctx.login.currentPeriod, 12); ++p)
        m_period->addItem(QString::number(p));
    // Picks the last entry: the current period, or 12.
    m_period->setCurrentIndex(m_period->count() - 1);
    row->addWidget(m_period);
    row->addWidget(makeLabel(QStringLiteral("期"), this, m_names.periodLabels[1]));
    row->addSpacing(24);
    row->addWidget(makeLabel(QStringLiteral("资产编码或名称"), this, m_names.searchLabel));
    m_searchEdit = makeEdit(this, m_names.searchEdit);
    row->addWidget(m_searchEdit);
    m_searchButton = makeButton(this, m_names.searchButton, QStringLiteral("搜索"));
    row->addWidget(m_searchButton);
    // A closed year's sheets are what its books say: shown, never stored or booked again.
    if (yearClosed()) {
        for (const QString& caption : changingCommands)
            m_toolbar->setCommandEnabled(caption, false);
        row->addSpacing(24);
        row->addWidget(makeLabel(closedYearNote(), this, QStringLiteral("年结透明标签")));
    }
    row->addStretch();
    m_layout->addLayout(row);
    if (aboveGrid) m_layout->addWidget(aboveGrid);

    const QSize gridSize = m_ctx.taskGridSize();
    // At most 400 × 300, and smaller when taskGridSize is smaller.
    m_view->setMinimumSize(std::min(gridSize.width(), 400), std::min(gridSize.height(), 300));
    m_layout->addWidget(m_view, 1);
    m_toolbar->commitEditorsOf(m_view);

    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    // Enter in the box moves focus to 搜索, where Enter runs the search through onEnter.
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] { m_searchButton->setFocus(); });
    onEnter(m_searchButton, [this] { search(); });
    connect(m_period, &QComboBox::currentIndexChanged, this, [this] { periodChanged(); });
}

int PeriodSheetWindow::selectedPeriod() const {
    // Gives 0 when the list is empty or its text is not a number.
    return m_period->currentText().toInt();
}

bool PeriodSheetWindow::yearClosed() const {
    return isYearClosed(m_ctx.login.currentPeriod);
}

void PeriodSheetWindow::periodChanged() {
    // Also true when the list was just put back to the shown period.
    if (selectedPeriod() == m_shownPeriod) return;
    // The rows belong to one period: what was stored before it and what remains differ from period to period.
    if (m_dirty && !m_ctx.messages.question(
                       QStringLiteral("%1已修改尚未保存，换期间将放弃这些修改，继续吗?").arg(m_names.figures),
                       Title::Attention)) {
        // Blocks signals so that resetting the list does not call periodChanged again.
        const QSignalBlocker block(m_period);
        m_period->setCurrentText(QString::number(m_shownPeriod));
        return;
    }
    search();
}

void PeriodSheetWindow::reject() {
    if (m_dirty && !m_ctx.messages.question(
                       QStringLiteral("%1已修改尚未保存，关闭将放弃这些修改，继续吗?").arg(m_names.figures),
                       Title::Attention))
        return;
    QDialog::reject();
}

} // namespace tavrin
