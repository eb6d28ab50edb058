#pragma once
// Whether the account set's year is closed. An account set holds one calendar year: after December is
// closed the current period is 13, and every command that would change the year's books is refused with
// the same words, until December is reopened.
#include "platform/Outcome.h"
#include "platform/Titles.h"

namespace tavrin {

inline bool isYearClosed(int currentPeriod) { return currentPeriod > 12; }

inline QString closedYearText() {
    return QStringLiteral("本年度已结账(12月已结账),账簿只能查看,不能再修改。如需修改,请先取消结账。");
}

// What a window that only shows the books of a closed year says beside its search row.
inline QString closedYearNote() { return QStringLiteral("本年度已结账，只能查看"); }

// The refusal for a command that changes the books, when the year is closed (success otherwise).
inline Outcome refuseIfYearClosed(int currentPeriod) {
    if (isYearClosed(currentPeriod)) return Outcome::refusal(closedYearText(), Title::System, Messages::Icon::Warning);
    return Outcome::success();
}

} // namespace tavrin
