#include "core/transaction.h"

#include "core/afterwrite.h"
#include "core/database.h"

#include <QList>

bool gblnTransaction = false;

namespace {
int g_depth = 0;
int g_writes = 0;                    // open scopes of kind Write
QList<std::function<void()>> g_kept; // shown when the last write scope has ended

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

Status TransactionScope::run(const QString &sql) const
{
    auto r = Sql::execute(m_connection->db(), sql);
    if (!r)
        return r.error();
    return success();
}

bool TransactionScope::onMain() const
{
    return m_connection == &gcnMain;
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
        m_started = run(Sql::Dialect::beginTransaction(m_connection->db()));
        m_began = m_started.ok();
    } else if (!gblnTransaction) {
        m_started = run(Sql::Dialect::beginTransaction(m_connection->db()));
        m_began = m_started.ok();
        if (m_began) {
            gblnTransaction = true;
            g_depth = 0;
        }
    } else {
        m_savepoint = QStringLiteral("scope%1").arg(++g_depth);
        m_started = run(QStringLiteral("SAVEPOINT ") + m_savepoint);
        if (!m_started.ok())
            --g_depth;
    }
    m_finished = !m_started.ok();
    m_write = !m_finished && kind == Kind::Write;
    if (m_write)
        ++g_writes;
}

void TransactionScope::finish()
{
    m_finished = true;
    if (m_write)
        --g_writes;
    m_write = false;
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
    Status s = m_began ? run(QStringLiteral("COMMIT"))
                       : run(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    if (!s.ok()) {
        rollback();
        return s;
    }
    finish();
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
    finish();
    // A rollback has no one to report to: a failed one leaves the transaction to the server
    // (or SQLite) ending it with the connection.
    if (m_began) {
        (void)run(QStringLiteral("ROLLBACK"));
        if (onMain())
            gblnTransaction = false;
    } else {
        (void)run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        (void)run(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        --g_depth;
    }
    showKept();
}
