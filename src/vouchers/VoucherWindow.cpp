#include "VoucherWindow.h"
#include "platform/Titles.h"
#include "platform/OnEnter.h"
#include "AccountPickList.h"
#include "AuxiliaryPanel.h"
#include "TemplateList.h"
#include "VoucherCopies.h"
#include "VoucherLineEditor.h"
#include "VoucherPosting.h"
#include "books/QueryDialog.h"
#include "exchange/GridExchange.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "printing/VoucherPrint.h"
#include "shell/Guard.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QString kAttention = QStringLiteral("注意");
struct ToolDef {
    const char* caption;
    const char* tip;
};
const ToolDef kTools[] = {{"新增", "新增凭证"},  {"删除", "删除凭证"}, {"保存", "保存凭证"},
                          {"导出", "导出excel"}, {"查询", "高级查询"}, {"打印", "当前凭证打印"},
                          {"记账", "记账"},      {"消记", "取消记账"}, {"审核", "审核"},
                          {"消审", "取消审核"}, {"复制", "复制凭证"},  {"冲销", "红字冲销"},
                          {"常用", "常用凭证"}};

bool sameLines(const QVector<VoucherLine>& a, const QVector<VoucherLine>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const VoucherLine &x = a.at(i), &y = b.at(i);
        if (x.summary != y.summary || x.account != y.account || x.debit != y.debit || x.credit != y.credit ||
            x.aux != y.aux)
            return false;
    }
    return true;
}


// The form wants room for its columns: at least 1024×640, more on a large screen, never more than the
// working area the main window has (the screen's, while it is maximised).
QSize openingSize(const QSize& room) {
    const QSize wanted(std::max(1024, room.width() * 3 / 4), std::max(640, room.height() * 4 / 5));
    return wanted.boundedTo(room);
}
} // namespace

VoucherWindow::VoucherWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_browser(ctx.db()) {
    setupWindow(this, QStringLiteral("凭证"), QStringLiteral("凭证"), openingSize(ctx.mainSize), Placement::Centred,
                true, QColor(236, 244, 236));
    buildControls();
    applyStandardKeys(this);

    m_form.company->setText(m_ctx.login.companyName);
    m_form.date->setDate(QDate(m_ctx.login.startYear, qBound(1, m_ctx.login.currentPeriod, 12), 1));
    m_form.preparer->setText(m_ctx.login.userName);
    m_form.attachments->setText(QStringLiteral("0"));
    guarded(m_ctx.messages, [&] { proposeNumber(); });
    updateToolbar();
    takeSnapshot();
    // Typing starts at once: the cursor waits in the first line's summary.
    m_editor->startTyping();
}

void VoucherWindow::buildControls() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("凭证工具条"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const ToolDef& t : kTools) {
        const QString cap = QString::fromUtf8(t.caption);
        QAction* a = m_toolbar->addAction(cap);
        a->setObjectName(cap);
        a->setToolTip(QString::fromUtf8(t.tip));
        connect(a, &QAction::triggered, this, [this, cap] { dispatch(cap); });
        m_actions.insert(cap, a);
    }
    // The keyboard saves too, without leaving the lines.
    m_actions.value(QStringLiteral("保存"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    const QPair<const char*, QKeySequence> toolKeys[] = {{"复制", QKeySequence(Qt::CTRL | Qt::Key_D)},
                                                         {"冲销", QKeySequence(Qt::CTRL | Qt::Key_R)},
                                                         {"常用", QKeySequence(Qt::CTRL | Qt::Key_T)}};
    for (const auto& [caption, key] : toolKeys) {
        QAction* a = m_actions.value(QString::fromUtf8(caption));
        a->setShortcut(key);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(a->toolTip(), key.toString(QKeySequence::NativeText)));
    }

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    m_form.build(this);
    connect(m_form.date, &QDateEdit::dateChanged, this, [this] { updateToolbar(); });
    connect(m_form.date, &VoucherDateBox::entered, this, [this] { m_editor->focusLines(); });
    // Enter in a header box goes back to the lines; it never reaches a button. The boxes take the keyboard
    // only when the user goes there (Tab, Shift+Tab, a click): when the window gets the focus back after a
    // message box or a lookup, typing goes on in the lines, so an account code never lands in the number.
    for (QWidget* e : {static_cast<QWidget*>(m_form.number), static_cast<QWidget*>(m_form.date),
                       static_cast<QWidget*>(m_form.attachments)})
        e->installEventFilter(this);

    auto nav = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setMaximumWidth(36);
        return b;
    };
    QPushButton* first = nav("首记录按钮", "|<");
    QPushButton* prev = nav("上一记录按钮", "<");
    QPushButton* next = nav("下一记录按钮", ">");
    QPushButton* last = nav("尾记录按钮", ">|");
    // Walking the binder with the keyboard: PgUp/PgDn, Ctrl+Home/Ctrl+End. The keys move at once: as a
    // button's own shortcut a key would first animate the button's click for a tenth of a second, and
    // someone leafing through a month holds PgDn.
    const struct {
        QPushButton* button;
        QKeySequence key;
        void (VoucherWindow::*go)();
    } walks[] = {{first, QKeySequence(Qt::CTRL | Qt::Key_Home), &VoucherWindow::goFirst},
                 {prev, QKeySequence(Qt::Key_PageUp), &VoucherWindow::goPrevious},
                 {next, QKeySequence(Qt::Key_PageDown), &VoucherWindow::goNext},
                 {last, QKeySequence(Qt::CTRL | Qt::Key_End), &VoucherWindow::goLast}};
    for (const auto& walk : walks) {
        // Tab does not stop on the buttons on its way from the header boxes to the lines.
        walk.button->setFocusPolicy(Qt::NoFocus);
        walk.button->setToolTip(walk.key.toString(QKeySequence::NativeText));
        connect(walk.button, &QPushButton::clicked, this, walk.go);
        auto* shortcut = new QShortcut(walk.key, this);
        connect(shortcut, &QShortcut::activated, this, walk.go);
    }

    // The lines, their totals and the current line's auxiliary inputs come after the header in the tab order.
    m_editor = new VoucherLineEditor(m_ctx, this, [this] {
        return shownMonth() == m_ctx.login.currentPeriod && m_form.poster->text().isEmpty();
    });

    // Layout: the commands on top, then the form as it is printed: heading, company, date, number and
    // attachments, the lines with their 合计 row, and the signatures at the foot.
    auto* top = new QHBoxLayout;
    top->addWidget(m_toolbar);
    top->addStretch();
    for (QPushButton* b : {first, prev, next, last})
        top->addWidget(b);
    top->addSpacing(8);
    top->addWidget(makeLabel(QStringLiteral("F3模糊搜索"), this));
    top->addSpacing(8);
    top->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_form.heading);
    layout->addWidget(m_form.condition);
    layout->addLayout(m_form.header);
    layout->addWidget(m_editor->view(), 1);
    layout->addWidget(m_editor->totalsBar());
    layout->addWidget(m_editor->auxPanel());
    layout->addLayout(m_form.signatures);

    // A task window has no default button: Enter that no cell or box takes must never show another voucher
    // and drop the typed lines.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void VoucherWindow::updateToolbar() {
    const bool current = shownMonth() == m_ctx.login.currentPeriod;
    const bool mayPost = current && hasRight(m_ctx.login, QStringLiteral("记账"));
    const bool mayAudit = current && hasRight(m_ctx.login, QStringLiteral("审核"));
    for (const char* c : {"新增", "删除", "保存"})
        m_actions.value(QString::fromUtf8(c))->setEnabled(current);
    for (const char* c : {"记账", "消记"})
        m_actions.value(QString::fromUtf8(c))->setEnabled(mayPost);
    for (const char* c : {"审核", "消审"})
        m_actions.value(QString::fromUtf8(c))->setEnabled(mayAudit);
}

// ---- toolbar ------------------------------------------------------------------------------------------

void VoucherWindow::dispatch(const QString& cap) {
    static const QMap<QString, std::function<void(VoucherWindow*)>> handlers = {
        {QStringLiteral("新增"), &VoucherWindow::newVoucher},
        {QStringLiteral("删除"), &VoucherWindow::deleteVoucher},
        {QStringLiteral("保存"), [](VoucherWindow* w) { w->saveVoucher(); }},
        {QStringLiteral("导出"), &VoucherWindow::exportLines},
        {QStringLiteral("查询"), &VoucherWindow::runQuery},
        {QStringLiteral("记账"), [](VoucherWindow* w) { w->mark(Mark::Post); }},
        {QStringLiteral("消记"), [](VoucherWindow* w) { w->mark(Mark::Unpost); }},
        {QStringLiteral("审核"), [](VoucherWindow* w) { w->mark(Mark::Audit); }},
        {QStringLiteral("消审"), [](VoucherWindow* w) { w->mark(Mark::Unaudit); }},
        {QStringLiteral("复制"), &VoucherWindow::copyVoucher},
        {QStringLiteral("冲销"), &VoucherWindow::reverseVoucher},
        {QStringLiteral("常用"), &VoucherWindow::openTemplates}};
    QAction* a = m_actions.value(cap);
    if (a && !a->isEnabled()) return;
    m_editor->commitOpenEditor();
    // 打印 prints the stored voucher of the shown number and month; edits on the screen are saved first,
    // or the paper would show the voucher as it was before them.
    if (cap == QStringLiteral("打印")) {
        if (isModified()) {
            if (!m_ctx.messages.question(QStringLiteral("凭证已修改但尚未保存，打印前须先保存。是否保存并打印?"), kAttention))
                return;
            bool saved = false;
            guarded(m_ctx.messages, [&] { saved = saveVoucher(); });
            if (!saved) return;
        }
        printVoucher(m_ctx, this, shownNumber(), shownMonth());
        return;
    }
    if (const auto it = handlers.constFind(cap); it != handlers.constEnd())
        guarded(m_ctx.messages, [&] { it.value()(this); });
    m_editor->focusLines();
}

void VoucherWindow::setLocked(bool locked) {
    m_locked = locked;
    m_editor->setLocked(locked);
    m_form.attachments->setEnabled(!locked);
}

int VoucherWindow::shownNumber() const {
    return m_form.number->text().trimmed().toInt();
}
int VoucherWindow::shownMonth() const {
    return m_form.date->date().month();
}
VoucherKey VoucherWindow::shownKey() const {
    return {shownNumber(), shownMonth(), m_form.date->date()};
}
bool VoucherWindow::isShownLoaded() const {
    return m_loadedNumber > 0 && shownNumber() == m_loadedNumber && shownMonth() == m_loadedMonth;
}

bool VoucherWindow::requireLoaded(const QString& what) {
    if (isShownLoaded()) return true;
    m_ctx.messages.information(QStringLiteral("凭证未保存,%1失败,请先保存凭证").arg(what), Title::System);
    return false;
}

void VoucherWindow::proposeNumber() {
    m_proposedNumber = nextVoucherNumber(m_ctx.db(), shownMonth());
    m_form.number->setText(QString::number(m_proposedNumber));
}

VoucherDraft VoucherWindow::draft() const {
    VoucherDraft d;
    d.number = shownNumber();
    d.numberTyped = d.number != m_proposedNumber;
    d.date = m_form.date->date();
    d.attachments = m_form.attachments->text().trimmed().toInt();
    d.reverses = m_reverses;
    d.lines = m_editor->lines();
    return d;
}

void VoucherWindow::takeSnapshot() {
    m_snapshot = m_editor->filledLines();
    m_snapshotAttachments = m_form.attachments->text().trimmed();
}

bool VoucherWindow::isModified() const {
    if (m_locked) return false;
    return !sameLines(m_editor->filledLines(), m_snapshot) || m_form.attachments->text().trimmed() != m_snapshotAttachments;
}

bool VoucherWindow::confirmLeave() {
    m_editor->commitOpenEditor();
    if (!isModified()) return true;
    switch (m_ctx.messages.askSave(QStringLiteral("凭证已修改但尚未保存,是否保存?"), kAttention)) {
    case SaveChoice::Save: {
        bool saved = false;
        guarded(m_ctx.messages, [&] { saved = saveVoucher(); });
        return saved;
    }
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void VoucherWindow::reject() {
    // ×, Esc and the window's close all come here.
    if (!confirmLeave()) return;
    QDialog::reject();
}

bool VoucherWindow::newVoucher() {
    if (!confirmLeave()) return false;
    m_browser.endQuery();
    m_form.condition->clear();
    m_editor->clear();
    m_form.attachments->setText(QStringLiteral("0"));
    // A new voucher belongs to the period being worked.
    if (shownMonth() != m_ctx.login.currentPeriod)
        m_form.date->setDate(QDate(m_ctx.login.startYear, qBound(1, m_ctx.login.currentPeriod, 12), 1));
    proposeNumber();
    m_loadedNumber = 0;
    m_loadedMonth = 0;
    setLocked(false);
    m_form.auditor->clear();
    m_form.poster->clear();
    m_form.preparer->setText(m_ctx.login.userName);
    m_reverses = {};
    m_editor->startTyping();
    takeSnapshot();
    updateToolbar();
    return true;
}

void VoucherWindow::copyVoucher() {
    m_editor->settle();
    const QVector<VoucherLine> lines = m_editor->filledLines();
    if (lines.isEmpty()) {
        m_ctx.messages.information(QStringLiteral("凭证没有内容,无法复制"), Title::System);
        return;
    }
    const QString attachments = m_form.attachments->text();
    if (!showDraft(lines, dateInPeriod(QDate::currentDate(), m_ctx.login.startYear, m_ctx.login.currentPeriod)))
        return;
    m_form.attachments->setText(attachments);
}

void VoucherWindow::reverseVoucher() {
    if (!requireLoaded(QStringLiteral("冲销"))) return;
    const int n = shownNumber(), m = shownMonth();
    // The stored voucher is reversed, whatever is typed over it.
    const LoadedVoucher stored = loadVoucher(m_ctx.db(), n, m);
    if (!stored.found) return;
    if (isReversed(m_ctx.db(), n, m) &&
        !m_ctx.messages.question(QStringLiteral("%1月%2号凭证已经冲销过,是否再次冲销?").arg(m).arg(n), kAttention))
        return;
    if (!showDraft(reversalLines(stored.lines, n, m),
                   dateInPeriod(QDate::currentDate(), m_ctx.login.startYear, m_ctx.login.currentPeriod)))
        return;
    m_reverses = {n, m, stored.date};
}

void VoucherWindow::openTemplates() {
    m_editor->settle();
    const QVector<VoucherLine> lines = pickTemplate(m_ctx, this, m_editor->filledLines());
    if (!lines.isEmpty()) showDraft(lines);
}

void VoucherWindow::afterNewSave(int number) {
    m_reverses = {};
    m_editor->clear();
    m_form.attachments->setText(QStringLiteral("0"));
    m_form.number->setText(QString::number(number + 1));
    m_proposedNumber = number + 1;
    m_editor->startTyping();
    takeSnapshot();
}

bool VoucherWindow::saveVoucher() {
    m_editor->settle();
    const VoucherDraft d = draft();
    const LedgerUser user = ledgerUser(m_ctx.login);
    if (isShownLoaded()) {
        const Outcome allowed =
            editableState(voucherState(m_ctx.db(), d.number, d.date.month()), QStringLiteral("修改"));
        if (!allowed.ok) return allowed.showWith(m_ctx.messages), false;
        if (!m_ctx.messages.question(QStringLiteral("真的要修改凭证么"), kAttention)) return false;
        const DraftReading reading = toVoucher(d);
        if (!reading.ok()) return reading.refusal.showWith(m_ctx.messages), false;
        const Outcome saved = changeVoucher(m_ctx.db(), reading.voucher, user);
        saved.showWith(m_ctx.messages);
        if (!saved.ok) return false;
        showVoucher(d.number, d.date);
        return true;
    }
    // Nothing typed: there is no voucher to store, and no number is used up.
    if (m_editor->filledLines().isEmpty()) return true;
    const DraftReading reading = toVoucher(d);
    if (!reading.ok()) return reading.refusal.showWith(m_ctx.messages), false;
    const SaveResult saved = tavrin::saveVoucher(m_ctx.db(), reading.voucher, user);
    saved.outcome.showWith(m_ctx.messages);
    if (!saved.outcome.ok) {
        // The typed lines stay; a refused typed number gives way to the next free one for the next try.
        if (saved.outcome.text == QStringLiteral("凭证号重复")) proposeNumber();
        return false;
    }
    afterNewSave(saved.number);
    return true;
}

void VoucherWindow::deleteVoucher() {
    if (!isShownLoaded()) {
        m_ctx.messages.information(QStringLiteral("凭证未保存,没有可删除的凭证"), Title::System);
        return;
    }
    const int n = shownNumber(), m = shownMonth();
    const Outcome allowed = editableState(voucherState(m_ctx.db(), n, m), QStringLiteral("删除"));
    if (!allowed.ok) return allowed.showWith(m_ctx.messages);
    if (!m_ctx.messages.question(QStringLiteral("删除凭证将不能恢愎,请慎重"), kAttention)) return;
    const Outcome done = tavrin::deleteVoucher(m_ctx.db(), n, m, m_ctx.login);
    done.showWith(m_ctx.messages);
    if (!done.ok) return;
    // The deleted voucher's lines are gone; nothing typed is left to ask about.
    takeSnapshot();
    if (m_browser.inQueryMode()) {
        // The deleted voucher leaves the query result; the one before it is shown.
        if (const auto k = m_browser.removeCurrent()) return showKey(*k);
        return loadShown();
    }
    if (const auto k = m_browser.move(VoucherBrowser::Move::Previous, shownKey())) showKey(*k);
}

void VoucherWindow::mark(Mark mark) {
    static const char* const verbs[] = {"记账", "取消记账", "审核", "取消审核"};
    const bool posting = mark == Mark::Post || mark == Mark::Unpost;
    const bool setting = mark == Mark::Post || mark == Mark::Audit;
    QLabel* signature = posting ? m_form.poster : m_form.auditor;
    if (setting && !signature->text().isEmpty()) return;
    if (!requireLoaded(QString::fromUtf8(verbs[int(mark)]))) return;
    const Outcome r = markVoucher(m_ctx.db(), mark, shownNumber(), shownMonth(), ledgerUser(m_ctx.login));
    if (!r.ok) return r.showWith(m_ctx.messages);
    signature->setText(setting ? m_ctx.login.userName : QString());
    // A posted voucher is shown as stored and takes no typing; unposted, it takes typing again.
    if (posting) setLocked(setting);
    if (mark == Mark::Unpost) takeSnapshot();
}

void VoucherWindow::exportLines() {
    exportGrid(m_editor->lineGrid(), QStringLiteral("凭证") + m_form.date->text(), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

// ---- query mode -----------------------------------------------------------------------------------------

void VoucherWindow::runQuery() {
    QueryDialog dialog(m_ctx, this);
    // Closing the dialog without 查询, or a query that finds nothing, leaves the window as it was.
    if (m_ctx.navigator.openModal(&dialog) != QDialog::Accepted) return;
    const VoucherFilter c = dialog.filter();
    if (c.isEmpty()) return;
    // A long read shows that it is moving on the main window's bar, beside the busy cursor; how many
    // vouchers a condition finds is not known before it has run, so the bar creeps towards its end.
    Progress& progress = m_ctx.progress();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QVector<VoucherKey> found;
    guarded(m_ctx.messages, [&] {
        found = VoucherBrowser::find(m_ctx.db(), c,
                                     [&progress](int rows) { progress.setValue(std::min(95, 5 + rows / 12000)); });
    });
    progress.finish();
    QApplication::restoreOverrideCursor();
    if (found.isEmpty()) {
        m_ctx.messages.information(QStringLiteral("没有符合条件的凭证"), Title::System);
        return;
    }
    if (!confirmLeave()) return;
    m_browser.startQuery(found);
    m_form.condition->setText(QStringLiteral("查询条件：") + c.text);
    if (const auto k = m_browser.current()) showKey(*k);
    updateToolbar();
}

// ---- navigation -----------------------------------------------------------------------------------------

void VoucherWindow::browse(VoucherBrowser::Move move) {
    if (!confirmLeave()) return;
    guarded(m_ctx.messages, [&] {
        // A month without vouchers has no last one; the window stays as it is.
        if (const auto k = m_browser.move(move, shownKey())) showKey(*k);
    });
    m_editor->focusLines();
}

void VoucherWindow::goFirst() {
    browse(VoucherBrowser::Move::First);
}
void VoucherWindow::goPrevious() {
    browse(VoucherBrowser::Move::Previous);
}
void VoucherWindow::goNext() {
    browse(VoucherBrowser::Move::Next);
}
void VoucherWindow::goLast() {
    browse(VoucherBrowser::Move::Last);
}

void VoucherWindow::showKey(const VoucherKey& k) {
    if (k.date.isValid()) m_form.date->setDate(k.date);
    m_form.number->setText(QString::number(k.number));
    loadShown();
}

void VoucherWindow::showVoucher(int number, const QDate& date) {
    showKey({number, date.month(), date});
}

bool VoucherWindow::showDraft(const QVector<VoucherLine>& lines, const QDate& date) {
    // The user who keeps the shown voucher's unsaved work keeps it on screen too.
    if (!newVoucher()) return false;
    if (date.isValid()) m_form.date->setDate(date);
    m_editor->showLines(lines, false);
    // Still unsaved: closing or moving on asks first.
    m_editor->view()->setCurrentCell(1, LineSummary);
    return true;
}

void VoucherWindow::loadShown() {
    const int n = shownNumber(), m = shownMonth();
    m_reverses = {};
    const LoadedVoucher v = loadVoucher(m_ctx.db(), n, m);
    m_editor->showLines(v.lines, true);

    if (v.found) {
        m_form.date->setDate(v.date);
        m_form.attachments->setText(QString::number(v.attachments));
        m_form.preparer->setText(v.preparerName);
        m_form.poster->setText(v.posterName);
        m_form.auditor->setText(v.auditorName);
        m_loadedNumber = n;
        m_loadedMonth = m;
    } else {
        // Nothing stored under this number: an empty voucher, which a save stores as new.
        m_form.attachments->setText(QStringLiteral("0"));
        m_form.preparer->setText(m_ctx.login.userName);
        m_form.poster->clear();
        m_form.auditor->clear();
        m_loadedNumber = 0;
        m_loadedMonth = 0;
    }
    setLocked(!m_form.poster->text().isEmpty());
    takeSnapshot();
}

bool VoucherWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::TabFocusReason && why != Qt::BacktabFocusReason && why != Qt::MouseFocusReason &&
            why != Qt::ShortcutFocusReason)
            m_editor->focusLines();
    } else if (event->type() == QEvent::KeyPress && watched != m_form.date &&
               isEnterKey(static_cast<QKeyEvent*>(event)->key())) {
        // The date box settles a typed day on Enter itself, then says so.
        m_editor->focusLines();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void openVoucherWindow(AppContext& ctx, QWidget* parent, const VoucherKey& key) {
    VoucherWindow voucher(ctx, parent);
    voucher.showVoucher(key.number, key.date);
    ctx.navigator.openModal(&voucher);
}

} // namespace tavrin
