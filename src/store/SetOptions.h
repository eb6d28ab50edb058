#pragma once
// The options of an account set, kept in its own table 账套选项 so they travel with the set (backups, a move
// to a server). An option that was never set reads as off.
#include "Database.h"

namespace tavrin::SetOptions {

// 制单与审核分离: nobody audits a voucher he prepared himself.
inline const QString kSeparateAudit = QStringLiteral("制单与审核分离");

bool isOn(const Database& db, const QString& option);
// Writes the option inside the caller's transaction (or on its own).
void setOn(Database& db, const QString& option, bool on);

} // namespace tavrin::SetOptions
