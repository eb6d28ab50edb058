#pragma once
// The 打印设置 window: the twelve settings of the printed voucher, checked before they are stored.
#include "shell/AppContext.h"
#include <QDialog>
#include <array>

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
    QLineEdit* edit(int i) const { return m_edits[size_t(i)]; }

private:
    AppContext& m_ctx;
    std::array<QLineEdit*, 12> m_edits{};
};

} // namespace tavrin
