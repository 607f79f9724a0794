#pragma once

#include "core/rowset.h"
#include "records/clsemployee.h"

#include <QString>

// Saves, lists and deletes employees, through gcnMain: inside the screen's edit transaction when
// it holds one. Employees have no use test.
class clsEmployee_Manager
{
public:
    // "A" inserts the employee under the trimmed prEmployeeID; "M" updates the row of
    // prEmployeeOldID (over the version read, when the record has one) and may renumber it, in
    // which case the users that name the old number are moved to the new one in the same
    // transaction. State, country and position must hold whole numbers. False after a reported
    // failure, with nothing written.
    bool SaveRecord(const clsEmployee &objEmployee, const QString &strMode);
    // Every employee by employee number; an unopened row set after a reported failure.
    RowSet getEmployeeInfo();
    bool DeleteRecord(const QString &strEmployeeID);
    // Every site and every crew in key order.
    RowSet GetSiteInfo();
    RowSet GetCrewInfo();
};
