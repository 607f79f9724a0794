#pragma once

#include "core/rowset.h"

#include <QDate>
#include <QList>
#include <QString>

// The lists held for a unit that share the equipment screen: services, service history, parts,
// meter readings, pictures, documents and depreciation. Each reads the rows of one unit (the id
// 0, which no unit has, reads none); the service history only the lines completed within the
// range.
namespace EquipmentLists {

enum class Kind { Services, ServiceHistory, Parts, Counts, Pictures, Documents, Depreciation };

struct ListInfo
{
    Kind kind;
    const char *grid;         // the grid's control name, under which its layout is stored
    bool keepsLayout;         // its column layout is stored when the screen closes
    const char *addButton;    // nullptr for a list without one
    const char *deleteButton; // nullptr for a list without one
};
const QList<ListInfo> &lists();

struct Range
{
    QDate from;
    QDate to;
};

// The statement that reads one list, the unit's id (and for the history the range) bound.
QString statement(Kind kind);

// The unit's rows of one list, packed as the grid binds them (no value is made until it is
// shown); no rows after a reported failure.
PackedRows read(Kind kind, qint32 equipmentId, const Range &history = {});

} // namespace EquipmentLists
