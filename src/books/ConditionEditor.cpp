/*
 * Lets a user build a list of comparisons on voucher fields. offer() supplies the field names and
 * their definitions. Choosing a field fills the operators for that field's class, and addCondition
 * turns field, operator and value into a fragment through buildFragment. m_fragments and the list
 * widget grow together, so one index addresses the same comparison in both, and filter() joins the
 * fragments. An event filter on the value box sends F3 to a lookup and Enter to the add button.
 */
#include "ConditionEditor.h"
#include "masterdata/LookupPopup.h"
#include "platform/OnEnter.h"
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
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QString kHint = QStringLiteral("温馨提示");
}

ConditionEditor::ConditionEditor(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("字段名组合框"));
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("比较符组合框"));
    m_value = makeEdit(this, QStringLiteral("字段值编辑框"));
    // Key presses in the value box reach eventFilter below before the line edit sees them.
    m_value->installEventFilter(this);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("日期框1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* hint = makeLabel(QStringLiteral("提示：日期输入格式为 2010-1-12"), this, QStringLiteral("透明标签1"));
    auto* add = makeButton(this, QStringLiteral("添加条件按钮"), QStringLiteral("添加条件"));
    auto* remove = makeButton(this, QStringLiteral("删除条件按钮"), QStringLiteral("删除条件"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("列表框1"));

    auto* inputs = new QGridLayout;
    inputs->addWidget(m_field, 0, 0);
    inputs->addWidget(m_operator, 0, 1);
    inputs->addWidget(m_value, 0, 2);
    inputs->addWidget(m_date, 1, 2);
    inputs->addWidget(hint, 1, 0, 1, 2);
    inputs->setColumnStretch(2, 1);
    m_buttons = new QVBoxLayout;
    m_buttons->addWidget(add);
    m_buttons->addWidget(remove);
    m_buttons->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_list, 1);
    lower->addLayout(m_buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(inputs);
    layout->addLayout(lower, 1);

    connect(add, &QPushButton::clicked, this, &ConditionEditor::addCondition);
    connect(remove, &QPushButton::clicked, this, &ConditionEditor::removeCondition);
    // From the keyboard: Enter in the value box moves on to 添加条件, Enter there adds the comparison.
    onEnter(add, [this] { addCondition(); });
    onEnter(remove, [this] { removeCondition(); });
    m_add = add;
    connect(m_field, &QComboBox::currentTextChanged, this, [this] { fillOperators(); });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // The picked date is written without zero padding, so 2010-01-12 becomes 2010-1-12, the
        // form the hint shows.
        m_value->setText(QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day()));
    });
}

void ConditionEditor::addButton(QPushButton* button) {
    // Inserting at count minus one puts the button before the trailing stretch, so the buttons
    // stay stacked at the top.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
}

void ConditionEditor::offer(const QStringList& names, const QVector<QueryField>& fields) {
    m_fields = fields;
    m_field->clear();
    m_field->addItems(names);
    // No field is preselected, so fillOperators leaves the operator box empty until the user
    // chooses a field.
    m_field->setCurrentIndex(-1);
    fillOperators();
}

QStringList ConditionEditor::offeredFields() const {
    QStringList out;
    for (int i = 0; i < m_field->count(); ++i)
        out << m_field->itemText(i);
    return out;
}

void ConditionEditor::fillOperators() {
    m_operator->clear();
    // With no field chosen there is no class to look up, and the operator box stays empty.
    if (m_field->currentIndex() < 0) return;
    m_operator->addItems(operatorsFor(fieldClassOf(m_field->currentText(), m_fields)));
    m_operator->setCurrentIndex(-1);
}

void ConditionEditor::addCondition() {
    // An unset box passes an empty string, and buildFragment then reports the incomplete
    // comparison through its error text.
    const QString field = m_field->currentIndex() >= 0 ? m_field->currentText() : QString();
    const QString op = m_operator->currentIndex() >= 0 ? m_operator->currentText() : QString();
    const FragmentResult r = buildFragment(field, op, m_value->text(), m_fields, m_ctx.db().dialect());
    if (!r.fragment) {
        m_ctx.messages.information(r.error, kHint);
        return;
    }
    m_fragments.append(*r.fragment);
    m_list->addItem(r.fragment->text);
    emit conditionAdded(field);
    // The inputs are reset only after a successful add. A rejected comparison keeps what was
    // typed.
    m_value->clear();
    m_field->setCurrentIndex(-1);
    m_operator->setCurrentIndex(-1);
    m_field->setFocus(); // ready for the next comparison
}

void ConditionEditor::removeCondition() {
    const int row = m_list->currentRow();
    // A current row alone is not enough: its item must also be selected, otherwise nothing is
    // removed.
    if (row < 0 || !m_list->currentItem() || !m_list->currentItem()->isSelected()) {
        m_ctx.messages.information(QStringLiteral("请选中要删除的条件"), kHint);
        return;
    }
    delete m_list->takeItem(row);
    // The fragment sits at the same index as the list row, because both were appended together.
    m_fragments.removeAt(row);
    emit conditionRemoved(row);
}

VoucherFilter ConditionEditor::filter() const {
    return joinFragments(m_fragments);
}

void ConditionEditor::clear() {
    // Both containers are emptied together so their indexes keep matching.
    m_fragments.clear();
    m_list->clear();
}

void ConditionEditor::valueKeyPressed(int key) {
    // The shared lookup kind is updated on every key, not only F3, whenever the chosen field has a
    // nonzero kind.
    if (m_field->currentIndex() >= 0)
        if (const int kind = lookupKindForField(m_field->currentText())) m_ctx.login.lookupKind = kind;
    // A field without a lookup of its own keeps the kind of the last use.
    if (key == Qt::Key_F3)
        guarded(m_ctx.messages, [&] { lookUpInto(m_ctx, m_ctx.login.lookupKind, m_value, nullptr, window()); });
}

bool ConditionEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_value && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        valueKeyPressed(key);
        // F3 is consumed, so the key never reaches the line edit.
        if (key == Qt::Key_F3) return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter only moves focus here. The onEnter handler on 添加条件 adds the comparison when
            // Enter is pressed again.
            m_add->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrin
