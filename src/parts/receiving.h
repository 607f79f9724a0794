#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Booking delivered parts into stock.

// Every part, active or not, by part number: "Part Number", Description, "Qty on Hand"; with
// `reorderOnly` only the parts at or below their minimum.
Result<RowSet> receivingPartList(bool reorderOnly);

struct Receipt
{
    QString partId;
    // A negative quantity is a return to the supplier.
    double received = 0;
};
// A booking refused because a receipt (or a return) would take a part's stock past what a part may
// hold (clsPart::kMaxStock): the description names the part, and the screen tells it in a plain
// message.
inline constexpr int kPastStockBound = 3001;

// What a change of a part's stock that its bound refused found: the stock and what the change
// would have left. Read after the refusal, in the caller's transaction: the refusing statement
// waited for a change another workstation was committing and counted it, and so does this read,
// where a stock read before the change was tried could miss it. No value when the part is gone.
struct RefusedStock
{
    double stock = 0;
    double wouldLeave = 0;
};
Result<std::optional<RefusedStock>> stockAtRefusal(const QString &partId, double change);

// Every change of stocks from a list of parts (a booking here, a posting's used parts) first
// claims the parts: the parts the numbers name as the database compares them (without regard to
// case), each number given that names a part with the part's own number. On the server their rows
// are locked until the transaction ends, in ascending part number, in one statement whatever the
// list's length, so two workstations changing stocks of shared parts take them in one order and
// neither waits for a part the other holds while holding one it wants. (SQLite's write
// transaction holds the whole file.)
Result<QHash<QString, QString>> claimStocks(const QStringList &partIds);

// What a change of stocks or work orders is told when the server broke it off because another
// workstation held rows it needed (a deadlock, or a lock held too long): it was undone;
// `nothingDone` says what was not done and how to try again ("Nothing was saved; please choose
// Save again.").
QString heldElsewhereMessage(const QString &nothingDone);

// Adds each received quantity to its part's stock, all or nothing in one transaction (joining
// the caller's). Rows with nothing received are not written (a part's receipts are added up first,
// by the part they name as the database compares part numbers, so "abc" and "ABC" add up on the
// one part); a part no longer there fails the whole booking, and so does a receipt that would
// take a stock past its bound (the first such part, in part order, is told). The parts are
// claimed (claimStocks), then one statement books every part (more only where their values would
// pass what a statement binds); it adds to the stocks as they are when it runs and holds the
// bounds itself, so receipts booked on another workstation meanwhile are added to and counted.
Status saveReceipts(const QList<Receipt> &receipts);
