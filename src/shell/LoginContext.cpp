/*
 * Reopens the logged-in set: on its database server when the address is valid, otherwise from its
 * file path.
 */
#include "LoginContext.h"

namespace tavrin {

Database openLoggedInSet(const LoginContext& c) {
    if (c.server.isValid()) return Database::openServer(c.server, c.serverPassword, Database::Kind::AccountSet);
    return Database::open(c.accountSetPath, Database::Kind::AccountSet);
}

} // namespace tavrin
