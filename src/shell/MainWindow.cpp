#include "MainWindow.h"
#include "Manual.h"
#include "MoveSetWindow.h"
#include "store/SetMove.h"
#include "platform/ProgramFolder.h"
#include "shell/Guard.h"
#include "shell/RegistryWindows.h"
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
} // namespace

MainWindow::MainWindow(AppContext& context, const TaskRegistry& tasks, QWidget* parent)
    : QMainWindow(parent), m_ctx(context), m_tasks(tasks) {
    setObjectName(QStringLiteral("主窗口"));
    resize(800, 599);

    auto* basics = menuBar()->addMenu(QStringLiteral("基础资料"));
    for (const char* c : {"期初", "科目", "项目", "流量", "资产", "期初资产", "工作量", "用户", "修改单位"})
        addItem(basics, QString::fromUtf8(c));
    auto* queries = menuBar()->addMenu(QStringLiteral("查询"));
    for (const char* c : {"流水账", "总账", "折旧表", "流量明细表", "科目汇总表", "科目余额表"}) addItem(queries, QString::fromUtf8(c));
    auto* reports = menuBar()->addMenu(QStringLiteral("报表"));
    for (const char* c : {"利润表", "资产负债表", "现金流量表"}) addItem(reports, QString::fromUtf8(c));
    auto* closing = menuBar()->addMenu(QStringLiteral("期末"));
    for (const char* c : {"批量记账", "批量取消记账", "批量审核", "批量取消审核", "结转损益", "结账", "取消结账", "年度结转",
                          "备份数据库"})
        addItem(closing, QString::fromUtf8(c));
    // One item whose caption tells where the set goes: onto a server from a file, back into a file from one.
    m_move = closing->addAction(SetMove::commandCaption(m_ctx.db()));
    m_move->setObjectName(QStringLiteral("移动账套"));
    connect(m_move, &QAction::triggered, this, [this] { trigger(m_move->text()); });
    m_actions.insert(SetMove::kToServerCaption, m_move);
    m_actions.insert(SetMove::kToFileCaption, m_move);
    for (const char* c : {"检查数据库", "操作手册"}) addItem(closing, QString::fromUtf8(c));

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
    const std::pair<const char*, const char*> buttonDefs[] = {
        {"凭证按钮", "凭证"}, {"明细账按钮", "明细账"}, {"汇总表按钮", "汇总表"}, {"凭证打印按钮", "凭证打印"}};
    for (const auto& [name, caption] : buttonDefs) {
        auto* b = new QPushButton(QString::fromUtf8(caption), central);
        b->setObjectName(QString::fromUtf8(name));
        b->setMinimumSize(120, 48);
        QFont f = b->font();
        f.setPointSize(12);
        b->setFont(f);
        const QString c = QString::fromUtf8(caption);
        b->setEnabled(m_tasks.has(c));
        connect(b, &QPushButton::clicked, this, [this, c] { trigger(c); });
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

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(40, 30, 40, 20);
    layout->addWidget(m_company, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    layout->addLayout(buttons);
    layout->addStretch(3);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(info);
    bottom->addStretch();
    layout->addLayout(bottom);
    layout->addWidget(m_progress);

    m_barProgress = std::make_unique<BarProgress>(m_progress, true);
    m_ctx.mainProgress = m_barProgress.get();
    m_ctx.refreshMain = [this] { startUp(); };
    if (QScreen* s = screen()) m_ctx.mainSize = s->availableGeometry().size();

    m_userName->setText(m_ctx.login.userName);
    m_userRight->setText(m_ctx.login.userRight);
    m_userNumber->setText(m_ctx.login.userNumber);
    startUp();
    setWindowState(windowState() | Qt::WindowMaximized);
    // Another machine closing a month moves the period of everyone working in the set: shown within seconds.
    auto* periodTimer = new QTimer(this);
    periodTimer->setObjectName(QStringLiteral("期间计时器"));
    periodTimer->setInterval(3000);
    connect(periodTimer, &QTimer::timeout, this, [this] {
        // Never under a task window: its statements share this connection.
        if (!QApplication::activeModalWidget()) followPeriod();
    });
    periodTimer->start();
}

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

QAction* MainWindow::addItem(QMenu* menu, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(caption);
    a->setToolTip(caption);
    static const QStringList builtIn = {QStringLiteral("修改单位"), QStringLiteral("备份数据库"), QStringLiteral("检查数据库"),
                                        QStringLiteral("操作手册")};
    a->setEnabled(builtIn.contains(caption) || m_tasks.has(caption));
    connect(a, &QAction::triggered, this, [this, caption] { trigger(caption); });
    m_actions.insert(caption, a);
    return a;
}

QAction* MainWindow::action(const QString& caption) const { return m_actions.value(caption); }

void MainWindow::trigger(const QString& caption) {
    if (caption == QStringLiteral("修改单位")) {
        ChangeCompanyWindow w(m_ctx.registry, m_ctx.messages, m_ctx.login.accountSetName, [this] { startUp(); }, this);
        m_ctx.navigator.openModal(&w);
        return;
    }
    if (caption == QStringLiteral("备份数据库")) return backup();
    if (caption == SetMove::kToServerCaption || caption == SetMove::kToFileCaption) return runMoveCommand(m_ctx, this);
    if (caption == QStringLiteral("检查数据库")) return checkDatabase();
    if (caption == QStringLiteral("操作手册")) return openManual();
    if (const TaskCommand* cmd = m_tasks.find(caption)) {
        // A task opens on the period as the set has it now, not as it was at login.
        followPeriod();
        guarded(m_ctx.messages, [&] { (*cmd)(m_ctx, this); });
        // The task window has closed: what it stored moves from the write-ahead file into the database file,
        // so a copy of the .mdb file alone (what users make) holds it. A failed checkpoint loses nothing.
        try {
            m_ctx.db().checkpoint();
        } catch (const DbError&) {
        }
    }
}

void MainWindow::checkDatabase() {
    guarded(m_ctx.messages, [&] {
        const bool server = m_ctx.db().isServer();
        const QString path = server ? m_ctx.db().server().display() : QDir::toNativeSeparators(m_ctx.db().path());
        const QStringList problems = m_ctx.db().integrityProblems();
        if (problems.isEmpty()) {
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

MainWindow::~MainWindow() {
    if (m_ctx.mainProgress == m_barProgress.get()) m_ctx.mainProgress = nullptr;
}

void MainWindow::startUp() {
    guarded(m_ctx.messages, [&] {
        const auto entry = m_ctx.registry.find(m_ctx.login.accountSetName);
        m_ctx.login.companyName = entry ? entry->companyName : QString();
        m_company->setText(m_ctx.login.companyName);
        m_year->setText(QString::number(m_ctx.login.startYear));
        setWindowTitle(m_ctx.login.accountSetName);
        m_move->setText(SetMove::commandCaption(m_ctx.db()));
        m_move->setToolTip(m_move->text());
        m_ctx.login.currentPeriod = computeCurrentPeriod(m_ctx.db(), m_ctx.login.startPeriod);
        // After December every month of the year is closed: the year is closed, not in a 13th month.
        m_period->setText(m_ctx.login.currentPeriod > 12 ? QStringLiteral("已年结")
                                                          : QString::number(m_ctx.login.currentPeriod));
    });
}

void MainWindow::backup() {
    guarded(m_ctx.messages, [&] {
        m_ctx.registry
            .backup(m_ctx.db(), m_ctx.login.databaseFile, Registry::backupFolders(m_ctx.programFolder()))
            .showWith(m_ctx.messages);
    });
}

void MainWindow::openManual() { tavrin::openManual(m_ctx, this); }

void MainWindow::paintEvent(QPaintEvent* e) {
    // The background picture: a calm gradient with the program's name, drawn rather than shipped as an image.
    QPainter p(this);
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
    QMainWindow::paintEvent(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (isMaximized()) m_ctx.mainSize = size();
}

} // namespace tavrin
