#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QList>
#include <QString>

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

// Adds each received quantity to its part's stock, all or nothing in one transaction (joining
// the caller's). Rows with nothing received are not written; a part no longer there fails the
// whole booking, and so does a receipt that would take a stock past its bound. Each statement
// adds to the stock as it is when it runs and holds the bound itself, so receipts booked on
// another workstation meanwhile are added to and counted.
Status saveReceipts(const QList<Receipt> &receipts);
