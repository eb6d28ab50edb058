/*
 * The 凭证打印 dialog: a ConditionEditor fitted with 打印 and 打印设置 buttons, and a progress bar that
 * stays hidden until a run starts. printVouchers refuses to run without conditions. Otherwise it
 * takes the editor's filter, clears the editor, loads the matching vouchers inside guarded while
 * the bar shows progress, and previews them. openSettings shows the print settings window through
 * the navigator.
 */
#include "VoucherPrintWindow.h"
#include "PrintSettingsWindow.h"
#include "PrintVoucherSource.h"
#include "VoucherPrint.h"
#include "platform/OnEnter.h"
#include "platform/Progress.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QHBoxLayout>
#include <QLabel>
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

    // The title label is enlarged and bolded here; the close button beside it rejects the dialog.
    auto* title = makeLabel(QStringLiteral("凭证打印"), this, QStringLiteral("单位透明标签"));
    QFont tf = title->font();
    tf.setPointSize(12);
    tf.setBold(true);
    title->setFont(tf);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));

    m_editor = new ConditionEditor(ctx, this);
    auto* print = makeButton(this, QStringLiteral("打印按钮"), QStringLiteral("打印"));
    auto* settings = makeButton(this, QStringLiteral("打印设置按钮"), QStringLiteral("打印设置"));
    m_editor->addButton(print);
    m_editor->addButton(settings);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    // A range of 0 to 100 matches the two values printVouchers sets: 0 before loading and 100 once
    // loading has finished.
    m_progress->setRange(0, 100);
    m_progress->hide();

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(title);
    top->addStretch();
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_progress);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, &VoucherPrintWindow::printVouchers);
    connect(settings, &QPushButton::clicked, this, &VoucherPrintWindow::openSettings);
    // Pressing Enter on either button runs the same slot as clicking it.
    onEnter(print, [this] { printVouchers(); });
    onEnter(settings, [this] { openSettings(); });

    // Always the period and every field of 凭证: this window prints vouchers, whatever else is open.
    QVector<QueryField> fields;
    // fields is filled only when the call inside guarded completes. Otherwise the editor still
    // offers the period field on its own.
    guarded(m_ctx.messages, [&] { fields = voucherQueryFields(m_ctx.db()); });
    // The period field comes first, ahead of the fields of 凭证.
    QStringList names{kPeriodField};
    for (const QueryField& f : fields)
        names << f.name;
    m_editor->offer(names, fields);
}

void VoucherPrintWindow::printVouchers() {
    // Without a condition the run would print every voucher of the year; it prints nothing and says so.
    if (m_editor->fragments().isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请先添加打印条件，没有条件时不打印凭证。"), kHint);
        return;
    }
    const VoucherFilter condition = m_editor->filter();
    // The filter is copied before clearing, so the run uses the conditions just entered. They are
    // cleared whether or not anything is then printed.
    m_editor->clear();

    BarProgress progress(m_progress, true);
    progress.setValue(0);
    QVector<PrintVoucher> vouchers;
    // ok is false when guarded did not complete the load. The method then returns, leaving
    // guarded's report as the only message.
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
    // The preview runs under guarded as well, so a failure while building or showing the document
    // goes through the same messages.
    guarded(m_ctx.messages, [&] { previewVouchers(m_ctx, this, vouchers); });
}

void VoucherPrintWindow::openSettings() {
    // w lives on the stack and is destroyed when openSettings returns.
    PrintSettingsWindow w(m_ctx, this);
    m_ctx.navigator.openModal(&w);
}

} // namespace tavrin
