#pragma once

#include "core/result.h"

// True while a transaction is open on gcnMain.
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
    enum class Kind { Write, HeldEdit };

    TransactionScope();
    explicit TransactionScope(const Connection &connection, Kind kind = Kind::Write);
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    // Whether the scope could begin (or join); when not, nothing may be written.
    const Status &started() const { return m_started; }
    bool beganTransaction() const { return m_began; }

    Status commit();
    void rollback();

private:
    Status run(const QString &sql) const;
    bool onMain() const;
    void finish();

    const Connection *m_connection;
    Status m_started;
    bool m_began = false;
    bool m_finished = false;
    bool m_write = false; // counted by writeUnderWay() until the scope ends
    QString m_savepoint;
};
