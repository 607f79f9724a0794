#pragma once

#include <QString>

// The entry procedures of the master-data screens. Each builds its screen, shows it modally over
// the active window and returns when it has closed.

// Cost centres. Mode "A" opens on a new cost centre; any other mode on the cost centre
// lngCostCenterID, or on the first one when there is no such cost centre (0 opens on the first).
void ShowCostCenterDetail(const QString &strMode, qint32 lngCostCenterID);

// Crews. Mode "A" opens on a new crew; any other mode on the crew lngCrewID, or on the first one
// when there is no such crew (0 opens on the first).
void ShowCrewDetail(const QString &strMode, qint32 lngCrewID);

// Sites. Mode "A" opens on a new site; any other mode on the site lngSiteId, or on the first one
// when there is no such site (0 opens on the first).
void showSiteDetail(const QString &strMode, qint32 lngSiteId);

// Locations. Mode "A" opens on a new location; any other mode on the location lngLocationID, or
// on the first one when there is no such location (0 opens on the first).
void ShowLocationDetail(const QString &strMode, qint32 lngLocationID);

// Employees. Mode "A" opens on a new employee; any other mode on the employee lngEmployeeID, or
// on the first employee when there is no such employee. Returns the number of the employee shown
// when the screen closed ("" without employees).
QString ShowEmployeeDetail(const QString &strMode, const QString &lngEmployeeID = {});

// Suppliers. Mode "A" opens on a new supplier; any other mode on the supplier lngSupplierId, or
// on the first one when there is no such supplier. Returns the key of the supplier shown when the
// screen closed; without suppliers, lngSupplierId as passed (0 when the screen opened to add).
qint32 ShowSupplierDetail(const QString &strMode, qint32 lngSupplierId = 0);

// The lookup-list editor on the list lngParentID (a list id, 1 and 3 to 17), positioned on the
// item lngItemID when it is among the items shown (0: the first). For the cascaded lists:
// strSubParent names the parent whose items are shown (its name, or its id as text; "" for the
// parent of lngItemID); for models, lngMainParentId is the equipment type whose makes are the
// possible parents, and blnISEmake takes the engine makes instead. Returns when the editor has
// closed; the caller reloads its own list.
void ShowIndicatorDetail(qint32 lngParentID,
                         qint32 lngItemID = 0,
                         const QString &strSubParent = {},
                         qint32 lngMainParentId = 0,
                         bool blnISEmake = false);
