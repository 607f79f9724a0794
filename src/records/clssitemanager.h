#pragma once

#include "core/rowset.h"
#include "records/clssite.h"

#include <QString>
#include <optional>

// Lists, saves, deletes and use-tests sites, through gcnIndicator.
class clsSiteManager
{
public:
    // Every site in key order; an unopened row set after a reported failure.
    RowSet GetSiteInfo();
    // "A" inserts and gives the record its new SiteId; "M" updates the row of SiteId. A state
    // that is not a whole number is refused as a type mismatch.
    bool SaveRecord(clsSite &objSite, const QString &mode);
    bool DeleteRecord(qint32 lngID);
    // The first of "tblLocation", "tblEquipment", "tblEmployee" that names the site, else an
    // empty text; no value when a test could not be made (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteSite(qint32 lngValue);
};
