/*
 * Turns the depreciation tab's input texts into a stored table in three steps.
 * ValidationDepreciation checks the texts, valuesOf reads them as numbers, schedule builds the
 * yearly rows, and replaceTable writes them. valuesOf falls back to 0 for any text it cannot read,
 * so it gives meaningful values only after validation has passed.
 */
#include "equipment/depreciation.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/transaction.h"

namespace Depreciation {
namespace {

// A decimal number as typed: digits with at most one point, read without the locale.
std::optional<double> decimalOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<int> wholeOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A negative count is refused here like non-numeric text. Zero passes, so a life of 0
    // validates and schedule then makes no rows.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

Refusal refusal(const char *message, const char *focus = "")
{
    return {RecordMessage{QLatin1String(message)}, QLatin1String(focus)};
}

Refusal blank(const char *message, const char *focus = "")
{
    return {requiredFieldMessage(QLatin1String(message)), QLatin1String(focus)};
}

} // namespace

std::optional<Refusal> ValidationDepreciation(const Inputs &in)
{
    if (in.purchaseYear.trimmed().isEmpty())
        return blank("Equipment purchase year is empty. First Enter Equipment purchase year.");
    if (in.totalCost.trimmed().isEmpty())
        return blank("Total cost should not be blank.", "txtTotalCost");
    if (in.salvageValue.trimmed().isEmpty())
        return blank("Salvage Value should not be blank.", "txtSalvageValue");
    // A lone point or a pasted second one is no number; it is told, not failed on.
    const std::optional<double> total = decimalOf(in.totalCost);
    if (!total)
        return refusal("Total cost should be numeric.", "txtTotalCost");
    const std::optional<double> salvage = decimalOf(in.salvageValue);
    if (!salvage)
        return refusal("Salvage Value should be numeric.", "txtSalvageValue");
    // Written as a negated less-than, so an equal salvage is also refused: total 1000 with salvage
    // 1000 fails.
    if (!(*salvage < *total))
        return refusal("Salvage Value should be less than the Total Cost.", "txtSalvageValue");
    if (in.assetYears.trimmed().isEmpty())
        return blank("Life of Asset should not be blank.", "txtAssetYears");
    if (!wholeOf(in.assetYears))
        return refusal("Life of Asset should be numeric.", "txtAssetYears");
    // A purchase year that is present but not a whole number gets the same message as an empty
    // one.
    if (!wholeOf(in.purchaseYear))
        return blank("Equipment purchase year is empty. First Enter Equipment purchase year.");
    return std::nullopt;
}

Values valuesOf(const Inputs &in)
{
    return {wholeOf(in.purchaseYear).value_or(0),
            decimalOf(in.totalCost).value_or(0),
            decimalOf(in.salvageValue).value_or(0),
            wholeOf(in.assetYears).value_or(0)};
}

QList<Row> schedule(const Values &v)
{
    QList<Row> rows;
    if (v.lifeYears <= 0)
        return rows;
    // Example: total 1000, salvage 100, life 3 gives annual 300 and rows (Y, 300, 300, 700), (Y+1,
    // 300, 600, 400), (Y+2, 300, 900, 100). The last book value lands on the salvage, up to
    // floating-point rounding.
    const double annual = (v.totalCost - v.salvageValue) / v.lifeYears;
    double accumulated = 0;
    for (int i = 1; i <= v.lifeYears; ++i) {
        accumulated += annual;
        rows.append({v.year + i - 1, annual, accumulated, v.totalCost - accumulated});
    }
    return rows;
}

bool replaceTable(qint32 equipmentId, const QList<Row> &rows)
{
    // Every failure goes through here: it is reported under the Equipment/cmdRecalculate_Click
    // names and replaceTable returns false.
    const auto fail = [](const SqlError &error) {
        HandleError(QStringLiteral("Equipment"), QStringLiteral("cmdRecalculate_Click"), error);
        return false;
    };
    TransactionScope scope;
    if (!scope.started())
        return fail(scope.started().error());
    const QSqlDatabase db = gcnMain.db();
    // The unit's old rows are deleted first, so after commit only the new schedule is stored for
    // it.
    if (auto deleted = Sql::execute(db,
                                    QStringLiteral("DELETE FROM tblEquipmentDepreciation "
                                                   "WHERE EquipmentID = ?"),
                                    {equipmentId});
        !deleted)
        return fail(deleted.error());
    for (const Row &r : rows) {
        auto inserted = Sql::execute(
            db,
            QStringLiteral(
                "INSERT INTO tblEquipmentDepreciation (EndofYear, AnnualDepreciation, "
                "AccumualtedDepreciation, BookValue, EquipmentID) VALUES (?, ?, ?, ?, ?)"),
            {r.endOfYear, r.annual, r.accumulated, r.book, equipmentId});
        if (!inserted)
            return fail(inserted.error());
    }
    if (Status committed = scope.commit(); !committed)
        return fail(committed.error());
    return true;
}

} // namespace Depreciation
