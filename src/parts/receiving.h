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
    QString part; // the part's own number
};
Result<std::optional<RefusedStock>> stockAtRefusal(const QString &partId, double change);

// Adds each received quantity to its part's stock, all or nothing in one transaction (joining
// the caller's). Rows with nothing received are not written (a part's receipts are added up first,
// by the part they name as the database compares part numbers, so "abc" and "ABC" add up on the
// one part); a part no longer there fails the whole booking, and so does a receipt that would
// take a stock past its bound (the first such part, in part order, is told). The parts are
// claimed (claimStocks, records/claims.h), then one statement books every part (more only where
// their values would pass what a statement binds); it adds to the stocks as they are when it runs
// and holds the bounds itself, so receipts booked on another workstation meanwhile are added to and
// counted.
Status saveReceipts(const QList<Receipt> &receipts);
