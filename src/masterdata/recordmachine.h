#pragma once

#include "core/prompter.h"
#include "core/rowset.h"
#include "core/transaction.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// The record screens of the master data (cost centres, crews, employees, ...) share one machine:
// the rows of a table, the row shown, the mode, the values of the fields, which controls are
// available, whether the window may close, and the messages and questions of every action. The
// machine holds no widgets; a screen binds its controls to it and shows its messages.
//
// The values of the fields are held here as texts. The screen's own filling of the fields
// (display, clearing, a refreshed lookup list) changes only these values and never the mode;
// only FieldEdited, which a screen calls for what the user typed, chose or ticked, turns browse
// into modify.

// "B", "A", "M" and, after the window has closed, "".
enum class RecordMode { Browse, Add, Modify, Closed };
QString modeLetter(RecordMode mode);

using RecordValues = QMap<QString, QString>;
// A lookup list's item ids (decimal text) to the texts shown; "0" is the blank entry.
using LookupMap = QMap<QString, QString>;

struct RecordField
{
    enum class Kind {
        Text,   // the column's text; "" for no value
        Money,  // the number with two decimals; "0.00" for no value
        Lookup, // an item id shown through the field's lookup map; "0" (the blank entry) for none
        Flag,   // a text flag "0" or "1"; "0" for no value
        Date,   // an ISO date; today for no value (a date that must be given)
        // An ISO date of a column that may hold none: "" for no value, which saves as NULL.
        // Bind it to the kit's OptionalDateEdit, the date control that can be empty.
        OptionalDate,
        // The 22-character text of a masked phone box (core/phonenumber.h); the empty number for
        // no value. A save refuses a number whose ten digits are incomplete with `invalidMessage`.
        Phone,
    };
    QString name;   // the control's object name
    QString column; // the column of the rows that the field shows
    Kind kind = Kind::Text;
    // The start of the "should not be blank." message of a required field ("Description ");
    // empty for a field that may stay blank.
    QString requiredLabel;
    // Phone fields: the message that refuses an incomplete number ("Invalid phone No").
    QString invalidMessage;
    // Text, Money and Lookup fields: the value of a new record and of a NULL column, in place of
    // the kind's empty value ("0" in a number box, " " for a list whose blank entry is one blank).
    std::optional<QString> newValue;
    // Text fields: a stored value shows without outer blanks.
    bool trimShown = false;
    // Lookup fields: a stored value that the list lacks is shown as it is, without the message
    // about a deleted item (a year before the first one listed).
    bool anyStoredValue = false;
};

// What the user may do on a screen; the buttons stay, a refused action says so.
struct RecordRights
{
    bool add = true;
    bool modify = true;
    bool remove = true;
};

struct RecordMessage
{
    QString text;
    Prompter::Icon icon = Prompter::Icon::Information;
    bool operator==(const RecordMessage &) const = default;
};

// The message of a value the user must give and left blank ("Name should not be blank.",
// "Select one Crew"). Every such message of the record screens is made here: as the program's
// other required-field messages, it shows no icon.
RecordMessage requiredFieldMessage(const QString &text);

// What an action leaves to the screen: the messages to show, in order; then, when `question` is
// not empty, a Yes/No question whose answer goes back through RecordMachine::Answer (which gives
// the next outcome); and the field that takes the focus (empty: the focus stays).
struct RecordOutcome
{
    QList<RecordMessage> messages;
    QString question;
    Prompter::Icon questionIcon = Prompter::Icon::None;
    // Set when Yes deletes the record or drops typed changes: Enter then answers No.
    bool questionDefaultsToNo = false;
    QString focusField;
};

// What a writer's own check says about typed values it may not save as they are: a refusal
// (`message`, with the icon the screen asks for or none), or, when `question` is set, a Yes/No
// question (`message.text`) whose Yes lets the save go on. `focusField` takes the focus after a
// refusal or a No.
struct RecordCheck
{
    RecordMessage message;
    bool question = false;
    QString focusField;
    // A question whose No lets the save go on as well: the fields of `restoreOnNo` first take
    // those values back (a change the user keeps or drops), then the checks run on.
    bool noGoesOn = false;
    RecordValues restoreOnNo;
    // A refusal: the fields of `restoreOnRefusal` take these values (a tick the refusal clears).
    RecordValues restoreOnRefusal;
};

// Which controls the screen offers in the present state.
struct RecordControls
{
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
    bool add = false;
    bool quickFind = false;
    bool remove = false;
    bool browseGroup = false; // Return (and the always disabled Save of the grid screens)
    bool editGroup = false;   // Save and Revert
    bool fieldsEditable = false;
    bool lookupButtons = false;
    bool whiteFields = false; // grid screens: white fields while adding or modifying
    bool closeAllowed = false;
    bool operator==(const RecordControls &) const = default;
};

// The rows a screen shows and its fields.
class RecordSource
{
public:
    virtual ~RecordSource() = default;
    virtual QString keyColumn() const = 0;
    // In the order of the screen: the first field takes the focus, required fields are tested
    // in this order.
    virtual QList<RecordField> fields() const = 0;
    // The rows in the screen's order; an unopened row set after a reported failure. A source
    // that reads by key gives its keys through readKeys() instead.
    virtual RowSet readRows() { return {}; }
    // A large table's screen reads the keys of every row to move through them and the shown row
    // whole by its key, so that showing one row never reads them all.
    virtual bool readsByKey() const { return false; }
    // The key of every row in the screen's order, one column (a source that reads by key),
    // packed so that a fleet's keys cost no row of their own each; no rows after a reported
    // failure.
    virtual PackedRows readKeys() { return {}; }
    // The row of the key (a source that reads by key); no row when none has it any more.
    virtual RowSet readRow(const QVariant &key)
    {
        Q_UNUSED(key);
        return {};
    }
    // Where the row of the key stands in the screen's order as stored now: the number of rows
    // before it. A save moves only that row within the keys read before, instead of reading
    // every key again. Nothing (the default) reads the keys again; also after a failed read.
    virtual std::optional<int> placeOf(const QVariant &key)
    {
        Q_UNUSED(key);
        return std::nullopt;
    }
};

// How a screen that edits its table writes it.
class RecordWriter
{
public:
    virtual ~RecordWriter() = default;
    // The field whose change on a row in use asks whether to rename it everywhere (grid
    // screens); empty for none.
    virtual QString renameField() const { return {}; }
    // Values a new record gets from the writer when the add begins, over the empty ones (a key
    // shown while adding, a tick kept from the record shown before, which `shownValues()` holds).
    virtual void prepareNew(RecordValues &values) { Q_UNUSED(values); }
    // Where the row of the key is used, or an empty text; no value when a use test could not be
    // made (reported: the delete is refused without words of its own).
    virtual std::optional<QString> CanDelete(const QVariant &key) = 0;
    // The screen's own checks of the typed values, after the required fields: nothing when the
    // values may be saved. `confirmed` holds the questions the user has already answered Yes in
    // this save, so that a writer with several questions asks each once.
    virtual std::optional<RecordCheck>
    validate(RecordMode mode, const RecordValues &typed, const QStringList &confirmed)
    {
        Q_UNUSED(mode);
        Q_UNUSED(typed);
        Q_UNUSED(confirmed);
        return std::nullopt;
    }
    // A refusal of typed values that another row already holds (unique numbers, names), with
    // its message and focus; nothing when the values may be saved. `shown` holds the values as
    // the row was last shown and `key` is its key (both empty while adding).
    virtual std::optional<RecordOutcome>
    duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &key)
    {
        Q_UNUSED(typed);
        Q_UNUSED(shown);
        Q_UNUSED(key);
        return std::nullopt;
    }
    // For values that no key of the database keeps unique: opens into `held` the write scope in
    // which the machine runs duplicate() and SaveRecord() as one step, holding what keeps another
    // workstation from saving the same values between the test and the write
    // (ManagerSupport::holdNumber). The machine commits it after a save that went through and
    // rolls it back otherwise. A writer without such values leaves `held` empty; false when the
    // scope or the hold could not be had, which the writer has reported: nothing is saved.
    virtual bool holdUniqueValues(const RecordValues &typed,
                                  std::unique_ptr<TransactionScope> &held)
    {
        Q_UNUSED(typed);
        Q_UNUSED(held);
        return true;
    }
    // Writes the typed values, inserting in Add and updating the row of `key` in Modify. The key
    // to show afterwards; nothing after a failure, which the writer has reported.
    virtual std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) = 0;
    virtual bool DeleteRecord(const QVariant &key) = 0;
    // The key of the row shown after a deletion (the first row when no row has it); null for the
    // first row.
    virtual QVariant keyAfterDelete() const { return {}; }

    // The version of the row being modified as it was read (its RowVersion column), which the
    // machine sets before SaveRecord; a writer hands it to its manager, whose update then
    // refuses a row that another user changed since. None while adding and for rows without a
    // version.
    void setLoadedVersion(std::optional<qint64> version) { m_loadedVersion = version; }
    std::optional<qint64> loadedVersion() const { return m_loadedVersion; }
    // The values as the row was last shown (empty while adding), which the machine also sets
    // before SaveRecord, for a writer whose save depends on what changed.
    void setShownValues(const RecordValues &shown) { m_shownValues = shown; }
    const RecordValues &shownValues() const { return m_shownValues; }
    // The questions of the save under way that the user answered Yes, and those answered No
    // that let it go on, which the machine sets before each check and before SaveRecord.
    void setAnswers(const QStringList &yes, const QStringList &no)
    {
        m_answeredYes = yes;
        m_answeredNo = no;
    }
    bool answeredYes(const QString &question) const { return m_answeredYes.contains(question); }
    bool answeredNo(const QString &question) const { return m_answeredNo.contains(question); }

private:
    std::optional<qint64> m_loadedVersion;
    RecordValues m_shownValues;
    QStringList m_answeredYes;
    QStringList m_answeredNo;
};

class RecordMachine
{
public:
    // The form variant moves with navigation buttons; the grid variant with a list of every row
    // beside the fields, and asks before renaming a row in use.
    enum class Variant { Form, Grid };
    enum class Move { First, Previous, Next, Last };

    // Without a writer the screen only shows its rows: no add, no delete, no editable fields.
    RecordMachine(Variant variant,
                  std::unique_ptr<RecordSource> source,
                  std::unique_ptr<RecordWriter> writer = {});

    // The procedures of every record screen.

    // Reads the rows anew and shows the row of the key, or the first row when none has it; the
    // empty state without rows.
    RecordOutcome RefreshRecordSet(const QVariant &key);
    // After a save: the saved row shown, moved to its place among the keys read before when the
    // source tells it (RecordSource::placeOf), else every row read anew.
    RecordOutcome showSaved(const QVariant &key);
    // The current row into the fields; browse mode.
    RecordOutcome DisplayData();
    // Every field to its empty value.
    void ClearData();
    // Takes a refilled lookup list: the field keeps its item when the list still has it or when
    // it is the row's own stored id, else shows the blank entry. The mode stays.
    void RefreshCombo(const QString &field, const LookupMap &items);

    // The actions of the buttons, the fields and the grid.
    RecordOutcome Add();
    // The user changed a field: in browse the screen turns to modify. Ignored while the fields
    // are locked.
    void FieldEdited(const QString &field, const QString &text);
    // The focus came into a field holding a text it takes: what the field holds now is what a
    // slip typed into it afterwards gives way to (dropSlip).
    void fieldEntered(const QString &field);
    // Throws away a slip (a text its own check refuses) typed into a field since the focus last
    // came into it: the field takes back its value of then, and the edit holds changes only when
    // it did then or something else has changed since. Nothing happens for a field never entered.
    void dropSlip(const QString &field);
    RecordOutcome Save();
    RecordOutcome Revert();
    RecordOutcome Delete();
    RecordOutcome Navigate(Move move);
    // The user picked a row (an index of rows()) in the grid. While adding or modifying with
    // unsaved changes, a question comes first; No keeps the edit.
    RecordOutcome GridSelect(int row);
    // The rows are to be read under other terms that the source follows (a filter the screen
    // offers beside the rows). While adding or modifying with changes typed, asks first whether
    // to discard them: Yes (or no question) runs `apply`, which sets the new terms, and reads
    // the rows anew on the first; No keeps the edit and runs `keep`, so that the screen shows
    // the old terms again.
    RecordOutcome Requery(std::function<void()> apply, std::function<void()> keep);
    // The answer to the pending question.
    RecordOutcome Answer(bool yes);
    // Whether the window may close; when it may, the machine closes (mode Closed).
    bool Close();

    void setLookupItems(const QString &field, const LookupMap &items);
    // A lookup list whose items depend on another field's item (states of a country): whenever
    // the parent field is filled, `refill` gives the child's new list.
    void setDependentLookup(const QString &child,
                            const QString &parent,
                            std::function<LookupMap(const QString &parentId)> refill);
    // Replaces the empty value of a field's kind.
    void setEmptyValue(const QString &field, const QString &value);
    // The user's rights; without the modify right a shown row cannot be changed.
    void setRights(const RecordRights &rights) { m_rights = rights; }
    // Replaces the common question of Delete.
    void setDeleteQuestion(const QString &question) { m_deleteQuestion = question; }
    // The edit transaction: from entering add or modify until Save's commit, every write on
    // gcnMain (the writer's, and whatever the screen's lists write meanwhile) joins one
    // transaction; Revert, a return to browse and closing roll it back. It begins only at the
    // first write (TransactionScope::Kind::HeldEdit), so an edit that has only been typed holds
    // no lock; a save that fails with nothing else written gives the lock back.
    void setHoldsEditTransaction(bool holds) { m_holdsEditTransaction = holds; }
    // What a field's own check of its typed text says (a slip its box refuses on leaving; empty
    // when it takes it): Save asks it of every field before anything else, so that a value the
    // field refuses is never written, however Save was reached.
    using FieldCheck = std::function<QString(const QString &field)>;
    void setFieldCheck(FieldCheck check) { m_fieldCheck = std::move(check); }
    bool holdsEditTransaction() const { return bool(m_edit); }
    // Counts the edit transactions that Save committed, so that what must follow a commit
    // (files kept beside the rows) can tell a saved edit from a reverted one.
    int editsCommitted() const { return m_editsCommitted; }
    // Counts the commits of an edit transaction that were refused: what the edit had written (the
    // lists held for the record included) was undone, and the edit goes on in a transaction of its
    // own, so that what the screen shows of those lists is read again.
    int editsRefused() const { return m_editsRefused; }
    // Turns browse into modify before something other than a field changes the record (a list
    // attached to it); false, and nothing changes, without a row or the modify right.
    bool enterModify();

    RecordMode mode() const { return m_mode; }
    Variant variant() const { return m_variant; }
    bool isEmpty() const { return m_empty; }
    // Whether the user changed a field since the row was shown or the add began.
    bool isDirty() const { return m_dirty; }
    bool closePermission() const { return m_closePermission; }
    bool isAsking() const { return bool(m_pending); }
    bool isWritable() const { return bool(m_writer); }
    RecordControls controls() const;

    const RecordValues &values() const { return m_values; }
    QString value(const QString &field) const { return m_values.value(field); }
    QList<RecordField> fields() const { return m_source->fields(); }
    RecordSource &source() { return *m_source; }
    QString keyColumn() const { return m_source->keyColumn(); }
    // Every row in the screen's order (a source that reads whole rows).
    const RowSet &rows() const { return m_rows; }
    // The number of rows (of keys, for a source that reads by key).
    int rowCount() const;
    // A column of the current row as it was read; null without a row.
    QVariant storedValue(const QString &column) const;
    // Counts the readings of the rows, so that a bound list knows when to bind again.
    int rowsVersion() const { return m_rowsVersion; }
    // The index of the current row; -1 without rows.
    int currentRow() const;
    // The key of the current row (also while adding, when it is the row shown before); null
    // without rows.
    QVariant currentKey() const;
    // The index of the row with this key; -1 when none has it.
    int rowOfKey(const QVariant &key) const;

private:
    using Continuation = std::function<RecordOutcome(bool yes)>;

    RecordOutcome ask(const QString &question, Continuation next, bool defaultsToNo = false);
    RecordOutcome focusFirst() const;
    void EnableControls();
    void setMode(RecordMode mode);
    void fill(const RecordField &field, const QString &text);
    QString emptyValue(const RecordField &field) const;
    QString shownValue(const RecordField &field, RecordOutcome &outcome) const;
    std::optional<RecordField> field(const QString &name) const;
    QString storedText(const QString &field) const;
    bool isEditing() const { return m_mode == RecordMode::Add || m_mode == RecordMode::Modify; }
    // The fields were filled anew (a row shown, an add begun, no rows): no change is held.
    void startClean();
    // Something other than what is typed into `field` (none: into any field) changed the edit.
    void changedBeside(const QString &field = {});

    std::optional<RecordOutcome> ValidateFields();
    RecordOutcome validateWithWriter(QStringList confirmed, QStringList declined = {});
    // Fields take the given values back (after a refusal or a question answered No).
    void restore(const RecordValues &values);
    RecordOutcome confirmRename();
    RecordOutcome saveChecked();
    bool holdsStoredId(const QString &field) const;
    // Makes the row the current one; a source that reads by key reads it. False when the row
    // is gone (deleted by another workstation since the keys were read).
    bool moveTo(int row);
    // Reads the rows (or keys) anew.
    void readRows();
    RecordOutcome showMissingRow(Move move, const QVariant &from);
    std::optional<qint64> rowVersion(const RowSet &rows, const QVariant &key) const;
    std::optional<qint64> storedVersion() const;
    std::optional<RecordOutcome> offerReload(const QVariant &key, std::optional<qint64> loaded);
    // After a save or delete of the row of `key` that failed: when the row is gone (another
    // workstation deleted it since it was shown; the writer has told so), the rows read anew and
    // the one now at its place shown, the edit ended. Nothing while the row is there, or when it
    // could not be read.
    std::optional<RecordOutcome> showPlaceOfGoneRow(const QVariant &key);
    RecordOutcome deleteConfirmed();

    struct Dependent
    {
        QString child;
        std::function<LookupMap(const QString &)> refill;
    };

    Variant m_variant;
    std::unique_ptr<RecordSource> m_source;
    std::unique_ptr<RecordWriter> m_writer;
    // Whether a key read from the rows is the one looked for.
    struct KeyMatch;
    int rowOfKeyInKeys(const KeyMatch &match) const;
    int rowOfKeyInRows(const KeyMatch &match) const;
    int rowOfKeyIn(const RowSet &rows, const KeyMatch &match) const;
    QVariant keyAt(int row) const;

    RowSet m_rows;
    PackedRows m_keys; // the key of every row (a source that reads by key)
    RowSet m_shownRow; // the current row, read by its key (a source that reads by key)
    int m_position = 0;
    int m_rowsVersion = 0;
    RecordMode m_mode = RecordMode::Browse;
    bool m_empty = true;
    bool m_dirty = false;
    bool m_closePermission = true;
    RecordValues m_values;
    RecordValues m_shown;
    QMap<QString, LookupMap> m_lookups;
    QMap<QString, Dependent> m_dependents; // by parent field
    QMap<QString, QString> m_emptyValues;
    Continuation m_pending;
    RecordRights m_rights;
    QString m_deleteQuestion;
    bool m_holdsEditTransaction = false;
    FieldCheck m_fieldCheck;
    // Each field the focus came into, by name: its value then and whether the edit held changes
    // then or has had other changes since. The focus visits the next field for a moment before
    // a slip's leave check brings it back, so one entry per field, not the last one only.
    struct Entry
    {
        QString value;
        bool dirty = false;
    };
    QMap<QString, Entry> m_entered;
    std::unique_ptr<TransactionScope> m_edit;
    int m_editsCommitted = 0;
    int m_editsRefused = 0;
};
