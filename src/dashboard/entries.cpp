/*
 * Holds the installed dashboard entries in a name-keyed map and the work-order entries in one
 * struct, both statics made on first use.
 */
#include "dashboard/entries.h"

#include <QMap>

namespace {

QMap<QString, std::function<void()>> &entries()
{
    static QMap<QString, std::function<void()>> map;
    return map;
}

WorkOrderEntries &workOrders()
{
    static WorkOrderEntries e;
    return e;
}

} // namespace

void setDashboardEntry(const QString &name, std::function<void()> entry)
{
    // An empty function uninstalls the name; an unknown name gives back an empty function.
    if (entry)
        entries().insert(name, std::move(entry));
    else
        entries().remove(name);
}

std::function<void()> dashboardEntry(const QString &name)
{
    return entries().value(name);
}

void setWorkOrderEntries(WorkOrderEntries e)
{
    workOrders() = std::move(e);
}

const WorkOrderEntries &workOrderEntries()
{
    return workOrders();
}
