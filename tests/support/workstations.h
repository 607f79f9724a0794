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

// Two workstations at one moment, a clerk's and another, ordered by their words: the clerk's
// (outcome 0) gets ready (`ready`: opens the screen, types what comes before) and says so, waits
// for the other's word and goes on (`then`, its outcome); the other (outcome 1) waits for the
// clerk to be ready, does what it does (`elsewhere`, its outcome) and gives its word.
QList<Workstation> whileTheClerkWorks(const std::function<QString()> &elsewhere,
                                      const std::function<void()> &ready,
                                      const std::function<QString()> &then);

// Checks that no workstation failed a check, showed a message or made an error report.
void expectNothingToldOrReported(const QList<Workstation> &outcomes);

// A workstation's word to another: makes the (empty) file.
void touch(const QString &file);

// The waits by which the workstations of one moment order their work. Each waits for an event
// and never for a time: it ends when its event is seen or once every other workstation has
// ended its work (what it waits for can come no more). One that sees neither for a minute fails
// the test: a workstation is stuck.
//
// Until the file (another workstation's word) exists.
void waitFor(const QString &file);

// Until another workstation waits for a lock: on the server, another session of the test's
// database whose wait_event_type is 'Lock' in pg_stat_activity; on SQLite, another workstation in
// its connections' busy handler (which waits as the program's does, and marks while it waits).
void waitUntilAnotherWaits();

// Until the file exists or another workstation waits for a lock: a workstation that holds what
// the other may want goes on once the other has given its word, or waits for it.
void waitForWordOrWaiter(const QString &file);

// On the server, until another session of the test's database is as `condition` over
// pg_stat_activity says ("wait_event_type = 'Lock'": waiting for a row lock; "wait_event =
// 'PgSleep'": in pg_sleep). It asks on the workstation's second connection (a snapshot of the
// sessions lasts as long as the asking transaction).
void waitForAnotherSession(const QString &condition);
