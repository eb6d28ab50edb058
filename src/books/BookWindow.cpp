/*
 * Builds the frame shared by the book windows and runs their fills, outputs and drill-downs.
 * Subclasses add inputs through addPeriodRange, controls() and addLabel, and fill through run.
 * They show the result with showRows or showResult, which replace the whole report in the model
 * and then size the columns. Export and print call completeRows first, so a subclass can read the
 * rest of its book. openVoucherOf calls refill after the voucher closes.
 */
#include "BookWindow.h"
#include "BookBasics.h"
#include "QueryDialog.h"
#include "exchange/GridExchange.h"
#include "platform/ReportDocument.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QComboBox>
#include <QHeaderView>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tavrin {

BookWindow::BookWindow(AppContext& ctx, const QString& name, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_model(this) {
    setupWindow(this, name, name, QSize(ctx.mainSize.width(), ctx.mainSize.height() - 60), Placement::Centred, true);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    // Every toolbar command runs under the guard, so a failure is reported through the messages
    // instead of leaving the handler.
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    m_controls = new QHBoxLayout;
    m_labels = new QHBoxLayout;
    m_hint = makeLabel(QString(), this, QStringLiteral("提示透明标签"));
    m_hint->setStyleSheet(QStringLiteral("color: #b05000"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("进度条1"));
    m_bar->setRange(0, 100);
    m_bar->setMaximumHeight(14);
    // The bar stays hidden until run() hands it to a BarProgress.
    m_bar->hide();
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_model);
    // Book grids take no edits.
    m_model.setEditable(false);
    m_view->setMinimumSize(ctx.taskGridSize() / 2);
    m_view->resize(ctx.taskGridSize());

    auto* top = new QVBoxLayout(this);
    top->addWidget(m_toolbar);
    top->addLayout(m_controls);
    top->addLayout(m_labels);
    m_labels->addWidget(m_hint);
    m_labels->addStretch(1);
    top->addWidget(m_bar);
    // Only the grid takes the extra height (stretch 1).
    top->addWidget(m_view, 1);
}

QString BookWindow::hint() const { return m_hint->text(); }

void BookWindow::addPeriodRange() {
    m_from = new QComboBox(this);
    m_from->setObjectName(QStringLiteral("组合框1"));
    m_to = new QComboBox(this);
    m_to->setObjectName(QStringLiteral("组合框2"));
    // Both combos list the same periods, from the start period through lastBookPeriod, and both
    // start on the last one, so a new window shows the latest period alone.
    const int last = lastBookPeriod(m_ctx.login);
    for (int p = m_ctx.login.startPeriod; p <= last; ++p) {
        m_from->addItem(QString::number(p));
        m_to->addItem(QString::number(p));
    }
    setPeriods(last, last);
    m_controls->addWidget(makeLabel(QStringLiteral("第"), this, QStringLiteral("第透明标签")));
    m_controls->addWidget(m_from);
    m_controls->addWidget(makeLabel(QStringLiteral("期到第"), this, QStringLiteral("期到第透明标签")));
    m_controls->addWidget(m_to);
    m_controls->addWidget(makeLabel(QStringLiteral("期"), this, QStringLiteral("期透明标签")));
}

// Without a period range both of these read 0.
int BookWindow::fromPeriod() const { return m_from ? m_from->currentText().toInt() : 0; }
int BookWindow::toPeriod() const { return m_to ? m_to->currentText().toInt() : 0; }

void BookWindow::setPeriods(int from, int to) {
    if (!m_from) return;
    // findText gives −1 for a period that is not listed. That leaves the combo with no selection,
    // and fromPeriod or toPeriod then reads 0.
    m_from->setCurrentIndex(m_from->findText(QString::number(from)));
    m_to->setCurrentIndex(m_to->findText(QString::number(to)));
}

QLabel* BookWindow::addLabel(const QString& objectName, const QString& text) {
    QLabel* l = makeLabel(text, this, objectName);
    l->setWordWrap(true);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // m_labels ends with the hint and a stretch, so inserting at count − 2 puts each new label
    // after the ones added before it and ahead of the hint. With no labels yet, count is 2 and the
    // label goes to index 0.
    m_labels->insertWidget(m_labels->count() - 2, l, 2);
    return l;
}

void BookWindow::showRows(ReportRows rows, const QString& hint) {
    m_model.setReport(std::move(rows));
    setHint(hint);
    fitColumns();
}

void BookWindow::showResult(ReportRows rows, const QString& hint) {
    bool any = false;
    // Rows of kind Opening alone, such as a book with only opening balances, count as no data.
    for (int r = 0; r < rows.rowCount() && !any; ++r) any = rows.kind(r) != RowKind::Opening;
    // A given hint always wins; the no-data text appears only when there is no hint and no other
    // kind of row.
    showRows(std::move(rows), any || !hint.isEmpty() ? hint : QStringLiteral("没有找到符合条件的数据"));
}

void BookWindow::fitColumns() {
    const ReportRows* r = rows();
    if (!r) return;
    const QFontMetrics header(m_view->horizontalHeader()->font()), cells(m_view->font());
    // Only the first 400 rows are measured, so a long book sizes its columns without scanning
    // every row.
    const int sample = std::min(r->rowCount(), 400);
    for (int c = 0; c < r->columnCount(); ++c) {
        int width = header.horizontalAdvance(r->columns().at(c).title);
        for (int row = 0; row < sample; ++row) width = std::max(width, cells.horizontalAdvance(r->text(row, c)));
        // The width gets 16 pixels of padding and is then kept between 40 and 420, so a 500-pixel
        // summary gets 420.
        m_view->setColumnWidth(c, std::clamp(width + 16, 40, 420));
    }
}

void BookWindow::setHint(const QString& hint) { m_hint->setText(hint); }

bool BookWindow::run(const std::function<void(Progress&)>& fill) {
    // finish() runs after the guard returns, so the bar is closed whether the fill succeeded or
    // failed.
    BarProgress progress(m_bar, true);
    const bool ok = guarded(m_ctx.messages, [&] { fill(progress); });
    progress.finish();
    return ok;
}

bool BookWindow::periodsValid() {
    const Outcome o = checkPeriodRange(fromPeriod(), toPeriod());
    // A refusal shows its warning here, so callers only need the returned flag.
    o.showWith(m_ctx.messages);
    return o.ok;
}

void BookWindow::exportAs(const QString& title) {
    if (!completeRows()) return;
    exportGrid(m_model, title, -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

void BookWindow::addOutputCommands(const QString& title) {
    m_toolbar->addCommand(QStringLiteral("导出"), [this, title] { exportAs(title); })->setToolTip(QStringLiteral("导出excel"));
    m_toolbar->addCommand(QStringLiteral("打印"), [this] { printRows(); })
        ->setToolTip(QStringLiteral("打印预览，可打印或导出PDF"));
}

QString BookWindow::printPeriod() const {
    if (m_from) return periodRangeText(m_ctx.login.startYear, fromPeriod(), toPeriod());
    return QStringLiteral("%1年").arg(m_ctx.login.startYear);
}

void BookWindow::printRows() {
    // completeRows runs first, so the empty check below sees the whole book.
    if (!completeRows()) return;
    const ReportRows* shown = rows();
    if (!shown || shown->isEmpty())
        return m_ctx.messages.information(QStringLiteral("没有可打印的数据，请先查询"), Title::System);
    const ReportHeading heading{objectName(), m_ctx.login.companyName, printPeriod(), printSubject()};
    // The preview gets its own copy of the shown rows behind a shared pointer, so a later change
    // to the model leaves the document as it is.
    m_ctx.printer().preview(reportDocument(std::make_shared<const ReportRows>(*shown), heading), this);
}

void BookWindow::openVoucherOf(int reportRow, int dateColumn, int numberColumn) {
    const ReportRows* r = rows();
    // Only Line rows lead to a voucher; totals, opening rows and rows out of range are ignored.
    if (!r || reportRow < 0 || reportRow >= r->rowCount() || r->kind(reportRow) != RowKind::Line) return;
    const QVariant date = r->value(reportRow, dateColumn);
    bool ok = false;
    const int number = r->text(reportRow, numberColumn).toInt(&ok);
    // The date cell must hold a QDate value, not text, and the number must parse, or nothing
    // opens.
    if (date.typeId() != QMetaType::QDate || !ok) return;
    // The voucher's month is taken from its date.
    m_ctx.openVoucher(this, {number, date.toDate().month(), date.toDate()});
    // The voucher may have been changed, posted or deleted meanwhile.
    refill();
}

std::optional<VoucherFilter> BookWindow::askCondition() {
    QueryDialog dialog(m_ctx, this);
    // Any result but Accepted counts as closed without a condition.
    if (m_ctx.navigator.openModal(&dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.filter();
}

} // namespace tavrin
