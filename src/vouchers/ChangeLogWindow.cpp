/*
 * Builds the change-trail dialog. Three combo boxes and a text box make a LogFilter, and any
 * change to them reruns refill, which reads the matching rows into m_rows and mirrors them into
 * the read-only grid. m_rows and the grid body keep one order, with grid row 0 as the header, so
 * grid row r is m_rows[r-1]. Enter or a double click in the grid, Enter in the text box, and the
 * F5 command all lead to openCurrentVoucher. It checks that the voucher still exists before asking
 * the context to open it.
 */
#include "ChangeLogWindow.h"
#include "exchange/GridExchange.h"
#include "ledger/LedgerStore.h"
#include "masterdata/Users.h"
#include "platform/GridView.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// An absent amount gives empty text, so a row without old or new totals leaves those cells blank
// rather than showing a zero.
QString moneyText(const std::optional<Money>& m) {
    return m ? m->reportText() : QString();
}

// The action filter's choices; each string is both the text shown and the item data that filter()
// passes as LogFilter.action.
const char* const kActions[] = {"新增", "修改", "删除", "冲销", "记账", "取消记账", "审核", "取消审核", "批量记账",
                                "批量取消记账", "批量审核", "批量取消审核", "结账", "取消结账", "凭证整理", "修改选项"};
} // namespace

ChangeLogWindow::ChangeLogWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("操作日志"), QStringLiteral("操作日志"), QSize(980, 600), Placement::Centred, true);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    m_toolbar->addCommand(QStringLiteral("导出"), [this] { exportRows(); });
    m_toolbar->addCommand(QStringLiteral("凭证"), [this] { openCurrentVoucher(); }, QKeySequence(Qt::Key_F5));

    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("期间组合框"));
    // Data 0 stands for all months; filter() reads it with toInt, so the month filter gets 0 for
    // 全部.
    m_month->addItem(QStringLiteral("全部"), 0);
    for (int m = 1; m <= 12; ++m) m_month->addItem(QStringLiteral("%1月").arg(m), m);
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("操作员组合框"));
    // The empty string as data is what filter() passes as userNumber for 全部.
    m_user->addItem(QStringLiteral("全部"), QString());
    // Users are listed sorted by number; if reading them fails, guarded shows the message and the
    // combo keeps only 全部.
    guarded(m_ctx.messages, [&] {
        QVector<UserRow> users = listUsers(m_ctx.db());
        std::sort(users.begin(), users.end(), [](const UserRow& a, const UserRow& b) { return a.number < b.number; });
        for (const UserRow& u : users)
            m_user->addItem(QStringLiteral("%1 %2").arg(u.number, u.name), u.number);
    });
    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("操作组合框"));
    m_action->addItem(QStringLiteral("全部"), QString());
    for (const char* a : kActions) m_action->addItem(QString::fromUtf8(a), QString::fromUtf8(a));
    m_text = makeEdit(this, QStringLiteral("内容编辑框"));
    m_text->setPlaceholderText(QStringLiteral("输入文字筛选(说明、操作、操作员)"));
    m_text->setToolTip(QStringLiteral("输入即筛选;↓进入列表,Enter打开凭证,Esc关闭"));
    // The window filters the box's keys so that Down, Return and Enter move to the grid (see
    // eventFilter).
    m_text->installEventFilter(this);

    m_grid.setHeader({QStringLiteral("时间"), QStringLiteral("操作员"), QStringLiteral("操作"), QStringLiteral("期间"),
                      QStringLiteral("凭证号"), QStringLiteral("原借方合计"), QStringLiteral("原贷方合计"),
                      QStringLiteral("新借方合计"), QStringLiteral("新贷方合计"), QStringLiteral("说明")});
    // Columns 5 to 8 are the four old and new money totals of the header above, right-aligned as
    // amounts.
    for (int c = 5; c <= 8; ++c) {
        m_grid.setColumnKind(c, ColumnKind::Amount);
        m_grid.setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_grid.setEditable(false);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_grid);
    m_view->setColumnWidths({140, 90, 80, 50, 60, 100, 100, 100, 100, 200});
    // Enter in the grid opens the row's voucher; any other key returns false and is not handled
    // here.
    m_view->setKeyHandler([this](int key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        guarded(m_ctx.messages, [&] { openCurrentVoucher(); });
        return true;
    });
    connect(m_view, &GridView::cellDoubleClicked, this,
            [this](int, int) { guarded(m_ctx.messages, [&] { openCurrentVoucher(); }); });

    auto* filters = new QHBoxLayout;
    filters->addWidget(makeLabel(QStringLiteral("期间"), this));
    filters->addWidget(m_month);
    filters->addWidget(makeLabel(QStringLiteral("操作员"), this));
    filters->addWidget(m_user);
    filters->addWidget(makeLabel(QStringLiteral("操作"), this));
    filters->addWidget(m_action);
    filters->addWidget(makeLabel(QStringLiteral("内容"), this));
    filters->addWidget(m_text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addLayout(filters);
    layout->addWidget(m_view, 1);

    // Every change of any filter rereads the trail at once; there is no separate apply step.
    for (QComboBox* c : {m_month, m_user, m_action})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { refill(); });
    connect(m_text, &QLineEdit::textChanged, this, [this] { refill(); });
    // Fills the grid once before the user touches a filter, with every combo on 全部 and the text
    // empty.
    refill();
    m_text->setFocus();
}

LogFilter ChangeLogWindow::filter() const {
    LogFilter f;
    f.month = m_month->currentData().toInt();
    f.userNumber = m_user->currentData().toString();
    f.action = m_action->currentData().toString();
    f.text = m_text->text();
    return f;
}

void ChangeLogWindow::refill() {
    // If readLog fails, guarded shows the message, the assignment does not happen, and m_rows
    // keeps its previous rows, which are then shown again.
    guarded(m_ctx.messages, [&] { m_rows = readLog(m_ctx.db(), filter()); });
    QVector<GridModel::Row> body;
    body.reserve(m_rows.size());
    for (const LogRow& r : m_rows)
        body.append({r.time, r.userName, r.action, r.month > 0 ? QString::number(r.month) : QString(),
                     r.number > 0 ? QString::number(r.number) : QString(), moneyText(r.oldDebit),
                     moneyText(r.oldCredit), moneyText(r.newDebit), moneyText(r.newCredit), r.note});
    m_grid.setBody(body);
    // Row 1 is the first data row, so Enter right after filtering opens the first listed entry.
    if (!m_rows.isEmpty()) m_view->setCurrentCell(1, 0);
}

void ChangeLogWindow::exportRows() {
    // The export's outcome is shown to the user whether it succeeded or not.
    exportGrid(m_grid, QStringLiteral("操作日志"), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

void ChangeLogWindow::openCurrentVoucher() {
    const int r = m_view->currentRow();
    // Grid row r maps to m_rows[r-1]; r below 1 (the header or no selection) or past the last row
    // does nothing.
    if (r < 1 || r > m_rows.size()) return;
    const LogRow& row = m_rows.at(r - 1);
    // An entry with no voucher number or no month cannot be opened and is skipped without a
    // message.
    if (row.number <= 0 || row.month <= 0) return;
    // The trail keeps what happened; the voucher itself may be gone since.
    if (!voucherState(m_ctx.db(), row.number, row.month).exists)
        return m_ctx.messages.information(
            QStringLiteral("%1月%2号凭证已不存在(已删除或已重新编号)").arg(row.month).arg(row.number),
            QStringLiteral("系统消息"));
    // The voucher is addressed by number and month; the date given is the first day of that month
    // in the login's start year.
    m_ctx.openVoucher(this, {row.number, row.month, QDate(m_ctx.login.startYear, row.month, 1)});
}

// Only key presses in the text box are intercepted; every other event goes to QDialog's own
// handling.
bool ChangeLogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_view->setFocus();
            // If no data row is current yet, the first one is chosen so that Enter has a row to
            // open.
            if (m_view->currentRow() < 1 && !m_rows.isEmpty()) m_view->setCurrentCell(1, 0);
            // Down only moves the focus; Return or Enter also opens the voucher of the current
            // row.
            if (key != Qt::Key_Down) guarded(m_ctx.messages, [&] { openCurrentVoucher(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
