#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What a writer of several rows claims before it changes them, kind by kind, in the one order
// every writer keeps: work orders, lines, part lines (OpenWork, records/openwork.h), then
// services, parts, units (here). Each kind is claimed in one statement, in ascending key order,
// and a writer that changes rows of several kinds claims each kind before it changes a row of a
// later one (docs/architecture.md, "One order for every writer"). On the server the claimed rows
// are locked until the transaction ends, so two writers that share rows take them in the same
// order and one waits for the other instead of each holding a row the other wants; SQLite's
// write transaction holds the whole file already.

// Every change of stocks from a list of parts (a booking of receipts, a posting's used parts, an
// import's stock changes) first claims the parts: the parts the numbers name as the database
// compares them (without regard to case), each number given that names a part with the part's own
// number. On the server their rows are locked until the transaction ends, in ascending part number,
// in one statement whatever the list's length, so two workstations changing stocks of shared parts
// take them in one order and neither waits for a part the other holds while holding one it wants.
// (SQLite's write transaction holds the whole file.)
Result<QHash<QString, QString>> claimStocks(const QStringList &partIds);
// The same claim as its rows: each number given that names a part and the part's own number, in
// part order.
Result<RowSet> claimedParts(const QStringList &partIds);

// Claims the units whose rows a change writes (generation's work orders, a new inspection or
// licence date, a crew or bar code from the handheld): on the server their rows are locked with the
// lock an update of the rows takes, in ascending key order, in one statement whatever the list's
// length. Units that are gone are passed over. Nothing is sent on SQLite.
Status claimUnits(const QList<qint64> &units);

// Claims the meter services (periods C, H, K and I) of the units whose readings a change stores:
// a reading gives the unit's meter services that have no next date one, and a posting moves on
// the services of the lines it posts before it claims its parts, so an import that stores
// readings and changes stocks takes those services before its parts, as a posting does. On the
// server they are locked in ascending key order in one statement; nothing is sent on SQLite.
Status claimMeterServices(const QList<qint64> &units);
