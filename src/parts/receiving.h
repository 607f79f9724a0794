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
// Adds each received quantity to its part's stock, all or nothing in one transaction (joining
// the caller's). Rows with nothing received are not written; a part no longer there fails the
// whole booking.
Status saveReceipts(const QList<Receipt> &receipts);
