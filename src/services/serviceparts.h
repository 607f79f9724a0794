#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "parts/partselection.h"
#include "services/servicerecords.h"

#include <QStringList>

// The parts a service needs and what they cost: the rows of tblServicesPart (a library service)
// or tblServiceUsedPart (a unit's copy) of one service. Every write runs on gcnMain and joins the
// service screen's edit transaction, so the screen's Save keeps it and its Revert drops it.
namespace ServiceParts {

// The parts table of the target: tblServicesPart or tblServiceUsedPart.
QString partTable(const Services::Target &target);

// "Part Number", "Description", "Qty Req", "Price" of the service's parts, by part number.
Result<RowSet> partList(const Services::Target &target);
// The sum of quantity times price, rounded to two decimals; 0 without parts.
Result<double> partCost(const Services::Target &target);
// The picker's exclusion list of the parts listed: each number in single quotes (inner quotes
// doubled), joined by a comma and a blank.
QString exclusionList(const QStringList &partIds);

// One row per picked part, with its quantity, price and supplier, all or nothing.
Status addParts(const Services::Target &target, const QList<PartPick> &picks);
Status removePart(const Services::Target &target, const QString &partId);
// Writes one part row's quantity and price.
Status
savePartRow(const Services::Target &target, const QString &partId, double quantity, double price);

} // namespace ServiceParts
