#pragma once
// The 凭证打印 window: conditions on the lines of 凭证, built as in the 查询 dialog; 打印 previews every
// voucher that matches as one document, from which the user prints or writes a PDF file.
#include "books/QueryBuilder.h"
#include "shell/AppContext.h"
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace tavrin {

class VoucherPrintWindow : public QDialog {
    Q_OBJECT
public:
    VoucherPrintWindow(AppContext& ctx, QWidget* parent = nullptr);

    void addCondition();
    void removeCondition();
    // The print run; the conditions are used up by it, as each run starts from new conditions.
    void printVouchers();
    void openSettings();
    void valueKeyPressed(int key);

    QStringList offeredFields() const;
    const QVector<QueryFragment>& fragments() const { return m_fragments; }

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
    QProgressBar* m_progress;
};

} // namespace tavrin
