#pragma once

#include "records/clslocation.h"

#include <QString>
#include <optional>

// Saves, deletes and use-tests locations. Writes through gcnIndicator, so its work is committed
// at once and survives a rollback of the data transaction.
class clsLocation_Manager
{
public:
    // "A" inserts the location and gives the record its new LocationID; "M" updates the row of
    // prLocationID. False after a reported failure (a row that no longer exists included).
    bool SaveRecord(clsLocation &objLocation, const QString &strMode);
    bool DeleteRecord(qint32 lngLocationID);
    // "Equipment" while a unit stands at the location, else an empty text; no value when the
    // test could not be made (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteLocation(qint32 lngValue);
};
