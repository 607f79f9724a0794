/*
 * Handles the text formats passed to and from the part picker and the picker's database work.
 * encode and decode convert picks to and from the selection text, and parseExclusionList reads the
 * caller's quoted list of numbers to leave out. pickerPartList turns that list into the query for
 * active parts, and findPickerRow drives search-as-you-type over the rows it lists.
 * deletePickerPart removes an unused part together with its tblTempServicePart rows inside one
 * transaction scope.
 */
#include "parts/partselection.h"

#include "core/database.h"
#include "core/listreads.h"
#include "core/transaction.h"
#include "records/clspartmanager.h"
#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("frmPartManager");

SqlError malformed(const QString &what)
{
    // Every parse failure is reported as kTypeMismatch with the reason and no SQL text.
    return SqlError{kTypeMismatch, what, {}};
}

std::optional<double> numberField(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
} // namespace

namespace PartSelection {

QString numberText(double value)
{
    // Ten decimals, then trailing zeros and the point are dropped. For example, 2.5 gives
    // "2.5000000000" and then "2.5", 1 gives "1." and then "1", and 1.0/3 gives "0.3333333333".
    QString text = QString::number(value, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A negative value that rounds to zero comes out as "-0" and is written as "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString encode(const QList<PartPick> &picks)
{
    QStringList rows;
    for (const PartPick &p : picks)
        rows << QStringList{p.partId,
                            numberText(p.quantity),
                            numberText(p.price),
                            QString::number(p.supplierId)}
                    .join(kFieldSeparator);
    return rows.join(QLatin1String(kRowSeparator));
}

Result<QList<PartPick>> decode(const QString &text)
{
    QList<PartPick> picks;
    // Without this early return, the empty text would split into one empty row and fail as a row
    // with one field.
    if (text.isEmpty())
        return picks;
    for (const QString &row : text.split(QLatin1String(kRowSeparator))) {
        const QStringList fields = row.split(kFieldSeparator);
        // Empty fields are kept by split, so a row with only three fields is refused rather than
        // padded.
        if (fields.size() != 4)
            return malformed(
                QStringLiteral("A part selection row has %1 fields.").arg(fields.size()));
        const auto quantity = numberField(fields.at(1));
        const auto price = numberField(fields.at(2));
        bool supplierOk = false;
        // The supplier must be a whole number, so "3.0" is refused.
        const qint64 supplier = fields.at(3).toLongLong(&supplierOk);
        if (!quantity || !price || !supplierOk)
            return malformed(
                QStringLiteral("A part selection row holds a field that is not a number."));
        // The part number is taken as it stands; an empty one is not refused.
        picks.append({fields.at(0), *quantity, *price, supplier});
    }
    return picks;
}

} // namespace PartSelection

Result<QStringList> parseExclusionList(const QString &text)
{
    QStringList ids;
    // The text is trimmed first, so a blank text never enters the loop and gives an empty list.
    const QString t = text.trimmed();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < t.size() && t.at(i).isSpace())
            ++i;
    };
    while (i < t.size()) {
        skipBlanks();
        // After any blanks, every item must open with a single quote.
        if (i >= t.size() || t.at(i) != QLatin1Char('\''))
            return malformed(
                QStringLiteral("The list of parts to leave out is not a quoted list."));
        ++i;
        QString id;
        for (;;) {
            if (i >= t.size())
                return malformed(
                    QStringLiteral("The list of parts to leave out has an open quote."));
            if (t.at(i) == QLatin1Char('\'')) {
                // A doubled quote inside an item stands for one quote, so 'A''B' gives A'B.
                if (i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\'')) {
                    id += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            id += t.at(i++);
        }
        ids << id;
        skipBlanks();
        // After an item, only the end of the text or a comma may follow, and a comma must be
        // followed by another item. For example, "'A' , 'B'" gives A and B, "'A' 'B'" is refused,
        // and "'A'," is refused.
        if (i < t.size()) {
            if (t.at(i) != QLatin1Char(','))
                return malformed(
                    QStringLiteral("The list of parts to leave out is not a quoted list."));
            ++i;
            skipBlanks();
            if (i >= t.size())
                return malformed(QStringLiteral("The list of parts to leave out ends in a comma."));
        }
    }
    return ids;
}

Result<RowSet> pickerPartList(const QStringList &excluded)
{
    QString sql = QStringLiteral(
        "SELECT tblPart.PartID AS \"Part Number\", tblPart.Description AS \"Description\", "
        "tblIndicator.ItemName AS \"Part Category\", tblPart.Quantity AS \"Qty on Hand\", "
        "tblPart.Price AS \"Price\", tblSupplier.Name AS \"Supplier\", "
        "tblPart.Inactive AS \"Inactive\", tblPart.SupplierID AS \"SupplierID\" "
        "FROM tblPart LEFT JOIN tblSupplier ON tblPart.SupplierID = tblSupplier.SupplierID "
        "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID "
        "WHERE tblPart.Inactive = 0");
    QVariantList binds;
    // With nothing to leave out, the NOT IN condition is not added at all.
    if (!excluded.isEmpty()) {
        const Sql::ListPart left = Sql::notInList(gcnMain.db(),
                                                  QStringLiteral("tblPart.PartID"),
                                                  Sql::listValues(excluded),
                                                  Sql::ListItems::Texts);
        sql += QStringLiteral(" AND ") + left.sql;
        binds << left.binds;
    }
    sql += QStringLiteral(" ORDER BY tblPart.PartID");
    return Sql::select(gcnMain.db(), sql, binds);
}

int findPickerRow(int rowCount,
                  const std::function<QVariant(int, const QString &)> &cell,
                  const QString &text)
{
    // The whole Part Number column is searched before Description, so a number match in a later
    // row beats a description match in row 0.
    for (const QString &column : {QStringLiteral("Part Number"), QStringLiteral("Description")}) {
        for (int r = 0; r < rowCount; ++r) {
            if (cell(r, column).toString().startsWith(text, Qt::CaseInsensitive))
                return r;
        }
    }
    return -1;
}

PartDeletion deletePickerPart(const QString &partId)
{
    clsPartManager manager;
    PartDeletion outcome;
    // No answer means the use test could not be made; that was reported, so both members stay
    // unset.
    const std::optional<QString> usedIn = manager.CanDeletePart(partId);
    if (!usedIn)
        return outcome;
    outcome.usedIn = *usedIn;
    if (!outcome.usedIn.isEmpty())
        return outcome;
    TransactionScope scope;
    // When the transaction cannot start, the failure is reported and nothing is deleted.
    if (!scope.started()) {
        report(kModule, QStringLiteral("cmdDelete_Click"), scope.started().error());
        return outcome;
    }
    if (!manager.DeleteRecord(partId))
        return outcome;
    // The scratch rows are deleted inside the same scope after the part, and the commit runs only
    // when this succeeds.
    Status s = executeAny(
        gcnMain.db(), QStringLiteral("DELETE FROM tblTempServicePart WHERE PartID = ?"), {partId});
    if (s)
        s = scope.commit();
    if (!s) {
        report(kModule, QStringLiteral("cmdDelete_Click"), s.error());
        return outcome;
    }
    // deleted is set only after a successful commit.
    outcome.deleted = true;
    return outcome;
}
