#pragma once
// Inside the kernel: which of the codes a write names exist, read with one statement per register.
#include "store/Database.h"
#include <QSet>

namespace tavrin {

// The codes among `wanted` that exist in `table`.`field`. Both names come from the caller's fixed list,
// never from input.
QSet<QString> existingCodes(const Database& db, const char* table, const char* field, const QSet<QString>& wanted);

} // namespace tavrin
