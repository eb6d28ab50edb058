/*
 * Keeps one row per option in 账套选项, holding "1" for on and "0" for off.
 */
#include "SetOptions.h"

namespace tavrin::SetOptions {

// Any value other than "1", and a missing row, reads as off.
bool isOn(const Database& db, const QString& option) {
    return db.scalar(QStringLiteral("select 值 from 账套选项 where 选项=?"), {option}).toString() == QStringLiteral("1");
}

void setOn(Database& db, const QString& option, bool on) {
    // Deleting first leaves exactly one row per option, whether or not the option was set before.
    db.execute(QStringLiteral("delete from 账套选项 where 选项=?"), {option});
    db.execute(QStringLiteral("insert into 账套选项 (选项, 值) values (?, ?)"),
               {option, on ? QStringLiteral("1") : QStringLiteral("0")});
}

} // namespace tavrin::SetOptions
