/*
 * Supplies the part screen's record machinery with its fields, keys and row reads through
 * PartSource. PartWriter checks typed values, builds a clsPart from them, and saves, deletes and
 * tests use through its clsPartManager. CanDeletePart answers three ways: nothing when the test
 * could not be made, an empty text when the part is unused, and otherwise the place that uses it.
 * validate and duplicate both read that answer. The free functions serve the screen directly: the
 * committed quantity from work-order lines, the reformatting of number fields on leave, and the
 * refusal text for a part number that is already taken.
 */
#include "parts/partrecords.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/tableaccess.h"
#include "masterdata/moneytext.h"

using namespace PartFields;

namespace {

const QString kModule = QStringLiteral("frmPart");

const QString kNumberTaken = QStringLiteral(
    "Part Number you specified already exists. Please enter a different Part Number.");

// A flag counts as ticked only when its text is exactly "1"; blank or any other text is unticked.
bool ticked(const RecordValues &typed, const QString &field)
{
    return typed.value(field) == QLatin1String("1");
}

// Builds a refusal that shows `text` and puts the focus on the field named by `focus`.
RecordCheck refusal(const QString &text, const QString &focus)
{
    return RecordCheck{RecordMessage{text}, false, focus};
}

} // namespace

QString PartSource::keyColumn() const
{
    return QStringLiteral("PartID");
}

QList<RecordField> PartSource::fields() const
{
    using Kind = RecordField::Kind;
    // Part Number first (the focus), then the order of the screen.
    static const QList<RecordField> fields = [] {
        // The list is built once, on the first call, and the same list is returned every time
        // after.
        QList<RecordField> f = {
            {kPartID, "PartID", Kind::Text, "Part Number ", {}},
            {kDescription, "Description", Kind::Text, "Description ", {}},
            {kCategory, "PartCategoryID", Kind::Lookup, {}, {}},
            {kQuantity, "Quantity", Kind::Money, {}, {}},
            {kPrice, "Price", Kind::Money, {}, {}},
            {kSupplier, "SupplierID", Kind::Lookup, {}, {}},
            {kBin, "Bin", Kind::Text, {}, {}},
            {kBarCode, "Bar_Code", Kind::Text, {}, {}},
            {kMax, "QtyMax", Kind::Money, {}, {}},
            {kMin, "QtyMin", Kind::Money, {}, {}},
            {kNotes, "Notes", Kind::Text, {}, {}},
            {kNotTracked, "TrackInventory", Kind::Flag, {}, {}},
            {kInactive, "Inactive", Kind::Flag, {}, {}},
        };
        // A part without a reorder quantity orders one.
        f[8].newValue = QStringLiteral("1.00");
        // f[8] is the kMax row (QtyMax), counting kPartID as 0, so only the reorder quantity gets
        // a default for new parts.
        return f;
    }();
    return fields;
}

PackedRows PartSource::readKeys()
{
    return getTableKeys(QStringLiteral("tblPart"), keyColumn(), keyColumn());
}

RowSet PartSource::readRow(const QVariant &key)
{
    // The whole row is read, because the column list is empty, and the key is bound rather than
    // spliced into the SQL.
    return GetTableInfo(QStringLiteral("tblPart"), {}, QStringLiteral("PartID = ?"), {key});
}

std::optional<QString> PartWriter::CanDelete(const QVariant &key)
{
    return m_manager.CanDeletePart(key.toString());
}

std::optional<RecordCheck>
PartWriter::validate(RecordMode, const RecordValues &typed, const QStringList &)
{
    // The three number fields are checked in screen order, and the first bad one is refused with
    // the focus on it.
    if (!typedNumber(typed.value(kQuantity)))
        return refusal(QStringLiteral("Quantity should be numeric."), kQuantity);
    if (!typedNumber(typed.value(kMax)))
        return refusal(QStringLiteral("Reorder quantity should be numeric."), kMax);
    if (!typedNumber(typed.value(kMin)))
        return refusal(QStringLiteral("Reorder level should be numeric."), kMin);
    // The use test runs only when Inactive is ticked. For example, a place of "Equipment" gives
    // "This part is already assigned to Equipment and cannot be deactivated."
    if (ticked(typed, kInactive)) {
        const std::optional<QString> place = m_manager.CanDeletePart(typed.value(kPartID));
        // When the test could not be made (no place), the refusal carries an empty text.
        if (!place || !place->isEmpty()) {
            // A use test that could not be made was reported: refused without words of its own.
            RecordCheck check =
                refusal(place ? QStringLiteral("This part is already assigned to ") + *place +
                                    QStringLiteral(" and cannot be deactivated.")
                              : QString(),
                        kInactive);
            // Puts the Inactive tick back to "0" when the save is refused.
            check.restoreOnRefusal.insert(kInactive, QStringLiteral("0"));
            return check;
        }
    }
    return std::nullopt;
}

void PartWriter::prepareNew(RecordValues &values)
{
    // Takes the Not Track tick of the part shown before; when no value is shown it falls back to
    // "0".
    values.insert(kNotTracked, shownValues().value(kNotTracked, QStringLiteral("0")));
}

std::optional<RecordOutcome>
PartWriter::duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &key)
{
    // A new part has a null key, so the empty old number lets IsDuplicate test the typed number
    // against every part.
    const QString oldNumber = key.isNull() ? QString() : key.toString();
    const QString number = typed.value(kPartID);
    RecordOutcome outcome;
    outcome.focusField = kPartID;
    const KeyTest test =
        IsDuplicate(QStringLiteral("tblPart"), QStringLiteral("PartID"), oldNumber, number, false);
    if (test == KeyTest::Taken)
        outcome.messages << RecordMessage{kNumberTaken};
    // Any result other than Free refuses with the focus on the part number. Only Taken adds words;
    // a test that failed refuses without any.
    if (test != KeyTest::Free)
        return outcome;
    // Only a rename of an existing part is use-tested. The comparison is exact, so "abc" to "ABC"
    // counts as a change.
    if (!key.isNull() && number != shown.value(kPartID)) {
        const std::optional<QString> place = m_manager.CanDeletePart(oldNumber);
        // When the use test on the old number could not be made, the rename is refused without a
        // message.
        if (!place)
            return outcome;
        if (!place->isEmpty()) {
            outcome.messages << RecordMessage{
                QStringLiteral("You can't modify this Part Number. It's being used in ") + *place +
                QStringLiteral(".")};
            return outcome;
        }
    }
    // Returning nothing means no objection to the number.
    return std::nullopt;
}

std::optional<clsPart> PartWriter::SetObjectValues(const RecordValues &typed,
                                                   const QString &oldPartId)
{
    // All five fields are parsed before the part is built, so one that fails yields nothing.
    // Category and supplier must be whole numbers that fit qint32.
    const auto quantity = typedNumber(typed.value(kQuantity));
    const auto max = typedNumber(typed.value(kMax));
    const auto min = typedNumber(typed.value(kMin));
    const auto category = typedWholeNumber<qint32>(typed.value(kCategory));
    const auto supplier = typedWholeNumber<qint32>(typed.value(kSupplier));
    if (!quantity || !max || !min || !category || !supplier)
        return std::nullopt;
    clsPart p;
    // The old id is empty for an add; for Modify, SaveRecord passes the current key here.
    p.setPartOldID(oldPartId);
    p.setPartID(typed.value(kPartID));
    p.setDescription(typed.value(kDescription).trimmed());
    p.setPartCategory(*category);
    p.setQuantity(*quantity);
    // The price goes through moneyValue and is not checked like the other number fields.
    p.setPrice(moneyValue(typed.value(kPrice)));
    p.setSupplier(*supplier);
    p.setBin(typed.value(kBin).trimmed());
    p.setBar_Code(typed.value(kBarCode).trimmed());
    p.setMax(*max);
    p.setMin(*min);
    p.setNotes(typed.value(kNotes).trimmed());
    // The Not Track tick is written into TrackInventory as it stands, "1" when ticked and "0"
    // otherwise.
    p.setTrackInventory(ticked(typed, kNotTracked) ? QStringLiteral("1") : QStringLiteral("0"));
    p.setInactive(ticked(typed, kInactive) ? QStringLiteral("1") : QStringLiteral("0"));
    return p;
}

std::optional<QVariant>
PartWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    std::optional<clsPart> part =
        SetObjectValues(typed, mode == RecordMode::Modify ? key.toString() : QString());
    if (!part) {
        // validate() has refused every text that is no number; this is a list without an id.
        int typeMismatch = 13;
        HandleError(kModule,
                    QStringLiteral("SetObjectValues"),
                    typeMismatch,
                    QStringLiteral("Type mismatch"));
        return std::nullopt;
    }
    // The version read with the record goes with the part into the manager's save.
    part->setRowVersion(loadedVersion());
    if (!m_manager.SaveRecord(*part, modeLetter(mode)))
        return std::nullopt;
    // The saved part number, trimmed, is returned as the record's key.
    return QVariant(part->PartID().trimmed());
}

bool PartWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toString());
}

double PartCommited(const QString &partId)
{
    // Adds up QuantityRequired over every work-order line of the part. No lines gives NULL, which
    // is read as 0 below; a failed read is reported and also gives 0.
    auto sum = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT SUM(QuantityRequired) FROM tblWoPartUsed WHERE PartID = ?"),
        {partId});
    if (!sum) {
        HandleError(kModule, QStringLiteral("PartCommited"), sum.error());
        return 0;
    }
    return sum.value().isNull() ? 0 : sum.value().toDouble();
}

QString partCommitedText(double committed)
{
    // Up to 15 significant digits with no trailing zeros: 5.0 gives "5" and 2.5 gives "2.5".
    return QString::number(committed, 'g', 15);
}

QString numberFieldOnLeave(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("0.00");
    const std::optional<double> value = typedNumber(text);
    // For example, "3" gives "3.00" and "2.456" gives "2.46", while "abc" comes back unchanged.
    return value ? QString::number(*value, 'f', 2) : text;
}

QString partNumberRefusal(const QString &typed, const QString &shown)
{
    // A number that could not be tested (reported) is left to the save, whose own test refuses it.
    if (IsDuplicate(QStringLiteral("tblPart"), QStringLiteral("PartID"), shown, typed, false) !=
        KeyTest::Taken)
        return {};
    // The holder read by its number (part numbers compare without case).
    const RowSet holder = GetTableInfo(
        QStringLiteral("tblPart"), {}, QStringLiteral("PartID = ?"), {typed.trimmed()});
    // The description is taken from the first row read by the trimmed typed number.
    const QString description =
        ReplaceNull(holder.valueAt(0, QStringLiteral("Description"))).toString();
    return QStringLiteral("This part number is already in use on \"") + description +
           QStringLiteral("\". Please assign a different number.");
}
