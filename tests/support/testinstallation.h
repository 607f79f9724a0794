#pragma once

#include <QString>

// The new installation every DatabaseTest starts from, set up once and copied for each test (its
// files on SQLite, its database as a template on PostgreSQL). ctest sets it up once for the whole
// run (the test "test_installation_make", before every other test) in the folder
// HARVENLODE_TEST_INSTALLATION names, and removes it at the end; a test program run by hand sets
// up its own the first time a test needs it and removes it on exit.
namespace TestInstallation {

// Sets up an installation with the data root `folder` (on PostgreSQL in a new database of the
// test cluster, which then serves as the template). Returns the error.
QString make(const QString &folder);
// Removes what make() left: the folder and, on PostgreSQL, its database.
QString remove(const QString &folder);
// Removes the installation this program set up for itself, if it did.
void removeOwn();

} // namespace TestInstallation
