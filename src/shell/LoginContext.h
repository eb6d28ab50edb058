#pragma once
// The program-wide values: which account set is open, which period is being worked, who is working,
// and the few values windows hand to each other (query condition, lookup kind).
#include "store/Database.h"
#include "store/Rights.h"
#include <QString>

namespace tavrin {

// A condition built by the query dialog: the readable text shown to the user and the SQL fragment with
// its bound values. The fragment only ever names whitelisted fields of 凭证.
struct QueryCondition {
    QString text;   // what the user reads after "查询条件："
    QString sql;    // e.g. "凭证编号 = ? and 科目编码 like ?"; empty: no condition
    Params params;
    bool isEmpty() const { return sql.isEmpty(); }
};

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

    QueryCondition queryCondition;
    QString conditionFieldList;
    int lookupKind = 0;
};

// Opens the set the user logged in to: its file, or its database on the server with the password given at
// login. Every reopening of the logged-in set goes through here.
Database openLoggedInSet(const LoginContext& context);

// The right of the login copy, for enabling buttons; commands check the stored right (store/Rights.h).
inline bool hasRight(const LoginContext& c, const QString& needed) { return rightLevel(c.userRight) >= rightLevel(needed); }

} // namespace tavrin
