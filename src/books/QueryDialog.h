#pragma once
// The 查询 dialog: the user adds comparisons on fields of 凭证 one by one (the shared condition editor); 查询
// joins them into a filter (SQL with bound values, the readable text and the fields compared), which the
// caller takes once the dialog was accepted.
#include "ConditionEditor.h"
#include <QDialog>

class QListWidget;

namespace tavrin {

class QueryDialog : public QDialog {
    Q_OBJECT
public:
    QueryDialog(AppContext& ctx, QWidget* parent = nullptr);

    void addCondition() { m_editor->addCondition(); }
    void removeCondition() { m_editor->removeCondition(); }
    void runQuery();
    void valueKeyPressed(int key) { m_editor->valueKeyPressed(key); }

    QStringList offeredFields() const { return m_editor->offeredFields(); }
    const QVector<QueryFragment>& fragments() const { return m_editor->fragments(); }
    // The filter 查询 made; empty before.
    const VoucherFilter& filter() const { return m_filter; }

private:
    void fillFields();

    AppContext& m_ctx;
    ConditionEditor* m_editor;
    QListWidget* m_fieldList;
    VoucherFilter m_filter;
};

} // namespace tavrin
