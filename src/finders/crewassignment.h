#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QString>
#include <optional>

// A unit as the crew re-assignment shows it.
struct UnitCrew
{
    QString unitNo;
    QString name;
    QString crewText;      // CrewText of its crew; two blanks without one
    qint64 crewId = 0;     // 0 without a crew (or when its crew row is gone)
    qint64 rowVersion = 0; // of the unit's row as it was read
};

// "number   description" (three blanks between); two blanks for no crew.
QString crewDisplayText(const QVariant &crewNumber, const QVariant &description);

// Fails (not found) for an id that names no unit.
Result<UnitCrew> loadUnitCrew(qint32 equipmentId);

// Every crew by crew number: CrewID and CrewText.
Result<RowSet> crewChoices();

// Gives the unit the crew (0: none): logs the change in the crew history with the crew's number
// and description, read from its row, and sets the unit's CrewID, both or neither. A crew id
// that names no crew is refused before anything is written. With the version the unit was read
// at (`loaded`), a unit that another user saved since is refused with the stale-save message
// and nothing is written. A failure is reported; false then.
bool assignUnitCrew(qint32 equipmentId, qint64 crewId, std::optional<qint64> loaded = std::nullopt);
