#pragma once
// The 凭证打印 window: conditions on the lines of 凭证, built with the 查询 dialog's condition editor; 打印
// previews every voucher that matches as one document, from which the user prints or writes a PDF file.
#include "books/ConditionEditor.h"
#include <QDialog>

class QProgressBar;

namespace tavrin {

class VoucherPrintWindow : public QDialog {
    Q_OBJECT
public:
    VoucherPrintWindow(AppContext& ctx, QWidget* parent = nullptr);

    void addCondition() { m_editor->addCondition(); }
    void removeCondition() { m_editor->removeCondition(); }
    // The print run; the conditions are used up by it, as each run starts from new conditions.
    void printVouchers();
    void openSettings();
    void valueKeyPressed(int key) { m_editor->valueKeyPressed(key); }

    QStringList offeredFields() const { return m_editor->offeredFields(); }
    const QVector<QueryFragment>& fragments() const { return m_editor->fragments(); }

private:
    AppContext& m_ctx;
    ConditionEditor* m_editor;
    QProgressBar* m_progress;
};

} // namespace tavrin
