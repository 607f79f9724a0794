#pragma once

#include "core/database.h"

#include <atomic>

// Number of the refusal of a statement that could change something (not one statement, not a
// query, or one the engine does not call read-only), or that reaches what a stored query may
// not: another table than the program's, a password, a function outside the safe ones.
inline constexpr int kReadOnlyQueryRefused = 20530;
// Number of a stored query stopped at one of its bounds (time, rows, memory, the server's
// temporary files).
inline constexpr int kReadOnlyQueryStopped = 20531;
// Number of a stored query the user cancelled.
inline constexpr int kReadOnlyQueryCancelled = 20532;

// How far a stored query may go before it is stopped.
struct ReadOnlyQueryLimits
{
    int timeMs = 60000;
    qint64 rows = 1000000;
    qint64 bytes = 256LL * 1024 * 1024; // what its rows and the value under way take in
                                        // memory, roughly
    qint64 temporaryBytes = 1LL << 30;  // the server's temporary files (sorts, hashes)
};
// The bounds of the queries run from now on (tests make them small).
void setReadOnlyQueryLimits(const ReadOnlyQueryLimits &limits);
ReadOnlyQueryLimits readOnlyQueryLimits();

// The PostgreSQL role that runs stored queries, and the schema of its view of tblUser (the
// table without its password hashes), which its search path reads first.
inline constexpr const char *kReportRole = "harvenlode_report";

// Runs a statement the program did not write (a layout's stored query) where it can change
// nothing and harm no one, on a connection of its own to the database of `source`, closed again
// after the run. Only one statement that returns rows and that the engine calls read-only runs.
// - SQLite: both files opened read-only; an authorizer allows reads of the program's tables
//   (tblUser through a view without its Password column) and the safe functions, nothing else.
// - PostgreSQL: a read-only transaction as the role kReportRole (SELECT on the program's tables,
//   tblUser only through its view), with the time bound as statement_timeout and the bound of
//   temporary files as temp_file_limit (in one server process: no parallel workers). No wait for
//   the server lasts longer than a tick, from the connection on. The bytes the server sends are
//   counted as they arrive, as the memory they come to once read, so the memory bound holds
//   within a row too (libpq reads a whole row before it hands it over). A run the server
//   answered to the end rolls its transaction back and ends its session as a client should; one
//   that stops reads nothing more and leaves the server without waiting for it: its connection
//   is closed.
// - Both: the rows are packed as a report keeps them, and the memory bound counts what they hold
//   and what the value under way comes to (the engine's copy, and text at two bytes a
//   character), never only the bytes of the value.
// Anything refused fails with kReadOnlyQueryRefused. The run ticks WorkTick while it waits and
// stops at the bounds of readOnlyQueryLimits() (kReadOnlyQueryStopped) or when cancel() is
// called (kReadOnlyQueryCancelled); each with a message the user can read.
class ReadOnlyQuery
{
public:
    ReadOnlyQuery(const Connection &source, QString sql);

    // The rows packed as a report keeps them; the memory bound counts them as packed.
    Result<PackedRows> run();
    // Stops a run soon; safe from any thread and from a tick of the run itself.
    void cancel() { m_cancelled = true; }

    enum class Stop { None, Cancelled, Time, Rows, Memory, TemporaryFiles };

private:
    Result<PackedRows> runSqlite();
    Result<PackedRows> runServer();

    const Connection &m_source;
    QString m_sql;
    ReadOnlyQueryLimits m_limits;
    std::atomic<bool> m_cancelled = false;
};

// One run of ReadOnlyQuery without a way to cancel it, its rows one QVariant a value (for a
// small result).
Result<RowSet> selectReadOnly(const Connection &source, const QString &sql);

// Whether an error is a stored query refused, stopped or cancelled: told to the user as a plain
// message, not as a fault of the program.
bool isStoredQueryStop(const SqlError &error);
