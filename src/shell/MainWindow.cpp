/*
 * Builds the window shown after login: menus from a static table, the main task buttons, a panel
 * of this month's work, a panel of month-end figures, and the period and user labels. Every menu
 * item, button and desk link leads to trigger(caption), which runs a few commands itself and hands
 * the others to the TaskRegistry, then refreshes the desk and checkpoints the database. startUp
 * reads the company name and the current period and is also installed as m_ctx.refreshMain;
 * refreshDesk redraws both panels from readMonthDesk. A three-second timer follows the period when
 * another machine closes a month. The window publishes its progress bar and size into the shared
 * AppContext and withdraws the bar when destroyed.
 */
#include "MainWindow.h"
#include "ledger/Balances.h"
#include "Manual.h"
#include "MoveSetWindow.h"
#include "store/EnginePulse.h"
#include "store/SetMove.h"
#include "platform/ProgramFolder.h"
#include "shell/Guard.h"
#include "shell/RegistryWindows.h"
#include "shell/ReadOnly.h"
#include "platform/Amount.h"
#include <QGroupBox>
#include <QKeyEvent>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Labels whose text comes later from the login context and the registry; the company name uses 20
// points, the rest 11.
QLabel* contextLabel(QWidget* parent, const QString& name, int pointSize = 11) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(pointSize);
    l->setFont(f);
    return l;
}
QLabel* fixedLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(11);
    l->setFont(f);
    return l;
}
// The access key that the menu table gives the move item; an empty QChar when the table has no
// such item. startUp needs it because it sets the move action's text itself.
QChar moveKey() {
    for (const MenuDef& m : menuDefinitions())
        for (const MenuItemDef& i : m.items)
            if (i.caption == kMoveItem) return i.key;
    return {};
}
} // namespace

const QVector<MenuDef>& menuDefinitions() {
    // Keys follow the English word where one is usual (Post, Audit, Close, Reopen, Backup ...); each is unique
    // within its menu so a key press picks one item and never walks to the next.
    static const QVector<MenuDef> menus = {
        {QStringLiteral("基础资料"), QLatin1Char('B'),
         {{QStringLiteral("期初"), QLatin1Char('O')},
          {QStringLiteral("科目"), QLatin1Char('A')},
          {QStringLiteral("项目"), QLatin1Char('P')},
          {QStringLiteral("流量"), QLatin1Char('F')},
          {QStringLiteral("资产"), QLatin1Char('G')},
          {QStringLiteral("期初资产"), QLatin1Char('I')},
          {QStringLiteral("工作量"), QLatin1Char('W')},
          {QStringLiteral("用户"), QLatin1Char('U')},
          {QStringLiteral("修改单位"), QLatin1Char('C')},
          {QStringLiteral("账套选项"), QLatin1Char('S')}}},
        {QStringLiteral("查询"), QLatin1Char('Q'),
         {{QStringLiteral("流水账"), QLatin1Char('J')},
          {QStringLiteral("总账"), QLatin1Char('G')},
          {QStringLiteral("折旧表"), QLatin1Char('D')},
          {QStringLiteral("流量明细表"), QLatin1Char('F')},
          {QStringLiteral("科目汇总表"), QLatin1Char('S')},
          {QStringLiteral("科目余额表"), QLatin1Char('B')},
          {QStringLiteral("现金日记账"), QLatin1Char('C')},
          {QStringLiteral("银行日记账"), QLatin1Char('K')},
          {QStringLiteral("多栏账"), QLatin1Char('M')},
          {QStringLiteral("数量金额账"), QLatin1Char('N')},
          {QStringLiteral("操作日志"), QLatin1Char('L')}}},
        {QStringLiteral("报表"), QLatin1Char('R'),
         {{QStringLiteral("利润表"), QLatin1Char('P')},
          {QStringLiteral("资产负债表"), QLatin1Char('B')},
          {QStringLiteral("现金流量表"), QLatin1Char('C')}}},
        {QStringLiteral("期末"), QLatin1Char('M'),
         {{QStringLiteral("批量记账"), QLatin1Char('P')},
          {QStringLiteral("批量取消记账"), QLatin1Char('U')},
          {QStringLiteral("批量审核"), QLatin1Char('A')},
          {QStringLiteral("批量取消审核"), QLatin1Char('N')},
          {QStringLiteral("凭证整理"), QLatin1Char('Z')},
          {QStringLiteral("结转损益"), QLatin1Char('T')},
          {QStringLiteral("结账"), QLatin1Char('C')},
          {QStringLiteral("取消结账"), QLatin1Char('R')},
          {QStringLiteral("年度结转"), QLatin1Char('Y')},
          {QStringLiteral("备份数据库"), QLatin1Char('K')},
          {kMoveItem, QLatin1Char('M')},
          {QStringLiteral("检查数据库"), QLatin1Char('D')},
          {QStringLiteral("操作手册"), QLatin1Char('H')}}},
    };
    return menus;
}

const QVector<MenuItemDef>& buttonDefinitions() {
    static const QVector<MenuItemDef> buttons = {{QStringLiteral("凭证"), QLatin1Char('V')},
                                                 {QStringLiteral("明细账"), QLatin1Char('L')},
                                                 {QStringLiteral("汇总表"), QLatin1Char('S')},
                                                 {QStringLiteral("凭证打印"), QLatin1Char('P')}};
    return buttons;
}

// Adds the access-key mark after the caption but before a trailing ellipsis (U+2026): "科目" with A
// gives "科目(&A)", while a caption ending in "…" keeps the "…" after "(&A)".
QString withAccessKey(const QString& caption, QChar key) {
    const QString mark = QStringLiteral("(&%1)").arg(key);
    if (caption.endsWith(QChar(0x2026))) return caption.chopped(1) + mark + QChar(0x2026);
    return caption + mark;
}

// Builds the menus, then disables the writing commands on a read-only set, then lays out the desk,
// publishes the progress bar and refresh callback to the context, and starts the period timer.
MainWindow::MainWindow(AppContext& context, const TaskRegistry& tasks, QWidget* parent)
    : QMainWindow(parent), m_ctx(context), m_tasks(tasks) {
    setObjectName(QStringLiteral("主窗口"));
    resize(800, 599);

    for (const MenuDef& menuDef : menuDefinitions()) {
        QMenu* menu = menuBar()->addMenu(withAccessKey(menuDef.caption, menuDef.key));
        menu->setObjectName(menuDef.caption);
        for (const MenuItemDef& item : menuDef.items) {
            if (item.caption == kMoveItem) {
                // One item whose caption tells where the set goes: onto a server from a file, back into a
                // file from one.
                m_move = menu->addAction(QString());
                // Its text stays empty here; startUp sets it from where the set lives now, and
                // again after every refresh.
                m_move->setObjectName(QStringLiteral("移动账套"));
                // The caption is chosen when the item is triggered, from the database as it is at
                // that moment.
                connect(m_move, &QAction::triggered, this, [this] { trigger(SetMove::commandCaption(m_ctx.db())); });
                // Both captions map to the same action, so a lookup by either one finds it.
                m_actions.insert(SetMove::kToServerCaption, m_move);
                m_actions.insert(SetMove::kToFileCaption, m_move);
                continue;
            }
            addItem(menu, item.caption, item.key);
        }
    }

    // On a read-only set each writing command is disabled and its tooltip gives the reason; a
    // caption with no action is skipped because value() returns null.
    if (m_ctx.db().isReadOnly()) {
        static const QStringList writing = {QStringLiteral("批量记账"), QStringLiteral("批量取消记账"), QStringLiteral("批量审核"),
                                            QStringLiteral("批量取消审核"), QStringLiteral("结转损益"), QStringLiteral("结账"),
                                            QStringLiteral("取消结账"), QStringLiteral("年度结转"), QStringLiteral("修改单位"),
                                            QStringLiteral("凭证整理"), QStringLiteral("账套选项")};
        for (const QString& c : writing)
            if (QAction* a = m_actions.value(c)) {
                a->setEnabled(false);
                a->setToolTip(c + QStringLiteral("：") + readOnlyReason());
            }
        m_move->setEnabled(false);
    }

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("主窗口背景"));
    setCentralWidget(central);

    m_company = contextLabel(central, QStringLiteral("单位透明标签"), 20);
    m_year = contextLabel(central, QStringLiteral("年份透明标签"));
    m_period = contextLabel(central, QStringLiteral("期间透明标签"));
    m_userName = contextLabel(central, QStringLiteral("操作员透明标签"));
    m_userRight = contextLabel(central, QStringLiteral("操作员权限透明标签"));
    m_userNumber = contextLabel(central, QStringLiteral("操作员编号透明标签"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // A button is enabled only when the TaskRegistry has a task of that caption; the filter lets
    // it answer Enter, and m_deskCaptions records the caption for eventFilter and refreshDesk.
    for (const MenuItemDef& def : buttonDefinitions()) {
        const QString c = def.caption;
        auto* b = new QPushButton(withAccessKey(c, def.key), central);
        b->setObjectName(c + QStringLiteral("按钮"));
        b->setMinimumSize(120, 48);
        QFont f = b->font();
        f.setPointSize(12);
        b->setFont(f);
        b->setEnabled(m_tasks.has(c));
        connect(b, &QPushButton::clicked, this, [this, c] { trigger(c); });
        b->installEventFilter(this);
        m_deskCaptions.insert(b, c);
        buttons->addWidget(b);
        buttons->addSpacing(12);
    }
    buttons->addStretch();

    auto* info = new QGridLayout;
    info->addWidget(fixedLabel(central, QStringLiteral("会计期间：")), 0, 0);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(m_year);
    periodRow->addWidget(fixedLabel(central, QStringLiteral("年")));
    periodRow->addWidget(m_period);
    periodRow->addWidget(fixedLabel(central, QStringLiteral("月")));
    periodRow->addStretch();
    info->addLayout(periodRow, 0, 1);
    info->addWidget(fixedLabel(central, QStringLiteral("操作员：")), 1, 0);
    info->addWidget(m_userName, 1, 1);
    info->addWidget(fixedLabel(central, QStringLiteral("权限：")), 2, 0);
    info->addWidget(m_userRight, 2, 1);
    info->addWidget(fixedLabel(central, QStringLiteral("编号：")), 3, 0);
    info->addWidget(m_userNumber, 3, 1);

    m_progress = new QProgressBar(central);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->hide();

    // Must run before the layout below, which places m_work and m_figures, both created in
    // buildDesk.
    buildDesk(central);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(40, 24, 40, 16);
    layout->addWidget(m_company, 0, Qt::AlignHCenter);
    if (m_ctx.db().isReadOnly()) {
        auto* banner = new QLabel(QStringLiteral("只读：") + readOnlyReason(), central);
        banner->setObjectName(QStringLiteral("只读提示标签"));
        banner->setWordWrap(true);
        banner->setStyleSheet(QStringLiteral("background: #fff3cd; border: 1px solid #e0b000; padding: 6px; color: #6b4a00;"));
        layout->addWidget(banner);
    }
    layout->addSpacing(12);
    auto* panels = new QHBoxLayout;
    panels->addWidget(m_work, 3);
    panels->addSpacing(20);
    panels->addWidget(m_figures, 2);
    layout->addLayout(panels);
    layout->addSpacing(20);
    layout->addLayout(buttons);
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(info);
    bottom->addStretch();
    layout->addLayout(bottom);
    layout->addWidget(m_progress);

    // mainProgress points at this window's bar until the destructor takes it back; refreshMain
    // lets other windows rerun startUp after they change the set.
    m_barProgress = std::make_unique<BarProgress>(m_progress, true);
    m_ctx.mainProgress = m_barProgress.get();
    m_ctx.refreshMain = [this] { startUp(); };
    if (QScreen* s = screen()) m_ctx.mainSize = s->availableGeometry().size();

    // The user fields are set once; startUp sets the company, year and period, and may run again.
    m_userName->setText(m_ctx.login.userName);
    m_userRight->setText(m_ctx.login.userRight);
    m_userNumber->setText(m_ctx.login.userNumber);
    startUp();
    setWindowState(windowState() | Qt::WindowMaximized);
    // Another machine closing a month moves the period of everyone working in the set: shown within seconds.
    auto* periodTimer = new QTimer(this);
    periodTimer->setObjectName(QStringLiteral("期间计时器"));
    // Every 3000 ms, the current period is read again from the set.
    periodTimer->setInterval(3000);
    connect(periodTimer, &QTimer::timeout, this, [this] {
        // Never under a task window: its statements share this connection.
        if (!QApplication::activeModalWidget()) followPeriod();
    });
    periodTimer->start();
}

// Reads the current period again and updates only the period label when it has changed; 13 or more
// shows as a closed year. The desk panels are not redrawn here.
void MainWindow::followPeriod() {
    try {
        const int period = computeCurrentPeriod(m_ctx.db(), m_ctx.login.startPeriod);
        if (period == m_ctx.login.currentPeriod) return;
        m_ctx.login.currentPeriod = period;
        m_period->setText(period > 12 ? QStringLiteral("已年结") : QString::number(period));
    } catch (const DbError&) {
        // A server out of reach is told by the next command the user gives, not by a box every few seconds.
    }
}

// A flat button styled as a link: underlined while enabled, plain dark text while disabled, so an
// inactive link reads as a statement. m_deskCaptions records the command it triggers, which
// refreshDesk also uses to find the matching menu item.
QPushButton* MainWindow::deskLink(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #1a56a0; text-decoration: underline; text-align: left; border: none; "
                                    "padding: 2px 4px; } QPushButton:focus { background: #dbe8f7; } "
                                    "QPushButton:disabled { color: #333; text-decoration: none; }"));
    b->installEventFilter(this);
    connect(b, &QPushButton::clicked, this, [this, caption] { trigger(caption); });
    m_deskCaptions.insert(b, caption);
    return b;
}

// Builds the two panels: the month's work (vouchers, depreciation, profit transfer, checks before
// closing, and the closing button) and the month-end figures. The texts and the enabled states are
// set later by refreshDesk.
void MainWindow::buildDesk(QWidget* central) {
    const QString panelStyle = QStringLiteral("QGroupBox { background: white; border: 1px solid #c5d3e6; border-radius: 6px; "
                                              "margin-top: 14px; padding: 14px 10px 8px 10px; font-size: 11pt; } "
                                              "QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0 6px; "
                                              "color: #2a5d9a; font-weight: bold; }");
    m_work = new QGroupBox(central);
    m_work->setObjectName(QStringLiteral("本月工作"));
    m_work->setStyleSheet(panelStyle);
    auto* work = new QGridLayout(m_work);
    work->setHorizontalSpacing(14);
    work->setVerticalSpacing(6);
    const auto rowTitle = [&](const QString& t) {
        auto* l = new QLabel(t, m_work);
        l->setStyleSheet(QStringLiteral("color: #555;"));
        return l;
    };
    m_entered = deskLink(m_work, QStringLiteral("已录入链接"), QStringLiteral("凭证"));
    m_notPosted = deskLink(m_work, QStringLiteral("未记账链接"), QStringLiteral("批量记账"));
    m_notAudited = deskLink(m_work, QStringLiteral("未审核链接"), QStringLiteral("批量审核"));
    auto* voucherRow = new QHBoxLayout;
    voucherRow->addWidget(m_entered);
    voucherRow->addWidget(m_notPosted);
    voucherRow->addWidget(m_notAudited);
    voucherRow->addStretch();
    work->addWidget(rowTitle(QStringLiteral("凭证")), 0, 0);
    work->addLayout(voucherRow, 0, 1);
    m_depreciation = deskLink(m_work, QStringLiteral("折旧链接"), QStringLiteral("折旧表"));
    work->addWidget(rowTitle(QStringLiteral("折旧")), 1, 0);
    work->addWidget(m_depreciation, 1, 1, Qt::AlignLeft);
    m_profit = deskLink(m_work, QStringLiteral("损益链接"), QStringLiteral("结转损益"));
    work->addWidget(rowTitle(QStringLiteral("损益")), 2, 0);
    work->addWidget(m_profit, 2, 1, Qt::AlignLeft);
    m_checks = new QLabel(m_work);
    m_checks->setObjectName(QStringLiteral("结账检查标签"));
    m_checks->setTextFormat(Qt::RichText);
    m_checks->setWordWrap(true);
    work->addWidget(rowTitle(QStringLiteral("结账前检查")), 3, 0, Qt::AlignTop);
    work->addWidget(m_checks, 3, 1);
    // Enabled here by the task alone; refreshDesk then also considers whether the month is open
    // and the set writable.
    m_close = new QPushButton(QStringLiteral("结账(&C)"), m_work);
    m_close->setObjectName(QStringLiteral("结账按钮"));
    m_close->setMinimumSize(110, 34);
    m_close->setEnabled(m_tasks.has(QStringLiteral("结账")));
    m_close->installEventFilter(this);
    connect(m_close, &QPushButton::clicked, this, [this] { trigger(QStringLiteral("结账")); });
    m_deskCaptions.insert(m_close, QStringLiteral("结账"));
    work->addWidget(m_close, 4, 1, Qt::AlignLeft);
    work->setColumnStretch(1, 1);

    m_figures = new QGroupBox(central);
    m_figures->setObjectName(QStringLiteral("月末数字"));
    m_figures->setStyleSheet(panelStyle);
    auto* figures = new QGridLayout(m_figures);
    figures->setVerticalSpacing(10);
    // Each row names the member label it creates, so a single loop builds all four and stores them
    // in m_cash, m_receivable, m_payable and m_monthProfit.
    const std::pair<const char*, QLabel**> rows[] = {
        {"货币资金", &m_cash}, {"应收账款", &m_receivable}, {"应付账款", &m_payable}, {"本月利润", &m_monthProfit}};
    int r = 0;
    for (const auto& [caption, label] : rows) {
        const QString c = QString::fromUtf8(caption);
        figures->addWidget(rowTitle(c), r, 0);
        *label = new QLabel(m_figures);
        (*label)->setObjectName(c + QStringLiteral("数字"));
        (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = (*label)->font();
        f.setPointSize(14);
        (*label)->setFont(f);
        figures->addWidget(*label, r, 1);
        ++r;
    }
    figures->setColumnStretch(1, 1);
}

// Reads the month from the set for the current period. If the read fails, the error box has been
// shown and the panels keep their previous contents.
void MainWindow::refreshDesk() {
    MonthDesk d;
    if (!guarded(m_ctx.messages, [&] {
            d = readMonthDesk(m_ctx.db(), m_ctx.login.currentPeriod, m_ctx.login.accountCodeLength,
                              m_tasks.deskFigures);
        }))
        return;
    m_desk = d;
    const bool writable = !m_ctx.db().isReadOnly();
    // A link is enabled only when its case applies, a task of its caption exists, and the menu
    // item of that caption, if any, is enabled; a read-only disabling of the menu item thus
    // carries over to the link. "凭证" has no menu item, so only the task decides.
    const auto link = [this, writable](QPushButton* b, const QString& text, bool active) {
        b->setText(text);
        const QAction* item = m_actions.value(m_deskCaptions.value(b));
        b->setEnabled(active && m_tasks.has(m_deskCaptions.value(b)) && (!item || item->isEnabled()));
        if (!writable && item && !item->isEnabled()) b->setToolTip(item->toolTip());
    };
    m_work->setTitle(d.yearClosed ? QStringLiteral("本年度已结账（12月）") : QStringLiteral("%1月的工作").arg(d.period));
    const bool open = !d.yearClosed;
    link(m_entered, QStringLiteral("已录入 %1 张").arg(d.vouchers.entered), true);
    // With 3 unposted vouchers the link reads "未记账 3 张 · 批量记账(&J)" and is enabled while the year
    // is open; with 0 it reads "全部已记账" and is disabled.
    link(m_notPosted,
         d.vouchers.notPosted ? QStringLiteral("未记账 %1 张 · 批量记账(&J)").arg(d.vouchers.notPosted) : QStringLiteral("全部已记账"),
         open && d.vouchers.notPosted > 0);
    link(m_notAudited,
         d.vouchers.notAudited ? QStringLiteral("未审核 %1 张 · 批量审核(&A)").arg(d.vouchers.notAudited) : QStringLiteral("全部已审核"),
         open && d.vouchers.notAudited > 0);
    // Without fixed assets the link is disabled; otherwise it stays enabled whether or not
    // depreciation has been computed, and only its text differs.
    if (d.assets == 0)
        link(m_depreciation, QStringLiteral("没有固定资产，无需计提"), false);
    else
        link(m_depreciation,
             d.depreciationComputed ? QStringLiteral("本月已计提 · 折旧表(&D)") : QStringLiteral("本月未计提 · 计提折旧(&D)"), true);
    // Once the profit is transferred the link is only a statement; before that it shows the
    // balance left on the profit and loss accounts and is enabled while the year is open.
    if (d.profitTransferred())
        link(m_profit, d.profitActivity ? QStringLiteral("已结转") : QStringLiteral("本月没有损益发生"), false);
    else
        link(m_profit, QStringLiteral("未结转，损益类科目余额 %1 · 结转损益(&T)").arg(d.profitLeft.reportText()), open);
    const QStringList checks = d.closingChecks();
    if (d.yearClosed)
        m_checks->setText(QStringLiteral("12月已结账，账簿只能查看。"));
    else if (checks.isEmpty())
        m_checks->setText(QStringLiteral("<span style='color:#1d7a35'>✔ 可以结账</span>"));
    else
        m_checks->setText(QStringLiteral("<span style='color:#b03000'>✘ ") + checks.join(QStringLiteral("<br>✘ ")) +
                          QStringLiteral("</span>"));
    // Closing needs an open year, a writable set and a task; the checks listed above do not
    // disable the button.
    m_close->setEnabled(open && writable && m_tasks.has(QStringLiteral("结账")));
    if (!writable) m_close->setToolTip(QStringLiteral("结账：") + readOnlyReason());
    m_figures->setTitle(QStringLiteral("%1月末主要数字").arg(d.period));
    m_cash->setText(d.cash.reportText());
    m_receivable->setText(d.receivable.reportText());
    m_payable->setText(d.payable.reportText());
    m_monthProfit->setText(d.monthProfit.reportText());
}

// click() emits clicked, so Enter runs the same trigger as a mouse click or Space; the key press
// is consumed.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A link or the closing button with the focus answers Enter as it answers Space.
    if (event->type() == QEvent::KeyPress && m_deskCaptions.contains(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The four commands that trigger runs itself are enabled without a task; every other item is
// enabled only when the TaskRegistry has a task of its caption.
QAction* MainWindow::addItem(QMenu* menu, const QString& caption, QChar key) {
    QAction* a = menu->addAction(withAccessKey(caption, key));
    a->setObjectName(caption);
    a->setToolTip(caption);
    static const QStringList builtIn = {QStringLiteral("修改单位"), QStringLiteral("备份数据库"), QStringLiteral("检查数据库"),
                                        QStringLiteral("操作手册")};
    a->setEnabled(builtIn.contains(caption) || m_tasks.has(caption));
    connect(a, &QAction::triggered, this, [this, caption] { trigger(caption); });
    m_actions.insert(caption, a);
    return a;
}

// Null for a caption with no menu action.
QAction* MainWindow::action(const QString& caption) const { return m_actions.value(caption); }

// The captions handled here are matched before the TaskRegistry is consulted; a caption that is
// neither handled here nor registered does nothing.
void MainWindow::trigger(const QString& caption) {
    if (caption == QStringLiteral("修改单位")) {
        ChangeCompanyWindow w(m_ctx.registry, m_ctx.messages, m_ctx.login.accountSetName, [this] { startUp(); }, this);
        m_ctx.navigator.openModal(&w);
        return;
    }
    if (caption == QStringLiteral("备份数据库")) return backup();
    // Both move captions lead to the same command, whichever one the item currently shows.
    if (caption == SetMove::kToServerCaption || caption == SetMove::kToFileCaption) return runMoveCommand(m_ctx, this);
    if (caption == QStringLiteral("检查数据库")) return checkDatabase();
    if (caption == QStringLiteral("操作手册")) return openManual();
    if (const TaskCommand* cmd = m_tasks.find(caption)) {
        // A task opens on the period as the set has it now, not as it was at login.
        followPeriod();
        guarded(m_ctx.messages, [&] { (*cmd)(m_ctx, this); });
        // The task window has closed or the command has run: the desk shows the month as it now stands.
        refreshDesk();
        // The task window has closed: what it stored moves from the write-ahead file into the database file,
        // so a copy of the .mdb file alone (what users make) holds it. A failed checkpoint loses nothing.
        try {
            m_ctx.db().checkpoint();
        } catch (const DbError&) {
        }
    }
}

// Checks in order and stops at the first finding: file integrity, then closing rows against
// vouchers, then each registered task check; only when all three are clean does it report no
// problem. Inside guarded, so a failing read shows its own error box instead.
void MainWindow::checkDatabase() {
    guarded(m_ctx.messages, [&] {
        const bool server = m_ctx.db().isServer();
        // What the messages show as the location: the server's display form, or the file path with
        // the platform's separators.
        const QString path = server ? m_ctx.db().server().display() : QDir::toNativeSeparators(m_ctx.db().path());
        const QStringList problems = m_ctx.db().integrityProblems();
        // A sound file whose closing rows no longer match the lines of their closed months: the books read
        // closed months from those rows, so the figures would be wrong. Reopening and closing the month again
        // writes them anew.
        const QStringList stale = problems.isEmpty() ? closingRowProblems(m_ctx.db()) : QStringList();
        if (!stale.isEmpty()) {
            // At most 20 lines are listed: with 35 stale rows the box says 前20条 and lists the
            // first 20.
            m_ctx.messages.warning(QStringLiteral("数据库文件完好，但已结账月份的结账数据与凭证不符（前%1条）：\n%2\n"
                                                  "请取消结账后重新结账，账簿和报表才会正确。")
                                       .arg(std::min<qsizetype>(stale.size(), 20))
                                       .arg(stale.mid(0, 20).join(QLatin1Char('\n'))),
                                   QStringLiteral("系统消息"));
            return;
        }
        if (problems.isEmpty()) {
            QStringList found;
            // Each task check fills its own warning text with the count shown (at most 20) and
            // those lines; the warnings of all checks with findings share one box.
            for (const TaskRegistry::DatabaseCheck& check : m_tasks.databaseChecks()) {
                const QStringList lines = check.find(m_ctx.db());
                if (!lines.isEmpty())
                    found << check.warning.arg(std::min<qsizetype>(lines.size(), 20)).arg(lines.mid(0, 20).join(QLatin1Char('\n')));
            }
            if (!found.isEmpty()) {
                m_ctx.messages.warning(found.join(QStringLiteral("\n\n")), QStringLiteral("系统消息"));
                return;
            }
            m_ctx.messages.information(
                (server ? QStringLiteral("数据库检查完毕，没有发现问题。\n服务器数据库：%1")
                        : QStringLiteral("数据库检查完毕，没有发现问题。\n文件：%1"))
                    .arg(path),
                QStringLiteral("系统消息"));
            return;
        }
        // A server set is mended by whoever runs the server; a file set by the user from a backup copy.
        m_ctx.messages.error((server ? QStringLiteral("服务器上的账套数据已损坏：%1\n请退出程序，联系服务器管理员从备份恢复后"
                                                      "再打开。\n检查发现的问题（前%2条）：\n%3")
                                     : QStringLiteral("数据库文件已损坏：%1\n请退出程序，用备份（mybake 文件夹中的副本）"
                                                      "替换这个文件后再打开。\n检查发现的问题（前%2条）：\n%3"))
                                 .arg(path)
                                 .arg(problems.size())
                                 .arg(problems.join(QLatin1Char('\n'))),
                             QStringLiteral("错误"));
    });
}

// Clears the shared pointer only while it still points at this window's bar, so a pointer set by
// another window is left alone.
MainWindow::~MainWindow() {
    if (m_ctx.mainProgress == m_barProgress.get()) m_ctx.mainProgress = nullptr;
}

// Reads the company name again from the registry, so a change made through 修改单位 shows; a set
// missing from the registry gives an empty name. Also refreshes the title, the move caption and
// the current period, then the desk.
void MainWindow::startUp() {
    guarded(m_ctx.messages, [&] {
        const auto entry = m_ctx.registry.find(m_ctx.login.accountSetName);
        m_ctx.login.companyName = entry ? entry->companyName : QString();
        m_company->setText(m_ctx.login.companyName);
        m_year->setText(QString::number(m_ctx.login.startYear));
        // Several sets may be open in several copies of the program: the title tells them apart in the task bar.
        setWindowTitle(QStringLiteral("%1 - %2 - %3年 - %4%5")
                           .arg(m_ctx.login.accountSetName, m_ctx.login.companyName)
                           .arg(m_ctx.login.startYear)
                           .arg(m_ctx.login.userName,
                                m_ctx.db().isReadOnly() ? QStringLiteral("（只读）") : QString()));
        // Recomputed each time, because the set may have moved between a file and a server since
        // the last run.
        const QString moveCaption = SetMove::commandCaption(m_ctx.db());
        m_move->setText(withAccessKey(moveCaption, moveKey()));
        m_move->setToolTip(moveCaption);
        m_ctx.login.currentPeriod = computeCurrentPeriod(m_ctx.db(), m_ctx.login.startPeriod);
        // After December every month of the year is closed: the year is closed, not in a 13th month.
        m_period->setText(m_ctx.login.currentPeriod > 12 ? QStringLiteral("已年结")
                                                          : QString::number(m_ctx.login.currentPeriod));
    });
    // Outside guarded, so the desk is read even when the reads above fail.
    refreshDesk();
}

// The bar starts at 1 and each pulse from either database adds 2, capped at 95: after 10 pulses it
// shows 21, and from the 47th pulse on it stays at 95. finish runs whether or not the backup
// succeeded.
void MainWindow::backup() {
    // Three copies of a big set take a while: the bar moves and the window stays painted meanwhile.
    Progress& progress = m_ctx.progress();
    int shown = 1;
    progress.setValue(shown);
    Outcome done;
    guarded(m_ctx.messages, [&] {
        // Gone before any message box shows (a failure leaves through here).
        EnginePulse pulse(m_ctx.db(), [&] { progress.setValue(shown = std::min(95, shown + 2)); });
        EnginePulse registryPulse(m_ctx.registry.database(), [&] { progress.setValue(shown = std::min(95, shown + 2)); });
        done = m_ctx.registry.backup(m_ctx.db(), m_ctx.login.databaseFile, Registry::backupFolders(m_ctx.programFolder()));
    });
    progress.finish();
    // After a failure guarded has already shown the error and done keeps no text, so no second box
    // appears.
    if (!done.text.isEmpty()) done.showWith(m_ctx.messages);
}

void MainWindow::openManual() { tavrin::openManual(m_ctx, this); }

void MainWindow::paintEvent(QPaintEvent* e) {
    // The background picture: a calm gradient with the program's name, drawn rather than shipped as an image.
    QPainter p(this);
    // A vertical gradient from light blue at the top to near-white at the bottom; the name is
    // drawn 40 pixels in from the right and 120 up from the bottom.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(226, 238, 250));
    g.setColorAt(1, QColor(250, 252, 255));
    p.fillRect(rect(), g);
    p.setPen(QColor(200, 214, 232));
    QFont f = font();
    f.setPointSize(48);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, -40, -120), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Tavrin财务软件"));
    // The background is painted first and the base class paints after it.
    QMainWindow::paintEvent(e);
}

// Records the size only while maximized, so m_ctx.mainSize keeps the maximized size; before that
// it holds the screen's available size set in the constructor.
void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (isMaximized()) m_ctx.mainSize = size();
}

} // namespace tavrin
