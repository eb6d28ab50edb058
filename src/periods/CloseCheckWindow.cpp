/*
 * Shows the pre-close findings in a read-only grid, one row per item, with a toolbar whose 继续结账
 * accepts the dialog so the caller can go on closing. Grid row r shows item r-1, a mapping that
 * the constructor, the key handler and openCurrentVoucher all depend on. Enter, a double click or
 * 凭证 opens that row's voucher through the context.
 */
#include "CloseCheckWindow.h"
#include "books/BookBasics.h"
#include "exchange/GridExchange.h"
#include "platform/GridView.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

CloseCheckWindow::CloseCheckWindow(AppContext& ctx, QVector<Closing::CheckItem> items, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_items(std::move(items)) {
    setupWindow(this, QStringLiteral("结账检查"), QStringLiteral("结账检查"), QSize(760, 460), Placement::Centred, true);
    // When any item is an error, 继续结账 is disabled below, so the dialog can only be left by
    // rejecting it.
    const bool errors = Closing::hasErrors(m_items);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    m_toolbar->addCommand(QStringLiteral("继续结账"), [this] { accept(); }, QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_toolbar->addCommand(QStringLiteral("凭证"), [this] { openCurrentVoucher(); }, QKeySequence(Qt::Key_F5));
    m_toolbar->addCommand(QStringLiteral("导出"), [this] {
        exportGrid(m_grid, QStringLiteral("结账检查"), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
    });
    m_toolbar->setCommandEnabled(QStringLiteral("继续结账"), !errors);
    auto* note = makeLabel(errors ? QStringLiteral("%1月有以下错误,改正后才能结账。按 Enter 打开所在的凭证,Esc 关闭。")
                                        .arg(m_ctx.login.currentPeriod)
                                  : QStringLiteral("%1月有以下情况需要确认。确认无误可“继续结账”(Ctrl+Enter),Esc 取消。")
                                        .arg(m_ctx.login.currentPeriod),
                           this, QStringLiteral("说明透明标签"));
    note->setWordWrap(true);

    m_grid.setHeader({QStringLiteral("级别"), QStringLiteral("项目"), QStringLiteral("说明")});
    QVector<GridModel::Row> body;
    for (const Closing::CheckItem& i : m_items)
        body.append({i.level == Closing::CheckItem::Level::Error ? QStringLiteral("错误") : QStringLiteral("警告"), i.what,
                     i.detail});
    m_grid.setBody(body);
    m_grid.setEditable(false);
    // Grid rows start at 1 here: with three items of which the second is an error, only row 2,
    // cell 0 gets the warning colour.
    for (int r = 1; r <= m_items.size(); ++r)
        if (m_items.at(r - 1).level == Closing::CheckItem::Level::Error) m_grid.setBackground(r, 0, warningColor());
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_grid);
    m_view->setColumnWidths({60, 130, 520});
    m_view->setKeyHandler([this](int key, Qt::KeyboardModifiers mods) {
        // Plain Enter opens the voucher and is consumed. Ctrl+Enter and all other keys return
        // false, which leaves Ctrl+Enter to the 继续结账 shortcut.
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || (mods & Qt::ControlModifier)) return false;
        guarded(m_ctx.messages, [&] { openCurrentVoucher(); });
        return true;
    });
    connect(m_view, &GridView::cellDoubleClicked, this,
            [this](int, int) { guarded(m_ctx.messages, [&] { openCurrentVoucher(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(note);
    layout->addWidget(m_view, 1);
    // An empty list has no row 1, so the current cell is set only when there are items.
    if (!m_items.isEmpty()) m_view->setCurrentCell(1, 1);
    m_view->setFocus();
}

void CloseCheckWindow::openCurrentVoucher() {
    const int r = m_view->currentRow();
    // Rows outside the item range open nothing. Neither do items with voucher number 0, which are
    // month-wide findings such as gaps or the trial balance.
    if (r < 1 || r > m_items.size() || m_items.at(r - 1).voucher.number <= 0) return;
    m_ctx.openVoucher(this, m_items.at(r - 1).voucher);
}

} // namespace tavrin
