#include "ClosingWindow.h"
#include "CloseCheckWindow.h"
#include "YearEndWindow.h"
#include "ledger/MonthClosing.h"
#include "YearEnd.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include "store/Registry.h"
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace tavrin {

namespace {
// The period shown by the main window follows the closed months; without a main window (tests) the
// login context is still brought up to date.
void refreshPeriod(AppContext& ctx) {
    ctx.login.currentPeriod = computeCurrentPeriod(ctx.db(), ctx.login.startPeriod);
    if (ctx.refreshMain) ctx.refreshMain();
}
} // namespace

ClosingWindow::ClosingWindow(AppContext& ctx, QWidget* parent, Closing::MonthClose* prepared)
    : QDialog(parent), m_ctx(ctx), m_prepared(prepared) {
    setupWindow(this, QStringLiteral("结账"), QStringLiteral("结账"), QSize(890, 639), Placement::Maximized,
                true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("进度条1"));
    m_bar->setRange(0, Closing::kProgressMaximum);
    m_bar->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(80, 0, 80, 0);
    layout->addStretch();
    layout->addWidget(m_bar);
    layout->addStretch();
}

void ClosingWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Queued, so the modal loop is running (and the window painted) when the work starts.
    if (!m_ran) QTimer::singleShot(0, this, &ClosingWindow::run);
}

void ClosingWindow::run() {
    if (m_ran) return;
    m_ran = true;
    m_bar->setValue(0);
    m_bar->show();
    Outcome outcome;
    const bool ok = guarded(m_ctx.messages, [&] {
        const Closing::Progress progress = [this](int p) {
            m_bar->setValue(p);
            m_bar->repaint();
        };
        outcome = m_prepared ? m_prepared->write(progress)
                             : Closing::closeMonth(m_ctx.db(), m_ctx.login.currentPeriod,
                                                   m_ctx.login.startPeriod, progress, m_ctx.login.userNumber);
    });
    m_bar->hide();
    if (ok) outcome.showWith(m_ctx.messages);
    done(ok && outcome.ok ? QDialog::Accepted : QDialog::Rejected);
}

namespace {
// Closing December closes the year; what is usually forgotten is said before, and the user decides. Empty
// when there is nothing to say.
QString yearEndWarning(AppContext& ctx) {
    const QStringList left = YearEnd::untransferredProfitAccounts(ctx.db(), ctx.login.accountCodeLength);
    if (left.isEmpty()) return {};
    return QStringLiteral("以下损益类科目仍有余额,本年利润尚未结转:\n") +
           left.mid(0, 10).join(QLatin1Char('\n')) + (left.size() > 10 ? QStringLiteral("\n……") : QString()) +
           QStringLiteral("\n\n结账后本年度账簿只能查看。是否继续结账?");
}
} // namespace

void closeCurrentMonth(AppContext& ctx, QWidget* parent) {
    const Outcome right = Closing::checkRight(ctx.db(), ctx.login.userNumber);
    if (!right.ok) return right.showWith(ctx.messages);
    if (const Outcome open = YearEnd::refuseIfClosed(ctx.login.currentPeriod); !open.ok)
        return open.showWith(ctx.messages);
    // What is wrong with the month is shown first: errors stop the closing, warnings are the user's to accept.
    QVector<Closing::CheckItem> findings;
    if (!guarded(ctx.messages, [&] {
            findings = Closing::preCloseChecks(ctx.db(), ctx.login.currentPeriod, ctx.login.startYear,
                                               ctx.login.accountCodeLength);
        }))
        return;
    if (!findings.isEmpty()) {
        CloseCheckWindow check(ctx, findings, parent);
        if (ctx.navigator.openModal(&check) != QDialog::Accepted || Closing::hasErrors(findings)) return;
    }
    // The month is read once: the check and the totals come from the same pass, kept inside the write lock
    // until the window has written them (or dropped if it never runs).
    guarded(ctx.messages, [&] {
        std::optional<Closing::MonthClose> closing;
        closing.emplace(ctx.db(), ctx.login.currentPeriod, ctx.login.startPeriod, ctx.login.userNumber);
        if (!closing->check().ok) return closing->check().showWith(ctx.messages);
        if (ctx.login.currentPeriod == 12) {
            if (const QString warning = yearEndWarning(ctx); !warning.isEmpty()) {
                // No write lock is held while the user reads the question: other users keep saving
                // meanwhile, and the month is read again once he has decided.
                closing.reset();
                if (!ctx.messages.question(warning, QStringLiteral("注意"))) return;
                closing.emplace(ctx.db(), ctx.login.currentPeriod, ctx.login.startPeriod, ctx.login.userNumber);
                if (!closing->check().ok) return closing->check().showWith(ctx.messages);
            }
        }
        ClosingWindow w(ctx, parent, &*closing);
        ctx.navigator.openModal(&w);
    });
    const bool decemberOpen = ctx.login.currentPeriod == 12;
    refreshPeriod(ctx);
    if (decemberOpen) offerRecarry(ctx);
}

void reopenLastMonth(AppContext& ctx, QWidget*) {
    const Outcome right = Closing::checkRight(ctx.db(), ctx.login.userNumber);
    if (!right.ok) return right.showWith(ctx.messages);
    // The next year opened on this year's closing: what changes now is not in its openings until they are
    // carried again.
    if (YearEnd::isYearClosed(ctx.login.currentPeriod)) {
        std::optional<AccountSetEntry> next;
        if (!guarded(ctx.messages, [&] { next = nextYearSetOf(ctx); })) return;
        if (next && !ctx.messages.question(
                        QStringLiteral("本年度已结转到%1年的账套“%2”。取消12月结账并修改后，它的期初余额将与本年期末不再一致;"
                                       "重新结账后可重新结转期初。\n是否继续取消结账?")
                            .arg(next->startYear)
                            .arg(next->name),
                        Title::Attention))
            return;
    }
    Outcome outcome;
    if (guarded(ctx.messages, [&] {
            outcome = Closing::reopenMonth(ctx.db(), ctx.login.currentPeriod, ctx.login.startPeriod,
                                           ctx.login.userNumber);
        }))
        outcome.showWith(ctx.messages);
    refreshPeriod(ctx);
}

} // namespace tavrin
