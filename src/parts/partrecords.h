#pragma once

#include "masterdata/recordmachine.h"
#include "records/clspart.h"
#include "records/clspartmanager.h"

#include <optional>

// The part screen's rows and fields: every part by part number, inactive ones included.
namespace PartFields {
inline const QString kPartID = QStringLiteral("txtPartID");
inline const QString kDescription = QStringLiteral("txtDescription");
inline const QString kCategory = QStringLiteral("cboCategory");
inline const QString kQuantity = QStringLiteral("txtQuantity");
inline const QString kPrice = QStringLiteral("txtPrice");
inline const QString kSupplier = QStringLiteral("cboSupplier");
inline const QString kBin = QStringLiteral("txtBin");
inline const QString kBarCode = QStringLiteral("txtBarCode");
inline const QString kMax = QStringLiteral("txtMax");
inline const QString kMin = QStringLiteral("txtMin");
inline const QString kNotes = QStringLiteral("txtNotes");
inline const QString kNotTracked = QStringLiteral("chkNotTrackInventory");
inline const QString kInactive = QStringLiteral("chkInactive");
// The lookup list of part categories.
constexpr qint32 kCategoryList = 10;
} // namespace PartFields

// The part numbers of every part; the part shown read whole by its number.
class PartSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    bool readsByKey() const override { return true; }
    PackedRows readKeys() override;
    RowSet readRow(const QVariant &key) override;
};

// Saves, renames, deletes and use-tests parts through clsPartManager (gcnMain; a caller's open
// transaction is joined, so a part added from a picker inside another screen's edit stays or goes
// with that edit).
class PartWriter : public RecordWriter
{
public:
    std::optional<QString> CanDelete(const QVariant &key) override;
    // A new part is tracked or not as the part shown before it.
    void prepareNew(RecordValues &values) override;
    // Quantity, reorder quantity and reorder level must be numbers (blank is 0); a part in use
    // cannot be made inactive (the refusal clears the tick).
    std::optional<RecordCheck>
    validate(RecordMode mode, const RecordValues &typed, const QStringList &confirmed) override;
    // Another part's number (without case), then a new number for a part in use (letter case
    // counts: abc to ABC is a new number).
    std::optional<RecordOutcome>
    duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;
    // After a deletion the screen shows part "0" when there is one, else the first part.
    QVariant keyAfterDelete() const override { return QStringLiteral("0"); }

    // The record a save writes; nothing when a number field holds no number.
    static std::optional<clsPart> SetObjectValues(const RecordValues &typed,
                                                  const QString &oldPartId);

private:
    clsPartManager m_manager;
};

// The quantity that the part lines of work orders ask of a part (used or not); 0 without lines.
double PartCommited(const QString &partId);
// The text the committed quantity shows: the plain number ("5", "2.5").
QString partCommitedText(double committed);

// Leaving Qty on Hand, the reorder quantity or the reorder level: blank becomes "0.00", a number
// is written with two decimals; anything else stays as typed (the save refuses it).
QString numberFieldOnLeave(const QString &text);

// Leaving the part number: empty when the number is the shown part's or no other part has it,
// else the refusal naming the other part's description.
QString partNumberRefusal(const QString &typed, const QString &shown);
