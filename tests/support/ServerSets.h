#pragma once
// Account sets on the test PostgreSQL server named by TAVRIN_PG (scripts/test starts a throwaway cluster and
// sets it); each test set is a database of its own, dropped when the test is done with it.
#include "store/Database.h"
#include <optional>

namespace tavrin::test {

// The server the tests run against, when TAVRIN_PG_TESTS asks for it and TAVRIN_PG names one.
std::optional<ServerAddress> testServer();
// A new empty database on that server; `options` (our own words, e.g. a locale) follow CREATE DATABASE.
ServerAddress createServerDatabase(const ServerAddress& server, const QString& options = {});
void dropServerDatabase(const ServerAddress& address);
// A new database on that server holding an account set with the content of the set file templateFile.
// The content is the same for every set of one test binary: the first call writes it into a template
// database (dropped when the binary ends), later calls have the server copy that.
ServerAddress createServerSet(const ServerAddress& server, const QString& templateFile);

// Makes every insert into `table` whose new row meets `condition` (written with new.field) fail, as a full
// disk would, on either engine; stopFailingInserts removes the fault again.
void failInsertsWhen(const Database& db, const QString& table, const QString& condition, const QString& name);
void stopFailingInserts(const Database& db, const QString& table, const QString& name);

} // namespace tavrin::test
