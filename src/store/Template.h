#pragma once
#include "Database.h"

namespace tavrin::Template {

// Fills a freshly created account-set file with the starting content: the chart of accounts for small
// enterprises, its cash-flow items, the three statement layouts, the print-settings row and the super
// administrator (empty password).
void fill(Database& db);

} // namespace tavrin::Template
