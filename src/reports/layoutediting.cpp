/*
 * Applies the designer's edits to a ReportLayout and builds the data-source query of a new report.
 * Object edits go through keepInside or objectSpans, both measured against printableWidth and the
 * band's height. outsideText and objectsOutside find objects that a page or band change left
 * outside, and leftOutsideMessage turns the new ones into one message. Band and group edits place
 * every band with insertBand, whose rank orders bands by kind and group level. dataSourceQuery
 * checks the picked columns and joins their tables by a breadth-first search over the fixed key
 * list kKeys.
 */
#include "reports/layoutediting.h"

#include "core/database.h"

#include <QHash>
#include <QPageSize>
#include <QRectF>
#include <QSet>
#include <algorithm>
#include <limits>

namespace LayoutEditing {

namespace {

// Smallest width and height an object can be given, in points.
constexpr double kMinimumSize = 1;
// Sums of points that stand for one place (a left edge and a width that end at the page's edge).
constexpr double kTolerance = 1e-6;

// Orders bands by the kind's value times 1000, plus the level for group headers so outer headers
// come first, and plus groups minus level for group footers so inner footers come first. With 2
// groups, header 1 ranks K+1 and header 2 ranks K+2, while footer 2 ranks F+0 and footer 1 ranks
// F+1. Footer ranks depend on the group count, so a change of that count needs the bands
// reinserted; levels must stay below 1000 to keep kinds apart.
int rankOf(const ReportBand &band, int groups)
{
    const int kind = int(band.kind) * 1000;
    if (band.kind == ReportBand::Kind::GroupHeader)
        return kind + band.level;
    if (band.kind == ReportBand::Kind::GroupFooter)
        return kind + groups - band.level;
    return kind;
}

// Inserts a band where its kind and level put it.
int insertBand(ReportLayout &layout, ReportBand band)
{
    const int groups = int(layout.groups.size());
    const int rank = rankOf(band, groups);
    // Goes past every band of lower rank, so a band lands before any of equal rank; the returned
    // index is where it now stands.
    int at = 0;
    while (at < layout.bands.size() && rankOf(layout.bands[at], groups) < rank)
        ++at;
    layout.bands.insert(at, std::move(band));
    return at;
}

void keepInside(const ReportLayout &layout, const ReportBand &band, ReportObject &o)
{
    const double width = printableWidth(layout);
    // Each upper bound is kept at least as large as the lower one, as std::clamp needs. The width
    // is clamped before the left edge, so an object widened past the right edge moves left: with
    // printable width 440, left 400 and width 108, the left edge becomes 332.
    o.width = std::clamp(o.width, kMinimumSize, std::max(kMinimumSize, width));
    o.height = std::max(o.height, kMinimumSize);
    o.x = std::clamp(o.x, 0.0, std::max(0.0, width - o.width));
    // An object taller than its band is held at top 0 (band 20, height 30 gives a bound of 0); the
    // height itself has no upper bound here.
    o.y = std::clamp(o.y, 0.0, std::max(0.0, band.height - std::min(o.height, band.height)));
}

// An object as a message names it: its kind and, where it has one, its name, else its field or
// its text.
QString objectName(const ReportObject &o)
{
    const QString kind = objectCaption(o.type);
    for (const QString &identity : {o.name, o.field, o.text}) {
        if (!identity.trimmed().isEmpty())
            return QStringLiteral("%1 \"%2\"").arg(kind, identity.trimmed());
    }
    return kind;
}

// One entry of kKeys: column aColumn of table a equals column bColumn of table b; pathTo walks
// each key in both directions.
struct Key
{
    const char *a, *aColumn, *b, *bColumn;
};

const Key kKeys[] = {
    {"tblEquipment", "EquipmentID", "tblServiceUsed", "EquipmentID"},
    {"tblServices", "ServiceID", "tblServiceUsed", "ServiceID"},
    {"tblEquipment", "EquipmentID", "tblWorkorder", "EquipmentID"},
    {"tblWorkorder", "WorkorderNo", "tblWoServiceUsed", "WorkOrderNo"},
    {"tblServices", "ServiceID", "tblServicesPart", "ServiceID"},
    {"tblPart", "PartID", "tblServicesPart", "PartID"},
    {"tblServiceUsed", "ServiceUsedID", "tblServiceUsedPart", "ServiceUsedID"},
    {"tblPart", "PartID", "tblServiceUsedPart", "PartID"},
};

// The keys from the joined tables to `table`, shortest path first (breadth-first over the keys).
QList<Key> pathTo(const QSet<QString> &joined, const QString &table)
{
    // cameBy holds, for each table reached, the key it was first reached by; the joined tables are
    // sorted so the search, and the joins it yields, come out in the same order each time.
    QHash<QString, Key> cameBy;
    QList<QString> queue(joined.begin(), joined.end());
    std::sort(queue.begin(), queue.end());
    QSet<QString> seen = joined;
    for (int i = 0; i < queue.size(); ++i) {
        const QString from = queue[i];
        if (from == table)
            break;
        for (const Key &k : kKeys) {
            const QString a = QLatin1String(k.a), b = QLatin1String(k.b);
            const QString to = from == a ? b : (from == b ? a : QString());
            if (to.isEmpty() || seen.contains(to))
                continue;
            seen.insert(to);
            cameBy.insert(to, k);
            queue << to;
        }
    }
    QList<Key> path;
    // Walks back from the target across each key's other table until it reaches a joined table,
    // which has no cameBy entry. The path is empty when the target is already joined or no keys
    // lead to it. From tblEquipment to tblPart it gives tblEquipment–tblServiceUsed,
    // tblServiceUsed–tblServiceUsedPart, then tblPart–tblServiceUsedPart.
    for (QString at = table; cameBy.contains(at);) {
        const Key k = cameBy.value(at);
        path.prepend(k);
        at = at == QLatin1String(k.a) ? QLatin1String(k.b) : QLatin1String(k.a);
    }
    return path;
}

} // namespace

QString bandCaption(const ReportBand &band)
{
    switch (band.kind) {
    case ReportBand::Kind::ReportHeader:
        return QStringLiteral("Report header");
    case ReportBand::Kind::PageHeader:
        return QStringLiteral("Page header");
    case ReportBand::Kind::GroupHeader:
        return QStringLiteral("Group header %1").arg(band.level);
    case ReportBand::Kind::Detail:
        return QStringLiteral("Detail");
    case ReportBand::Kind::GroupFooter:
        return QStringLiteral("Group footer %1").arg(band.level);
    case ReportBand::Kind::ReportFooter:
        return QStringLiteral("Report footer");
    case ReportBand::Kind::PageFooter:
        return QStringLiteral("Page footer");
    }
    return {};
}

QString objectCaption(ReportObject::Type type)
{
    using Type = ReportObject::Type;
    switch (type) {
    case Type::Text:
        return QStringLiteral("Text");
    case Type::Field:
        return QStringLiteral("Field");
    case Type::Sum:
        return QStringLiteral("Sum");
    case Type::Count:
        return QStringLiteral("Count");
    case Type::PageNumber:
        return QStringLiteral("Page number");
    case Type::Formula:
        return QStringLiteral("Formula");
    case Type::Line:
        return QStringLiteral("Line");
    case Type::Box:
        return QStringLiteral("Box");
    }
    return {};
}

double printableWidth(const ReportLayout &layout)
{
    const QPageLayout page = layout.pageLayout();
    return page.paintRect(QPageLayout::Point).width();
}

int addObject(ReportLayout &layout, int band, ReportObject object)
{
    ReportBand &b = layout.bands[band];
    keepInside(layout, b, object);
    b.objects << std::move(object);
    return int(b.objects.size()) - 1;
}

void removeObject(ReportLayout &layout, int band, int object)
{
    layout.bands[band].objects.removeAt(object);
}

void moveObject(ReportLayout &layout, int band, int object, double dx, double dy)
{
    ReportBand &b = layout.bands[band];
    ReportObject &o = b.objects[object];
    // The delta is added first and then clamped, so a drag past an edge stops at that edge.
    o.x += dx;
    o.y += dy;
    keepInside(layout, b, o);
}

void resizeObject(ReportLayout &layout, int band, int object, double width, double height)
{
    ReportBand &b = layout.bands[band];
    ReportObject &o = b.objects[object];
    o.width = width;
    o.height = height;
    keepInside(layout, b, o);
}

ObjectSpans objectSpans(const ReportLayout &layout, int band, int object)
{
    const double width = printableWidth(layout);
    const ReportBand &b = layout.bands[band];
    const ReportObject &o = b.objects[object];
    // Only an object at the top of its band may be taller than the band; below the top the height
    // is capped at what is left, so band 20 with top 5 allows up to 15.
    const double tallest =
        o.y > 0 ? std::max(kMinimumSize, b.height - o.y) : std::numeric_limits<double>::infinity();
    return {{0, std::max(0.0, width - o.width)},
            {0, std::max(0.0, b.height - std::min(o.height, b.height))},
            {kMinimumSize, std::max(kMinimumSize, width - o.x)},
            {kMinimumSize, tallest}};
}

void setObjectMeasure(ReportLayout &layout, int band, int object, Measure measure, double value)
{
    const ObjectSpans spans = objectSpans(layout, band, object);
    ReportObject &o = layout.bands[band].objects[object];
    const auto within = [value](const Span &span) {
        return std::clamp(value, span.minimum, std::max(span.minimum, span.maximum));
    };
    switch (measure) {
    case Measure::Left:
        o.x = within(spans.x);
        break;
    case Measure::Top:
        o.y = within(spans.y);
        break;
    case Measure::Width:
        o.width = within(spans.width);
        break;
    case Measure::Height:
        o.height = within(spans.height);
        break;
    }
}

QList<ObjectAt> objectsOutside(const ReportLayout &layout)
{
    QList<ObjectAt> outside;
    for (int b = 0; b < layout.bands.size(); ++b) {
        for (int o = 0; o < layout.bands[b].objects.size(); ++o) {
            if (!outsideText(layout, b, o).isEmpty())
                outside << ObjectAt{b, o};
        }
    }
    return outside;
}

QString outsideText(const ReportLayout &layout, int band, int object)
{
    const ReportBand &b = layout.bands[band];
    const ReportObject &o = b.objects[object];
    const double width = printableWidth(layout);
    QStringList says;
    // kTolerance lets a right edge that lands on the printable width only through rounding count
    // as inside.
    if (o.x < 0 || o.x + o.width > width + kTolerance)
        says << QStringLiteral("Left %1 pt and Width %2 pt end at %3 pt, past the printable "
                               "width of %4 pt.")
                    .arg(o.x)
                    .arg(o.width)
                    .arg(o.x + o.width)
                    .arg(width);
    // Only the part of the height within the band counts, so an object at top 0 taller than its
    // band is inside, while the same object at top 1 is outside.
    if (o.y < 0 || o.y + std::min(o.height, b.height) > b.height + kTolerance)
        says << QStringLiteral("Top %1 pt and Height %2 pt end at %3 pt, below the band's "
                               "height of %4 pt.")
                    .arg(o.y)
                    .arg(o.height)
                    .arg(o.y + o.height)
                    .arg(b.height);
    return says.join(QLatin1Char(' '));
}

QString leftOutsideMessage(const ReportLayout &layout, const QList<ObjectAt> &before)
{
    QStringList lines;
    // Objects are matched with `before` by band and index, so `before` must come from the same
    // band and object order; only those newly outside are listed.
    for (const ObjectAt &at : objectsOutside(layout)) {
        if (before.contains(at))
            continue;
        const ReportBand &b = layout.bands[at.band];
        lines << QStringLiteral("%1 in %2: %3")
                     .arg(objectName(b.objects[at.object]),
                          bandCaption(b),
                          outsideText(layout, at.band, at.object));
    }
    if (lines.isEmpty())
        return {};
    // One object reads "an element … its … it"; three read "3 elements … their … them".
    const bool one = lines.size() == 1;
    return QStringLiteral(
               "This change leaves %1 outside the page or %2 band:\n\n%3\n\nMove or size "
               "%4 to bring %4 back in.")
        .arg(one ? QStringLiteral("an element") : QStringLiteral("%1 elements").arg(lines.size()),
             one ? QStringLiteral("its") : QStringLiteral("their"),
             lines.join(QLatin1Char('\n')),
             one ? QStringLiteral("it") : QStringLiteral("them"));
}

int addBand(ReportLayout &layout, ReportBand::Kind kind)
{
    // Group bands are refused, since addGroup and removeGroup own them, and so is a kind the
    // layout already has; a new band is 20 points high and empty.
    if (kind == ReportBand::Kind::GroupHeader || kind == ReportBand::Kind::GroupFooter)
        return -1;
    for (const ReportBand &b : layout.bands)
        if (b.kind == kind)
            return -1;
    return insertBand(layout, ReportBand{kind, 0, 20, {}});
}

void removeBand(ReportLayout &layout, int band)
{
    const ReportBand::Kind kind = layout.bands[band].kind;
    // Group bands are ignored here with nothing returned to tell the caller.
    if (kind == ReportBand::Kind::GroupHeader || kind == ReportBand::Kind::GroupFooter)
        return;
    layout.bands.removeAt(band);
}

void addGroup(ReportLayout &layout, const QString &field, bool pageBreak)
{
    // The group is appended before its bands are inserted, so the new level and the footer ranks
    // use the new count, which puts the new footer before the outer groups' footers.
    layout.groups << ReportGroup{field, pageBreak};
    const int level = int(layout.groups.size());
    insertBand(layout, ReportBand{ReportBand::Kind::GroupHeader, level, 20, {}});
    insertBand(layout, ReportBand{ReportBand::Kind::GroupFooter, level, 20, {}});
}

void removeGroup(ReportLayout &layout, int level)
{
    // Levels count from 1; an out-of-range level changes nothing.
    if (level < 1 || level > layout.groups.size())
        return;
    layout.groups.removeAt(level - 1);
    QList<ReportBand> kept;
    for (ReportBand &b : layout.bands) {
        const bool group =
            b.kind == ReportBand::Kind::GroupHeader || b.kind == ReportBand::Kind::GroupFooter;
        // The removed group's two bands are dropped and deeper groups' bands move up one level.
        if (group && b.level == level)
            continue;
        if (group && b.level > level)
            --b.level;
        kept << std::move(b);
    }
    // Every band is reinserted because footer ranks depend on the group count, which just fell by
    // one.
    layout.bands.clear();
    for (ReportBand &b : kept)
        insertBand(layout, std::move(b));
}

const QStringList &dataSourceTables()
{
    static const QStringList tables{
        QStringLiteral("tblEquipment"),
        QStringLiteral("tblServices"),
        QStringLiteral("tblServiceUsed"),
        QStringLiteral("tblWorkorder"),
        QStringLiteral("tblWoServiceUsed"),
        QStringLiteral("tblPart"),
        QStringLiteral("tblServicesPart"),
        QStringLiteral("tblServiceUsedPart"),
    };
    return tables;
}

QString dataSourceTableCaption(const QString &table)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("tblEquipment"), QStringLiteral("Equipment")},
        {QStringLiteral("tblServices"), QStringLiteral("Services")},
        {QStringLiteral("tblServiceUsed"), QStringLiteral("Services of Units")},
        {QStringLiteral("tblWorkorder"), QStringLiteral("Work Orders")},
        {QStringLiteral("tblWoServiceUsed"), QStringLiteral("Work Order Services")},
        {QStringLiteral("tblPart"), QStringLiteral("Parts")},
        {QStringLiteral("tblServicesPart"), QStringLiteral("Parts of Services")},
        {QStringLiteral("tblServiceUsedPart"), QStringLiteral("Parts of Unit Services")},
    };
    // A table with no caption reads as its own name.
    return captions.value(table, table);
}

QStringList dataSourceColumns(const QSqlDatabase &db, const QString &table)
{
    if (!dataSourceTables().contains(table))
        return {};
    // The name is one of the fixed tables above.
    auto rows = Sql::select(db, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    return rows ? rows.value().columns() : QStringList();
}

Result<QString> dataSourceQuery(const QSqlDatabase &db, const QList<DataSourceColumn> &columns)
{
    if (columns.isEmpty())
        return SqlError{kReportFileError, QStringLiteral("Pick at least one column."), {}};
    // Counts each column name case-insensitively across all picked tables; a name used twice is
    // aliased as table_column, so tblEquipment.EquipmentID and tblServiceUsed.EquipmentID come out
    // as tblEquipment_EquipmentID and tblServiceUsed_EquipmentID.
    QHash<QString, int> uses;
    for (const DataSourceColumn &c : columns) {
        // Every column is checked before any text is built, so one unknown table or column fails
        // the whole query.
        if (!dataSourceTables().contains(c.table) || !Sql::isColumn(db, c.table, c.column))
            return SqlError{kReportFileError,
                            QStringLiteral("\"%1.%2\" is not a column of the report's tables.")
                                .arg(c.table, c.column),
                            {}};
        uses[c.column.toLower()] += 1;
    }
    QStringList selected;
    for (const DataSourceColumn &c : columns) {
        const QString alias =
            uses.value(c.column.toLower()) > 1 ? c.table + QLatin1Char('_') + c.column : c.column;
        selected << QStringLiteral("%1.%2 AS %3").arg(c.table, c.column, alias);
    }
    QString from = columns.first().table;
    QSet<QString> joined{from};
    // Tables on a path are added to joined, so a later column's table may already be joined and
    // need no path of its own.
    for (const DataSourceColumn &c : columns) {
        if (joined.contains(c.table))
            continue;
        const QList<Key> path = pathTo(joined, c.table);
        if (path.isEmpty())
            return SqlError{kReportFileError,
                            QStringLiteral("\"%1\" does not join the other tables.").arg(c.table),
                            {}};
        for (const Key &k : path) {
            // Each key joins whichever of its two tables is not yet joined; the ON text names the
            // key's columns in their stored order either way.
            const bool aJoined = joined.contains(QLatin1String(k.a));
            const QString table = QLatin1String(aJoined ? k.b : k.a);
            from += QStringLiteral(" LEFT JOIN %1 ON %2.%3 = %4.%5")
                        .arg(table,
                             QLatin1String(k.a),
                             QLatin1String(k.aColumn),
                             QLatin1String(k.b),
                             QLatin1String(k.bColumn));
            joined.insert(table);
        }
    }
    return QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + from;
}

} // namespace LayoutEditing
