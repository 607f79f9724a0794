#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "records/clspart.h"

#include <QString>
#include <optional>

// Lists, saves, deletes and use-tests parts, through gcnMain: inside the part screen's edit
// transaction when it holds one.
class clsPartManager
{
public:
    // Every part by part number; an unopened row set after a reported failure.
    RowSet GetPartInfo();
    // The rows of the superseded category table.
    RowSet GetPartCategoryInfo();
    // Every supplier by name.
    RowSet GetSupplierInfo();
    // "A" inserts the part under its trimmed number; "M" updates the row of PartOldID and may
    // renumber it. Inactive and TrackInventory must hold "0" or "1" (any whole number). False
    // after a reported failure, with nothing written.
    bool SaveRecord(const clsPart &objPart, const QString &mode);
    bool DeleteRecord(const QString &lngID);
    // The first of "Equipment", "Services", "ServiceUsed Part", "WorkOrder" whose part lists
    // hold the part number, else an empty text; no value when a test could not be made
    // (ManagerSupport::firstUse). Posted history does not keep a part.
    std::optional<QString> CanDeletePart(const QString &strValue);
    // Removes the part lines that have no part number (NULL or empty) from the part table and the
    // five tables of part lines, one table after the other; a line without a part number cannot
    // be shown or used anywhere. A failure ends the clean-up and is handed back, the tables
    // already cleaned staying cleaned.
    Status RemoveLinesWithoutPartNumber();
};
