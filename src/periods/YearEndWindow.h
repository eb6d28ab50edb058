#pragma once
// The 年度结转 window: the names of the next year's set, proposed from the old ones and editable, and the
// command that builds it.
#include "shell/AppContext.h"
#include <optional>
#include <QDialog>

class QLineEdit;

namespace tavrin {

class YearEndWindow : public QDialog {
    Q_OBJECT
public:
    YearEndWindow(AppContext& ctx, QWidget* parent = nullptr);
    // Builds the next year's set from the names in the boxes; closes the window when it is done.
    void carryForward();

private:
    AppContext& m_ctx;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_database = nullptr;
};

// Menu 年度结转: refused unless December is closed and the user holds 审核; when the next year's set exists
// already, names it and offers 重新结转期初 instead; otherwise opens the window.
void openYearEnd(AppContext& ctx, QWidget* parent);

// The next year's set of the logged-in set, if the year was carried forward.
std::optional<AccountSetEntry> nextYearSetOf(AppContext& ctx);
// 重新结转期初 into that set, telling the user how it went.
void recarryInto(AppContext& ctx, const AccountSetEntry& next);
// After December was closed again: when the year was carried forward before, offers 重新结转期初.
void offerRecarry(AppContext& ctx);

} // namespace tavrin
