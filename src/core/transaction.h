#pragma once

#include "core/result.h"

// True while a transaction is open on gcnMain.
extern bool gblnTransaction;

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
    TransactionScope();
    explicit TransactionScope(const Connection &connection);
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

    const Connection *m_connection;
    Status m_started;
    bool m_began = false;
    bool m_finished = false;
    QString m_savepoint;
};
