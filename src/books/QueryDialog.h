#pragma once
// The 查询 dialog: the user adds comparisons on fields of 凭证 one by one; 查询 joins them into the login
// context's query condition (SQL with bound values, and the readable text) and condition field list.
#include "QueryBuilder.h"
#include "shell/AppContext.h"
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrin {

class QueryDialog : public QDialog {
    Q_OBJECT
public:
    QueryDialog(AppContext& ctx, QWidget* parent = nullptr);

    void addCondition();
    void removeCondition();
    void runQuery();
    // F3 and every other key in the value box: the lookup kind follows the chosen field.
    void valueKeyPressed(int key);

    QStringList offeredFields() const;
    const QVector<QueryFragment>& fragments() const { return m_fragments; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillFields();
    void fillOperators();
    void openLookup();

    AppContext& m_ctx;
    QVector<QueryField> m_fields;
    QVector<QueryFragment> m_fragments;
    QComboBox* m_field;
    QComboBox* m_operator;
    QLineEdit* m_value;
    QDateEdit* m_date;
    QListWidget* m_list;
    QListWidget* m_fieldList;
};

} // namespace tavrin
