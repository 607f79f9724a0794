#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One row of a part selection: a picked part with the quantity wanted, its unit price and its
// supplier.
struct PartPick
{
    QString partId;
    double quantity = 0;
    double price = 0;
    qint64 supplierId = 0;

    bool operator==(const PartPick &) const = default;
};

// The part-selection text that the part picker hands to its callers: rows joined by "@@@@",
// each row's four fields (part number, quantity, price, supplier id) joined by U+2020. Numbers
// are written with a point and without grouping or trailing zeros. No field is quoted, so a part
// number holding the field or row separator cannot be carried.
namespace PartSelection {
inline constexpr QChar kFieldSeparator{0x2020};
inline constexpr const char *kRowSeparator = "@@@@";

// A number as the selection text writes it: 2.5, 1, 0.333.
QString numberText(double value);
QString encode(const QList<PartPick> &picks);
// The empty text gives no rows; a row without four fields or with a field that is not a number
// where one belongs is an error.
Result<QList<PartPick>> decode(const QString &text);
} // namespace PartSelection

// The part numbers of an exclusion list as callers write it: each in single quotes with inner
// quotes doubled, separated by commas (blanks around them allowed). A text that is blank gives
// none; a malformed text is an error, so nothing is left out on a guess.
Result<QStringList> parseExclusionList(const QString &text);

// The active parts that the picker lists, by part number, leaving out the given part numbers
// (bound, compared without regard to case): "Part Number", Description, "Part Category",
// "Qty on Hand", Price, Supplier, Inactive, SupplierID.
Result<RowSet> pickerPartList(const QStringList &excluded);

// The row of the first part whose number starts with the text, else of the first whose
// description does (both without regard to case); -1 when neither. `cell` gives a row's value
// of a column caption, in the order the grid shows the rows.
int findPickerRow(int rowCount,
                  const std::function<QVariant(int row, const QString &column)> &cell,
                  const QString &text);

// What deleting a part from the picker came to: the place that uses the part ("Equipment",
// "Services", ...) when it is in use, else whether it was deleted (a failure, a use test's
// included, is reported, and leaves both unset).
struct PartDeletion
{
    QString usedIn;
    bool deleted = false;
};
// Deletes a part that nothing uses together with its scratch rows, all or nothing, joining the
// caller's open transaction.
PartDeletion deletePickerPart(const QString &partId);
