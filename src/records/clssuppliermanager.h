#pragma once

#include "records/clssupplier.h"

#include <QString>
#include <optional>

// Saves, deletes and use-tests suppliers, through gcnMain: inside the data transaction when one
// is open.
class clsSupplier_Manager
{
public:
    // "A" inserts the supplier under the prSupplierID the screen made; "M" updates the row of
    // prSupplierID, never the key, and only while the row still has the RowVersion the record
    // carries (when it carries one). The state must hold a whole number. False after a reported
    // failure, with nothing written.
    // A new supplier whose number another workstation took meanwhile takes the next free one;
    // `objSupplier` then holds it.
    bool SaveRecord(clsSupplier &objSupplier, const QString &strMode);
    // Deletes the supplier; rows that name it are not touched.
    bool DeleteRecord(qint32 lngSupplierId);
    // "Equipment" or "Part" for the first that names the supplier, else an empty text; no value
    // when a test could not be made (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteSupplier(qint32 lngValue);
};
