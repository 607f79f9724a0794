#pragma once

#include "masterdata/recordmachine.h"

#include <QList>
#include <QString>
#include <optional>

// The straight-line depreciation table of a unit: one row per year of its life, from the
// acquisition year on, with the year's depreciation, the sum so far and the value left.
namespace Depreciation {

// The texts of the tab's inputs as the screen shows them.
struct Inputs
{
    QString purchaseYear; // the acquisition-year label, empty without an acquisition date
    QString totalCost;
    QString salvageValue;
    QString assetYears;
};

// Why the inputs cannot be used: the message (an input left blank tells it as every required
// field does), and the control that takes the focus (empty for none).
struct Refusal
{
    RecordMessage message;
    QString focus;
};

struct Row
{
    int endOfYear = 0;
    double annual = 0;
    double accumulated = 0;
    double book = 0;
};

// The values a table is computed from, read from the inputs.
struct Values
{
    int year = 0;
    double totalCost = 0;
    double salvageValue = 0;
    int lifeYears = 0;
};

// The input checks, in order; the first that fails is returned. The values are compared as
// typed, unrounded, and the same values make the table.
std::optional<Refusal> ValidationDepreciation(const Inputs &inputs);
// The inputs read as numbers; call after ValidationDepreciation passed.
Values valuesOf(const Inputs &inputs);

// The table: the annual depreciation is (total - salvage) / life, accumulated as a running sum;
// no rows for a life of 0.
QList<Row> schedule(const Values &values);

// Replaces the unit's stored table by `rows` on gcnMain, all or nothing: inside the screen's
// open edit as a savepoint, else as a transaction of its own. False after a reported failure,
// with the old table as it was.
bool replaceTable(qint32 equipmentId, const QList<Row> &rows);

} // namespace Depreciation
