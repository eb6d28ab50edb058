/*
 * Builds the 查询 dialog: a title row with a close button above the shared condition editor, which
 * also receives the 查询 button. Each comparison the editor adds or removes is mirrored, row for
 * row, in a hidden field list. fillFields picks the offered names from whichever book windows are
 * open. runQuery copies the editor's joined filter and accepts, so the caller reads filter() only
 * after an accepted dialog.
 */
#include "QueryDialog.h"
#include "platform/OnEnter.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

QueryDialog::QueryDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("查询"), QStringLiteral("查询"), QSize(351, 228), Placement::Centred,
                false);

    auto* title = makeLabel(QStringLiteral("查询"), this, QStringLiteral("单位透明标签"));
    QFont tf = title->font();
    tf.setPointSize(12);
    tf.setBold(true);
    title->setFont(tf);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));

    m_editor = new ConditionEditor(ctx, this);
    auto* query = makeButton(this, QStringLiteral("查询按钮"), QStringLiteral("查询"));
    // The 查询 button goes to the editor; the dialog's own layout holds only the title row and the
    // editor.
    m_editor->addButton(query);
    // The fields compared, row for row with the list of comparisons.
    m_fieldList = new QListWidget(this);
    m_fieldList->setObjectName(QStringLiteral("字段列表框"));
    m_fieldList->hide();
    connect(m_editor, &ConditionEditor::conditionAdded, this, [this](const QString& field) { m_fieldList->addItem(field); });
    // takeItem hands the item back to the caller, so it is deleted here; the row index matches
    // because both lists change together.
    connect(m_editor, &ConditionEditor::conditionRemoved, this, [this](int row) { delete m_fieldList->takeItem(row); });

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(title);
    top->addStretch();
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_editor, 1);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(query, &QPushButton::clicked, this, &QueryDialog::runQuery);
    // Clicking 查询 and pressing Enter both end in runQuery.
    onEnter(query, [this] { runQuery(); });
    fillFields();
}

void QueryDialog::fillFields() {
    // What is offered follows which windows are open, not which one opened the dialog.
    const Navigator& nav = m_ctx.navigator;
    QStringList names;
    QVector<QueryField> fields;
    // A voucher or day book window offers 期间 plus every field of 凭证. A ledger, summary or opening
    // window offers only the four code fields, still classed by the 凭证 fields. With none of these
    // open, both lists stay empty.
    if (nav.findByName(QStringLiteral("凭证")) || nav.findByName(QStringLiteral("流水账"))) {
        // If voucherQueryFields throws, the assignment never runs and fields stays empty, yet 期间
        // is still offered.
        guarded(m_ctx.messages, [&] { fields = voucherQueryFields(m_ctx.db()); });
        names << kPeriodField;
        for (const QueryField& f : fields)
            names << f.name;
    } else if (nav.findByName(QStringLiteral("明细账")) || nav.findByName(QStringLiteral("汇总表")) ||
               nav.findByName(QStringLiteral("期初"))) {
        guarded(m_ctx.messages, [&] { fields = voucherQueryFields(m_ctx.db()); });
        names << QStringLiteral("科目编码") << QStringLiteral("资产编码") << QStringLiteral("主项目编码")
              << QStringLiteral("次项目编码");
    }
    m_editor->offer(names, fields);
}

void QueryDialog::runQuery() {
    // The filter is copied before accept(), so it is already in place when exec() returns to the
    // caller.
    m_filter = m_editor->filter();
    accept();
}

} // namespace tavrin
