#include "QueryDialog.h"
#include "masterdata/LookupPopup.h"
#include "platform/Ui.h"
#include "store/Guard.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QString kHint = QStringLiteral("温馨提示");
}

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

    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("字段名组合框"));
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("比较符组合框"));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("字段值编辑框"));
    m_value->installEventFilter(this);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("日期框1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    auto* hint =
        makeLabel(QStringLiteral("提示：日期输入格式为 2010-1-12"), this, QStringLiteral("透明标签1"));
    auto* add = new QPushButton(QStringLiteral("添加条件"), this);
    add->setObjectName(QStringLiteral("添加条件按钮"));
    auto* remove = new QPushButton(QStringLiteral("删除条件"), this);
    remove->setObjectName(QStringLiteral("删除条件按钮"));
    auto* query = new QPushButton(QStringLiteral("查询"), this);
    query->setObjectName(QStringLiteral("查询按钮"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("列表框1"));
    m_fieldList = new QListWidget(this);
    m_fieldList->setObjectName(QStringLiteral("字段列表框"));
    m_fieldList->hide();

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
    buttons->addWidget(query);
    buttons->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_list, 1);
    lower->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addLayout(inputs);
    layout->addLayout(lower, 1);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &QueryDialog::addCondition);
    connect(remove, &QPushButton::clicked, this, &QueryDialog::removeCondition);
    connect(query, &QPushButton::clicked, this, &QueryDialog::runQuery);
    connect(m_field, &QComboBox::currentTextChanged, this, [this] { fillOperators(); });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        m_value->setText(QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day()));
    });

    fillFields();
}

void QueryDialog::fillFields() {
    // What is offered follows which windows are open, not which one opened the dialog.
    const Navigator& nav = m_ctx.navigator;
    QStringList names;
    if (nav.findByName(QStringLiteral("凭证")) || nav.findByName(QStringLiteral("流水账"))) {
        guarded(m_ctx.messages, [&] { m_fields = voucherQueryFields(m_ctx.db()); });
        names << kPeriodField;
        for (const QueryField& f : m_fields)
            names << f.name;
    } else if (nav.findByName(QStringLiteral("明细账")) || nav.findByName(QStringLiteral("汇总表")) ||
               nav.findByName(QStringLiteral("期初"))) {
        guarded(m_ctx.messages, [&] { m_fields = voucherQueryFields(m_ctx.db()); });
        names << QStringLiteral("科目编码") << QStringLiteral("资产编码") << QStringLiteral("主项目编码")
              << QStringLiteral("次项目编码");
    }
    m_field->clear();
    m_field->addItems(names);
    m_field->setCurrentIndex(-1);
    fillOperators();
}

QStringList QueryDialog::offeredFields() const {
    QStringList out;
    for (int i = 0; i < m_field->count(); ++i)
        out << m_field->itemText(i);
    return out;
}

void QueryDialog::fillOperators() {
    m_operator->clear();
    if (m_field->currentIndex() < 0) return;
    m_operator->addItems(operatorsFor(fieldClassOf(m_field->currentText(), m_fields)));
    m_operator->setCurrentIndex(-1);
}

void QueryDialog::addCondition() {
    const QString field = m_field->currentIndex() >= 0 ? m_field->currentText() : QString();
    const QString op = m_operator->currentIndex() >= 0 ? m_operator->currentText() : QString();
    const FragmentResult r = buildFragment(field, op, m_value->text(), m_fields, m_ctx.db().dialect());
    if (!r.fragment) {
        m_ctx.messages.information(r.error, kHint);
        return;
    }
    m_fragments.append(*r.fragment);
    m_list->addItem(r.fragment->text);
    m_fieldList->addItem(field);
    m_value->clear();
    m_field->setCurrentIndex(-1);
    m_operator->setCurrentIndex(-1);
}

void QueryDialog::removeCondition() {
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->currentItem() || !m_list->currentItem()->isSelected()) {
        m_ctx.messages.information(QStringLiteral("请选中要删除的条件"), kHint);
        return;
    }
    delete m_fieldList->takeItem(row);
    delete m_list->takeItem(row);
    m_fragments.removeAt(row);
}

void QueryDialog::runQuery() {
    m_ctx.login.queryCondition = joinFragments(m_fragments);
    QStringList names;
    for (const QueryFragment& f : m_fragments)
        names << f.field;
    m_ctx.login.conditionFieldList = names.join(QLatin1Char(','));
    accept();
}

void QueryDialog::valueKeyPressed(int key) {
    if (m_field->currentIndex() >= 0)
        if (const int kind = lookupKindForField(m_field->currentText())) m_ctx.login.lookupKind = kind;
    if (key == Qt::Key_F3) openLookup();
}

void QueryDialog::openLookup() {
    // A field without a lookup of its own keeps the kind of the last use.
    guarded(m_ctx.messages, [&] { lookUpInto(m_ctx, m_ctx.login.lookupKind, m_value, nullptr, this); });
}

bool QueryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_value && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        valueKeyPressed(key);
        if (key == Qt::Key_F3) return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
