#pragma once

#include "records/clsequipment.h"

#include <QString>
#include <optional>

// Saves and deletes units of equipment through gcnMain, inside the equipment screen's edit
// transaction when it holds one.
class clsEquipment_Manager
{
public:
    // "A" inserts the unit with all its columns; when its EquipmentID is already taken, the
    // record gets a new time-stamp key and the insert runs once more, so the caller reads
    // EquipmentID back after a true result. "M" updates the unit of EquipmentID and never
    // changes the key. False after a reported failure, with nothing written and the record's
    // key as it was.
    bool SaveRecord(clsEquipment &objEquipment, const QString &strMode);
    // Deletes the unit with everything held for it (depreciation, crew history, service history
    // with its parts, attached services with their parts, parts, readings, pictures, document
    // names and scans) in one transaction, then its document folder. A delete that joins a
    // transaction the caller holds leaves the folder to the caller, who removes it with
    // RemoveDocumentFolder once its commit succeeded. False after a reported failure, with
    // nothing deleted.
    bool DeleteRecord(qint32 lngEquipmentID);
    // "WorkOrder" while a work order names the unit, else an empty text; no value when the test
    // could not be made (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteEquipment(qint32 lngValue);

    // Removes the unit's document folder with its files: only regular files in the folder, and
    // only when neither it nor "Doc" is a link. A folder that is a link is told and left alone;
    // a folder that cannot be removed (a file in use, a link or a folder in it) is left in place
    // with a message naming it.
    static void RemoveDocumentFolder(qint32 lngEquipmentID);
    static QString DocumentFolder(qint32 lngEquipmentID);
};
