#include "VoucherPrintWindow.h"
#include "PrintSettingsWindow.h"
#include "PrintVoucherSource.h"
#include "VoucherPrint.h"
#include "masterdata/LookupPopup.h"
#include "platform/Progress.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QString kHint = QStringLiteral("温馨提示");
}

VoucherPrintWindow::VoucherPrintWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("凭证打印"), QStringLiteral("凭证打印"), QSize(420, 260), Placement::Centred,
                false);

    auto* title = makeLabel(QStringLiteral("凭证打印"), this, QStringLiteral("单位透明标签"));
    QFont tf = title->font();
    tf.setPointSize(12);
    tf.setBold(true);
    title->setFont(tf);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));

    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("字段名组合框"));
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("比较符组合框"));
    m_value = makeEdit(this, QStringLiteral("字段值编辑框"));
    m_value->installEventFilter(this);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("日期框1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    auto* hint = makeLabel(QStringLiteral("提示：日期输入格式为 2010-1-12"), this, QStringLiteral("透明标签1"));
    auto* add = makeButton(this, QStringLiteral("添加条件按钮"), QStringLiteral("添加条件"));
    auto* remove = makeButton(this, QStringLiteral("删除条件按钮"), QStringLiteral("删除条件"));
    auto* print = makeButton(this, QStringLiteral("打印按钮"), QStringLiteral("打印"));
    auto* settings = makeButton(this, QStringLiteral("打印设置按钮"), QStringLiteral("打印设置"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("列表框1"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->setRange(0, 100);
    m_progress->hide();

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(title);
    top->addStretch();
    top->addWidget(close);
    auto* inputs = new QGridLayout;
    inputs->addWidget(m_field, 0, 0);
    inputs->addWidget(m_operator, 0, 1);
    inputs->addWidget(m_value, 0, 2);
    inputs->addWidget(m_date, 1, 2);
    inputs->addWidget(hint, 1, 0, 1, 2);
    inputs->setColumnStretch(2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(print);
    buttons->addWidget(settings);
    buttons->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_list, 1);
    lower->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addLayout(inputs);
    layout->addLayout(lower, 1);
    layout->addWidget(m_progress);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &VoucherPrintWindow::addCondition);
    connect(remove, &QPushButton::clicked, this, &VoucherPrintWindow::removeCondition);
    connect(print, &QPushButton::clicked, this, &VoucherPrintWindow::printVouchers);
    connect(settings, &QPushButton::clicked, this, &VoucherPrintWindow::openSettings);
    connect(m_field, &QComboBox::currentTextChanged, this, [this] { fillOperators(); });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        m_value->setText(QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day()));
    });

    // Always the period and every field of 凭证: this window prints vouchers, whatever else is open.
    guarded(m_ctx.messages, [&] { m_fields = voucherQueryFields(m_ctx.db()); });
    QStringList names{kPeriodField};
    for (const QueryField& f : m_fields)
        names << f.name;
    m_field->addItems(names);
    m_field->setCurrentIndex(-1);
    fillOperators();
}

QStringList VoucherPrintWindow::offeredFields() const {
    QStringList out;
    for (int i = 0; i < m_field->count(); ++i)
        out << m_field->itemText(i);
    return out;
}

void VoucherPrintWindow::fillOperators() {
    m_operator->clear();
    if (m_field->currentIndex() < 0) return;
    m_operator->addItems(operatorsFor(fieldClassOf(m_field->currentText(), m_fields)));
    m_operator->setCurrentIndex(-1);
}

void VoucherPrintWindow::addCondition() {
    const QString field = m_field->currentIndex() >= 0 ? m_field->currentText() : QString();
    const QString op = m_operator->currentIndex() >= 0 ? m_operator->currentText() : QString();
    const FragmentResult r = buildFragment(field, op, m_value->text(), m_fields, m_ctx.db().dialect());
    if (!r.fragment) {
        m_ctx.messages.information(r.error, kHint);
        return;
    }
    m_fragments.append(*r.fragment);
    m_list->addItem(r.fragment->text);
    m_value->clear();
    m_field->setCurrentIndex(-1);
    m_operator->setCurrentIndex(-1);
}

void VoucherPrintWindow::removeCondition() {
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->currentItem() || !m_list->currentItem()->isSelected()) {
        m_ctx.messages.information(QStringLiteral("请选中要删除的条件"), kHint);
        return;
    }
    delete m_list->takeItem(row);
    m_fragments.removeAt(row);
}

void VoucherPrintWindow::printVouchers() {
    // Without a condition the run would print every voucher of the year; it prints nothing and says so.
    if (m_fragments.isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请先添加打印条件，没有条件时不打印凭证。"), kHint);
        return;
    }
    const QueryCondition condition = joinFragments(m_fragments);
    m_fragments.clear();
    m_list->clear();

    BarProgress progress(m_progress, true);
    progress.setValue(0);
    QVector<PrintVoucher> vouchers;
    const bool ok = guarded(m_ctx.messages, [&] {
        vouchers = loadPrintVouchers(m_ctx.db(), condition, m_ctx.login.accountCodeLength);
        progress.setValue(100);
    });
    progress.finish();
    if (!ok) return;
    if (vouchers.isEmpty()) {
        m_ctx.messages.information(QStringLiteral("没有符合条件的凭证，没有可打印的内容。"), Title::System);
        return;
    }
    guarded(m_ctx.messages, [&] { previewVouchers(m_ctx, this, vouchers); });
}

void VoucherPrintWindow::openSettings() {
    PrintSettingsWindow w(m_ctx, this);
    m_ctx.navigator.openModal(&w);
}

void VoucherPrintWindow::valueKeyPressed(int key) {
    if (m_field->currentIndex() >= 0)
        if (const int kind = lookupKindForField(m_field->currentText())) m_ctx.login.lookupKind = kind;
    if (key == Qt::Key_F3)
        guarded(m_ctx.messages, [&] { lookUpInto(m_ctx, m_ctx.login.lookupKind, m_value, nullptr, this); });
}

bool VoucherPrintWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_value && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        valueKeyPressed(key);
        if (key == Qt::Key_F3) return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
