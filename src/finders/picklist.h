#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// What a caller asks of the pick list: the rows of a query of its own (program text, over the
// main connection), less the rows whose `excludeColumn` holds one of `excludedValues` (the values
// the caller's filter already holds), searched on one or two of the list's columns.
struct PickListRequest
{
    QString sql;
    QString excludeColumn; // a column of the query's rows; empty: nothing left out
    QVariantList excludedValues;
    QString labelCaption;
    QString firstField;
    QString firstType; // "Varchar" or "Int"; INT and DECIMAL in any case search by whole value
    QString secondField;
    QString secondType;
};

struct PickListRows
{
    RowSet rows;
    // The exclusion could not be applied (no such column): every row of the query is listed.
    bool filterFailed = false;
};

Result<PickListRows> loadPickList(const PickListRequest &request);

// The first of `rowCount` rows matching the text on the first search field, else on the second;
// -1 for none. `valueAt` gives a row's value of a column (null for a column the rows lack).
using PickValue = std::function<QVariant(int row, const QString &column)>;
int findPickRow(int rowCount,
                const PickValue &valueAt,
                const PickListRequest &request,
                const QString &text);

// Whether the search box takes the key: with a field typed exactly "Int", only digits,
// Backspace and Enter.
bool acceptPickKey(int keyCode, const PickListRequest &request);

// The ticked rows' first-column values in list order, and their joined text: separated by ","
// with no blanks or quotes, a blank first value replaced by the next. Only a first field typed
// exactly "Varchar" or "Int" collects anything.
struct PickResult
{
    QStringList values;
    QString joined;
};
PickResult pickedValues(const QStringList &tickedFirstColumnValues, const PickListRequest &request);
