#pragma once
// The paper form around a voucher's lines, laid out as the voucher is filed: the heading 记账凭证, the company
// and the query condition, then date, number and attachments above the lines, and the signatures below them.
// Widgets only: the window fills and reads them.
#include <QDateEdit>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace tavrin {

// The voucher's date box. It takes the day as a bookkeeper types it: "1225", "12-25" or "20241225"; a lone
// day ("25") with Enter stays in the shown month, and the year is always the shown one. Up and Down step a
// day, across months. Enter settles what was typed and says so (`entered`), for the cursor to go on.
class VoucherDateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit VoucherDateBox(QWidget* parent);

signals:
    void entered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takeKey(const QKeyEvent* key);

    QString m_typed; // what was typed since the cursor came here, digits and "-"
};

struct VoucherForm {
    // Made where the window's tab order wants the boxes: after the toolbar, before the lines.
    void build(QWidget* parent);

    QLabel* heading = nullptr;
    QLabel* company = nullptr;
    QLabel* condition = nullptr;
    QLineEdit* number = nullptr;
    VoucherDateBox* date = nullptr;
    QLineEdit* attachments = nullptr;
    QLabel* auditor = nullptr;
    QLabel* poster = nullptr;
    QLabel* preparer = nullptr;
    QHBoxLayout* header = nullptr;     // 核算单位, 日期, 记字第 … 号, 附单据 … 张
    QHBoxLayout* signatures = nullptr; // 记账, 审核, 制单
};

} // namespace tavrin
