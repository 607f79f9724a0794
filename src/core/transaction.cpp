#include "core/transaction.h"

#include "core/afterwrite.h"
#include "core/database.h"
#include "core/databaseinternal.h"
#include "core/tableschanged.h"

#include <QList>
#include <QScopedValueRollback>
#include <QSet>
#include <sqlite3.h>

bool gblnTransaction = false;

namespace {
// All of the scopes' bookkeeping is per thread, as the connections are: another thread's
// connections (the start-up copy) never see this thread's scopes, and its writes keep no notice
// of this thread waiting.
thread_local int g_depth = 0;
thread_local int g_writes = 0;                    // open scopes of kind Write
thread_local QList<std::function<void()>> g_kept; // shown when the last write scope has ended
// The scopes on gcnMain, outermost first, and the held edits among them that have not begun yet.
thread_local QList<TransactionScope *> g_scopes;
thread_local int g_waiting = 0;
thread_local bool g_ownStatement = false; // a scope's own BEGIN, SAVEPOINT, COMMIT... is running
// The connections, by name, whose open transaction a ReadScope began.
thread_local QSet<QString> g_readTransactions;

// Shows what was kept while the writes ran; what those windows keep in turn waits for its own
// scope.
void showKept()
{
    if (g_writes > 0)
        return;
    const QList<std::function<void()>> kept = std::exchange(g_kept, {});
    for (const auto &show : kept)
        show();
}
} // namespace

bool writeUnderWay()
{
    return g_writes > 0;
}

void showAfterWrite(std::function<void()> show)
{
    if (writeUnderWay())
        g_kept << std::move(show);
    else
        show();
}

namespace {

// What a commit refused after a statement of its transaction failed reports: that failure, with
// what it did to the work (a change of the tables by another workstation says so itself).
Status notCommitted(SqlError failure)
{
    if (failure.number == TablesChanged::kNumber)
        return failure;
    failure.description =
        QStringLiteral("Nothing was saved: a statement failed, which undid the whole work.\n") +
        failure.description;
    return failure;
}

} // namespace

Status TransactionScope::run(const QString &sql) const
{
    const QScopedValueRollback own(g_ownStatement, true);
    auto r = Sql::execute(m_connection->db(), sql);
    if (!r)
        return r.error();
    return success();
}

bool TransactionScope::onMain() const
{
    return m_connection == &gcnMain;
}

TransactionScope *TransactionScope::parentScope()
{
    const qsizetype at = g_scopes.indexOf(this);
    return at > 0 ? g_scopes.at(at - 1) : nullptr;
}

Status TransactionScope::openWaitingEdits()
{
    for (TransactionScope *scope : std::as_const(g_scopes)) {
        if (scope->m_open)
            continue;
        if (scope->m_began)
            Sql::Internal::forgetServerFailure(scope->m_connection->db());
        const QString sql = scope->m_began
                                ? Sql::Dialect::beginTransaction(scope->m_connection->db())
                                : QStringLiteral("SAVEPOINT ") + scope->m_savepoint;
        if (Status s = scope->run(sql); !s) {
            closeUnkeptEdits();
            return s;
        }
        scope->m_open = true;
        --g_waiting;
    }
    return success();
}

void TransactionScope::closeUnkeptEdits()
{
    for (qsizetype i = g_scopes.size() - 1; i >= 0; --i) {
        TransactionScope *scope = g_scopes.at(i);
        if (!scope->m_held || scope->m_kept)
            return;
        if (!scope->m_open)
            continue;
        if (scope->m_began) {
            (void)scope->run(QStringLiteral("ROLLBACK"));
        } else {
            (void)scope->run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + scope->m_savepoint);
            (void)scope->run(QStringLiteral("RELEASE SAVEPOINT ") + scope->m_savepoint);
        }
        scope->m_open = false;
        ++g_waiting;
    }
}

Status TransactionScope::openForWrite(const QSqlDatabase &db)
{
    if (ReadScope::holdsTransaction(db))
        return SqlError{-1,
                        QStringLiteral("Nothing may be written on the connection %1 while a read "
                                       "scope holds its transaction.")
                            .arg(db.connectionName())};
    if (g_waiting == 0 || g_ownStatement || db.connectionName() != gcnMain.db().connectionName())
        return success();
    if (Status s = openWaitingEdits(); !s)
        return s;
    // The statement belongs to the innermost edit itself: no scope of its own can undo it.
    g_scopes.last()->m_kept = true;
    return success();
}

TransactionScope::TransactionScope()
    : TransactionScope(gcnMain)
{
}

TransactionScope::TransactionScope(const Connection &connection, Kind kind)
    : m_connection(&connection)
    , m_started(success())
{
    if (!onMain()) {
        Sql::Internal::forgetServerFailure(m_connection->db());
        m_started = run(Sql::Dialect::beginTransaction(m_connection->db()));
        m_began = m_started.ok();
    } else if (kind == Kind::HeldEdit) {
        waitForFirstWrite();
    } else {
        // A held edit that could not begin (another program writing) lets nothing be written.
        m_started = openWaitingEdits();
        if (m_started.ok())
            beginOrJoin();
    }
    m_finished = !m_started.ok();
    m_open = !m_finished && !m_held;
    if (m_open && onMain())
        g_scopes << this;
    m_write = !m_finished && kind == Kind::Write;
    if (m_write)
        ++g_writes;
}

void TransactionScope::waitForFirstWrite()
{
    m_held = true;
    m_began = !gblnTransaction;
    if (m_began) {
        gblnTransaction = true;
        g_depth = 0;
    } else {
        m_savepoint = QStringLiteral("scope%1").arg(++g_depth);
    }
    ++g_waiting;
    g_scopes << this;
}

void TransactionScope::beginOrJoin()
{
    if (!gblnTransaction) {
        Sql::Internal::forgetServerFailure(m_connection->db());
        m_started = run(Sql::Dialect::beginTransaction(m_connection->db()));
        m_began = m_started.ok();
        if (m_began) {
            gblnTransaction = true;
            g_depth = 0;
        }
        return;
    }
    m_savepoint = QStringLiteral("scope%1").arg(++g_depth);
    m_started = run(QStringLiteral("SAVEPOINT ") + m_savepoint);
    if (!m_started.ok())
        --g_depth;
}

void TransactionScope::finish()
{
    m_finished = true;
    if (m_write)
        --g_writes;
    m_write = false;
    if (m_held && !m_open)
        --g_waiting;
    g_scopes.removeOne(this);
}

TransactionScope::~TransactionScope()
{
    if (!m_finished)
        rollback();
}

Status TransactionScope::commit()
{
    if (m_finished)
        return m_started.ok() ? SqlError{-1, QStringLiteral("The transaction has already ended.")}
                              : m_started;
    // A held edit that never wrote has nothing to commit. A transaction a failed statement
    // spoiled on the server is never committed: the server would answer with a rollback.
    const std::optional<SqlError> spoiled =
        m_open ? Sql::spoiled(m_connection->db()) : std::nullopt;
    Status s = !m_open   ? success()
               : spoiled ? notCommitted(*spoiled)
               : m_began ? run(QStringLiteral("COMMIT"))
                         : run(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    if (!s.ok()) {
        rollback();
        return s;
    }
    TransactionScope *parent = parentScope();
    finish();
    if (parent && (!m_held || m_kept))
        parent->m_kept = true;
    if (m_began && onMain())
        gblnTransaction = false;
    else if (!m_began)
        --g_depth;
    showKept();
    return s;
}

void TransactionScope::rollback()
{
    if (m_finished)
        return;
    const bool open = m_open;
    finish();
    // A rollback has no one to report to: a failed one leaves the transaction to the server
    // (or SQLite) ending it with the connection.
    if (m_began) {
        if (open)
            (void)run(QStringLiteral("ROLLBACK"));
        if (onMain())
            gblnTransaction = false;
    } else {
        if (open) {
            (void)run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            (void)run(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        }
        --g_depth;
    }
    closeUnkeptEdits();
    showKept();
}

ReadScope::ReadScope()
    : ReadScope(gcnMain)
{
}

ReadScope::ReadScope(const Connection &connection)
    : m_connection(&connection)
{
    const QSqlDatabase db = connection.db();
    if ((m_connection == &gcnMain && gblnTransaction) || Sql::inTransaction(db))
        return;
    Sql::Internal::forgetServerFailure(db);
    m_began = Sql::execute(db, Sql::Dialect::beginReadTransaction(db)).ok();
    if (m_began)
        g_readTransactions.insert(db.connectionName());
}

ReadScope::~ReadScope()
{
    const QSqlDatabase db = m_connection->db();
    // Nothing was written in it: the commit only gives the read locks back.
    if (m_began && g_readTransactions.remove(db.connectionName()))
        (void)Sql::execute(db, QStringLiteral("COMMIT"));
}

bool ReadScope::holdsTransaction(const QSqlDatabase &db)
{
    return g_readTransactions.contains(db.connectionName());
}

void ReadScope::readFailed(const QSqlDatabase &db)
{
    if (!g_readTransactions.remove(db.connectionName()))
        return;
    (void)Sql::execute(db, QStringLiteral("ROLLBACK"));
    Sql::Internal::forgetServerFailure(db);
    if (Sql::execute(db, Sql::Dialect::beginReadTransaction(db)).ok())
        g_readTransactions.insert(db.connectionName());
}

SessionReadScope::SessionReadScope(Command command,
                                   const QByteArray &settings,
                                   std::function<bool()> answers)
    : m_command(std::move(command))
    , m_answers(std::move(answers))
    , m_begun(m_command(settings + "; BEGIN TRANSACTION READ ONLY"))
{
}

SessionReadScope::~SessionReadScope()
{
    if (m_answers())
        (void)m_command("ROLLBACK");
}

SessionTransaction::SessionTransaction(SessionReadScope::Command command)
    : m_command(std::move(command))
    , m_started(m_command("BEGIN"))
{
}

SessionTransaction::~SessionTransaction()
{
    if (m_started && !m_ended)
        (void)m_command("ROLLBACK");
}

Status SessionTransaction::commit()
{
    if (!m_started)
        return m_started;
    m_ended = true;
    return m_command("COMMIT");
}

FileTransaction::FileTransaction(sqlite3 *handle)
    : m_handle(handle)
    , m_started(Sql::runScript(handle, QStringLiteral("BEGIN IMMEDIATE")))
{
}

FileTransaction::~FileTransaction()
{
    // SQLite may have ended the transaction itself on an error; only one still open is undone.
    if (m_started && m_handle && !sqlite3_get_autocommit(m_handle))
        (void)Sql::runScript(m_handle, QStringLiteral("ROLLBACK"));
}

Status FileTransaction::commit()
{
    if (!m_started)
        return m_started;
    return Sql::runScript(m_handle, QStringLiteral("COMMIT"));
}
