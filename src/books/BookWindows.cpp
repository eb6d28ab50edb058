/*
 * Builds the book windows on the shared BookWindow frame. Each constructor adds toolbar commands
 * and input controls, shows an initial report, and connects double-clicks to a voucher or ledger
 * window. A 查询 or search stores its inputs in members and calls fill, which runs the book function
 * under run() and shows its rows. refill, where a window has it, repeats that fill from the stored
 * inputs. The summary table and the general ledger open a modal detail ledger for the clicked row
 * and fill again after it closes. The journal reads its lines in blocks on a zero-interval
 * single-shot timer, and completeRows reads whatever is left in one go.
 */
#include "BookWindows.h"
#include "masterdata/LookupPopup.h"
#include "platform/OnEnter.h"
#include "platform/ReportDocument.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavrin {

namespace {
// The same text names the 查询 command when it is added and when showFor disables it, so the two
// uses must stay identical.
const QString kQuery = QStringLiteral("查询");

// The detail ledger, summary table and journal windows all use this label text, so their condition
// labels read alike.
QString conditionText(const QueryCondition& c) { return QStringLiteral("查询条件：") + c.text; }

// F3 opens the lookup of an edit box and Enter moves on to its search button, as the bookkeeper types.
bool lookupKeys(QObject* watched, QEvent* event, QLineEdit* edit, QPushButton* next, AppContext& ctx, int kind,
                QWidget* parent) {
    // Only key presses on the given edit box are handled. Every other object or event returns
    // false, so the caller passes it on to the base filter.
    if (watched != edit || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F3) {
        // The lookup is wrapped in guarded with the context's messages, and its return value is
        // ignored. Focus then moves to the search button either way.
        guarded(ctx.messages, [&] { lookUpInto(ctx, kind, edit, nullptr, parent); });
        next->setFocus();
        // Returning true consumes F3, so the edit box itself never receives it.
        return true;
    }
    // The main Return key and the keypad Enter key only move focus. The search runs when Enter is
    // pressed on the button, through onSearch.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        next->setFocus();
        return true;
    }
    return false;
}

// A search button runs on a click and on Enter once the keyboard reached it (Enter in the edit box before
// it moves there).
void onSearch(QPushButton* button, AppContext& ctx, std::function<void()> search) {
    // ctx is captured by reference, so the context must outlive the button. The search function is
    // moved into the lambda that both triggers share.
    const auto run = [&ctx, search = std::move(search)] { guarded(ctx.messages, search); };
    // The button is the context object, so the connection ends when the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, run);
    onEnter(button, run);
}
} // namespace

// ---- 明细账 -------------------------------------------------------------------------------------------

DetailLedgerWindow::DetailLedgerWindow(AppContext& ctx, QWidget* parent)
    : BookWindow(ctx, QStringLiteral("明细账"), parent) {
    // The toolbar order is 查询, the output commands, then 小计.
    toolbar()->addCommand(kQuery, [this] { query(); });
    addOutputCommands(QStringLiteral("明细账"));
    toolbar()->addCommand(QStringLiteral("小计"), [this] { addSubtotals(); });
    addPeriodRange();
    controls()->addStretch(1);
    m_conditionLabel = addLabel(QStringLiteral("条件透明标签"), QStringLiteral("条件"));
    m_fieldLabel = addLabel(QStringLiteral("字段条件透明标签"), QStringLiteral("字段条件"));
    // The empty frame and the empty-condition hint stay until a condition arrives through query()
    // or showFor().
    showRows(detailLedgerFrame(), emptyConditionHint());
    // Grid row 1 maps to report row 0. A double-click on grid row 0 gives -1, which the voucher
    // lookup is left to reject.
    connect(view(), &GridView::cellDoubleClicked, this,
            [this](int row, int) { openVoucherOf(row - 1, DetailColumn::Date, DetailColumn::Number); });
}

void DetailLedgerWindow::showFor(const QueryCondition& condition, const QStringList& fields, int from, int to) {
    // With 查询 disabled, the toolbar cannot replace the condition set below.
    toolbar()->setCommandEnabled(kQuery, false);
    // The periods are set before fill(), so periodsValid, fromPeriod and toPeriod all read the
    // caller's range.
    setPeriods(from, to);
    m_condition = condition;
    m_fields = fields;
    m_conditionLabel->setText(conditionText(condition));
    // The caller's fields are joined with commas; for example, {科目编码, 资产编码} shows as "科目编码,资产编码".
    m_fieldLabel->setText(QStringLiteral("字段查询条件：") + fields.join(QLatin1Char(',')));
    fill();
}

void DetailLedgerWindow::query() {
    // When askCondition yields nothing, the window keeps its previous condition, labels and rows.
    const auto asked = askCondition();
    if (!asked) return;
    m_condition = *asked;
    // m_fields takes the list form for the ledger query, while the label shows asked->fieldList().
    m_fields = asked->fields;
    m_conditionLabel->setText(conditionText(m_condition));
    m_fieldLabel->setText(QStringLiteral("字段查询条件：") + asked->fieldList());
    fill();
}

void DetailLedgerWindow::fill() {
    // Every fill replaces the rows with plain ones, so the subtotal flag drops here and only
    // addSubtotals sets it again.
    m_subtotals = false;
    // Without a condition, the empty frame is shown and no query runs.
    if (m_condition.isEmpty()) return showRows(detailLedgerFrame(), emptyConditionHint());
    // An invalid period range returns without touching the rows shown.
    if (!periodsValid()) return;
    // The query is built before run(), so the lambda and the balance hint both read the same
    // values.
    DetailLedgerQuery q{m_condition, fromPeriod(), toPeriod(), m_fields};
    run([&](Progress& p) {
        DetailLedger book = detailLedger(m_ctx.db(), q, p);
        // The openings are kept for addSubtotals, which passes them to withSubtotals along with
        // the current rows.
        m_openings = std::move(book.openings);
        // When the condition uses fields other than the account, asset and project codes,
        // q.balancesKnown() is false. The hint then says balances are not counted.
        showResult(std::move(book.rows), q.balancesKnown() ? QString()
                                                           : QStringLiteral("条件含科目编码、资产编码、项目编码以外的字段，不计余额"));
    });
}

void DetailLedgerWindow::addSubtotals() {
    // With no rows, or an empty report, nothing changes and the flag stays false.
    if (!rows() || rows()->isEmpty()) return;
    // hint() carries the current hint over to the subtotalled rows.
    showRows(withSubtotals(*rows(), m_openings), hint());
    m_subtotals = true;
}

void DetailLedgerWindow::refill() {
    // The flag is saved first because fill() clears it. This lets a refill after a voucher change
    // restore the subtotal view.
    const bool subtotals = m_subtotals;
    fill();
    if (subtotals) addSubtotals();
}

// ---- 汇总表 -------------------------------------------------------------------------------------------

SummaryTableWindow::SummaryTableWindow(AppContext& ctx, QWidget* parent)
    : BookWindow(ctx, QStringLiteral("汇总表"), parent) {
    // Same toolbar as the detail ledger, without 小计.
    toolbar()->addCommand(kQuery, [this] { query(); });
    addOutputCommands(QStringLiteral("汇总表"));
    addPeriodRange();
    controls()->addStretch(1);
    m_conditionLabel = addLabel(QStringLiteral("条件透明标签"), QStringLiteral("条件"));
    m_fieldLabel = addLabel(QStringLiteral("字段条件透明标签"), QStringLiteral("字段条件"));
    m_groupLabel = addLabel(QStringLiteral("汇总条件透明标签"), QStringLiteral("汇总条件"));
    // Until the first 查询, the report of an empty query is shown together with the empty-condition
    // hint.
    showRows(summaryTable(m_ctx.db(), {}), emptyConditionHint());
    // As in the detail ledger, the grid row is shifted down by one to give the report row.
    connect(view(), &GridView::cellDoubleClicked, this, [this](int row, int) { openLedgerOf(row - 1); });
}

void SummaryTableWindow::query() {
    const auto asked = askCondition();
    if (!asked) return;
    m_condition = *asked;
    // Here m_fields is the field-list text, which nonCodeFields and summaryGroupFields parse.
    m_fields = asked->fieldList();
    m_conditionLabel->setText(conditionText(m_condition));
    m_fieldLabel->setText(QStringLiteral("字段查询条件：") + m_fields);
    fill();
}

void SummaryTableWindow::fill() {
    if (m_condition.isEmpty()) return showRows(summaryTable(m_ctx.db(), {}), emptyConditionHint());
    // A condition on any field outside the four codes is refused with a warning, and the previous
    // rows stay.
    if (!nonCodeFields(m_fields).isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("汇总表只能按科目编码、资产编码、主项目编码、次项目编码查询"),
                               QStringLiteral("系统消息"));
        return;
    }
    if (!periodsValid()) return;
    const SummaryQuery q{m_condition, m_fields, fromPeriod(), toPeriod()};
    // The group label changes only when run() reports success. For field list 资产编码, it becomes
    // "汇总查询条件：科目编码,资产编码".
    if (run([&](Progress& p) { showResult(summaryTable(m_ctx.db(), q, p)); }))
        m_groupLabel->setText(QStringLiteral("汇总查询条件：") +
                              (QStringList{QStringLiteral("科目编码")} + summaryGroupFields(m_fields)).join(QLatin1Char(',')));
}

void SummaryTableWindow::openLedgerOf(int reportRow) {
    const ReportRows* r = rows();
    // A click on the title row arrives as -1 and is ignored, as is any row past the report's end.
    if (!r || reportRow < 0 || reportRow >= r->rowCount()) return;
    namespace S = SummaryColumn;
    // All four code cells of the row go into the map, keyed by field name. The fields list below
    // names which of them groupCondition receives as grouping fields.
    const QHash<QString, QString> codes{{QStringLiteral("科目编码"), r->text(reportRow, S::Account)},
                                        {QStringLiteral("资产编码"), r->text(reportRow, S::Asset)},
                                        {QStringLiteral("主项目编码"), r->text(reportRow, S::Primary)},
                                        {QStringLiteral("次项目编码"), r->text(reportRow, S::Secondary)}};
    // 科目编码 always comes first, followed by the grouping fields, matching the group label.
    const QStringList fields = QStringList{QStringLiteral("科目编码")} + summaryGroupFields(m_fields);
    // The ledger lives on the stack, so it must be closed by the time openModal returns and this
    // function ends.
    DetailLedgerWindow ledger(m_ctx, this);
    ledger.showFor(groupCondition(fields, codes), fields, fromPeriod(), toPeriod());
    m_ctx.navigator.openModal(&ledger);
    // Vouchers opened from the ledger may have changed the group's sums.
    fill();
}

// ---- 流水账 -------------------------------------------------------------------------------------------

JournalWindow::JournalWindow(AppContext& ctx, QWidget* parent) : BookWindow(ctx, QStringLiteral("流水账"), parent) {
    // The journal has no period range; only the condition selects its lines.
    toolbar()->addCommand(kQuery, [this] { query(); });
    addOutputCommands(QStringLiteral("流水账"));
    m_conditionLabel = addLabel(QStringLiteral("条件透明标签"), QStringLiteral("条件"));
    // The report of an empty condition is shown until the first 查询.
    showRows(journal(m_ctx.db(), {}), emptyConditionHint());
    // One block each time the window is idle: keys, scrolling and painting come between any two.
    m_more.setSingleShot(true);
    // A single-shot timer with interval 0 fires once pending events are handled. readNextBlock
    // restarts it after each block.
    m_more.setInterval(0);
    connect(&m_more, &QTimer::timeout, this, &JournalWindow::readNextBlock);
    connect(view(), &GridView::cellDoubleClicked, this, [this](int row, int) {
        // No reading under the voucher window; the journal is read again after it closes.
        m_more.stop();
        openVoucherOf(row - 1, JournalColumn::Date, JournalColumn::Number);
        // The timer restarts only while a reader remains. If a new fill meanwhile started the
        // timer, it is left running.
        if (m_reader && !m_more.isActive()) m_more.start();
    });
}

void JournalWindow::query() {
    const auto asked = askCondition();
    if (!asked) return;
    m_condition = *asked;
    m_conditionLabel->setText(conditionText(m_condition));
    fill();
}

void JournalWindow::fill() {
    // Any block reading from the previous query is dropped before the new one starts.
    stopReading();
    if (m_condition.isEmpty()) return showRows(journal(m_ctx.db(), {}), emptyConditionHint());
    // The reader is created inside run() but declared outside it, so it outlives run() and can be
    // kept for later blocks.
    std::unique_ptr<JournalReader> reader;
    run([&](Progress&) {
        reader = std::make_unique<JournalReader>(m_ctx.db(), m_condition);
        // The first block is read, published and shown at once. Later blocks come from the timer.
        reader->readMore(JournalReader::kFirstBlock);
        reader->publish();
        showResult(reader->rows());
    });
    // The row numbers gain digits as the lines arrive: a header as wide as seven digits from the start keeps
    // the columns from shifting under the user's eyes while the grid grows.
    const bool growing = reader && !reader->atEnd();
    QHeaderView* numbers = view()->verticalHeader();
    // While growing, the header is at least seven digit widths plus 10 pixels wide. Zero drops
    // that minimum when every line arrived at once.
    numbers->setMinimumWidth(growing ? numbers->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 10 : 0);
    if (growing) {
        // Only an unfinished reader is kept; a finished one is destroyed when this function
        // returns.
        m_reader = std::move(reader);
        m_more.start();
    }
}

void JournalWindow::readNextBlock() {
    if (!m_reader) return;
    // When a block fails, reading stops for good, and the lines shown so far stay.
    if (!guarded(m_ctx.messages, [&] { m_reader->readMore(JournalReader::kBlock); })) return stopReading();
    // growReport is given the pending count and publishes inside its callback, so the rows are
    // appended rather than the grid reset.
    grid().growReport(m_reader->pending(), [&] { m_reader->publish(); });
    if (m_reader->atEnd()) return stopReading();
    // Restarting the single-shot timer schedules the next block for the next idle moment.
    m_more.start();
}

bool JournalWindow::completeRows() {
    // Nothing is being read, so the rows are already complete.
    if (!m_reader) return true;
    // The timer is stopped so that no timed block runs alongside readAll.
    m_more.stop();
    const bool ok = run([&](Progress& p) {
        m_reader->readAll(p);
        grid().growReport(m_reader->pending(), [&] { m_reader->publish(); });
    });
    // The lines shown stay shown either way; a failed read is not tried again behind the user's back.
    stopReading();
    return ok;
}

void JournalWindow::stopReading() {
    m_more.stop();
    // Resetting the reader makes reading() false and turns any timer tick that was already queued
    // into a no-op.
    m_reader.reset();
}

void JournalWindow::done(int result) {
    // Reading stops before the base class closes the window, so no block is read for a closed
    // window.
    stopReading();
    BookWindow::done(result);
}

// ---- 科目余额表 ---------------------------------------------------------------------------------------

BalanceTableWindow::BalanceTableWindow(AppContext& ctx, QWidget* parent)
    : BookWindow(ctx, QStringLiteral("科目余额表"), parent) {
    addOutputCommands(QStringLiteral("科目余额表"));
    addPeriodRange();
    m_allLevels = new QCheckBox(QStringLiteral("多极显示"), this);
    m_allLevels->setObjectName(QStringLiteral("多级选择框"));
    m_account = makeEdit(this, QStringLiteral("科目编辑框"));
    m_account->setMaximumWidth(120);
    // This window's eventFilter routes F3 and Enter in the account box through lookupKeys.
    m_account->installEventFilter(this);
    m_search = makeButton(this, QStringLiteral("搜索科目余额表"), QStringLiteral("搜索"));
    onSearch(m_search, m_ctx, [this] { search(); });
    controls()->addSpacing(16);
    controls()->addWidget(m_allLevels);
    controls()->addWidget(makeLabel(QStringLiteral("科目编码"), this, QStringLiteral("第透明标签1")));
    controls()->addWidget(m_account);
    controls()->addWidget(m_search);
    controls()->addStretch(1);
    // An empty table with its titles until the first search.
    showRows(balanceTable(m_ctx.db(), {1, 0, false, QString(), m_ctx.login.accountCodeLength}));
}

bool BalanceTableWindow::eventFilter(QObject* watched, QEvent* event) {
    // Keys that lookupKeys handles stop here; everything else goes to the base filter.
    if (lookupKeys(watched, event, m_account, m_search, m_ctx, 5, this)) return true;
    return BookWindow::eventFilter(watched, event);
}

void BalanceTableWindow::search() {
    if (!periodsValid()) return;
    // The typed code is trimmed before it becomes the prefix. The code length comes from the login
    // settings.
    const BalanceQuery q{fromPeriod(), toPeriod(), m_allLevels->isChecked(), m_account->text().trimmed(),
                         m_ctx.login.accountCodeLength};
    run([&](Progress&) { showRows(balanceTable(m_ctx.db(), q)); });
}

// ---- 科目汇总表 ---------------------------------------------------------------------------------------

AccountSummaryWindow::AccountSummaryWindow(AppContext& ctx, QWidget* parent)
    : BookWindow(ctx, QStringLiteral("科目汇总表"), parent) {
    addOutputCommands(QStringLiteral("科目汇总表"));
    auto date = [this](const QString& name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    m_fromDate = date(QStringLiteral("日期框1"));
    m_toDate = date(QStringLiteral("日期框2"));
    // The current period is clamped to 1..12 so the date is valid. Period 3 gives the first of
    // March of the start year, and period 15 gives the first of December.
    const QDate first(m_ctx.login.startYear, qBound(1, m_ctx.login.currentPeriod, 12), 1);
    m_fromDate->setDate(first);
    // The end date is the month's last day: go forward one month, then back one day.
    m_toDate->setDate(first.addMonths(1).addDays(-1));
    m_fromNumber = makeEdit(this, QStringLiteral("编辑框1"));
    m_toNumber = makeEdit(this, QStringLiteral("编辑框2"));
    for (QLineEdit* e : {m_fromNumber, m_toNumber}) e->setMaximumWidth(70);
    m_allLevels = new QCheckBox(QStringLiteral("多级显示"), this);
    m_allLevels->setObjectName(QStringLiteral("多级显示选择框"));
    auto* searchButton = makeButton(this, QStringLiteral("搜索科目汇总表"), QStringLiteral("搜索"));
    onSearch(searchButton, m_ctx, [this] { search(); });
    controls()->addWidget(makeLabel(QStringLiteral("日期"), this, QStringLiteral("透明标签1")));
    controls()->addWidget(m_fromDate);
    controls()->addWidget(makeLabel(QStringLiteral("至"), this));
    controls()->addWidget(m_toDate);
    controls()->addSpacing(16);
    controls()->addWidget(makeLabel(QStringLiteral("凭证号"), this, QStringLiteral("透明标签3")));
    controls()->addWidget(m_fromNumber);
    controls()->addWidget(makeLabel(QStringLiteral("至"), this));
    controls()->addWidget(m_toNumber);
    controls()->addSpacing(16);
    controls()->addWidget(m_allLevels);
    controls()->addWidget(searchButton);
    controls()->addStretch(1);
    showRows(accountSummary(m_ctx.db(), {}));
}

QString AccountSummaryWindow::printPeriod() const {
    // Both dates are shown as year, month and day, joined by 至.
    return m_fromDate->date().toString(QStringLiteral("yyyy年M月d日")) + QStringLiteral("至") +
           m_toDate->date().toString(QStringLiteral("yyyy年M月d日"));
}

void AccountSummaryWindow::search() {
    const AccountSummaryQuery q{m_fromDate->date(), m_toDate->date(), m_fromNumber->text(), m_toNumber->text(),
                                m_allLevels->isChecked(), m_ctx.login.accountCodeLength, m_ctx.login.startYear};
    // checkAccountSummary refuses a non-numeric voucher number or reversed dates before any read,
    // and its message is shown.
    const Outcome ok = checkAccountSummary(q);
    if (!ok.ok) return ok.showWith(m_ctx.messages);
    run([&](Progress&) { showResult(accountSummary(m_ctx.db(), q)); });
}

// ---- 流量明细表 ---------------------------------------------------------------------------------------

CashFlowDetailWindow::CashFlowDetailWindow(AppContext& ctx, QWidget* parent)
    : BookWindow(ctx, QStringLiteral("流量明细表"), parent) {
    addOutputCommands(QStringLiteral("流量明细表"));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("期间组合框"));
    // The combo lists one item for each period from startPeriod through lastBookPeriod, and stays
    // empty if the start lies past it.
    for (int p = m_ctx.login.startPeriod; p <= lastBookPeriod(m_ctx.login); ++p) m_period->addItem(QString::number(p));
    // findText returns -1 when the text is absent, and index -1 leaves the combo with no
    // selection.
    m_period->setCurrentIndex(m_period->findText(QString::number(lastBookPeriod(m_ctx.login))));
    m_search = makeEdit(this, QStringLiteral("流量选择编辑框"));
    m_search->setMaximumWidth(160);
    m_search->installEventFilter(this);
    m_searchButton = makeButton(this, QStringLiteral("流量搜索"), QStringLiteral("搜索"));
    onSearch(m_searchButton, m_ctx, [this] { search(); });
    controls()->addWidget(makeLabel(QStringLiteral("期间"), this));
    controls()->addWidget(m_period);
    controls()->addSpacing(16);
    controls()->addWidget(makeLabel(QStringLiteral("流量编码或名称"), this, QStringLiteral("透明标签1")));
    controls()->addWidget(m_search);
    controls()->addWidget(m_searchButton);
    controls()->addStretch(1);
    connect(view(), &GridView::cellDoubleClicked, this,
            [this](int row, int) { openVoucherOf(row - 1, CashFlowColumn::Date, CashFlowColumn::Number); });
    // The first view shows only the last book period's unassigned lines: no search text and
    // itemsToo false.
    fill({lastBookPeriod(m_ctx.login), QString(), false});
}

bool CashFlowDetailWindow::eventFilter(QObject* watched, QEvent* event) {
    if (lookupKeys(watched, event, m_search, m_searchButton, m_ctx, 2, this)) return true;
    return BookWindow::eventFilter(watched, event);
}

// A search always includes the items. The period is parsed from the combo text, so an empty combo
// gives period 0.
void CashFlowDetailWindow::search() { fill({m_period->currentText().toInt(), m_search->text().trimmed(), true}); }

void CashFlowDetailWindow::fill(const CashFlowQuery& q) {
    // The query is kept for refill and printPeriod, so both follow what is shown.
    m_last = q;
    // Only a query with items goes through showResult; the unassigned-only view uses showRows.
    run([&](Progress&) { q.itemsToo ? showResult(cashFlowDetail(m_ctx.db(), q)) : showRows(cashFlowDetail(m_ctx.db(), q)); });
}

void CashFlowDetailWindow::refill() { fill(m_last); }

QString CashFlowDetailWindow::printPeriod() const {
    // The printed range runs from the shown period to itself, within the start year.
    return periodRangeText(m_ctx.login.startYear, m_last.period, m_last.period);
}

// The combo's current text holds both the code and the name of the account.
QString AccountBookWindow::printSubject() const { return QStringLiteral("科目：") + m_account->currentText(); }

// ---- 现金日记账 / 银行日记账 --------------------------------------------------------------------------

AccountBookWindow::AccountBookWindow(AppContext& ctx, const QString& name, const QVector<BookAccountRow>& accounts,
                                     Book book, QWidget* parent)
    : BookWindow(ctx, name, parent), m_book(std::move(book)) {
    // 查询 simply fills again from the current account and period range.
    toolbar()->addCommand(kQuery, [this] { fill(); });
    addOutputCommands(name);
    addPeriodRange();
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("科目组合框"));
    // Each entry shows the code and name but stores the code as its data, which fill reads.
    for (const BookAccountRow& a : accounts) m_account->addItem(a.code + QLatin1Char(' ') + a.name, a.code);
    controls()->addSpacing(16);
    controls()->addWidget(makeLabel(QStringLiteral("科目"), this, QStringLiteral("科目透明标签")));
    controls()->addWidget(m_account);
    controls()->addStretch(1);
    // Every one of these books has the line's date in its first column and the voucher number in its second.
    connect(view(), &GridView::cellDoubleClicked, this, [this](int row, int) { openVoucherOf(row - 1, 0, 1); });
    fill();
}

void AccountBookWindow::fill() {
    if (!periodsValid()) return;
    const DayBookQuery q{m_account->currentData().toString(), fromPeriod(), toPeriod()};
    // An empty account list leaves currentData empty. The book function is then called outside
    // run() and shown with a hint that the chart has no account for this book.
    if (q.account.isEmpty()) return showRows(m_book(m_ctx.db(), q), QStringLiteral("科目表中没有可用于此账簿的科目"));
    run([&](Progress&) { showResult(m_book(m_ctx.db(), q)); });
}

// The cash and bank day books share dayBook and differ only in their name and in the accounts
// listed.
CashDayBookWindow::CashDayBookWindow(AppContext& ctx, QWidget* parent)
    : AccountBookWindow(ctx, QStringLiteral("现金日记账"), dayBookAccounts(ctx.db(), DayBookKind::Cash),
                        [](const Database& db, const DayBookQuery& q) { return dayBook(db, q); }, parent) {}

BankDayBookWindow::BankDayBookWindow(AppContext& ctx, QWidget* parent)
    : AccountBookWindow(ctx, QStringLiteral("银行日记账"), dayBookAccounts(ctx.db(), DayBookKind::Bank),
                        [](const Database& db, const DayBookQuery& q) { return dayBook(db, q); }, parent) {}

MultiColumnBookWindow::MultiColumnBookWindow(AppContext& ctx, QWidget* parent)
    : AccountBookWindow(ctx, QStringLiteral("多栏账"), multiColumnAccounts(ctx.db()),
                        [](const Database& db, const DayBookQuery& q) {
                            // The multi-column book takes its own query, built from the account
                            // and the two periods.
                            return multiColumnBook(db, {q.account, q.fromPeriod, q.toPeriod});
                        },
                        parent) {}

StockBookWindow::StockBookWindow(AppContext& ctx, QWidget* parent)
    : AccountBookWindow(ctx, QStringLiteral("数量金额账"), stockAccounts(ctx.db()),
                        [](const Database& db, const DayBookQuery& q) { return stockBook(db, q); }, parent) {}

// ---- 总账 ---------------------------------------------------------------------------------------------

GeneralLedgerWindow::GeneralLedgerWindow(AppContext& ctx, QWidget* parent)
    : BookWindow(ctx, QStringLiteral("总账"), parent) {
    toolbar()->addCommand(kQuery, [this] { fill(); });
    addOutputCommands(QStringLiteral("总账"));
    addPeriodRange();
    // The range defaults to the whole book, from the start period through the last book period.
    setPeriods(m_ctx.login.startPeriod, lastBookPeriod(m_ctx.login));
    controls()->addStretch(1);
    connect(view(), &GridView::cellDoubleClicked, this, [this](int row, int) { openLedgerOf(row - 1); });
    fill();
}

void GeneralLedgerWindow::fill() {
    if (!periodsValid()) return;
    const GeneralLedgerQuery q{fromPeriod(), toPeriod(), m_ctx.login.accountCodeLength};
    run([&](Progress& p) { showRows(generalLedger(m_ctx.db(), q, p)); });
}

void GeneralLedgerWindow::openLedgerOf(int reportRow) {
    const ReportRows* r = rows();
    if (!r || reportRow < 0 || reportRow >= r->rowCount()) return;
    const QString account = r->text(reportRow, GeneralColumn::Account);
    int from = fromPeriod(), to = toPeriod();
    // An opening row keeps the window's range; any other row narrows to its own period. A row for
    // period 5 opens periods 5 to 5.
    if (r->kind(reportRow) != RowKind::Opening) from = to = r->text(reportRow, GeneralColumn::Period).toInt();
    openAccountLedger(m_ctx, this, account, from, to);
    // The window fills again because vouchers opened from the ledger may have changed its totals.
    fill();
}

void openAccountLedger(AppContext& ctx, QWidget* parent, const QString& account, int fromPeriod, int toPeriod) {
    DetailLedgerWindow ledger(ctx, parent);
    // The condition is built for the database's dialect from the account code, with 科目编码 as the
    // only field.
    ledger.showFor(accountPrefixCondition(ctx.db().dialect(), account), {QStringLiteral("科目编码")}, fromPeriod, toPeriod);
    ctx.navigator.openModal(&ledger);
}

} // namespace tavrin
