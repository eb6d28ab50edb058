#include "VoucherWindow.h"
#include "printing/VoucherPrint.h"
#include "VoucherPosting.h"
#include "books/QueryDialog.h"
#include "exchange/GridExchange.h"
#include "masterdata/LookupPopup.h"
#include "platform/Amount.h"
#include "platform/Ui.h"
#include "store/Dialect.h"
#include "store/Guard.h"
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QString kSystem = QStringLiteral("系统消息");
const QString kAttention = QStringLiteral("注意");
constexpr int kStartRows = 8; // header row and seven lines
constexpr int kRowHeight = 24;

struct ToolDef {
    const char* caption;
    const char* tip;
};
const ToolDef kTools[] = {{"新增", "新增凭证"},  {"删除", "删除凭证"}, {"保存", "保存凭证"},
                          {"导出", "导出excel"}, {"查询", "高级查询"}, {"打印", "当前凭证打印"},
                          {"记账", "记账"},      {"消记", "取消记账"}, {"审核", "审核"},
                          {"消审", "取消审核"}};

// Text length in the bytes of the old double-byte encoding: a Chinese character counts two.
int displayBytes(const QString& s) {
    int n = 0;
    for (QChar ch : s)
        n += ch.unicode() < 0x80 ? 1 : 2;
    return n;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return makeLabel(text, parent);
}

// The font of loaded lines. This desktop may not have 宋体; a Song-style CJK face stands in for it rather
// than a Latin face that would draw the Chinese as empty boxes.
QFont lineFont() {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                   QApplication::font().family()});
    f.setPointSize(12);
    return f;
}
} // namespace

VoucherWindow::VoucherWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("凭证"), QStringLiteral("凭证"), QSize(697, 525), Placement::Centred,
                true, QColor(236, 244, 236));
    buildControls();
    guarded(m_ctx.messages, [&] { m_chart = Chart::load(m_ctx.db()); });

    m_company->setText(m_ctx.login.companyName);
    m_date->setDate(QDate(m_ctx.login.startYear, qBound(1, m_ctx.login.currentPeriod, 12), 1));
    m_preparer->setText(m_ctx.login.userName);
    guarded(m_ctx.messages, [&] {
        m_number->setText(QString::number(nextVoucherNumber(m_ctx.db(), m_ctx.login.currentPeriod)));
    });
    setUpGrids();
    m_ctx.login.queryCondition = QueryCondition{};
    updateToolbar();
    hideAuxInputs();
    hidePickList();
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

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    m_company = makeLabel(QString(), this, QStringLiteral("单位透明标签1"));
    QFont cf = m_company->font();
    cf.setPointSize(14);
    cf.setBold(true);
    m_company->setFont(cf);
    m_condition = makeLabel(QString(), this, QStringLiteral("条件透明标签"));
    // Long texts (a company name, a condition of several comparisons, a project name) take the room there
    // is and wrap; they never push the window wider than its screen.
    m_company->setAlignment(Qt::AlignCenter);
    m_company->setWordWrap(true);
    m_company->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_condition->setWordWrap(true);
    m_condition->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("凭证号编辑框"));
    m_number->setValidator(new QIntValidator(0, 999999999, m_number));
    m_number->setMaximumWidth(80);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("日期框1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_attachments = new QLineEdit(this);
    m_attachments->setObjectName(QStringLiteral("附件编辑框"));
    m_attachments->setValidator(new QIntValidator(0, 99999, m_attachments));
    m_attachments->setMaximumWidth(50);
    connect(m_date, &QDateEdit::dateChanged, this, [this] { updateToolbar(); });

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
    connect(first, &QPushButton::clicked, this, [this] { goFirst(); });
    connect(prev, &QPushButton::clicked, this, [this] { goPrevious(); });
    connect(next, &QPushButton::clicked, this, [this] { goNext(); });
    connect(last, &QPushButton::clicked, this, [this] { goLast(); });

    m_lineView = new GridView(this);
    m_lineView->setObjectName(QStringLiteral("高级表格1"));
    m_lineView->setGridModel(&m_lines);
    m_lineView->setWordWrap(true);
    m_lineView->verticalHeader()->hide();
    m_lineView->setKeyHandler([this](int key, Qt::KeyboardModifiers mods) { return rowKey(key, mods); });
    connect(m_lineView, &GridView::currentCellChanged, this, [this](int r, int c) { cellChanged(r, c); });
    connect(m_lineView, &GridView::keyReleased, this, [this](int) { summaryCopy(); });
    connect(&m_lines, &GridModel::cellEdited, this, [this](int r, int c) {
        if (c == LineAccount) openPickList(r);
    });
    m_auxView = new GridView(this);
    m_auxView->setObjectName(QStringLiteral("高级表格2"));
    m_auxView->setGridModel(&m_aux);
    m_auxView->hide();

    m_rowMenu = new QMenu(QStringLiteral("文件"), this);
    m_rowMenu->setObjectName(QStringLiteral("文件"));
    QAction* ins = m_rowMenu->addAction(QStringLiteral("插入行"));
    ins->setObjectName(QStringLiteral("插入行"));
    QAction* del = m_rowMenu->addAction(QStringLiteral("删除行"));
    del->setObjectName(QStringLiteral("删除行"));
    connect(ins, &QAction::triggered, this, [this] { insertRow(); });
    connect(del, &QAction::triggered, this, [this] { deleteRow(); });
    connect(m_lineView, &GridView::rightClicked, this,
            [this](int, int, const QPoint& pos) { m_rowMenu->popup(pos); });

    // The totals stand under the debit and credit columns, wherever those are; placeTotals() follows them.
    m_totalsBar = new QWidget(this);
    m_totalsCaption = caption(QStringLiteral("合计"), m_totalsBar);
    m_debitTotal = makeLabel(QString(), m_totalsBar, QStringLiteral("合计透明标签1"));
    m_creditTotal = makeLabel(QString(), m_totalsBar, QStringLiteral("合计透明标签2"));
    for (QLabel* l : {m_debitTotal, m_creditTotal}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setContentsMargins(0, 0, 4, 0);
    }
    m_totalsBar->setFixedHeight(m_debitTotal->sizeHint().height() + 6);
    m_totalsBar->installEventFilter(this);
    m_lineView->viewport()->installEventFilter(this);
    connect(m_lineView->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeTotals(); });
    connect(m_lineView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTotals(); });

    auto edit = [this](const char* name, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        e->setMaximumWidth(width);
        return e;
    };
    auto nameLabel = [this](const char* name) {
        auto* l = makeLabel(QString(), this, QString::fromUtf8(name));
        l->setMinimumWidth(90);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return l;
    };
    m_stockIn = edit("入库编辑框", 80);
    m_stockOut = edit("出库编辑框", 80);
    m_invoice = new QComboBox(this);
    m_invoice->setObjectName(QStringLiteral("发票组合框"));
    m_invoice->addItems({QStringLiteral("有"), QStringLiteral("无")});
    m_invoice->setCurrentIndex(-1);
    m_asset = edit("资产编辑框", 90);
    m_flow = edit("流量编辑框", 90);
    m_primary = edit("主项目编辑框", 90);
    m_secondary = edit("次项目编辑框", 90);
    m_assetName = nameLabel("资产名称透明标签");
    m_flowName = nameLabel("流量名称透明标签");
    m_primaryName = nameLabel("主项目名称透明标签");
    m_secondaryName = nameLabel("次项目名称透明标签");
    QLabel* inCap = caption(QStringLiteral("入库"), this);
    QLabel* outCap = caption(QStringLiteral("出库"), this);
    QLabel* invCap = caption(QStringLiteral("发票"), this);
    QLabel* assetCap = caption(QStringLiteral("资产"), this);
    QLabel* flowCap = caption(QStringLiteral("流量"), this);
    QLabel* primCap = caption(QStringLiteral("主项目"), this);
    QLabel* secCap = caption(QStringLiteral("次项目"), this);
    m_quantityGroup = {inCap, m_stockIn, outCap, m_stockOut};
    m_invoiceGroup = {invCap, m_invoice};
    m_assetGroup = {assetCap, m_asset, m_assetName};
    m_flowGroup = {flowCap, m_flow, m_flowName};
    m_primaryGroup = {primCap, m_primary, m_primaryName};
    m_secondaryGroup = {secCap, m_secondary, m_secondaryName};

    connect(m_stockIn, &QLineEdit::textChanged, this,
            [this](const QString& t) { auxTextChanged(AuxStockIn, t); });
    connect(m_stockOut, &QLineEdit::textChanged, this,
            [this](const QString& t) { auxTextChanged(AuxStockOut, t); });
    connect(m_invoice, &QComboBox::textActivated, this,
            [this](const QString& t) { auxTextChanged(AuxInvoice, t); });
    connect(m_asset, &QLineEdit::textChanged, this,
            [this](const QString& t) { auxCodeChanged(AuxAssetCode, AuxKind::Asset, m_assetName, t); });
    connect(m_flow, &QLineEdit::textChanged, this,
            [this](const QString& t) { auxCodeChanged(AuxFlowCode, AuxKind::Flow, m_flowName, t); });
    connect(m_primary, &QLineEdit::textChanged, this,
            [this](const QString& t) { auxCodeChanged(AuxPrimaryCode, AuxKind::Project, m_primaryName, t); });
    connect(m_secondary, &QLineEdit::textChanged, this, [this](const QString& t) {
        auxCodeChanged(AuxSecondaryCode, AuxKind::Project, m_secondaryName, t);
    });
    for (QLineEdit* e : {m_asset, m_flow, m_primary, m_secondary})
        e->installEventFilter(this);

    m_auditor = makeLabel(QString(), this, QStringLiteral("审核透明标签"));
    m_poster = makeLabel(QString(), this, QStringLiteral("记账透明标签"));
    m_preparer = makeLabel(QString(), this, QStringLiteral("制单透明标签"));
    for (QLabel* l : {m_auditor, m_poster, m_preparer})
        l->setMinimumWidth(90);

    m_pickEdit = new QLineEdit(this);
    m_pickEdit->setObjectName(QStringLiteral("查询编辑框"));
    m_pickList = new QTreeWidget(this);
    m_pickList->setObjectName(QStringLiteral("查询超级列表框"));
    m_pickList->setColumnCount(2);
    m_pickList->setHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称")});
    m_pickList->setRootIsDecorated(false);
    m_pickList->setColumnWidth(0, 90);
    m_pickEdit->installEventFilter(this);
    m_pickList->installEventFilter(this);
    connect(m_pickEdit, &QLineEdit::textEdited, this, [this](const QString& t) { refillPickList(t); });
    connect(m_pickList, &QTreeWidget::itemDoubleClicked, this, [this] { takePick(); });

    // Layout.
    auto* top = new QHBoxLayout;
    top->addWidget(m_toolbar);
    top->addStretch();
    top->addWidget(close);
    auto* header = new QHBoxLayout;
    header->addWidget(caption(QStringLiteral("凭证号"), this));
    header->addWidget(m_number);
    header->addWidget(caption(QStringLiteral("日期"), this));
    header->addWidget(m_date);
    header->addWidget(caption(QStringLiteral("附件"), this));
    header->addWidget(m_attachments);
    header->addStretch();
    for (QPushButton* b : {first, prev, next, last})
        header->addWidget(b);
    header->addWidget(caption(QStringLiteral("F3模糊搜索"), this));
    auto* aux = new QGridLayout;
    auto row1 = new QHBoxLayout;
    // The name labels share the room left in their row.
    const auto isName = [this](QWidget* w) {
        return w == m_assetName || w == m_flowName || w == m_primaryName || w == m_secondaryName;
    };
    for (QWidget* w : m_quantityGroup + m_invoiceGroup + m_assetGroup + m_flowGroup)
        row1->addWidget(w, isName(w) ? 1 : 0);
    row1->addStretch();
    auto row2 = new QHBoxLayout;
    for (QWidget* w : m_primaryGroup + m_secondaryGroup)
        row2->addWidget(w, isName(w) ? 1 : 0);
    row2->addStretch();
    aux->addLayout(row1, 0, 0);
    aux->addLayout(row2, 1, 0);
    auto* signatures = new QHBoxLayout;
    signatures->addWidget(caption(QStringLiteral("审核"), this));
    signatures->addWidget(m_auditor);
    signatures->addStretch();
    signatures->addWidget(caption(QStringLiteral("记账"), this));
    signatures->addWidget(m_poster);
    signatures->addStretch();
    signatures->addWidget(caption(QStringLiteral("制单"), this));
    signatures->addWidget(m_preparer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_company);
    layout->addWidget(m_condition);
    layout->addLayout(header);
    layout->addWidget(m_lineView, 1);
    layout->addWidget(m_totalsBar);
    layout->addLayout(aux);
    layout->addLayout(signatures);
}

void VoucherWindow::placeTotals() {
    if (!m_totalsBar) return;
    const int h = m_totalsBar->height();
    auto columnRect = [&](int c) {
        const QPoint at =
            m_lineView->viewport()->mapTo(this, QPoint(m_lineView->columnViewportPosition(c), 0));
        return QRect(m_totalsBar->mapFrom(this, at).x(), 0, m_lineView->columnWidth(c), h);
    };
    const QRect debit = columnRect(LineDebit);
    m_debitTotal->setGeometry(debit);
    m_creditTotal->setGeometry(columnRect(LineCredit));
    const int w = m_totalsCaption->sizeHint().width();
    m_totalsCaption->setGeometry(std::max(0, debit.left() - w - 8), 0, w, h);
}

void VoucherWindow::setUpGrids() {
    m_lines.setHeader(lineHeaders());
    m_lines.setRowCount(kStartRows);
    m_lineView->setColumnWidths({0, 200, 224, 110, 110});
    m_lineView->setColumnHidden(0, true);
    m_lineView->setAllRowHeights(kRowHeight);
    m_lines.setColumnAlignment(LineDebit, Qt::AlignRight | Qt::AlignVCenter);
    m_lines.setColumnAlignment(LineCredit, Qt::AlignRight | Qt::AlignVCenter);
    m_aux.setHeader(auxiliaryHeaders());
    m_aux.setRowCount(kStartRows);
}

void VoucherWindow::clearGrids(bool cutToStart) {
    const int rows = cutToStart ? kStartRows : m_lines.rows();
    m_lines.setBody(QVector<GridModel::Row>(rows - 1));
    m_aux.setBody(QVector<GridModel::Row>(rows - 1));
    for (int r = 1; r < rows; ++r)
        m_lineView->setRowHeight(r, kRowHeight);
}

void VoucherWindow::appendRowBoth() {
    m_lines.appendRow();
    m_aux.appendRow();
    m_lineView->setRowHeight(m_lines.rows() - 1, kRowHeight);
}

// ---- toolbar ------------------------------------------------------------------------------------------

void VoucherWindow::dispatch(const QString& cap) {
    using Handler = void (VoucherWindow::*)();
    static const QMap<QString, Handler> handlers = {{QStringLiteral("新增"), &VoucherWindow::newVoucher},
                                                    {QStringLiteral("删除"), &VoucherWindow::deleteVoucher},
                                                    {QStringLiteral("保存"), &VoucherWindow::saveVoucher},
                                                    {QStringLiteral("导出"), &VoucherWindow::exportLines},
                                                    {QStringLiteral("查询"), &VoucherWindow::runQuery},
                                                    {QStringLiteral("记账"), &VoucherWindow::post},
                                                    {QStringLiteral("消记"), &VoucherWindow::unpost},
                                                    {QStringLiteral("审核"), &VoucherWindow::audit},
                                                    {QStringLiteral("消审"), &VoucherWindow::unaudit}};
    QAction* a = m_actions.value(cap);
    if (a && !a->isEnabled()) return;
    commitOpenEditor();
    // 打印 prints the stored voucher of the shown number and month.
    if (cap == QStringLiteral("打印")) {
        printVoucher(m_ctx, this, shownNumber(), shownMonth());
        return;
    }
    if (const auto it = handlers.constFind(cap); it != handlers.constEnd())
        guarded(m_ctx.messages, [&] { (this->*it.value())(); });
}

void VoucherWindow::commitOpenEditor() {
    // A toolbar button takes no focus, so a click on it leaves the cell editor open; what is typed there
    // belongs to the voucher the command works on.
    for (QWidget* w : m_lineView->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) continue;
        emit m_lineView->itemDelegate()->commitData(w);
        emit m_lineView->itemDelegate()->closeEditor(w, QAbstractItemDelegate::NoHint);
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

void VoucherWindow::setLocked(bool locked) {
    m_locked = locked;
    m_lines.setEditable(!locked);
    for (QWidget* w : std::initializer_list<QWidget*>{m_stockIn, m_stockOut, m_invoice, m_asset, m_flow,
                                                      m_primary, m_secondary, m_attachments})
        w->setEnabled(!locked);
}

int VoucherWindow::shownNumber() const {
    return m_number->text().trimmed().toInt();
}
int VoucherWindow::shownMonth() const {
    return m_date->date().month();
}
bool VoucherWindow::isShownLoaded() const {
    return m_loadedNumber > 0 && shownNumber() == m_loadedNumber && shownMonth() == m_loadedMonth;
}

bool VoucherWindow::requireLoaded(const QString& what) {
    if (isShownLoaded()) return true;
    m_ctx.messages.information(QStringLiteral("凭证未保存,%1失败,请先保存凭证").arg(what), kSystem);
    return false;
}

QVector<VoucherLine> VoucherWindow::lines() const {
    QVector<VoucherLine> out;
    out.reserve(m_lines.rows());
    for (int r = 1; r < m_lines.rows(); ++r) {
        VoucherLine l;
        l.summary = m_lines.text(r, LineSummary);
        l.account = m_lines.text(r, LineAccount);
        l.debit = m_lines.text(r, LineDebit);
        l.credit = m_lines.text(r, LineCredit);
        for (int c = 1; c < AuxColumnCount; ++c)
            l.aux[c] = m_aux.text(r, c);
        out.append(l);
    }
    return out;
}

VoucherDraft VoucherWindow::draft() const {
    VoucherDraft d;
    d.number = shownNumber();
    d.date = m_date->date();
    d.attachments = m_attachments->text().trimmed().toInt();
    d.lines = lines();
    return d;
}

void VoucherWindow::newVoucher() {
    m_ctx.login.queryCondition = QueryCondition{};
    m_queryResult.clear();
    m_condition->clear();
    hidePickList();
    clearGrids(false);
    m_debitTotal->clear();
    m_creditTotal->clear();
    // A new voucher belongs to the period being worked.
    if (shownMonth() != m_ctx.login.currentPeriod)
        m_date->setDate(QDate(m_ctx.login.startYear, qBound(1, m_ctx.login.currentPeriod, 12), 1));
    m_number->setText(QString::number(nextVoucherNumber(m_ctx.db(), m_ctx.login.currentPeriod)));
    m_loadedNumber = 0;
    m_loadedMonth = 0;
    setLocked(false);
    m_auditor->clear();
    m_poster->clear();
    m_preparer->setText(m_ctx.login.userName);
    hideAuxInputs();
    m_lineView->setCurrentCell(1, LineSummary);
    updateToolbar();
}

void VoucherWindow::afterNewSave(int number) {
    clearGrids(false);
    m_debitTotal->clear();
    m_creditTotal->clear();
    m_attachments->clear();
    hideAuxInputs();
    m_number->setText(QString::number(number + 1));
    m_lineView->setCurrentCell(1, LineSummary);
}

void VoucherWindow::saveVoucher() {
    // Accounts are resolved first (the chart is in memory, so this costs no query): a name just typed or
    // picked while the cursor has not left the cell has no code yet, and a line is stored with its code.
    for (int r = 1; r < m_lines.rows(); ++r)
        resolveAccount(r);
    rewriteAmounts();
    updateTotals();
    const VoucherDraft d = draft();
    if (isShownLoaded()) {
        const Outcome allowed =
            editableState(voucherState(m_ctx.db(), d.number, d.date.month()), QStringLiteral("修改"));
        if (!allowed.ok) return allowed.showWith(m_ctx.messages);
        if (!m_ctx.messages.question(QStringLiteral("真的要修改凭证么"), kAttention)) return;
        const Outcome valid = validateVoucher(m_ctx.db(), d, m_ctx.login.startYear);
        if (!valid.ok) return valid.showWith(m_ctx.messages);
        const Outcome saved = changeVoucher(m_ctx.db(), d, m_ctx.login.userNumber);
        saved.showWith(m_ctx.messages);
        if (saved.ok) showVoucher(d.number, d.date);
        return;
    }
    const Outcome valid = validateVoucher(m_ctx.db(), d, m_ctx.login.startYear);
    if (!valid.ok) return valid.showWith(m_ctx.messages);
    const Outcome saved = saveNewVoucher(m_ctx.db(), d, m_ctx.login.userNumber);
    if (!saved.ok) {
        // The typed lines stay; the user saves again under the next free number.
        saved.showWith(m_ctx.messages);
        m_number->setText(QString::number(nextVoucherNumber(m_ctx.db(), d.date.month())));
        return;
    }
    afterNewSave(d.number);
}

void VoucherWindow::deleteVoucher() {
    if (!isShownLoaded()) {
        m_ctx.messages.information(QStringLiteral("凭证未保存,没有可删除的凭证"), kSystem);
        return;
    }
    const int n = shownNumber(), m = shownMonth();
    const Outcome allowed = editableState(voucherState(m_ctx.db(), n, m), QStringLiteral("删除"));
    if (!allowed.ok) return allowed.showWith(m_ctx.messages);
    if (!m_ctx.messages.question(QStringLiteral("删除凭证将不能恢愎,请慎重"), kAttention)) return;
    const Outcome done = tavrin::deleteVoucher(m_ctx.db(), n, m);
    done.showWith(m_ctx.messages);
    if (!done.ok) return;
    if (inQueryMode() && !m_queryResult.isEmpty()) {
        // The deleted voucher leaves the query result; the one before it is shown.
        m_queryResult.removeAt(m_queryPos);
        if (m_queryPos > 0) --m_queryPos;
        if (!m_queryResult.isEmpty()) return showQueryRecord();
        return loadShown();
    }
    goPrevious();
}

void VoucherWindow::post() {
    if (!m_poster->text().isEmpty()) return;
    if (!requireLoaded(QStringLiteral("记账"))) return;
    const Outcome r = postVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_poster->setText(m_ctx.login.userName);
    setLocked(true);
}

void VoucherWindow::unpost() {
    if (!requireLoaded(QStringLiteral("取消记账"))) return;
    const Outcome r = unpostVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_poster->clear();
    setLocked(false);
}

void VoucherWindow::audit() {
    if (!m_auditor->text().isEmpty()) return;
    if (!requireLoaded(QStringLiteral("审核"))) return;
    const Outcome r = auditVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_auditor->setText(m_ctx.login.userName);
}

void VoucherWindow::unaudit() {
    if (!requireLoaded(QStringLiteral("取消审核"))) return;
    const Outcome r = unauditVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_auditor->clear();
}

void VoucherWindow::exportLines() {
    exportGrid(m_lines, QStringLiteral("凭证") + m_date->text(), -1, m_ctx.desktop).showWith(m_ctx.messages);
}

// ---- query mode -----------------------------------------------------------------------------------------

void VoucherWindow::runQuery() {
    QueryDialog dialog(m_ctx, this);
    // Closing the dialog without 查询 leaves the window as it was.
    if (m_ctx.navigator.openModal(&dialog) != QDialog::Accepted) return;
    const QueryCondition& c = m_ctx.login.queryCondition;
    if (c.isEmpty()) {
        m_condition->clear();
        m_queryResult.clear();
        return;
    }
    m_condition->setText(QStringLiteral("查询条件：") + c.text);
    m_queryResult.clear();
    m_queryPos = 0;
    // Month by month, and within a month by number, as the vouchers lie in the binder.
    const QString month = m_ctx.db().dialect().monthOf(QStringLiteral("入账日期"));
    m_ctx.db().forEach(
        QStringLiteral(
            "select distinct 凭证编号, 入账日期 from 凭证 where %1 order by %2, 凭证编号, 入账日期")
            .arg(c.sql, month),
        c.params, [&](const QSqlQuery& q) {
            m_queryResult.append({q.value(0).toInt(), Dialect::dateFrom(q.value(1))});
            return true;
        });
    if (m_queryResult.isEmpty()) {
        m_ctx.messages.information(QStringLiteral("没有符合条件的凭证"), kSystem);
        return;
    }
    showQueryRecord();
    updateToolbar();
}

void VoucherWindow::showQueryRecord() {
    if (m_queryResult.isEmpty()) return;
    m_queryPos = qBound(0, m_queryPos, int(m_queryResult.size()) - 1);
    const QueryRecord& rec = m_queryResult.at(m_queryPos);
    showVoucher(rec.number, rec.date);
}

// ---- navigation -----------------------------------------------------------------------------------------

void VoucherWindow::goFirst() {
    guarded(m_ctx.messages, [&] {
        if (inQueryMode()) {
            m_queryPos = 0;
            return showQueryRecord();
        }
        const auto n = firstVoucherNumber(m_ctx.db(), shownMonth());
        m_number->setText(QString::number(n.value_or(1)));
        loadShown();
    });
}

void VoucherWindow::goPrevious() {
    guarded(m_ctx.messages, [&] {
        if (inQueryMode()) {
            if (m_queryPos > 0) --m_queryPos;
            return showQueryRecord();
        }
        const auto n = previousStoredNumber(m_ctx.db(), shownMonth(), shownNumber());
        if (n) m_number->setText(QString::number(*n));
        loadShown();
    });
}

void VoucherWindow::goNext() {
    guarded(m_ctx.messages, [&] {
        if (inQueryMode()) {
            if (m_queryPos < m_queryResult.size() - 1) ++m_queryPos;
            return showQueryRecord();
        }
        const auto n = nextStoredNumber(m_ctx.db(), shownMonth(), shownNumber());
        if (n) m_number->setText(QString::number(*n));
        loadShown();
    });
}

void VoucherWindow::goLast() {
    guarded(m_ctx.messages, [&] {
        if (inQueryMode()) {
            m_queryPos = int(m_queryResult.size()) - 1;
            return showQueryRecord();
        }
        // A month without vouchers has no last one; the window stays as it is.
        const auto n = lastVoucherNumber(m_ctx.db(), shownMonth());
        if (!n) return;
        m_number->setText(QString::number(*n));
        loadShown();
    });
}

void VoucherWindow::showVoucher(int number, const QDate& date) {
    m_date->setDate(date);
    m_number->setText(QString::number(number));
    loadShown();
}

void VoucherWindow::showDraft(const QVector<VoucherLine>& lines) {
    newVoucher();
    const int rows = std::max(int(lines.size()), kStartRows - 1);
    QVector<GridModel::Row> lineBody(rows), auxBody(rows);
    for (int k = 0; k < lines.size(); ++k) {
        const VoucherLine& l = lines.at(k);
        lineBody[k] = {QString(), l.summary, l.account, l.debit, l.credit};
        auxBody[k] = l.aux;
    }
    m_filling = true;
    m_lines.setBody(lineBody);
    m_aux.setBody(auxBody);
    m_filling = false;
    updateTotals();
    m_currentRow = -1;
    m_lineView->setCurrentCell(1, LineSummary);
}

void VoucherWindow::loadShown() {
    const int n = shownNumber(), m = shownMonth();
    const LoadedVoucher v = loadVoucher(m_ctx.db(), n, m);
    hidePickList();
    hideAuxInputs();
    m_debitTotal->clear();
    m_creditTotal->clear();

    const int lineRows = std::max(int(v.lines.size()), kStartRows - 1);
    QVector<GridModel::Row> lineBody(lineRows), auxBody(lineRows);
    for (int k = 0; k < v.lines.size(); ++k) {
        const VoucherLine& l = v.lines.at(k);
        lineBody[k] = {QString(), l.summary, l.account, l.debit, l.credit};
        auxBody[k] = l.aux;
    }
    m_filling = true;
    m_lines.setBody(lineBody);
    m_aux.setBody(auxBody);
    m_filling = false;
    const QFont songti = lineFont();
    const QFontMetrics metrics(songti);
    for (int r = 1; r <= lineRows; ++r) {
        for (int c = 0; c <= LineAccount; ++c)
            m_lines.setCellFont(r, c, songti);
        const int bytes = displayBytes(m_lines.text(r, LineAccount));
        int height = bytes < 19 ? kRowHeight : 12 * ((bytes + 17) / 18);
        // A text that wraps gets the lines it needs, so a long account or summary is never cut off.
        for (int c : {LineSummary, LineAccount}) {
            const QString text = m_lines.text(r, c);
            if (text.isEmpty()) continue;
            const int wrapped =
                metrics
                    .boundingRect(QRect(0, 0, m_lineView->columnWidth(c) - 8, 100000), Qt::TextWordWrap, text)
                    .height();
            if (wrapped > metrics.lineSpacing()) height = std::max(height, wrapped + 6);
        }
        m_lineView->setRowHeight(r, height);
    }

    if (v.found) {
        m_date->setDate(v.date);
        m_attachments->setText(QString::number(v.attachments));
        m_preparer->setText(v.preparerName);
        m_poster->setText(v.posterName);
        m_auditor->setText(v.auditorName);
        m_loadedNumber = n;
        m_loadedMonth = m;
    } else {
        // Nothing stored under this number: an empty voucher, which a save stores as new.
        m_attachments->clear();
        m_preparer->setText(m_ctx.login.userName);
        m_poster->clear();
        m_auditor->clear();
        m_loadedNumber = 0;
        m_loadedMonth = 0;
    }
    setLocked(!m_poster->text().isEmpty());
    updateTotals();
    m_currentRow = -1;
}

// ---- lines ----------------------------------------------------------------------------------------------

void VoucherWindow::cellChanged(int row, int column) {
    guarded(m_ctx.messages, [&] {
        // A posted voucher is shown as stored: walking through it changes no text, even when an account
        // has left the chart since.
        if (!m_locked && m_currentRow > 0 && m_currentRow != row && m_currentRow < m_lines.rows())
            resolveAccount(m_currentRow);
        m_currentRow = row;
        if (!m_locked && row > 0) resolveAccount(row);
        rewriteAmounts();
        updateTotals();
        showAuxInputs(row);
        if (!(column == LineAccount && row == m_pickRow && !m_pickList->isHidden())) {
            hidePickList();
            restoreEditable();
        }
    });
}

void VoucherWindow::resolveAccount(int row) {
    if (row < 1 || row >= m_lines.rows()) return;
    const QString t = m_lines.text(row, LineAccount);
    const QString code = m_aux.text(row, AuxAccountCode);
    // The row already carries an account that its text shows (by name, or as name + "-" + auxiliary name):
    // keep it, so an account picked among equal names stays the one picked.
    if (const AccountInfo* held = m_chart.byCode(code)) {
        if (t == held->name || t.startsWith(held->name + QStringLiteral("-"))) {
            m_aux.setText(row, AuxAccountName, held->name);
            return;
        }
    }
    if (const AccountInfo* a = m_chart.resolve(t)) {
        // Another account: the auxiliary values of the old one do not belong to it.
        if (!code.isEmpty() && code != a->code)
            for (int c = AuxStockIn; c < AuxColumnCount; ++c)
                m_aux.setText(row, c, QString());
        m_lines.setText(row, LineAccount, a->name);
        m_aux.setText(row, AuxAccountCode, a->code);
        m_aux.setText(row, AuxAccountName, a->name);
        return;
    }
    if (t.isEmpty() && code.isEmpty()) return;
    m_lines.setText(row, LineAccount, QString());
    m_aux.setText(row, AuxAccountCode, QString());
    m_aux.setText(row, AuxAccountName, QString());
}

void VoucherWindow::rewriteAmounts() {
    for (int r = 1; r < m_lines.rows(); ++r) {
        const int c = !m_lines.text(r, LineDebit).isEmpty()    ? LineDebit
                      : !m_lines.text(r, LineCredit).isEmpty() ? LineCredit
                                                               : 0;
        if (c == 0) continue;
        bool ok = false;
        const double v = parseAmountText(m_lines.text(r, c), &ok);
        // A text that is no number stays as typed, so the user sees the typing error and the save names it.
        if (ok) m_lines.setText(r, c, amountText(v));
    }
}

void VoucherWindow::updateTotals() {
    const VoucherTotals t = voucherTotals(lines());
    m_debitTotal->setText(t.debit);
    m_creditTotal->setText(t.credit);
}

void VoucherWindow::hideAuxInputs() {
    for (const auto* group :
         {&m_quantityGroup, &m_invoiceGroup, &m_assetGroup, &m_flowGroup, &m_primaryGroup, &m_secondaryGroup})
        for (QWidget* w : *group)
            w->setVisible(false);
}

void VoucherWindow::showAuxInputs(int row) {
    hideAuxInputs();
    if (row < 1 || row >= m_aux.rows()) return;
    if (const AccountInfo* a = m_chart.byCode(m_aux.text(row, AuxAccountCode))) {
        const std::pair<bool, QVector<QWidget*>*> groups[] = {
            {a->quantity, &m_quantityGroup},   {a->invoice, &m_invoiceGroup}, {a->primary, &m_primaryGroup},
            {a->secondary, &m_secondaryGroup}, {a->asset, &m_assetGroup},     {a->flow, &m_flowGroup}};
        for (const auto& [on, widgets] : groups)
            if (on)
                for (QWidget* w : *widgets)
                    w->setVisible(true);
    }
    m_filling = true;
    m_stockIn->setText(m_aux.text(row, AuxStockIn));
    m_stockOut->setText(m_aux.text(row, AuxStockOut));
    m_invoice->setCurrentIndex(m_invoice->findText(m_aux.text(row, AuxInvoice)));
    m_asset->setText(m_aux.text(row, AuxAssetCode));
    m_assetName->setText(m_aux.text(row, AuxAssetName));
    m_flow->setText(m_aux.text(row, AuxFlowCode));
    m_flowName->setText(m_aux.text(row, AuxFlowName));
    m_primary->setText(m_aux.text(row, AuxPrimaryCode));
    m_primaryName->setText(m_aux.text(row, AuxPrimaryName));
    m_secondary->setText(m_aux.text(row, AuxSecondaryCode));
    m_secondaryName->setText(m_aux.text(row, AuxSecondaryName));
    m_filling = false;
}

void VoucherWindow::auxTextChanged(int column, const QString& text) {
    if (m_filling) return;
    const int r = m_lineView->currentRow();
    if (r < 1 || r >= m_aux.rows()) return;
    m_aux.setText(r, column, text);
}

void VoucherWindow::auxCodeChanged(AuxColumn codeColumn, AuxKind kind, QLabel* nameLabel,
                                   const QString& code) {
    if (m_filling) return;
    const int r = m_lineView->currentRow();
    if (r < 1 || r >= m_aux.rows()) return;
    guarded(m_ctx.messages, [&] {
        const QString name = auxiliaryName(m_ctx.db(), kind, code.trimmed());
        m_aux.setText(r, codeColumn, code);
        m_aux.setText(r, codeColumn + 1, name);
        nameLabel->setText(name);
    });
}

void VoucherWindow::auxKeyPressed(int lookupKind, int key) {
    m_ctx.login.lookupKind = lookupKind;
    if (key != Qt::Key_F3) return;
    QLineEdit* target = lookupKind == LookupKind::Assets            ? m_asset
                        : lookupKind == LookupKind::CashFlowItems   ? m_flow
                        : lookupKind == LookupKind::PrimaryProjects ? m_primary
                                                                    : m_secondary;
    QLabel* name = lookupKind == LookupKind::Assets            ? m_assetName
                   : lookupKind == LookupKind::CashFlowItems   ? m_flowName
                   : lookupKind == LookupKind::PrimaryProjects ? m_primaryName
                                                               : m_secondaryName;
    // The code lands in the input, whose change handling stores code and name in the auxiliary grid.
    guarded(m_ctx.messages, [&] { lookUpInto(m_ctx, lookupKind, target, name, this); });
}

void VoucherWindow::restoreEditable() {
    const bool editable = shownMonth() == m_ctx.login.currentPeriod && m_poster->text().isEmpty();
    if (editable) m_lines.setEditable(true);
}

bool VoucherWindow::rowKey(int key, Qt::KeyboardModifiers mods) {
    const int lastRow = m_lines.rows() - 1;
    const int lastColumn = m_lines.columns() - 1;
    const int r = m_lineView->currentRow(), c = m_lineView->currentColumn();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && r == lastRow && c == lastColumn)
        appendRowBoth();
    else if (key == Qt::Key_Down && r == lastRow && c != lastColumn)
        appendRowBoth();
    else if (key == Qt::Key_V && (mods & Qt::ControlModifier))
        return true;
    else if (key == Qt::Key_F3 && c == LineAccount && r > 0 && m_lines.isEditable()) {
        // F3 in the account column looks the account up by part of its code or name.
        hidePickList();
        bool picked = false;
        const GridModel::Row before = m_aux.rowCells(r);
        guarded(m_ctx.messages, [&] { picked = lookUpAccountForLine(m_ctx, m_lines, m_aux, r, this); });
        // The same account picked again keeps the quantities, codes and projects already given.
        if (picked && m_aux.text(r, AuxAccountCode) == before.value(AuxAccountCode))
            for (int col = AuxStockIn; col < AuxColumnCount; ++col)
                m_aux.setText(r, col, before.value(col));
        if (picked) showAuxInputs(r);
        return true;
    }
    return false;
}

void VoucherWindow::summaryCopy() {
    const int r = m_lineView->currentRow();
    if (m_lineView->currentColumn() != LineAccount || r < 2 || !m_lines.text(r, LineSummary).isEmpty())
        return;
    if (!m_lines.isEditable()) return;
    m_lines.setText(r, LineSummary, m_lines.text(r - 1, LineSummary));
}

void VoucherWindow::insertRow() {
    hidePickList();
    restoreEditable();
    int r = m_lineView->currentRow();
    if (r < 1) r = m_lines.rows();
    m_lines.insertRowAt(r);
    m_aux.insertRowAt(r);
    m_lineView->setRowHeight(r, kRowHeight);
    m_currentRow = -1;
}

void VoucherWindow::deleteRow() {
    hidePickList();
    restoreEditable();
    const int r = m_lineView->currentRow();
    if (r < 1 || r >= m_lines.rows()) return;
    m_lines.removeRowAt(r);
    m_aux.removeRowAt(r);
    // A voucher always keeps one line to type into.
    if (m_lines.rows() < 2) appendRowBoth();
    m_currentRow = -1;
}

// ---- account pick list ------------------------------------------------------------------------------------

void VoucherWindow::openPickList(int row) {
    if (row < 1) return;
    m_pickRow = row;
    const QRect cell = m_lineView->visualRect(m_lines.index(row, LineAccount));
    const QPoint at = m_lineView->viewport()->mapTo(this, cell.topLeft());
    // Below the cell, or above it near the bottom, and never past the window's edges.
    constexpr int listWidth = 300, listHeight = 200;
    const int x = std::max(0, std::min(at.x(), width() - listWidth));
    const bool above = at.y() + kRowHeight + listHeight > height() && at.y() - listHeight >= 0;
    m_pickEdit->setGeometry(x, at.y(), 224, kRowHeight);
    m_pickList->setGeometry(x, above ? at.y() - listHeight : at.y() + kRowHeight, listWidth, listHeight);
    m_pickEdit->clear();
    m_pickEdit->show();
    m_pickList->show();
    m_pickEdit->raise();
    m_pickList->raise();
    m_pickEdit->setFocus();
    m_lines.setEditable(false);
    refillPickList(QString());
}

void VoucherWindow::refillPickList(const QString& text) {
    m_pickList->clear();
    QList<QTreeWidgetItem*> items;
    for (const AccountInfo* a : m_chart.matching(text))
        items << new QTreeWidgetItem({a->code, a->name});
    m_pickList->addTopLevelItems(items);
}

void VoucherWindow::takePick() {
    QTreeWidgetItem* item = m_pickList->currentItem();
    if (!item || m_pickRow < 1 || m_pickRow >= m_lines.rows()) return;
    const int row = m_pickRow;
    const QString code = item->text(0), name = item->text(1);
    const QString oldCode = m_aux.text(row, AuxAccountCode);
    if (!oldCode.isEmpty() && oldCode != code)
        for (int c = AuxStockIn; c < AuxColumnCount; ++c)
            m_aux.setText(row, c, QString());
    m_lines.setText(row, LineAccount, name);
    // The picked account itself, so that of two accounts with one name the one picked is stored.
    m_aux.setText(row, AuxAccountCode, code);
    m_aux.setText(row, AuxAccountName, name);
    hidePickList();
    restoreEditable();
    showAuxInputs(row);
    m_lineView->setFocus();
}

void VoucherWindow::hidePickList() {
    m_pickEdit->hide();
    m_pickList->hide();
    m_pickEdit->clear();
    m_pickRow = -1;
}

bool VoucherWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_totalsBar || watched == m_lineView->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        placeTotals();
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        if (watched == m_pickEdit && key == Qt::Key_Down) {
            m_pickList->setFocus();
            if (!m_pickList->currentItem() && m_pickList->topLevelItemCount() > 0)
                m_pickList->setCurrentItem(m_pickList->topLevelItem(0));
            return true;
        }
        if (watched == m_pickList && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            takePick();
            return true;
        }
        if ((watched == m_pickEdit || watched == m_pickList) && key == Qt::Key_Escape) {
            hidePickList();
            restoreEditable();
            m_lineView->setFocus();
            return true;
        }
        const int kind = watched == m_asset       ? 1
                         : watched == m_flow      ? 2
                         : watched == m_primary   ? 3
                         : watched == m_secondary ? 4
                                                  : 0;
        if (kind > 0) {
            auxKeyPressed(kind, key);
            if (key == Qt::Key_F3) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
