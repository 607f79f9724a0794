#pragma once

#include "core/database.h"
#include "core/result.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <span>

// Steps shared by the record managers. A manager turns one record into one statement with bound
// values, runs it on its connection, and on a failure reports it under its own labels and
// returns its default result. Writes on gcnMain run inside a TransactionScope, so a manager
// called inside a screen's edit joins that edit and never ends it.
namespace ManagerSupport {

// Numbers of the failures the managers find themselves (the database's own failures keep the
// driver's number).
inline constexpr int kTypeMismatch = 13;
inline constexpr int kRecordNotFound = 3021;
inline constexpr int kUnknownMode = 3709;
// A row that another user (another program) saved since it was read.
inline constexpr int kRecordChanged = 3197;
// A name or number that another user (another workstation) gave a row since the screen found it
// free; the description says which and what to do.
inline constexpr int kKeyTaken = 3022;
// A change of one row whose condition names more than one row (the program's own number): it
// changes none of them.
inline constexpr int kNotOneRow = 3003;
inline constexpr const char *kRecordChangedMessage =
    "Another user has changed this record since it was shown; your changes were not saved.";
// What a screen asks after such a refusal.
inline constexpr const char *kShowSavedRecordQuestion =
    "Do you want to see this record as it is saved now? What you typed is lost.";

// The save modes callers pass: "A" inserts a new row, "M" updates the row the record names.
enum class Mode { Add, Modify };
// The mode named by the caller's text, compared exactly; any other text is a failure.
Result<Mode> parseMode(const QString &strMode);

// Hands a failure to the error handler under a manager's module label and procedure name; a row
// changed by another user, a key another user took, or a row that another workstation posted,
// deleted or removed since the screen showed it (kRecordNotFound) is not a fault of the program
// and is told as such instead, in the refusal's own words, never as an error report.
void report(const QString &module, const QString &procedure, const SqlError &error);

// report(), and whether the failure was a row gone (the screen then reads its list again).
bool toldAsGone(const QString &module, const QString &procedure, const SqlError &error);

// The refusal of a change of a row that is no longer there (kRecordNotFound), with the statement.
SqlError recordNotFound(const QString &sql);

// Runs a statement that must change exactly one row: a row that is no longer there is a
// failure, not a silent success.
Status
changeExactlyOneRow(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// The version a row had when it was read (its RowVersion column); none when the caller did not
// read the row.
using LoadedVersion = std::optional<qint64>;
// The name of the column that counts the updates of a row.
inline constexpr const char *kRowVersionColumn = "RowVersion";
// Updates the one row of `key` in `table`: `assignments` ("A = ?, B = ?") with `binds`, and
// counts the update in its RowVersion. With a loaded version the row must still hold it, so a
// save never silently overwrites what another program saved since the row was read: that is a
// failure kRecordChanged (and a row no longer there kRecordNotFound). A key that names more than
// one row changes none of them, in the update's own condition, and is a failure kNotOneRow.
// `table`, `keyColumn` and `assignments` are the manager's own texts; values are bound.
Status updateLoaded(const QSqlDatabase &db,
                    const QString &table,
                    const QString &keyColumn,
                    const QVariant &key,
                    const QString &assignments,
                    const QVariantList &binds,
                    LoadedVersion loaded);
// The row an update names when one column does not: a condition on the manager's own columns
// ("A = ? AND B = ?") with its bound values.
struct RowKey
{
    QString condition;
    QVariantList binds;
};
// updateLoaded for the one row that `row` names.
Status updateLoaded(const QSqlDatabase &db,
                    const QString &table,
                    const RowKey &row,
                    const QString &assignments,
                    const QVariantList &binds,
                    LoadedVersion loaded);
// Runs a statement that may change any number of rows.
Status executeAny(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

// Runs `work` inside a TransactionScope on gcnMain and commits the scope when it succeeds; a
// failure rolls back only what `work` wrote (the whole transaction when the scope began it).
Status inTransaction(const std::function<Status()> &work);

// Holds a number that no key of the database keeps unique (unit, serial and crew numbers) for the
// transaction open on `db`, so that a test that no row holds it and the write that stores it are
// one step: on the server a lock on the column's value (letter case folded), held to the
// transaction's end, which another workstation's save of the same value waits for; on SQLite the
// open write transaction holds the whole file already, and nothing runs.
Status holdNumber(const QSqlDatabase &db,
                  const QString &table,
                  const QString &column,
                  const QString &value);

// A whole number from a text that must hold one (blanks around it are allowed); anything else,
// an empty text included, is a type mismatch, as storing it in a number column would be.
Result<qint64> wholeNumber(const QString &text);

// One place that may refer to a row: the table and column to look in, and the name that the
// delete refusal shows for it.
struct UseTest
{
    const char *table;
    const char *column;
    const char *place;
};
// The place of the first test, in order, that finds the value (kind "N" compares numbers, "S"
// texts), or an empty text when none does. No value when a test could not be made: the failure is
// reported (IsRecordUsed), the delete is refused, and the caller adds no words of its own (the
// value is not known to be used anywhere).
std::optional<QString>
firstUse(std::span<const UseTest> tests, const QString &value, const QString &kind);

// Runs an insert under a time-stamp key; when it fails because the key is already taken,
// `renewKey` takes a new key and the insert runs once more, in the same transaction (the first
// insert runs as Sql::Survivable). Any other failure, or a second conflict, is returned as it is.
Status retryOnKeyConflict(const std::function<Status()> &insert,
                          const std::function<void()> &renewKey);

// The time-stamp key (GenrateUniqueID) to take after `taken` was found taken: the clock's stamp,
// or the number after the taken one while the clock still gives that stamp (another workstation
// saved in the same second).
qint32 newStamp(qint32 taken);

} // namespace ManagerSupport
