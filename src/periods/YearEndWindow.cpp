/*
 * The 年度结转 dialog and the menu commands that lead to it or to 重新结转期初. openYearEnd refuses when
 * December is open or the user lacks 审核; if the year already has a next-year set, it offers to
 * recarry into that set, and otherwise it opens the modal window. The window proposes the new
 * set's names from the registry entry and runs YearEnd::carryForward behind the progress bar.
 * Every registry and database call runs inside guarded, and a false return from guarded stops the
 * command.
 */
#include "YearEndWindow.h"
#include "YearEnd.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include "store/EnginePulse.h"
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
    // The boxes are filled only when the registry lists the logged-in set; otherwise they stay
    // empty for the user to type.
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
    bool cancelled = false;
    // The names are taken exactly as typed; the carry-forward itself decides what to refuse.
    const YearEnd::CarryForwardTarget target{m_name->text(), m_database->text()};
    const bool ran = guarded(m_ctx.messages, [&] {
        // This is checked before building anything, because such a file would otherwise make the
        // target count as existing. Registering it keeps the finished file instead of refusing.
        if (YearEnd::isInterruptedCarryForward(m_ctx.registry, target)) {
            if (!m_ctx.messages.question(
                    QStringLiteral("数据库文件 %1.mdb 已存在且完整，但没有登记为账套（上次年度结转可能在最后一步中断）。\n"
                                   "要把它登记为新账套“%2”吗？文件中的数据保持不变。")
                        .arg(target.databaseName.trimmed(), target.name.trimmed()),
                    Title::Attention)) {
                // Declining leaves the default outcome unshown and the window open.
                cancelled = true;
                return;
            }
            outcome = YearEnd::registerCarriedSet(m_ctx.registry, m_ctx.login, target);
            return;
        }
        // The old year is read in a few long statements: the engine's pulse repaints the bar where the
        // work left it, so the window does not freeze between two steps.
        Progress& bar = m_ctx.progress();
        // shown holds the last percent that carryForward reported, so the pulse repaints the same
        // value between two steps instead of resetting the bar.
        int shown = 0;
        FunctionProgress steps([&](int percent) { bar.setValue(shown = percent); });
        {
            // The pulse lives only for the duration of the carry-forward call and ends before
            // bar.finish.
            EnginePulse pulse(m_ctx.db(), [&] { bar.setValue(shown); });
            outcome = YearEnd::carryForward(m_ctx.registry, m_ctx.db(), m_ctx.login, target, steps);
        }
        bar.finish();
    });
    // After a failure inside guarded, or a declined question, nothing more is shown and the window
    // stays open.
    if (!ran || cancelled) return;
    outcome.showWith(m_ctx.messages);
    // The window closes only on success, so after a refusal (for example, a name that exists) the
    // user can edit the names and try again.
    if (outcome.ok) accept();
}

void openYearEnd(AppContext& ctx, QWidget* parent) {
    // These checks repeat carryForward's own refusals, so the user hears them before the window
    // opens.
    if (!YearEnd::isYearClosed(ctx.login.currentPeriod))
        return ctx.messages.warning(QStringLiteral("12月尚未结账,不能进行年度结转"), Title::System);
    if (!userMay(ctx.db(), ctx.login.userNumber, QStringLiteral("审核")))
        return ctx.messages.warning(QStringLiteral("权限不够"), Title::System);
    // Done before: a second set for the same year would only be a second copy; what the user wants is the
    // next year's openings brought up to date.
    std::optional<AccountSetEntry> next;
    // A failed lookup ends the command without opening the window.
    if (!guarded(ctx.messages, [&] { next = nextYearSetOf(ctx); })) return;
    if (next) {
        if (ctx.messages.question(QStringLiteral("本年度已做过年度结转:%1年的账套“%2”已存在。\n"
                                                 "要用本年的期末数重新结转它的期初(余额、资产、项目)吗?")
                                      .arg(next->startYear)
                                      .arg(next->name),
                                  Title::Attention))
            recarryInto(ctx, *next);
        // The command returns whether the user says yes or no: once a next-year set exists, the
        // window never opens.
        return;
    }
    YearEndWindow w(ctx, parent);
    ctx.navigator.openModal(&w);
}

std::optional<AccountSetEntry> nextYearSetOf(AppContext& ctx) {
    // Without a registry entry for the logged-in set there is nothing to look for a successor of.
    const std::optional<AccountSetEntry> self = ctx.registry.find(ctx.login.accountSetName);
    return self ? YearEnd::nextYearSet(ctx.registry, *self) : std::nullopt;
}

void recarryInto(AppContext& ctx, const AccountSetEntry& next) {
    guarded(ctx.messages, [&] { YearEnd::recarryOpening(ctx.registry, ctx.db(), ctx.login, next).showWith(ctx.messages); });
}

void offerRecarry(AppContext& ctx) {
    // This stays silent unless the year is closed again and was carried forward before.
    if (!isYearClosed(ctx.login.currentPeriod)) return;
    std::optional<AccountSetEntry> next;
    if (!guarded(ctx.messages, [&] { next = nextYearSetOf(ctx); }) || !next) return;
    if (ctx.messages.question(QStringLiteral("12月已重新结账。%1年的账套“%2”的期初仍是上次结转的数。\n"
                                             "要重新结转期初(余额、资产、项目)吗?")
                                  .arg(next->startYear)
                                  .arg(next->name),
                              Title::Attention))
        recarryInto(ctx, *next);
}

} // namespace tavrin
