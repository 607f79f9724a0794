#pragma once

#include "core/rowset.h"
#include "records/clscrew.h"

#include <QString>
#include <optional>

// Lists, saves, deletes and use-tests crews, through gcnIndicator.
class clsCrewManager
{
public:
    // Every crew in key order; an unopened row set after a reported failure.
    RowSet GetCrewInfo();
    // "A" inserts and gives the record its new CrewID; "M" updates the row of CrewID. A crew
    // number that is not a whole number is refused as a type mismatch, a number that another
    // crew holds (a new one, or one given to a crew that had another) is told as taken.
    bool SaveRecord(clsCrew &objCrew, const QString &mode);
    bool DeleteRecord(qint32 lngID);
    // The first of "Services", "ServiceUsed", "Employee", "Equipment" that names the crew, else
    // an empty text; no value when a test could not be made (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteCrew(qint32 lngValue);
};
