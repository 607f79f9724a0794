#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "records/clsservices.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// Asks the user for the reading at which a unit's meter service was last performed, when the
// unit has no reading of that meter yet. It writes the reading through gcnMain (before the
// save's transaction begins, inside a screen's held edit when there is one) and may change the
// service's meter: countType comes back as the meter word the reading was saved under. True when
// a reading was saved. The program installs the reading dialog here; without one no reading is
// asked for.
using FirstReadingPrompt = std::function<bool(
    qint32 lngEquipmentID, qint32 lngServiceID, const QString &ServiceName, QString &CountType)>;
void setFirstReadingPrompt(FirstReadingPrompt prompt);

// The unit's first reading of a meter service (its ServiceUsedID and name): asked for through
// the installed prompt, or a reading of 0 dated today when none is given. meterWord comes back
// as the meter the reading was saved under. Writes through gcnMain, in the caller's transaction.
Status takeFirstMeterReading(qint32 equipmentId,
                             qint32 serviceUsedId,
                             const QString &serviceName,
                             QString &meterWord);

// What a screen tells of `gone` services picked from the services list that another workstation
// deleted from the library, or detached from their unit, since the list was shown: "A service
// picked no longer exists: ... It was not attached." (`notDone`: "attached", "added").
QString servicesPickedGone(qsizetype gone, const QString &notDone);

// Saves and deletes library services (tblServices) and saves units' copies (tblServiceUsed),
// through gcnMain: inside the screen's edit transaction when it holds one.
class clsServicesManager
{
public:
    // "A" inserts a new library service; when its ServiceID or JobNo is already taken, the record
    // gets a new time-stamp ServiceID and the next free JobNo and the insert runs once more (the
    // caller reads both back). "M" updates the row of ServiceID in strTableName, "tblServices"
    // or "tblServiceUsed" (any letter case); a unit's copy also takes the next date (an invalid
    // date for none), the next count and the inactive flag.
    //
    // A unit's copy with a meter rule then gets its schedule state: when the unit has no reading
    // of the meter, the first reading is asked for before the save's transaction begins (a
    // reading of 0 dated today when none is given; a meter switched in the dialog is saved) and
    // the next count becomes the latest reading plus the interval; and when no next
    // date was given, the next date is the one its rule gives now, or none while the count is not
    // reached. False after a reported failure; everything written by the call is then undone.
    bool SaveRecord(clsServices &objServices,
                    const QString &mode,
                    const QString &strTableName,
                    const QDate &nextScheduledDate = {},
                    qint32 lngEquipmentID = 0,
                    qint32 lngCount = 0,
                    quint8 bytInactive = 0);
    // Gives every unit's copy of the library service and every work-order line made from it the
    // job number; posted work (tblWOServiceUsedHistory) keeps the number it had. Both updates or
    // neither; false after a reported failure.
    bool UpdateJobNoForAllService(qint32 ServiceID, qint32 JobNo);
    // Every cost centre in key order; an unopened row set after a reported failure.
    RowSet GetCostCenterInfo();
    // "Service Used" while a unit has the library service attached, else an empty text; no value
    // when the test could not be made (ManagerSupport::firstUse).
    std::optional<QString> CanDeleteServices(qint32 lngValue);
    // Deletes the library service with its part list; units' copies are not touched.
    bool DeleteRecord(qint32 lngID);
    // The parts that the old part list tblpartused names for a service, by part number.
    RowSet GetPartUsedInfo(qint32 lngID);
    // Sets the three schedule dates of a unit's copy; an invalid date stores none.
    bool SaveServiceUsedRecord(qint32 lngServiceUsedID,
                               const QDate &lastDateScheduled,
                               const QDate &lastDatePerformed,
                               const QDate &nextScheduledDate);
};
