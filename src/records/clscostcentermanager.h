#pragma once

#include "core/rowset.h"
#include "records/clscostcenter.h"

#include <QString>
#include <optional>

// Lists, saves, deletes and use-tests cost centres, through gcnIndicator.
class clsCostCenterManager
{
public:
    // Every cost centre in key order; an unopened row set after a reported failure.
    RowSet GetCostCenterInfo();
    // "A" inserts and gives the record its new CostCenterID; "M" updates the row of CostCenterID.
    bool SaveRecord(clsCostCenter &objCostCenter, const QString &mode);
    bool DeleteRecord(qint32 lngID);
    // The largest CostCenterID plus 1 (1 for an empty table); 0 after a reported failure, also
    // when the next number would not fit the 16 bits the id is held in.
    qint32 GenrateID();
    // "Services" while a library service names the cost centre, else an empty text; no value when
    // the test could not be made (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteCostCenter(qint32 lngValue);
};
