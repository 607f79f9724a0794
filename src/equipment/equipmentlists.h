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

// The unit's lists read together: while one is in scope on the thread, read() of the services,
// parts, readings, pictures, documents or depreciation of its unit gives the rows it read, each
// list once, instead of a statement of its own. The screen holds one while its pages show a unit,
// so that showing a unit reads those six lists in one statement (none for the id 0). A failed read
// is reported once and leaves the lists without rows.
class ReadTogether
{
public:
    explicit ReadTogether(qint32 equipmentId);
    ~ReadTogether();
    ReadTogether(const ReadTogether &) = delete;
    ReadTogether &operator=(const ReadTogether &) = delete;
};

} // namespace EquipmentLists
