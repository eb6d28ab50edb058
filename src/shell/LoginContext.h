#pragma once
// The program-wide values: which account set is open, which period is being worked, who is working,
// and the lookup kind the lookup popup opens with.
#include "ledger/VoucherFilter.h"
#include "store/Database.h"
#include "store/Rights.h"
#include <QString>

namespace tavrin {

// The query dialog's condition, under the name the books use for it.
using QueryCondition = VoucherFilter;

struct LoginContext {
    QString accountSetName;
    QString databaseFile;   // "/" + 数据库名称 + ".mdb"
    QString accountSetPath; // program folder + database file; for a server set the server's address as shown
    ServerAddress server;   // set when the set lives on a database server
    // The server password typed at login, kept only in memory for this session's further connections
    // (a second window's copy, the year end); empty when the user's own password file supplies it.
    QString serverPassword;
    int startYear = 0;
    int startPeriod = 1;
    int accountCodeLength = 4;
    QString companyName;
    int currentPeriod = 1;
    QString userNumber;
    QString userRight;
    QString userName;

    int lookupKind = 0;
};

// Opens the set the user logged in to: its file, or its database on the server with the password given at
// login. Every reopening of the logged-in set goes through here.
Database openLoggedInSet(const LoginContext& context);

// The right of the login copy, for enabling buttons; commands check the stored right (store/Rights.h).
inline bool hasRight(const LoginContext& c, const QString& needed) { return rightLevel(c.userRight) >= rightLevel(needed); }

} // namespace tavrin
