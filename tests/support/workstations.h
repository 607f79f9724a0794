#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Several workstations at one moment on the test's database: each is a process of its own with
// connections of its own (on PostgreSQL sessions of their own, on SQLite a program of its own on
// the same files), and all are let go together once every one has connected. Workstation `n`
// runs `work(n)` with a scripted prompter of its own that fails a message shown while a write
// is under way; it answers no question. The test's own connections are closed while they work
// and opened again afterwards.
struct Workstation
{
    QString outcome;      // what `work` returned
    QStringList told;     // the messages it showed, in order
    QStringList reported; // the descriptions of the error reports it made
    bool failed = false;  // a check of the test failed in it (an unscripted question, ...)
};

QList<Workstation> atOneMoment(int workstations, const std::function<QString(int)> &work);

// Checks that no workstation failed a check, showed a message or made an error report.
void expectNothingToldOrReported(const QList<Workstation> &outcomes);

// Waits, in a workstation's process on the server, until another session of the test's
// database is waiting as `condition` over pg_stat_activity says ("wait_event_type = 'Lock'":
// for a row lock; "wait_event = 'PgSleep'": in pg_sleep), at most 5 seconds. It asks on the
// workstation's second connection (a snapshot of the sessions lasts as long as the asking
// transaction).
void waitForAnotherSession(const QString &condition);

// A workstation's word to another: makes the (empty) file.
void touch(const QString &file);

// Waits, in a workstation's process, until the file (another workstation's word) exists, at most
// `patienceMs` (a workstation that waits for the other's lock never gives its word).
void waitFor(const QString &file, int patienceMs = 10000);
