#pragma once
// The 打印设置 window: the row heights, margins and 记录行数 of the printed voucher in boxes, the paper
// chosen by name from a drop-down and 金额线 as a check box; checked against the paper before they are stored.
#include "shell/AppContext.h"
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tavrin {

class PrintSettingsWindow : public QDialog {
    Q_OBJECT
public:
    PrintSettingsWindow(AppContext& ctx, QWidget* parent = nullptr);

    void load();
    void save();
    // Puts the defaults into the boxes; nothing is stored until 保存设置.
    void restoreDefaults();
    // The boxes of the first eleven settings (heights, margins, 记录行数).
    QLineEdit* edit(int i) const { return m_edits[size_t(i)]; }
    QComboBox* paper() const { return m_paper; }
    QCheckBox* ruledAmounts() const { return m_ruled; }

private:
    // Selects the paper of the code; a code this program does not know is added by its number and named
    // in the warning under the drop-down.
    void showPaper(int code);

    AppContext& m_ctx;
    std::array<QLineEdit*, 11> m_edits{};
    QComboBox* m_paper = nullptr;
    QCheckBox* m_ruled = nullptr;
    QLabel* m_paperWarning = nullptr;
};

} // namespace tavrin
