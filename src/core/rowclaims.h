#pragma once

#include "core/listreads.h"
#include "core/result.h"

#include <QList>
#include <QString>
#include <QVariantList>

// How a writer of several rows takes them before it changes them, in the one order every writer
// keeps (docs/architecture.md, "One order for every writer"): work orders, lines, part lines,
// services, parts, units; the rows of one kind in one statement, in ascending key order, before a
// row of a later kind is changed. On the server a claimed row is locked until the transaction
// ends, so two writers that share rows meet at the first row they share, and the one that comes
// second waits there holding nothing the first wants. SQLite's write transaction holds the whole
// file: nothing is sent there.
//
// A statement that changes several rows locks them in the order its plan happens to read them
// (a hash over the table, a scan of an index), which no other writer can know: it is no claim. A
// writer that changes the rows a condition picks claims them first, or in the change itself
// (changeInKeyOrder). The part lines go with their lines, the parts with their stock
// (records/claims.h).
namespace Claims {

// The kinds a claim takes here, in the one order.
enum class Kind { WorkOrders, Lines, Services, Units };

// What a claimed row is kept from until the transaction ends.
enum class Hold {
    // Its removal and a change of its key: it stays for a row added or changed under it. Only a
    // writer that takes it for removal waits.
    Key,
    // Any change: the lock an update of its columns takes. Every writer that changes or removes it
    // waits; one that holds its key does not.
    Change,
    // Everything but a read: the lock its removal takes. Every other claim of it waits.
    Removal,
};

// Claims the rows of `kind` that `where` picks: a condition on the kind's table, which it names by
// the table's own name (tblWorkorder, tblWoServiceUsed, tblServiceUsed, tblEquipment).
Status claim(Kind kind, const Sql::ListPart &where, Hold hold);
// Claims the rows of the keys; rows that are gone are passed over.
Status claim(Kind kind, const QList<qint64> &keys, Hold hold);

// Changes the rows of `kind` that `where` picks (as claim() takes it) with `assignments` (the
// text after SET, its values in `values`), claiming them in the same statement: on the server the
// rows are locked in ascending key order, every one before the first is written, and the change
// then reaches them by the key's index, so that what it reads follows the rows it changes, never
// the size of the table. The number of rows changed.
Result<int> changeInKeyOrder(Kind kind,
                             const QString &assignments,
                             const QVariantList &values,
                             const Sql::ListPart &where);

// The locking clause, led by a blank, that holds the rows a read takes of `table` (its name or
// alias in the read) with `hold`, in the words claim() locks with; empty on SQLite. For a claim
// that is also a read of its own (a writer that finds whether its row is still there as it takes
// it): one read may hold rows of two kinds, a work order and its line, where the clauses name
// them in the one order, since the server locks the rows of a result row in that order.
QString lockClause(Hold hold, const QString &table);

// Changes the open work-order lines and the units' services that `where` picks, a condition on
// columns both tables have by the same names (a library service, a crew), with the same
// `assignments` over `values`: a writer of every line and service of a library service or of a
// crew. The lines' work orders are held first (Hold::Key), so that a posting or a Delete of one
// meets this writer there before either holds a line; then the lines, then the services, each
// changed in ascending key order (changeInKeyOrder). The work orders are held inside the lines'
// change, before it claims a line, and the lines are then read from the work orders held: the
// open lines are read by `where` once. Two statements; on SQLite the two updates alone.
Status changeLinesAndServices(const QString &assignments,
                              const QVariantList &values,
                              const Sql::ListPart &where);

} // namespace Claims
