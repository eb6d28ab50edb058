/*
 * Keeps a read-only set's windows from writing: each action whose text or object name is a listed
 * writing command is disabled and given a tool tip built from readOnlyReason.
 */
#include "ReadOnly.h"
#include <QAction>
#include <QWidget>

namespace tavrin {

QString readOnlyReason() {
    return QStringLiteral("账套在只读的位置（只读介质，或您没有写入权限的文件夹），只能查看、打印和导出，不能修改。");
}

void disableWritingCommands(QWidget* window) {
    static const QStringList writing = {QStringLiteral("保存"),     QStringLiteral("删除"),     QStringLiteral("新增"),
                                        QStringLiteral("插入"),     QStringLiteral("导入"),     QStringLiteral("记账"),
                                        QStringLiteral("审核"),     QStringLiteral("取消记账"), QStringLiteral("取消审核"),
                                        QStringLiteral("恢复默认设置")};
    for (QAction* a : window->findChildren<QAction*>()) {
        if (!writing.contains(a->text()) && !writing.contains(a->objectName())) continue;
        a->setToolTip(a->text() + QStringLiteral("：") + readOnlyReason());
        a->setEnabled(false);
        // Re-enabling the action emits changed; disabling it again emits changed once more, and
        // the isEnabled check ends that loop.
        QObject::connect(a, &QAction::changed, a, [a] {
            if (a->isEnabled()) a->setEnabled(false);
        });
    }
}

} // namespace tavrin
