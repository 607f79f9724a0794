#pragma once

#include <QString>
#include <utility>
#include <variant>

// A failure of a database or file step: the number shown to the user, the driver's (or our)
// description, and the statement that failed.
struct SqlError
{
    int number = 0;
    QString description;
    QString sql;

    // SQLite's extended result codes for a primary-key and a unique-index conflict (the
    // PostgreSQL layer reports its conflicts with the same numbers).
    bool isPrimaryKeyConflict() const { return number == 1555; }
    bool isUniqueConflict() const { return number == 2067; }
    // A deadlock the server broke by undoing this statement's transaction (PostgreSQL's 40P01):
    // two workstations each waited for a row the other held.
    static constexpr int kDeadlock = 3218;
    bool isDeadlock() const { return number == kDeadlock; }
    // A row refused by a key of the schema because the row it belongs to is not there (a line
    // without its work order, a part line without its line), or a row removed while rows that
    // belong to it are still there: SQLite's SQLITE_CONSTRAINT_FOREIGNKEY (PostgreSQL's 23503 is
    // reported with the same number).
    static constexpr int kMissingParent = 787;
    bool isMissingParent() const { return number == kMissingParent; }
    // The database (or a row of it) is held by another connection or workstation: SQLite's
    // SQLITE_BUSY and SQLITE_LOCKED, PostgreSQL's lock time-out and a deadlock it broke.
    bool isBusy() const
    {
        return number == 5 || number == 261 || number == 517 || number == 773 || number == 6 ||
               number == 262 || number == 518 || isDeadlock();
    }
};

// The value of a step that may fail, or the failure. A result is never dropped unread.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_data(std::move(value))
    {
    }
    Result(SqlError error)
        : m_data(std::move(error))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<T>(m_data); }
    T &value() & { return std::get<T>(m_data); }
    // The value of a temporary result is handed over, never referred to.
    T value() && { return std::get<T>(std::move(m_data)); }
    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::get<T>(std::move(m_data)) : std::move(fallback); }
    const SqlError &error() const { return std::get<SqlError>(m_data); }

private:
    std::variant<T, SqlError> m_data;
};

struct Done
{
};
using Status = Result<Done>;
inline Status success()
{
    return Status(Done{});
}
