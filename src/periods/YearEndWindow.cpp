#include "YearEndWindow.h"
#include "YearEnd.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include "store/Guard.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

YearEndWindow::YearEndWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("年度结转"), QStringLiteral("年度结转"), QSize(460, 240), Placement::Centred, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(QStringLiteral("将%1年的期末余额结转为%2年的期初余额，建立新年度账套。")
                                    .arg(ctx.login.startYear)
                                    .arg(ctx.login.startYear + 1),
                                this));
    auto* form = new QFormLayout;
    m_name = makeEdit(this, QStringLiteral("账套名称编辑框"));
    m_database = makeEdit(this, QStringLiteral("数据库名称编辑框"));
    form->addRow(QStringLiteral("新账套名称"), m_name);
    form->addRow(QStringLiteral("新数据库名称"), m_database);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* run = makeButton(this, QStringLiteral("结转按钮"), QStringLiteral("结转"));
    QPushButton* cancel = makeButton(this, QStringLiteral("取消按钮"), QStringLiteral("取消"));
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &YearEndWindow::carryForward);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    guarded(ctx.messages, [&] {
        if (const auto entry = ctx.registry.find(ctx.login.accountSetName)) {
            const YearEnd::CarryForwardTarget t = YearEnd::proposeTarget(*entry);
            m_name->setText(t.name);
            m_database->setText(t.databaseName);
        }
    });
}

void YearEndWindow::carryForward() {
    Outcome outcome;
    const bool ran = guarded(m_ctx.messages, [&] {
        outcome = YearEnd::carryForward(m_ctx.registry, m_ctx.db(), m_ctx.login,
                                        {m_name->text(), m_database->text()}, m_ctx.progress());
    });
    if (!ran) return;
    outcome.showWith(m_ctx.messages);
    if (outcome.ok) accept();
}

void openYearEnd(AppContext& ctx, QWidget* parent) {
    if (!YearEnd::isYearClosed(ctx.login.currentPeriod))
        return ctx.messages.warning(QStringLiteral("12月尚未结账,不能进行年度结转"), Title::System);
    if (!userMay(ctx.db(), ctx.login.userNumber, QStringLiteral("审核")))
        return ctx.messages.warning(QStringLiteral("权限不够"), Title::System);
    YearEndWindow w(ctx, parent);
    ctx.navigator.openModal(&w);
}

} // namespace tavrin
