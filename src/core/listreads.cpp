#include "core/listreads.h"

#include "core/database.h"
#include "core/typingrules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Sql {

namespace {

// The lengths a short list is padded to: a read keeps at most this many statement texts a list.
constexpr qsizetype kMarkCounts[] = {1, 2, 4, 8, 16, 32, 64, kMostListMarks};

qsizetype paddedCount(qsizetype count)
{
    for (qsizetype padded : kMarkCounts) {
        if (count <= padded)
            return padded;
    }
    return count;
}

// The items padded by repeating the first, which changes no IN or NOT IN (never with NULL, which
// would).
QVariantList padded(const QVariantList &items)
{
    QVariantList out = items;
    const qsizetype count = paddedCount(items.size());
    while (out.size() < count)
        out << items.first();
    return out;
}

// A text no database stores equals no stored value: such items are left out.
QVariantList storable(const QVariantList &items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::QString &&
            !Typing::unstorableValue(item.toString()).isEmpty())
            continue;
        out << item;
    }
    return out;
}

QString serverType(ListItems kind)
{
    switch (kind) {
    case ListItems::Numbers:
        return QStringLiteral("BIGINT");
    case ListItems::Texts:
        return QStringLiteral("CITEXT");
    case ListItems::Reals:
        return QStringLiteral("DOUBLE PRECISION");
    case ListItems::Dates:
        break;
    }
    return QStringLiteral("TEXT");
}

// A text as a JSON string: a quote, a backslash and the control characters escaped.
void appendJsonText(QString &json, const QString &text)
{
    json += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            json += QLatin1Char('\\');
            json += c;
        } else if (c.unicode() < 0x20) {
            json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            json += c;
        }
    }
    json += QLatin1Char('"');
}

void appendJsonValue(QString &json, const QVariant &item)
{
    switch (item.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        json += item.toString();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // What JSON has no number for (an infinity, a NaN) equals no stored value either.
        json += std::isfinite(item.toDouble()) ? QString::number(item.toDouble(), 'g', 17)
                                               : QStringLiteral("null");
        return;
    default:
        if (item.isNull())
            json += QStringLiteral("null");
        else
            appendJsonText(json, item.toString());
        return;
    }
}

// The items as one JSON array, written directly (a thousand part numbers through QJsonArray took
// a tenth of a receiving save's time).
QString jsonOf(const QVariantList &items)
{
    QString json;
    json.reserve(items.size() * 12 + 2);
    json += QLatin1Char('[');
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        appendJsonValue(json, items.at(i));
    }
    json += QLatin1Char(']');
    return json;
}

// A long list as the read of one column, bound as one JSON array.
QString longList(const QSqlDatabase &db, ListItems kind)
{
    if (isServer(db))
        return QStringLiteral("SELECT CAST(l.value AS %1) FROM "
                              "jsonb_array_elements_text(CAST(? AS JSONB)) AS l(value)")
            .arg(serverType(kind));
    return QStringLiteral("SELECT value FROM json_each(?)");
}

ListPart listCondition(const QSqlDatabase &db,
                       const QString &expression,
                       const QVariantList &given,
                       ListItems kind,
                       const QString &op)
{
    const QVariantList items = storable(given);
    if (items.isEmpty())
        return {op == QLatin1String("IN") ? QStringLiteral("(0 = 1)") : QStringLiteral("(1 = 1)"),
                {}};
    if (items.size() > kMostListMarks)
        return {QStringLiteral("%1 %2 (%3)").arg(expression, op, longList(db, kind)),
                {jsonOf(items)}};
    const QVariantList marks = padded(items);
    return {QStringLiteral("%1 %2 (%3)").arg(expression, op, placeholders(marks.size())), marks};
}

// Ranges bound as one JSON array of [first, last] pairs, read once as a table `alias` with the
// columns first_number and last_number (on SQLite the LIMIT keeps the table from being merged into
// the statement, which would read the array again for every row it is joined to).
QString rangeTable(const QSqlDatabase &db, const QString &alias)
{
    if (isServer(db))
        return QStringLiteral("(SELECT CAST(e.item ->> 0 AS BIGINT) AS first_number, "
                              "CAST(e.item ->> 1 AS BIGINT) AS last_number FROM "
                              "jsonb_array_elements(CAST(? AS JSONB)) AS e(item)) AS %1")
            .arg(alias);
    return QStringLiteral("(SELECT CAST(json_extract(e.value, '$[0]') AS INTEGER) AS first_number, "
                          "CAST(json_extract(e.value, '$[1]') AS INTEGER) AS last_number FROM "
                          "json_each(?) AS e LIMIT -1) AS %1")
        .arg(alias);
}

// More ranges than are written out: the source's numbers in them, read once (each range a search
// of the source's index where it has one, else the source read once against the ranges).
ListPart longRanges(const QSqlDatabase &db,
                    const QString &expression,
                    const QList<NumberRange> &ranges,
                    const RangeSource &source)
{
    QString pairs = QStringLiteral("[");
    for (const NumberRange &r : ranges)
        pairs += QStringLiteral("[%1,%2],").arg(r.first).arg(r.last);
    pairs.back() = QLatin1Char(']');
    return {QStringLiteral("%1 IN (SELECT s.%2 FROM %3 JOIN %4 AS s ON s.%2 >= r.first_number "
                           "AND s.%2 <= r.last_number)")
                .arg(expression, source.column, rangeTable(db, QStringLiteral("r")), source.table),
            {pairs}};
}

// The single numbers of the ranges, each once in ascending order, but those inside a span (the
// disjoint ranges of more than one number).
QList<qint64> numbersOutside(const QList<NumberRange> &ranges, const QList<NumberRange> &spans)
{
    QList<qint64> points;
    for (const NumberRange &r : ranges) {
        if (r.first == r.last)
            points << r.first;
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    points.removeIf([&spans](qint64 n) {
        const auto after =
            std::upper_bound(spans.cbegin(), spans.cend(), n, [](qint64 v, const NumberRange &r) {
                return v < r.first;
            });
        return after != spans.cbegin() && n <= std::prev(after)->last;
    });
    return points;
}

} // namespace

ListPart
inList(const QSqlDatabase &db, const QString &expression, const QVariantList &items, ListItems kind)
{
    return listCondition(db, expression, items, kind, QStringLiteral("IN"));
}

ListPart inList(const QSqlDatabase &db, const QString &expression, const QList<qint64> &numbers)
{
    return inList(db, expression, listValues(numbers), ListItems::Numbers);
}

ListPart inList(const QSqlDatabase &db, const QString &expression, const QStringList &texts)
{
    return inList(db, expression, listValues(texts), ListItems::Texts);
}

ListPart notInList(const QSqlDatabase &db,
                   const QString &expression,
                   const QVariantList &items,
                   ListItems kind)
{
    return listCondition(db, expression, items, kind, QStringLiteral("NOT IN"));
}

QList<NumberRange> disjointRanges(QList<NumberRange> ranges)
{
    ranges.removeIf([](const NumberRange &r) { return r.first > r.last; });
    std::sort(ranges.begin(), ranges.end(), [](const NumberRange &a, const NumberRange &b) {
        return a.first < b.first;
    });
    QList<NumberRange> merged;
    for (const NumberRange &r : ranges) {
        if (!merged.isEmpty()) {
            NumberRange &last = merged.last();
            const bool touches =
                last.last == std::numeric_limits<qint64>::max() || r.first <= last.last + 1;
            if (touches) {
                last.last = std::max(last.last, r.last);
                continue;
            }
        }
        merged << r;
    }
    return merged;
}

ListPart inRanges(const QSqlDatabase &db,
                  const QString &expression,
                  const QList<NumberRange> &ranges,
                  const RangeSource &source)
{
    QList<NumberRange> spans;
    for (const NumberRange &r : ranges) {
        if (r.first < r.last)
            spans << r;
    }
    spans = disjointRanges(spans);
    const QList<qint64> points = numbersOutside(ranges, spans);
    if (points.isEmpty() && spans.isEmpty())
        return {QStringLiteral("(0 = 1)"), {}};
    QStringList terms;
    ListPart out;
    const auto add = [&terms, &out](const ListPart &part) {
        terms << part.sql;
        out.binds << part.binds;
    };
    if (!points.isEmpty())
        add(inList(db, expression, points));
    if (spans.size() > kMostListMarks) {
        add(longRanges(db, expression, spans, source));
    } else if (!spans.isEmpty()) {
        const qsizetype count = paddedCount(spans.size());
        for (qsizetype n = 0; n < count; ++n) {
            const NumberRange &r = spans.at(n < spans.size() ? n : 0);
            add({QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(expression), {r.first, r.last}});
        }
    }
    out.sql = terms.size() == 1
                  ? terms.first()
                  : QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return out;
}

ListPart textTable(const QSqlDatabase &db, const QString &alias, const QStringList &texts)
{
    const QVariantList items = storable(listValues(texts));
    const QString value = jsonOf(items);
    if (isServer(db))
        return {
            QStringLiteral("jsonb_array_elements_text(CAST(? AS JSONB)) AS %1(value)").arg(alias),
            {value}};
    return {QStringLiteral("(SELECT value FROM json_each(?)) AS %1").arg(alias), {value}};
}

} // namespace Sql
