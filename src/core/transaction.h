#pragma once

#include "core/result.h"

#include <QByteArray>
#include <functional>

class QSqlDatabase;
struct sqlite3;

// True while a transaction is open on gcnMain, or held for a record screen's edit whose
// transaction waits for its first write (see TransactionScope::Kind::HeldEdit).
extern bool gblnTransaction;

// True while a TransactionScope other than a screen's held edit transaction is open, on either
// connection: nothing may wait for a person then, as every other workstation's write waits with it.
bool writeUnderWay();

// The one way to write inside the data transaction on gcnMain. The scope that finds no
// transaction open begins one and alone ends it; a scope opened while one is open joins it
// through a savepoint, so its failure undoes only its own work and its success never commits
// the caller's edit. A scope left without commit() rolls its work back.
//
// A scope on the other connection (gcnIndicator, which never holds a long edit) is always a
// whole transaction of its own; it is for the few writes that must reach both files at once.
class Connection;
class TransactionScope
{
public:
    // HeldEdit: the transaction a record screen holds while the user edits (RecordMachine), which
    // writeUnderWay() does not count; every other scope is a Write.
    //
    // A held edit begins (or takes its savepoint) only at the first write on gcnMain made while
    // it is open: a scope of its own or a single statement. Until then it holds no lock, so a
    // person typing or reading a question stops no other program's save. Once something is
    // written in it, it holds the write until it ends; a write scope inside it that fails while
    // nothing else has been kept in the edit gives the lock back with it, and the edit waits for
    // its next write again.
    enum class Kind { Write, HeldEdit };

    TransactionScope();
    explicit TransactionScope(const Connection &connection, Kind kind = Kind::Write);
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    // Whether the scope could begin (or join); when not, nothing may be written.
    const Status &started() const { return m_started; }
    bool beganTransaction() const { return m_began; }

    // Commits (or releases the scope's savepoint). On PostgreSQL a transaction that a failed
    // statement spoiled (Sql::spoiled) is rolled back instead and the failure returned.
    Status commit();
    void rollback();

    // Called by the database layer before a statement that changes rows runs on `db`: the held
    // edits still waiting on gcnMain begin first, so that the statement becomes part of them. A
    // failure (another program holding the file) is the statement's failure.
    static Status openForWrite(const QSqlDatabase &db);

private:
    Status run(const QString &sql) const;
    bool onMain() const;
    // A held edit on gcnMain: nothing runs until the first write.
    void waitForFirstWrite();
    // Begins the transaction, or joins the open one through a savepoint.
    void beginOrJoin();
    void finish();
    // Runs the BEGIN or SAVEPOINT of every held edit still waiting, outermost first.
    static Status openWaitingEdits();
    // The innermost held edits with nothing kept give back what their opening took: they wait
    // for their next write again.
    static void closeUnkeptEdits();
    TransactionScope *parentScope();

    const Connection *m_connection;
    Status m_started;
    bool m_began = false;
    bool m_finished = false;
    bool m_write = false; // counted by writeUnderWay() until the scope ends
    bool m_held = false;  // a held edit on gcnMain
    bool m_open = false;  // its BEGIN or SAVEPOINT has run
    bool m_kept = false;  // work was kept in it (a scope inside committed, a statement ran in it)
    QString m_savepoint;
};

// A run of reads on one connection in one read transaction: on SQLite the reads share the files'
// read locks instead of each taking and giving back its own. The scope that finds no transaction
// open on its connection (nor a record screen's held edit waiting on gcnMain) begins one and ends
// it when it goes; inside an open one it joins and runs nothing, and its reads are the caller's
// (on PostgreSQL a failed one spoils the caller's transaction, whose commit is then refused).
//
// The scope's own transaction holds nothing worth keeping (on PostgreSQL it is READ ONLY): a read
// that fails there spoils it on PostgreSQL, and it is then ended and begun anew, and the scope's
// next reads go on. So nothing may be written in it: a write on the connection is refused while
// the scope's own transaction is open.
class ReadScope
{
public:
    ReadScope();
    explicit ReadScope(const Connection &connection);
    ~ReadScope();
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

    bool beganTransaction() const { return m_began; }

    // For the database layer: whether the transaction open on `db` is a read scope's own.
    static bool holdsTransaction(const QSqlDatabase &db);
    // For the database layer: a read failed in a read scope's own transaction on PostgreSQL, where
    // the server then refuses every further statement of the transaction: it is ended and begun
    // anew.
    static void readFailed(const QSqlDatabase &db);

private:
    const Connection *m_connection;
    bool m_began = false;
};

// A read-only transaction on a server session that no Connection holds: a stored query runs on a
// session of its own behind a relay that counts its bytes (core/readonlyquery.cpp), which the
// scopes above, working on the program's connections, do not reach. The scope begins the
// transaction after the session's `settings` and rolls it back when it goes, unless the session
// no longer answers (a query stopped at a bound or cancelled, whose closed connection ends it):
// then nothing is sent and no server that may not answer is waited on.
class SessionReadScope
{
public:
    using Command = std::function<Status(const QByteArray &)>;
    SessionReadScope(Command command, const QByteArray &settings, std::function<bool()> answers);
    ~SessionReadScope();
    SessionReadScope(const SessionReadScope &) = delete;
    SessionReadScope &operator=(const SessionReadScope &) = delete;

    const Status &begun() const { return m_begun; }

private:
    const Command m_command;
    const std::function<bool()> m_answers;
    const Status m_begun;
};

// A write transaction on a server session's own handle, outside the program's connections that
// the scopes above serve (a schema step run statement by statement): begun as the scope is made,
// rolled back when it goes unless commit() ran. The rollback's own failure is not reported: the
// failure that left the transaction uncommitted is the caller's to report.
class SessionTransaction
{
public:
    explicit SessionTransaction(SessionReadScope::Command command);
    ~SessionTransaction();
    SessionTransaction(const SessionTransaction &) = delete;
    SessionTransaction &operator=(const SessionTransaction &) = delete;

    // Whether the transaction could begin; when not, nothing may be written.
    const Status &started() const { return m_started; }
    Status commit();

private:
    const SessionReadScope::Command m_command;
    const Status m_started;
    bool m_ended = false;
};

// A write transaction on a file's own handle, outside the program's connections that the scopes
// above serve (a schema step, the rows a restore copies into a new file): begun as the scope is
// made, rolled back when it goes while still open (left without commit(), or a commit that
// failed).
class FileTransaction
{
public:
    explicit FileTransaction(sqlite3 *handle);
    ~FileTransaction();
    FileTransaction(const FileTransaction &) = delete;
    FileTransaction &operator=(const FileTransaction &) = delete;

    // Whether the transaction could begin; when not, nothing may be written.
    const Status &started() const { return m_started; }
    Status commit();

private:
    sqlite3 *const m_handle;
    const Status m_started;
};
