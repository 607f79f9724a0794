// Statements on a SQLite handle: a file opened beside the two connections or a connection's own
// handle, and the values bound to them and read from them.

#include "core/database.h"
#include "core/databaseinternal.h"

#include <array>
#include <sqlite3.h>
#include <unordered_map>
#include <utility>

using namespace Sql::Internal;

namespace Sql::Internal {

// Binds each value to the parameter one place higher, since SQLite counts parameters from 1. It
// stops at the first bind SQLite refuses, leaving the earlier ones bound, and returns false so the
// caller reads the handle's error.
bool bindAll(sqlite3_stmt *stmt, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant v = Sql::toSqlValue(binds.at(i));
        int rc = SQLITE_OK;
        // A null value is bound as SQL NULL before its type is looked at, so a null int or null
        // text never becomes 0 or an empty string.
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
                // Every integer type goes in as a 64-bit integer; an unsigned 64-bit value above
                // the signed range comes through toLongLong wrapped.
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `bytes` is
                // gone once this case ends.
                rc = sqlite3_bind_blob(
                    stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // As UTF-8, the files' own encoding: text bound as UTF-16 is converted by SQLite
                // for every value, several times the work of Qt's conversion.
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(
                    stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

namespace {

// A text of the column. Texts of one ASCII character (flags, codes, letters: most columns of a
// service's rule) are shared, not made anew for each value.
QString columnText(sqlite3_stmt *stmt, int c)
{
    // Built once, on first use: index 0 stays an empty string and is never handed out, because a
    // zero byte is excluded below.
    static const std::array<QString, 128> oneCharacter = [] {
        std::array<QString, 128> texts;
        for (char16_t code = 1; code < 128; ++code)
            texts[code] = QString(QChar(code));
        return texts;
    }();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
    const int bytes = sqlite3_column_bytes(stmt, c);
    // Compared as unsigned: where char is unsigned, "> 0" lets the bytes from 0x80 up through.
    if (bytes == 1 && text[0] != 0 && static_cast<unsigned char>(text[0]) < oneCharacter.size())
        return oneCharacter[static_cast<unsigned char>(text[0])];
    // A one-byte text of a character from 0x80 up, or any longer text, is converted anew.
    return QString::fromUtf8(text, bytes);
}

} // namespace

// Turns the column into a QVariant by the type SQLite stored for this row's value, not by the
// column's declared type. A NULL gives an invalid QVariant, and an integer is always a qint64.
QVariant columnValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
    case SQLITE_TEXT:
        return columnText(stmt, c);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                          sqlite3_column_bytes(stmt, c));
    default:
        return QVariant();
    }
}

} // namespace Sql::Internal

namespace Sql {

Result<StatementShape> inspectStatement(const QSqlDatabase &db, const QString &sql)
{
    // A closed connection is reported as closed without asking for its handle.
    sqlite3 *handle = db.isOpen() ? nativeHandle(db) : nullptr;
    if (!handle)
        return SqlError{3704, kClosedText, sql};
    // The statement is prepared only to learn its shape; it is never stepped and is finalized when
    // `stmt` goes out of scope.
    const auto stmt = Statement::prepare(handle, sql);
    if (!stmt)
        return stmt.error();
    const Statement &s = stmt.value();
    StatementShape shape;
    // For text holding no statement, sqlite3_prepare_v2 yields a null statement, and columnCount
    // and isReadOnly then answer 0 and false.
    shape.empty = s.isEmpty();
    shape.more = s.hasMore();
    shape.givesRows = s.columnCount() > 0;
    shape.readOnly = s.isReadOnly();
    return shape;
}

Statement::Statement(sqlite3 *handle, sqlite3_stmt *stmt, QString sql, QString tail)
    : m_handle(handle)
    , m_stmt(stmt)
    , m_sql(std::move(sql))
    , m_tail(std::move(tail))
{
}

// The database layer's one preparation of a statement on a SQLite handle: every other part of the
// program prepares through Sql::Statement or the layer's reads and changes.
Result<Statement> Statement::prepare(sqlite3 *handle, const QString &sql)
{
    if (!handle)
        return SqlError{3704, kClosedText, sql};
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    // `tail` points into `text`, just past the first statement; for "SELECT 1; SELECT 2" it is "
    // SELECT 2". It is copied below while `text` still lives.
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK)
        return nativeError(handle, sql);
    return Statement(handle, stmt, sql, QString::fromUtf8(tail));
}

// The moved-from statement is left with null pointers, so its destructor's sqlite3_finalize does
// nothing.
Statement::Statement(Statement &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_sql(std::move(other.m_sql))
    , m_tail(std::move(other.m_tail))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    // Without this check, a self-assignment would finalize the statement it then keeps.
    if (this != &other) {
        // The statement held so far is finalized before the other's is taken, so it is not leaked.
        sqlite3_finalize(m_stmt);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
        m_tail = std::move(other.m_tail);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

SqlError Statement::error() const
{
    return nativeError(m_handle, m_sql);
}

Status Statement::bind(const QVariantList &values)
{
    // The count is checked before anything is bound. A null statement expects none, so only an
    // empty list passes for it.
    const int expected = m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
    if (expected != values.size())
        return SqlError{25, QStringLiteral("Parameter count mismatch"), m_sql};
    if (m_stmt && !bindAll(m_stmt, values))
        return error();
    return success();
}

// A null statement reports no row, so empty text behaves as a statement that has finished.
Result<bool> Statement::step()
{
    if (!m_stmt)
        return false;
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        // Any other result code, such as a busy or locked file, is read back from the handle by
        // error().
        return error();
    }
}

Status Statement::run(const QVariantList &values)
{
    Status s = bind(values);
    // Steps until SQLite reports done, throwing away any rows. A failed bind or step ends the loop
    // with that error.
    while (s) {
        const Result<bool> row = step();
        if (!row)
            s = row.error();
        else if (!row.value())
            break;
    }
    // Runs on failure too, so the statement can be run again with new values.
    sqlite3_reset(m_stmt);
    return s;
}

QVariant Statement::value(int column) const
{
    return columnValue(m_stmt, column);
}

QString Statement::text(int column) const
{
    // The text first, then its length in bytes, as SQLite asks.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

bool Statement::isReadOnly() const
{
    return m_stmt && sqlite3_stmt_readonly(m_stmt);
}

static Result<Statement>
preparedWith(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    // Prepares and binds in one go. A bind failure, including a wrong parameter count, drops the
    // prepared statement and returns only the error.
    auto stmt = Statement::prepare(handle, sql);
    if (!stmt)
        return stmt;
    if (const Status bound = stmt.value().bind(binds); !bound)
        return bound.error();
    return stmt;
}

Result<QStringList> firstColumn(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    auto stmt = preparedWith(handle, sql, binds);
    if (!stmt)
        return stmt.error();
    Statement &s = stmt.value();
    QStringList values;
    for (;;) {
        const Result<bool> row = s.step();
        if (!row)
            return row.error();
        if (!row.value())
            return values;
        // Each row contributes its first column as text; a NULL there reads as an empty string.
        values << s.text(0);
    }
}

Result<QList<QStringList>> textRows(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    auto stmt = preparedWith(handle, sql, binds);
    if (!stmt)
        return stmt.error();
    Statement &s = stmt.value();
    QList<QStringList> rows;
    for (;;) {
        const Result<bool> row = s.step();
        if (!row)
            return row.error();
        if (!row.value())
            return rows;
        QStringList values;
        // All columns are read as text, whatever their stored type.
        for (int column = 0; column < s.columnCount(); ++column)
            values << s.text(column);
        rows << values;
    }
}

Result<QVariant> firstValue(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    auto stmt = preparedWith(handle, sql, binds);
    if (!stmt)
        return stmt.error();
    Statement &s = stmt.value();
    const Result<bool> row = s.step();
    if (!row)
        return row.error();
    // No row gives an invalid QVariant, the same as a NULL in the first column.
    return row.value() ? s.value(0) : QVariant();
}

Status runScript(sqlite3 *handle, const QString &sql)
{
    if (!handle)
        return SqlError{3704, kClosedText, sql};
    char *message = nullptr;
    // sqlite3_exec runs every statement in the text in turn and stops at the first failure.
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return success();
    // Unlike Statement::prepare, this error does not go through nativeError, so it keeps SQLite's
    // own code and words.
    SqlError e{sqlite3_extended_errcode(handle),
               message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(handle)),
               sql};
    // The message was allocated by SQLite, so it is freed with sqlite3_free, after it has been
    // copied into `e`.
    sqlite3_free(message);
    return e;
}

Status runOne(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    auto statement = Statement::prepare(handle, sql);
    if (!statement)
        return statement.error();
    // Text with more after its first statement, such as "UPDATE a SET x = 1; DELETE FROM a", is
    // refused before anything runs.
    if (statement.value().hasMore())
        return SqlError{SQLITE_ERROR,
                        QStringLiteral("The text holds more after its first statement; only one "
                                       "statement is run."),
                        sql};
    return statement.value().run(binds);
}

namespace {

struct Authorizer
{
    AuthorizerScope::Callback callback;
    void *data;
    // Compares by data pointer alone, which is how a scope's destructor finds its own entry with
    // lastIndexOf.
    bool operator==(const void *other) const { return data == other; }
};

// The authorizers of each handle of this thread, in the order their scopes were made (a map whose
// values stay where they are while others come and go: SQLite holds the address of its handle's).
std::unordered_map<sqlite3 *, QList<Authorizer>> &authorizers()
{
    thread_local std::unordered_map<sqlite3 *, QList<Authorizer>> all;
    return all;
}

// Every authorizer of the handle is asked; the strictest answer holds.
int authorizeByAll(void *data,
                   int action,
                   const char *first,
                   const char *second,
                   const char *schema,
                   const char *trigger)
{
    const QList<Authorizer> &all = *static_cast<const QList<Authorizer> *>(data);
    int answer = SQLITE_OK;
    for (const Authorizer &a : all) {
        // Asked in order: the first DENY ends the round, and the authorizers after it are not
        // asked. For answers OK, IGNORE, OK the result is IGNORE.
        const int said = a.callback(a.data, action, first, second, schema, trigger);
        if (said == SQLITE_DENY)
            return SQLITE_DENY;
        if (said == SQLITE_IGNORE)
            answer = SQLITE_IGNORE;
    }
    return answer;
}

void installAuthorizers(sqlite3 *handle)
{
    const auto found = authorizers().find(handle);
    // When a handle's last scope is gone, SQLite's authorizer is cleared, so SQLite never keeps a
    // pointer to a list that has been erased.
    if (found == authorizers().end())
        sqlite3_set_authorizer(handle, nullptr, nullptr);
    else
        sqlite3_set_authorizer(handle, authorizeByAll, &found->second);
}

} // namespace

AuthorizerScope::AuthorizerScope(sqlite3 *handle, Callback callback, void *data)
    : m_handle(handle)
    , m_authorizer(data)
{
    // Installed again after each append, so SQLite always has the current list.
    authorizers()[handle].append({callback, data});
    installAuthorizers(handle);
}

AuthorizerScope::~AuthorizerScope()
{
    auto found = authorizers().find(m_handle);
    // Removes the last entry with this scope's data, so scopes that share data unwind in reverse
    // order. The handle's entry exists for as long as any of its scopes lives.
    found->second.removeAt(found->second.lastIndexOf(m_authorizer));
    if (found->second.isEmpty())
        authorizers().erase(found);
    installAuthorizers(m_handle);
}

File::~File()
{
    close();
}

Status File::open(const QString &name, int flags)
{
    // Any handle opened before is closed first, so one File holds at most one handle.
    close();
    if (sqlite3_open_v2(name.toUtf8().constData(), &m_handle, flags, nullptr) == SQLITE_OK)
        return success();
    // On failure SQLite can still hand back a handle that carries the error; that error is read
    // before the handle is closed. A null handle means SQLite could not allocate one.
    SqlError e = m_handle ? nativeError(m_handle, name)
                          : SqlError{SQLITE_NOMEM, QStringLiteral("out of memory"), name};
    close();
    return e;
}

void File::close()
{
    // A statement still alive keeps the file open until it is finalized.
    sqlite3_close_v2(m_handle);
    // Nulled so that a second close, or the destructor after close, passes null to
    // sqlite3_close_v2, which does nothing.
    m_handle = nullptr;
}

SqlError File::lastError() const
{
    // With no handle open, the closed-connection error is returned instead.
    return m_handle ? nativeError(m_handle, {}) : SqlError{3704, kClosedText, {}};
}

} // namespace Sql
