/*
 * A single check box bound to the set's separate-audit option. The constructor reads its stored
 * state, and save writes the box's state through changeOption and shows the outcome.
 */
#include "SetOptionsWindow.h"
#include "ledger/ChangeLog.h"
#include "platform/Outcome.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include "store/SetOptions.h"
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

SetOptionsWindow::SetOptionsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("账套选项"), QStringLiteral("账套选项"), QSize(460, 220), Placement::Centred, false);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    m_toolbar->addCommand(QStringLiteral("保存"), [this] { save(); }, QKeySequence(Qt::CTRL | Qt::Key_S));
    m_separate = new QCheckBox(QStringLiteral("制单与审核分离(不能审核自己制单的凭证)"), this);
    m_separate->setObjectName(QStringLiteral("制单与审核分离复选框"));
    // If reading the option fails, guarded shows the message and the box stays unchecked.
    guarded(m_ctx.messages, [&] { m_separate->setChecked(SetOptions::isOn(m_ctx.db(), SetOptions::kSeparateAudit)); });
    auto* note = makeLabel(QStringLiteral("打开后,审核时若审核人就是制单人,系统拒绝审核;批量审核跳过这些凭证并说明张数。"
                                          "只有一个人记账的单位请保持关闭。修改需要“审核”权限。"),
                           this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_separate);
    layout->addWidget(note);
    layout->addStretch();
    m_separate->setFocus();
}

void SetOptionsWindow::save() {
    // changeOption is given the login's user number with the option and the box's new state; its
    // outcome tells whether the change was stored.
    const Outcome done = changeOption(m_ctx.db(), m_ctx.login.userNumber, SetOptions::kSeparateAudit, m_separate->isChecked());
    done.showWith(m_ctx.messages);
    // On refusal or failure the box is reset from the stored value, so it goes back to the state
    // actually saved.
    if (!done.ok) m_separate->setChecked(SetOptions::isOn(m_ctx.db(), SetOptions::kSeparateAudit));
}

} // namespace tavrin
