/*
 * Loads the caller's query and removes the rows whose exclude column matches a held value. It also
 * finds the first row matching typed text on up to two fields, screens keys for integer fields,
 * and joins the ticked first-column values.
 */
#include "finders/picklist.h"

#include "core/database.h"
#include "core/keyfilter.h"
#include "finders/quickfind.h"

namespace {

bool wholeValueType(const QString &type)
{
    const QString t = type.trimmed().toUpper();
    return t == QLatin1String("INT") || t == QLatin1String("DECIMAL");
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Example: "5" and "5.0" both parse as numbers and match. "abc" and "ABC" match as
    // case-insensitive text. A null never matches, so null cells are never excluded.
    if (a.isNull() || b.isNull())
        return false;
    bool okA = false, okB = false;
    const double da = a.toString().toDouble(&okA);
    const double db = b.toString().toDouble(&okB);
    if (okA && okB)
        return da == db;
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

RowSet withoutExcluded(const RowSet &all, int column, const QVariantList &excluded)
{
    QList<QVariantList> kept;
    for (const QVariantList &row : all.rows()) {
        // A row shorter than the column yields a null, so that row is kept.
        const QVariant v = row.value(column);
        if (std::none_of(excluded.begin(), excluded.end(), [&](const QVariant &e) {
                return sameValue(v, e);
            }))
            kept << row;
    }
    return RowSet(all.columns(), kept);
}

} // namespace

Result<PickListRows> loadPickList(const PickListRequest &request)
{
    auto all = Sql::select(gcnMain.db(), request.sql);
    if (!all)
        return all.error();
    // With nothing to exclude, every row is returned and filterFailed stays false.
    if (request.excludeColumn.isEmpty() || request.excludedValues.isEmpty())
        return PickListRows{all.value(), false};
    const int column = all.value().columnIndex(request.excludeColumn);
    // An exclude column the rows lack lists every row and sets filterFailed so the caller can
    // tell.
    if (column < 0)
        return PickListRows{all.value(), true};
    return PickListRows{withoutExcluded(all.value(), column, request.excludedValues), false};
}

int findPickRow(int rowCount,
                const PickValue &valueAt,
                const PickListRequest &request,
                const QString &text)
{
    const QString wanted = text.trimmed();
    auto findOn = [&](const QString &field, const QString &type) {
        const QString column = field.trimmed();
        // A blank field name gives -1, so a request with only a first field never searches a
        // second.
        if (column.isEmpty())
            return -1;
        return findRowByText(
            rowCount, [&](int r) { return valueAt(r, column); }, wanted, wholeValueType(type));
    };
    const int row = findOn(request.firstField, request.firstType);
    return row >= 0 ? row : findOn(request.secondField, request.secondType);
}

bool acceptPickKey(int keyCode, const PickListRequest &request)
{
    const QString intType = QStringLiteral("Int");
    // The type match is exact and case-sensitive. A field typed "INT" or "int" lets every key
    // through.
    if (request.firstType != intType && request.secondType != intType)
        return true;
    return Type_Check(keyCode, QStringLiteral("INT"), QStringLiteral("keyPress"));
}

PickResult pickedValues(const QStringList &tickedFirstColumnValues, const PickListRequest &request)
{
    PickResult result;
    // Any other first type returns an empty result, values included.
    if (request.firstType != QLatin1String("Varchar") && request.firstType != QLatin1String("Int"))
        return result;
    result.values = tickedFirstColumnValues;
    for (const QString &value : tickedFirstColumnValues) {
        // The test trims, so a blank or all-space first value is replaced. Example: "", "A", "B"
        // give joined "A,B", while values keeps all three.
        if (result.joined.trimmed().isEmpty())
            result.joined = value;
        else
            result.joined += QLatin1Char(',') + value;
    }
    return result;
}
