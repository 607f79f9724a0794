#pragma once

#include "core/listreads.h"
#include "core/result.h"
#include "core/rowset.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class UserRights;

// What the quick find knows of each table it searches: one row per table.
struct QuickFindProfile
{
    QString table;           // "tblEquipment", "tblPart", "tblEmployee", "tblSupplier"
    QString keyColumn;       // list column whose value the finder returns (column 0 is the key)
    Sql::ListItems keyItems; // what the key compares as (a number, a text)
    QString caption;         // window caption
    QString mainLabel;       // "Enter ..." label of the Auto search box
    QString primaryField;    // FieldDesc searched first in Auto mode
    QString fallbackField;   // FieldDesc searched next in Auto mode; empty: no fallback
    QString inactiveOption;  // per-machine option of the Show Inactive box; empty: no box
    bool UserRights::*addRight = nullptr; // right needed by Add New; null: anybody may add
    QStringList numberColumns;            // sorted as numbers
    QStringList currencyColumns;          // shown as money
    QString checkColumn;                  // shown as a tick; empty: none
};

// The profile of a table; null for a table the quick find does not search.
const QuickFindProfile *quickFindProfile(const QString &table);

// One searchable field of a table (a row of tblTableFields).
struct SearchField
{
    int rowId = 0;
    QString fieldName; // the table's column
    QString fieldDesc; // the list's column, and the field list's text
    QString fieldType; // upper case: INT, VARCHAR, DECIMAL, CHAR, DATETIME, BIT
};

// The table's field rows in RowID order, less those whose FieldDesc is in `excludedDescs`.
Result<QList<SearchField>> loadSearchFields(const QString &table,
                                            const QStringList &excludedDescs = {});

// A statement and its bound values.
struct BoundQuery
{
    QString sql;
    QVariantList binds;
};

// The list query of a table: every row, units and parts without the inactive ones unless
// `showInactive`, leaving out the rows whose key is among `excludedKeys` (the work-order
// screen's units). Column 0 is the key; the other columns are named as the FieldDesc values.
BoundQuery
quickFindQuery(const QString &table, bool showInactive, const QVariantList &excludedKeys = {});
// The part list of the part quick find: category 0 is every category.
BoundQuery partQuickFindQuery(bool showInactive, qint64 categoryId);

Result<RowSet> loadRows(const BoundQuery &query);

// Whether a field of this type is found by whole value (INT, DECIMAL, DATETIME) rather than
// by the start of its text.
bool searchesWholeValue(const QString &fieldType);

// The first row (from 0) whose column matches the text: by whole value when `wholeValue`, else
// whose text starts with it, without regard to case. A text that cannot be such a value (letters
// for a number) and a column the rows lack find nothing (-1). The text is taken as typed: no
// character in it has a special meaning.
int findRowByText(const RowSet &rows, const QString &column, const QString &text, bool wholeValue);
// The same over any list of `rowCount` values in order.
int findRowByText(int rowCount,
                  const std::function<QVariant(int)> &valueAt,
                  const QString &text,
                  bool wholeValue);

// A column's values in the order shown, prepared once for the searches of many keystrokes: the
// texts case-folded for the search by the start of the text, so that a keystroke compares
// without converting and folding every value again. Build it anew whenever the rows, their
// values or their order change.
class SearchColumn
{
public:
    SearchColumn(int rowCount, const std::function<QVariant(int)> &valueAt);
    // The same row as findRowByText over the values the column was built from.
    int find(const QString &text, bool wholeValue) const;

private:
    QVariantList m_values;
    QStringList m_folded; // a null value holds an empty text, which no search text starts
};

// The keys typed into a search box over a field of this type: INT takes digits and a leading
// "-", DECIMAL digits, one "." after the first digit and a leading "-"; other types every key.
// Backspace (8) and Enter (13) always pass. `boxText` is the box's text before the key.
bool acceptSearchKey(int keyCode, const QString &fieldType, const QString &boxText);
