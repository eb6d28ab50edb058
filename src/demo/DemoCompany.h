#pragma once
// The demo company: a small trading company with a year of realistic books, so a new user sees every book,
// statement, printout and the depreciation table with real figures in the first minutes. Months 1 to 11 are
// posted, audited and closed, their depreciation computed by the depreciation table; December's business is
// entered and open, its depreciation and profit transfer left for the user to make before closing it.
#include "platform/Outcome.h"
#include "platform/Progress.h"
#include "store/Registry.h"

namespace tavrin::Demo {

// The names under which the demo set is registered.
QString setName();
QString databaseName();
// What the login window tells about the demo's users.
QString loginHint();

struct DemoUser {
    QString number, name, password, right;
};
// 制单, 记账 and 审核, each with the password shown on the login window.
QVector<DemoUser> users();

// Creates and fills the demo set for the given year. Refused when a set of the demo's name exists. A
// failure halfway removes the half-built set again.
Outcome createDemoCompany(Registry& registry, int year, Progress& progress);

// Fills an open, freshly created account set (from the template) with the demo's year. Exposed for tests.
void fillDemoBooks(Database& db, int year, Progress& progress);

} // namespace tavrin::Demo
