#pragma once
// The condition editor of the 查询 dialog and the 凭证打印 window: field, operator and value (with its date
// picker and F3 lookup), 添加条件 and 删除条件, and the list of comparisons added so far. The window around it
// adds its own buttons below 删除条件 and decides what the joined filter is for.
#include "QueryBuilder.h"
#include "ledger/VoucherFilter.h"
#include "shell/AppContext.h"
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class ConditionEditor : public QWidget {
    Q_OBJECT
public:
    ConditionEditor(AppContext& ctx, QWidget* parent);

    // The names offered, in order, and the fields of 凭证 that give their classes.
    void offer(const QStringList& names, const QVector<QueryField>& fields);
    QStringList offeredFields() const;
    // A button of the window, placed in the column under 删除条件.
    void addButton(QPushButton* button);

    void addCondition();
    void removeCondition();
    // F3 and every other key in the value box: the lookup kind follows the chosen field.
    void valueKeyPressed(int key);

    const QVector<QueryFragment>& fragments() const { return m_fragments; }
    // The comparisons joined, with the fields compared.
    VoucherFilter filter() const;
    void clear();

signals:
    void conditionAdded(const QString& field);
    void conditionRemoved(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillOperators();

    AppContext& m_ctx;
    QVector<QueryField> m_fields;
    QVector<QueryFragment> m_fragments;
    QComboBox* m_field;
    QComboBox* m_operator;
    QLineEdit* m_value;
    QDateEdit* m_date;
    QListWidget* m_list;
    QVBoxLayout* m_buttons;
    QPushButton* m_add;
};

} // namespace tavrin
