#pragma once

// A price typed into one part line of the fleet, saved as the screens save it (each save a
// transaction of its own, over the version the list read), on whichever engine the connections
// reach: through the program's one-row save, which changes the row only while its key names one
// row (`bound`), or the same update without that bound, as the program sent it before.

#include "benchmain.h"

#include "core/database.h"
#include "workorders/worklines.h"

#include <benchmark/benchmark.h>

inline void savePartLinePrices(benchmark::State &state, bool bound)
{
    const QVariantList partLine =
        mustRun(Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT ServiceUsedID, WoPartUsedID, RowVersion FROM "
                                           "tblWoPartUsed ORDER BY WoPartUsedID LIMIT 1")))
            .rows()
            .value(0);
    const qint64 line = partLine.value(0).toLongLong();
    const qint64 key = partLine.value(1).toLongLong();
    qint64 version = partLine.value(2).toLongLong();
    double price = 1;
    for (auto _ : state) {
        price += 0.01;
        if (bound) {
            if (const Status saved =
                    WorkOrderLines::updateWorkorderPartPrice(line, key, price, version);
                !saved)
                exitOnBenchFailure(saved.error());
        } else {
            mustRun(Sql::execute(gcnMain.db(),
                                 QStringLiteral("UPDATE tblWoPartUsed SET Price = ?, RowVersion = "
                                                "RowVersion + 1 WHERE WoPartUsedID = ? AND "
                                                "RowVersion = ?"),
                                 {price, key, version}));
        }
        ++version;
    }
}
