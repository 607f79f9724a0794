#pragma once

#include "records/clsindicator.h"

#include <QString>
#include <optional>

// Saves, deletes and use-tests lookup-list items, through gcnIndicator.
class clsIndicatorManager
{
public:
    // "M" updates the item of ItemID (over the version read, when the record has one); "A"
    // inserts it and gives the record its new ItemID.
    bool SaveRecord(clsIndicator &objIndicator, const QString &mode);
    // Deletes the one item; items under it are not touched (the use test refuses while they exist).
    bool DeleteRecord(qint32 lngID);
    // An empty text when the item may be deleted, else the name of the first place that uses it:
    // "Model/State" for an item with items under it, then the lookup columns of employees, units,
    // parts, sites and suppliers; no value when a test could not be made
    // (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteIndicator(qint32 lngValue);
    // True when items hang under the value, that is when the item may NOT be deleted; no value
    // when the test cannot be made, which is reported.
    std::optional<bool> CanDeleteParent(qint32 Value);
    // Whether another item under the parent (any item but lngExceptItemID; 0 excepts none)
    // has this name, both trimmed and compared without regard to letter case. Nothing when the
    // test cannot be made, which is reported.
    std::optional<bool>
    IsNameTaken(qint32 lngParentID, const QString &strName, qint32 lngExceptItemID);
};
