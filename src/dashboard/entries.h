#pragma once

#include <QString>
#include <functional>

// The entry procedures of other modules that the dashboard opens: the program installs each one
// by name when its screen is part of it. A control whose entry is not installed is disabled.
void setDashboardEntry(const QString &name, std::function<void()> entry);
std::function<void()> dashboardEntry(const QString &name);

// The work-order screen's two entries, shown modally: on its print page with a unit selected
// (empty: none), and on its record-work page with a work order selected (0: none).
struct WorkOrderEntries
{
    std::function<void(const QString &unitNo)> showPrintWorkorder;
    std::function<void(qint32 workOrderNo)> showCompleteWorkorder;
};
void setWorkOrderEntries(WorkOrderEntries entries);
const WorkOrderEntries &workOrderEntries();
