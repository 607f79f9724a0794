#pragma once

#include "masterdata/recordmachine.h"
#include "records/clsequipment.h"
#include "records/clsequipmentmanager.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <variant>

// The equipment screen's own fields as one table of data: for every field its control, the
// page and label it sits under, the control's kind and length, the column it shows, how a
// stored value shows, what it is copied into the record as and what a new unit holds, and the
// list its items come from. Showing, clearing, copying and locking all walk this table.
namespace Equipment {

enum class Page { Equipment, Purchase, Notes, Fields, Engine, Vehicle, Depreciation };
// NotesBox: the notes page's box; NotesLine: a one-line box of notes. Both take the Ctrl+D stamp.
enum class Control { TextBox, NotesBox, NotesLine, List, Check, DateField, MoneyBox };

// How a field's value is put into the record.
enum class Copy {
    Text,        // the text unchanged
    Id,          // the list item's id, a 32-bit number
    SmallId,     // the list item's id, a 16-bit number
    IdText,      // the list item's id as decimal text
    EntryText,   // the list entry's own text (year, cycle)
    Flag,        // "0" or "1"
    Whole,       // the text read as a 32-bit whole number (halves to even)
    Decimal,     // the trimmed text read as a number
    SmallNumber, // the trimmed text read as a 16-bit whole number
    Amount,      // a money text
    Date,        // an ISO date, none for empty
};

// Where a list field's items come from.
enum class List {
    None,
    Indicator,   // the shown items of the lookup list `listId`
    UnderParent, // the shown items under the item chosen in `parent`
    Sites,
    LocationsOfSite,
    Crews,
    States, // every state of every country, shown or not
    Suppliers,
    Fixed, // the field's own entries (fixedEntries)
};

// The keys a text box takes (typed, pasted or dropped); a refused one is told (kit/typedbox.h).
enum class Keys {
    Any,
    UnitNumber,  // letters, digits and blanks; letters in capitals
    EngineSize,  // letters, digits, blanks and the point
    Digits,      // digits
    WholeNumber, // a whole number of up to the box's length in digits ("3,600" with its comma)
    Decimal,     // an amount box's: digits and one point, no sign
};

// What leaving a text box checks.
enum class Leave {
    None,
    BlankToZero,    // a blank box becomes "0"
    UniqueUnitNo,   // no other unit has the unit number
    UniqueSerialNo, // no other unit has the serial number (a blank one is never compared)
};

using Setter = std::variant<void (clsEquipment::*)(const QString &),
                            void (clsEquipment::*)(qint32),
                            void (clsEquipment::*)(qint16),
                            void (clsEquipment::*)(double),
                            void (clsEquipment::*)(const QDate &)>;

struct Field
{
    const char *control;
    const char *column;
    Page page;
    const char *label;
    Control kind;
    int maxLength; // text boxes; 0 for no limit
    Copy copy;
    Setter set;
    // A new unit's value and what a column without a value shows; nullptr: the kind's empty
    // value. A number box and the engine size and serial show "0".
    const char *newValue = nullptr;
    List list = List::None;
    int listId = 0;
    const char *parent = nullptr;
    const char *refreshName = nullptr; // the name RefreshCombo knows the list by
    Keys keys = Keys::Any;
    Leave leave = Leave::None;
};

// Every own field in the order the record is filled from them.
const QList<Field> &fields();
const Field *fieldOf(const QString &control);
// The field as the record machine knows it.
RecordField recordField(const Field &field);
// A fixed list's entries, id and text, the blank entry first. The year list runs from 1975 to
// next year.
QList<QPair<QString, QString>> fixedEntries(const QString &control);
// A list field's items (for the chosen parent, in a dependent list) as rows with ItemID and
// ItemName, and the id and text columns.
struct ListRows
{
    RowSet rows;
    QString idColumn;
    QString textColumn;
};
// The items of every list field, read together in one statement: the shown items of every lookup
// list and under every item (makes, models), every state of every country shown or not, sites,
// the locations of every site, crews and suppliers. The screen reads them when it opens and when
// a list is refreshed; a dependent list follows its parent from them, as every list shows what
// was read then.
class ListItems
{
public:
    // A failed read is reported and holds no items.
    static ListItems read();
    // The field's items; for a dependent list those under the parent's item id (none under the
    // blank entry, "" or "0").
    ListRows rowsOf(const Field &field, const QString &parentId = {}) const;

private:
    RowSet m_rows;
};

// The captions of the ten user-defined fields, first to tenth (the options
// OptionKey::userDefinedField), read in one statement; empty for an option without a value. A
// failed read is reported and gives empty captions.
QStringList userDefinedCaptions();

// Leaving a text box: the text it then shows and, when the field refuses the typed text, the
// message (the box then shows `shown`, the value as the unit was shown, and keeps the focus).
// A taken serial number names the unit that holds it, read by the bound value.
struct LeaveResult
{
    QString text;
    QString refusal;
};
LeaveResult leaveField(const Field &field, const QString &text, const QString &shown);

// The five lease captions, for the status "Loan" and for every other status.
QList<QPair<QString, QString>> leaseCaptions(bool loan);

} // namespace Equipment

// Every unit in unit-number order, as the screen shows it: the keys of all, the unit shown whole.
class EquipmentSource : public RecordSource
{
public:
    QString keyColumn() const override;
    // Unit number first (the focus, then the required fields in the order they are tested),
    // then the field table's order, in which a list comes after the list it depends on.
    QList<RecordField> fields() const override;
    bool readsByKey() const override { return true; }
    PackedRows readKeys() override;
    RowSet readRow(const QVariant &key) override;
    // The units whose number sorts before the unit's, counted through the number's index.
    std::optional<int> placeOf(const QVariant &key) override;
};

// Saves, deletes and use-tests units through their manager. A new unit gets its time-stamp key
// when the add begins; the save may renew a taken one and shows the unit under the key it got.
// A unit's crew change (a new unit, or another crew than stored) is written to the crew
// history in the same transaction.
class EquipmentWriter : public RecordWriter
{
public:
    void prepareNew(RecordValues &values) override;
    std::optional<QString> CanDelete(const QVariant &key) override;
    // A unit number or serial number changed from the one shown is held from its test to the
    // commit, so that two workstations never store the same one.
    bool holdUniqueValues(const RecordValues &typed,
                          std::unique_ptr<TransactionScope> &held) override;
    // A unit number or serial number (not blank) that another unit holds.
    std::optional<RecordOutcome>
    duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // Copies every field into the record; false after a reported value that is no number of
    // its kind, with the record not to be stored.
    static bool SetObjectValues(const RecordValues &typed, clsEquipment &record);

private:
    clsEquipment_Manager m_manager;
};
