#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QList>
#include <QString>
#include <optional>

// The services list: the service library (tblServices) or the services attached to one unit
// (tblServiceUsed), and what the picker hands back to its callers.

// Which list the ids of a pick come from: "SL" library services (ServiceID), "EL" a unit's
// attached services (ServiceUsedID).
enum class ServiceListKind { Library, Unit };
QString serviceListKindText(ServiceListKind kind);
// "SL" or "EL" in any letter case; anything else is no kind.
std::optional<ServiceListKind> serviceListKindOf(const QString &text);

// What the picker hands back: the ticked ids in the order the grid showed them, the list they
// came from and the unit (the caller's, or the one the user chose; for "EL" the unit whose
// services were listed). No ids after Return or a close.
struct ServicesPick
{
    QList<qint64> ids;
    ServiceListKind kind = ServiceListKind::Library;
    qint32 unitId = 0;

    // The id text: the ids as whole numbers joined by ", ".
    QString idText() const;
};

// The library service ids a caller already holds, as it writes them: whole numbers separated by
// commas (blanks around them allowed). A blank text gives none; anything else is an error, so
// nothing is left out or picked on a guess.
Result<QList<qint64>> parseServiceIdList(const QString &text);

// The list's rows, in key order: "Service ID", "Service No", Name, Crew (the crew number, three
// blanks and its description; empty without a crew), "Cost Center", Interval, RenewalOn ("Work
// Order Completion", "Service Original Scheduled" or empty), SeparateWo, "Budgeted Hrs", "Labor
// Cost". A unit's list leaves out the services copied from an excluded library service.
Result<RowSet> servicesList(ServiceListKind kind, qint32 unitId, const QList<qint64> &excluded);

// A unit's number and name; no value when the unit has no row.
struct UnitCaption
{
    QString unitNo;
    QString name;
};
Result<std::optional<UnitCaption>> unitCaptionOf(qint32 equipmentId);

// An attached service's unit name, unit number and service name; no value when the service has
// no row.
struct AttachedServiceCaption
{
    QString equipmentName;
    QString unitNo;
    QString serviceName;
};
Result<std::optional<AttachedServiceCaption>> attachedServiceCaptionOf(qint32 serviceUsedId);
