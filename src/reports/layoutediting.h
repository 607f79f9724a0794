#pragma once

#include "core/result.h"
#include "reports/reportlayout.h"

#include <QSqlDatabase>
#include <QStringList>

// Changes the report designer makes to a layout. Each keeps the layout one the engine accepts:
// bands in their order, group bands for declared groups, objects inside their band.
namespace LayoutEditing {

// The band kind's name as the designer shows it ("Page header", "Group header 1", ...).
QString bandCaption(const ReportBand &band);
// The object kind's name as the designer shows it ("Text", "Page number", ...).
QString objectCaption(ReportObject::Type type);

// Adds an object to a band, placed inside it; returns its index in the band.
int addObject(ReportLayout &layout, int band, ReportObject object);
void removeObject(ReportLayout &layout, int band, int object);
// Moves an object by (dx, dy) and keeps it inside its band (left of the page's printable width,
// top within the band's height).
void moveObject(ReportLayout &layout, int band, int object, double dx, double dy);
// Sets an object's size; never below 1 point.
void resizeObject(ReportLayout &layout, int band, int object, double width, double height);

// The values from `minimum` to `maximum` one of an object's place and size can be given.
struct Span
{
    double minimum = 0;
    double maximum = 0;
};
// What each of an object's place and size can be given with the other three as they are, so
// that the object stays inside the printable width and its band as it is typed: a left edge
// up to the printable width less the width, a width up to the printable width less the left
// edge, a top up to the band's height less the object's (0 for an object taller than its band),
// a height up to the band's height less the top (no bound at the top of the band, where an
// object may be taller than its band). Sizes are at least 1 point.
struct ObjectSpans
{
    Span x, y, width, height;
};
ObjectSpans objectSpans(const ReportLayout &layout, int band, int object);

// One of an object's place and size, as the designer's boxes give them.
enum class Measure { Left, Top, Width, Height };
// Gives an object one of its place and size, brought to the nearer end of its span (objectSpans)
// when it lies beyond. The other three stay as they are: an object that a change of its page or
// band left outside stands where it was left until it is moved in.
void setObjectMeasure(ReportLayout &layout, int band, int object, Measure measure, double value);

// An object of a layout: its band and its place in the band.
struct ObjectAt
{
    int band = 0;
    int object = 0;
    bool operator==(const ObjectAt &) const = default;
};
// The objects that stand outside the page's printable width or below their band's foot (an
// object at the top of its band may be taller than the band).
QList<ObjectAt> objectsOutside(const ReportLayout &layout);
// Where an object stands outside the page or its band, in words ("Left 400 pt and Width 108 pt
// end at 508 pt, past the printable width of 440 pt."); empty when it stands inside.
QString outsideText(const ReportLayout &layout, int band, int object);
// What a change of the page or of a band's height says of the objects it left outside that stood
// inside before it (`before`: objectsOutside() before the change), each named with where it
// stands; empty when it left none outside.
QString leftOutsideMessage(const ReportLayout &layout, const QList<ObjectAt> &before);

// The printable width of the page in points (paper less the margins).
double printableWidth(const ReportLayout &layout);

// Adds a band of a kind that is not there yet, in its place; -1 when the layout has it already
// (group bands come with their group).
int addBand(ReportLayout &layout, ReportBand::Kind kind);
// Removes a band and its objects; a group's bands go with removeGroup.
void removeBand(ReportLayout &layout, int band);
// Adds the innermost group on `field` with its header and footer (the footer holding nothing).
void addGroup(ReportLayout &layout, const QString &field, bool pageBreak);
// Removes group `level` (from 1) with its bands; inner groups move out by one level.
void removeGroup(ReportLayout &layout, int level);

// The tables a new report reads, the keys that join them.
const QStringList &dataSourceTables();
// The name a user reads for one of those tables ("Work Order Services" for tblWoServiceUsed).
QString dataSourceTableCaption(const QString &table);
// The columns of one of those tables, as the schema spells them; empty for another table.
QStringList dataSourceColumns(const QSqlDatabase &db, const QString &table);
struct DataSourceColumn
{
    QString table;
    QString column;
};
// A SELECT of the picked columns: the first column's table first, every other table joined to
// the ones before along the known keys (LEFT JOIN; tables on the way are joined as well). Each
// column is named by itself, or by table and column where two tables give the same name.
// Tables and columns are checked against the schema; nothing else reaches the text.
Result<QString> dataSourceQuery(const QSqlDatabase &db, const QList<DataSourceColumn> &columns);

} // namespace LayoutEditing
