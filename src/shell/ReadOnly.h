#pragma once
// Books opened from read-only media, or from a folder the user may not write: everything that only reads
// works (books, statements, prints, exports); every command that would write is disabled, and its tool tip
// says why.
#include <QString>

class QWidget;

namespace tavrin {

QString readOnlyReason();
// Disables the window's commands that write (保存, 删除, 新增, 导入, 记账, 审核 …) for good: a window that
// enables its commands again by state finds them disabled once more.
void disableWritingCommands(QWidget* window);

} // namespace tavrin
