#pragma once
// The titles of the program's message boxes, written once.
#include <QString>

namespace tavrin::Title {

inline const QString System = QStringLiteral("系统消息");   // results and refusals
inline const QString Error = QStringLiteral("错误");        // errors, with the stop icon
inline const QString Attention = QStringLiteral("注意");    // OK/Cancel questions
inline const QString Hint = QStringLiteral("提示");
inline const QString Info = QStringLiteral("信息");
inline const QString Friendly = QStringLiteral("温馨提示");
inline const QString Smile = QStringLiteral("^_^");

} // namespace tavrin::Title
