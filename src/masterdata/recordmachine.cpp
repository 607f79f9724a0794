#include "masterdata/recordmachine.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/phonenumber.h"
#include "core/tableaccess.h"
#include "masterdata/moneytext.h"
#include "records/managersupport.h"

#include <QUtf8StringView>
#include <algorithm>
#include <utility>

namespace {

const QString kDeleteQuestion = QStringLiteral("Are you sure you want to Delete this record?");
const QString kDiscardQuestion =
    QStringLiteral("The changes to this record have not been saved. Do you want to discard them?");
const QString kLookupDeleted =
    QStringLiteral("One of the lookup items has been deleted\nmanually from the database");
const QString kNoRights = QStringLiteral(
    "You do not have sufficient rights to this action. Please see your system administrator");

QString today()
{
    return Clock::today().toString(Qt::ISODate);
}

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A row deleted between reading the keys and reading it is looked for again in keys read anew,
// this many times.
constexpr int kReadAttempts = 3;

// The row a move goes to from `row` among `count` rows; outside 0..count-1 when there is none.
int moveTarget(RecordMachine::Move move, int row, int count)
{
    switch (move) {
    case RecordMachine::Move::First:
        return 0;
    case RecordMachine::Move::Previous:
        return row - 1;
    case RecordMachine::Move::Next:
        return row + 1;
    case RecordMachine::Move::Last:
        return count - 1;
    }
    return row;
}

RecordOutcome inform(const RecordMessage &message, const QString &focusField = {})
{
    RecordOutcome outcome;
    outcome.messages << message;
    outcome.focusField = focusField;
    return outcome;
}

RecordOutcome inform(const QString &message, const QString &focusField = {})
{
    return inform(RecordMessage{message}, focusField);
}

} // namespace

RecordMessage requiredFieldMessage(const QString &text)
{
    return {text, Prompter::Icon::None};
}

QString modeLetter(RecordMode mode)
{
    switch (mode) {
    case RecordMode::Browse:
        return QStringLiteral("B");
    case RecordMode::Add:
        return QStringLiteral("A");
    case RecordMode::Modify:
        return QStringLiteral("M");
    case RecordMode::Closed:
        break;
    }
    return {};
}

RecordMachine::RecordMachine(Variant variant,
                             std::unique_ptr<RecordSource> source,
                             std::unique_ptr<RecordWriter> writer)
    : m_variant(variant)
    , m_source(std::move(source))
    , m_writer(std::move(writer))
{
}

RecordOutcome RecordMachine::RefreshRecordSet(const QVariant &key)
{
    m_pending = {};
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        readRows();
        if (m_empty)
            break;
        const int row = rowOfKey(key);
        if (moveTo(row < 0 ? 0 : row))
            return DisplayData();
    }
    m_empty = true;
    ClearData();
    m_shown.clear();
    startClean();
    setMode(RecordMode::Browse);
    return {};
}

void RecordMachine::readRows()
{
    // A failed read is reported and shows as no rows.
    if (m_source->readsByKey())
        m_keys = m_source->readKeys();
    else
        m_rows = m_source->readRows();
    m_shownRow = RowSet();
    m_position = 0;
    ++m_rowsVersion;
    m_empty = rowCount() == 0;
}

bool RecordMachine::moveTo(int row)
{
    m_position = row;
    m_rows.moveTo(row);
    if (!m_source->readsByKey())
        return true;
    m_shownRow = m_source->readRow(currentKey());
    return !m_shownRow.isEmpty();
}

RecordOutcome RecordMachine::DisplayData()
{
    RecordOutcome outcome;
    if (currentRow() < 0)
        return outcome;
    for (const RecordField &f : fields())
        fill(f, shownValue(f, outcome));
    m_shown = m_values;
    startClean();
    setMode(RecordMode::Browse);
    outcome.focusField = focusFirst().focusField;
    return outcome;
}

void RecordMachine::ClearData()
{
    for (const RecordField &f : fields())
        fill(f, emptyValue(f));
}

void RecordMachine::RefreshCombo(const QString &fieldName, const LookupMap &items)
{
    m_lookups[fieldName] = items;
    if (const auto f = field(fieldName)) {
        const QString id = m_values.value(fieldName);
        fill(*f, items.contains(id) || holdsStoredId(fieldName) ? id : QStringLiteral("0"));
    }
}

RecordOutcome RecordMachine::Add()
{
    if (!controls().add)
        return {};
    if (!m_rights.add)
        return inform(kNoRights);
    m_pending = {};
    setMode(RecordMode::Add);
    ClearData();
    m_writer->setShownValues(m_shown);
    m_writer->prepareNew(m_values);
    m_shown.clear();
    startClean();
    return focusFirst();
}

bool RecordMachine::enterModify()
{
    if (!isEditing()) {
        if (m_mode != RecordMode::Browse || m_empty || !m_writer || !m_rights.modify || m_pending)
            return false;
        setMode(RecordMode::Modify);
        m_dirty = true;
    }
    changedBeside();
    return true;
}

void RecordMachine::FieldEdited(const QString &fieldName, const QString &value)
{
    const auto f = field(fieldName);
    if (!f || !controls().fieldsEditable || m_pending)
        return;
    fill(*f, value);
    m_dirty = true;
    changedBeside(fieldName);
    if (m_mode == RecordMode::Browse)
        setMode(RecordMode::Modify);
}

void RecordMachine::fieldEntered(const QString &fieldName)
{
    m_entered.insert(fieldName, {m_values.value(fieldName), m_dirty});
}

void RecordMachine::dropSlip(const QString &fieldName)
{
    const auto entry = m_entered.constFind(fieldName);
    const auto f = field(fieldName);
    if (entry == m_entered.cend() || !f || !isEditing())
        return;
    fill(*f, entry->value);
    m_dirty = entry->dirty;
}

void RecordMachine::startClean()
{
    m_dirty = false;
    for (auto it = m_entered.begin(); it != m_entered.end(); ++it)
        *it = {m_values.value(it.key()), false};
}

void RecordMachine::changedBeside(const QString &fieldName)
{
    for (auto it = m_entered.begin(); it != m_entered.end(); ++it) {
        if (it.key() != fieldName)
            it->dirty = true;
    }
}

RecordOutcome RecordMachine::Save()
{
    if (!isEditing() || !m_writer)
        return {};
    m_pending = {};
    if (auto refusal = ValidateFields())
        return *refusal;
    return validateWithWriter({});
}

std::optional<RecordOutcome> RecordMachine::ValidateFields()
{
    for (const RecordField &f : fields()) {
        const QString refusal = m_fieldCheck ? m_fieldCheck(f.name) : QString();
        if (!refusal.isEmpty())
            return inform(refusal, f.name);
    }
    for (const RecordField &f : fields()) {
        if (f.requiredLabel.isEmpty())
            continue;
        const QString value = m_values.value(f.name);
        const bool blank = f.kind == RecordField::Kind::Lookup
                               ? value == QLatin1String("0") || isBlank(value)
                               : isBlank(value);
        if (blank)
            return inform(
                requiredFieldMessage(f.requiredLabel + QStringLiteral("should not be blank.")),
                f.name);
    }
    for (const RecordField &f : fields()) {
        if (f.kind == RecordField::Kind::Phone && !isPhoneNumberComplete(m_values.value(f.name)))
            return inform(f.invalidMessage, f.name);
    }
    return std::nullopt;
}

// The writer's own checks; a question answered Yes (or No, where No goes on) runs them again,
// so that each is asked once.
RecordOutcome RecordMachine::validateWithWriter(QStringList confirmed, QStringList declined)
{
    m_writer->setShownValues(m_shown);
    m_writer->setAnswers(confirmed, declined);
    const std::optional<RecordCheck> check = m_writer->validate(m_mode, m_values, confirmed);
    if (!check)
        return confirmRename();
    if (!check->question) {
        restore(check->restoreOnRefusal);
        RecordOutcome refusal;
        // A refusal without words follows a failure that was reported already.
        if (!check->message.text.isEmpty())
            refusal.messages << check->message;
        refusal.focusField = check->focusField;
        return refusal;
    }
    RecordOutcome outcome =
        ask(check->message.text, [this, confirmed, declined, check](bool yes) mutable {
            if (yes) {
                confirmed << check->message.text;
                return validateWithWriter(confirmed, declined);
            }
            if (check->noGoesOn) {
                restore(check->restoreOnNo);
                declined << check->message.text;
                return validateWithWriter(confirmed, declined);
            }
            RecordOutcome stay;
            stay.focusField = check->focusField;
            return stay;
        });
    outcome.questionIcon = check->message.icon;
    return outcome;
}

void RecordMachine::restore(const RecordValues &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const std::optional<RecordField> f = field(it.key()))
            fill(*f, it.value());
    }
}

// Renaming a row that other records use changes what they show: the user confirms it.
RecordOutcome RecordMachine::confirmRename()
{
    const QString naming = m_writer->renameField();
    if (m_variant != Variant::Grid || m_mode != RecordMode::Modify || naming.isEmpty())
        return saveChecked();
    const QString stored = storedText(naming);
    if (stored.trimmed() == m_values.value(naming).trimmed())
        return saveChecked();
    const std::optional<QString> place = m_writer->CanDelete(currentKey());
    if (!place)
        return {};
    if (place->trimmed().isEmpty())
        return saveChecked();
    const QString question = QStringLiteral("This will change ") + stored +
                             QStringLiteral(" for all your ") + *place +
                             QStringLiteral(". Do you want to do this?");
    return ask(question, [this, naming, stored](bool yes) {
        if (yes)
            return saveChecked();
        fill(*field(naming), stored);
        RecordOutcome outcome;
        outcome.focusField = naming;
        return outcome;
    });
}

RecordOutcome RecordMachine::saveChecked()
{
    const QVariant key = m_mode == RecordMode::Add ? QVariant() : currentKey();
    // The duplicate test and the write are one step: what the writer holds keeps another
    // workstation from saving the same values in between. Its refusal or failure gives it back
    // before the messages show.
    m_writer->setShownValues(m_shown);
    std::unique_ptr<TransactionScope> held;
    if (!m_writer->holdUniqueValues(m_values, held))
        return {};
    if (auto refusal = m_writer->duplicate(m_values, m_shown, key))
        return *refusal;
    const std::optional<qint64> loaded = m_mode == RecordMode::Add ? std::nullopt : storedVersion();
    m_writer->setLoadedVersion(loaded);
    std::optional<QVariant> shownKey = m_writer->SaveRecord(m_mode, m_values, key);
    if (shownKey && held) {
        if (const Status committed = held->commit(); !committed) {
            HandleError(QStringLiteral("Record screen"), QStringLiteral("Save"), committed.error());
            shownKey.reset();
        }
    }
    // A failed save has been reported; the screen keeps its mode and what was typed, so that
    // nothing typed is lost. When another user changed the row meanwhile, showing it as saved
    // now is offered; when another workstation deleted it, there is nothing left to save it to,
    // and the rows as they are now are shown, at its place.
    if (!shownKey) {
        if (held)
            held->rollback();
        if (auto gone = key.isNull() ? std::nullopt : showPlaceOfGoneRow(key))
            return *gone;
        return offerReload(key, loaded).value_or(RecordOutcome{});
    }
    if (m_edit) {
        // A commit that fails is reported and ends the edit's transaction, undoing what it held.
        // What was typed stays for another try, in a held edit of its own: a later Save that wrote
        // outside any edit would store the record and then find nothing left to commit.
        if (const Status committed = m_edit->commit(); !committed) {
            HandleError(QStringLiteral("Record screen"), QStringLiteral("Save"), committed.error());
            m_edit.reset();
            ++m_editsRefused;
            EnableControls();
            return {};
        }
        m_edit.reset();
        ++m_editsCommitted;
    }
    RecordOutcome outcome = showSaved(*shownKey);
    outcome.focusField = focusFirst().focusField;
    return outcome;
}

RecordOutcome RecordMachine::showSaved(const QVariant &key)
{
    const std::optional<int> place =
        m_source->readsByKey() && !key.isNull() ? m_source->placeOf(key) : std::nullopt;
    if (!place)
        return RefreshRecordSet(key);
    const int from = rowOfKey(key);
    const int to = std::clamp(*place, 0, m_keys.count() - (from < 0 ? 0 : 1));
    PackedRows keys;
    keys.setColumns({keyColumn()});
    for (int row = 0; row < m_keys.count(); ++row) {
        if (keys.count() == to)
            keys.appendValue(key);
        if (row != from)
            keys.appendValue(m_keys.value(row, 0));
    }
    if (keys.count() == to)
        keys.appendValue(key);
    m_pending = {};
    m_keys = std::move(keys);
    m_shownRow = RowSet();
    ++m_rowsVersion;
    m_empty = false;
    if (moveTo(to))
        return DisplayData();
    return RefreshRecordSet(key); // the saved row is gone already: every row read anew
}

std::optional<qint64> RecordMachine::rowVersion(const RowSet &rows, const QVariant &key) const
{
    const QString version = QStringLiteral("RowVersion");
    if (rows.columnIndex(version) < 0)
        return std::nullopt;
    for (int row = 0; row < rows.count(); ++row) {
        if (rows.valueAt(row, keyColumn()) == key)
            return rows.valueAt(row, version).toLongLong();
    }
    return std::nullopt;
}

std::optional<qint64> RecordMachine::storedVersion() const
{
    return rowVersion(m_source->readsByKey() ? m_shownRow : m_rows, currentKey());
}

std::optional<RecordOutcome> RecordMachine::offerReload(const QVariant &key,
                                                        std::optional<qint64> loaded)
{
    if (!loaded)
        return std::nullopt;
    // A row deleted meanwhile has been reported as such; there is nothing to show.
    const std::optional<qint64> current =
        rowVersion(m_source->readsByKey() ? m_source->readRow(key) : m_source->readRows(), key);
    if (!current || current == loaded)
        return std::nullopt;
    return ask(
        QLatin1String(ManagerSupport::kShowSavedRecordQuestion),
        [this, key](bool yes) {
            if (!yes)
                return RecordOutcome{};
            RecordOutcome outcome = RefreshRecordSet(key);
            outcome.focusField = focusFirst().focusField;
            return outcome;
        },
        true);
}

RecordOutcome RecordMachine::Revert()
{
    if (!isEditing())
        return {};
    m_pending = {};
    if (!m_empty)
        return DisplayData();
    ClearData();
    m_shown.clear();
    startClean();
    setMode(RecordMode::Browse);
    return focusFirst();
}

RecordOutcome RecordMachine::Delete()
{
    if (!controls().remove)
        return {};
    if (!m_rights.remove)
        return inform(kNoRights);
    return ask(
        m_deleteQuestion.isEmpty() ? kDeleteQuestion : m_deleteQuestion,
        [this](bool yes) { return yes ? deleteConfirmed() : focusFirst(); },
        true);
}

RecordOutcome RecordMachine::deleteConfirmed()
{
    const QVariant key = currentKey();
    const std::optional<QString> place = m_writer->CanDelete(key);
    if (!place)
        return {};
    if (!place->trimmed().isEmpty())
        return inform(QStringLiteral("Deletion not allowed.") +
                      QStringLiteral(" Record is being used in ") + *place + QStringLiteral("."));
    if (!m_writer->DeleteRecord(key))
        return showPlaceOfGoneRow(key).value_or(RecordOutcome{});
    RecordOutcome outcome = RefreshRecordSet(m_writer->keyAfterDelete());
    outcome.focusField = focusFirst().focusField;
    return outcome;
}

RecordOutcome RecordMachine::Navigate(Move move)
{
    if (m_mode != RecordMode::Browse || m_empty || m_pending)
        return {};
    const int target = moveTarget(move, currentRow(), rowCount());
    if (target < 0 || target >= rowCount())
        return {};
    const QVariant from = currentKey();
    if (moveTo(target))
        return DisplayData();
    return showMissingRow(move, from);
}

// The row moved to was deleted by another workstation: the move is made again over the keys as
// they are now, from the row shown. When that row is gone too, or the move now leads nowhere,
// the rows are read anew on it (the first row when it is gone).
RecordOutcome RecordMachine::showMissingRow(Move move, const QVariant &from)
{
    readRows();
    const int row = rowOfKey(from);
    if (row >= 0) {
        const int target = moveTarget(move, row, rowCount());
        if (target >= 0 && target < rowCount() && target != row && moveTo(target))
            return DisplayData();
    }
    return RefreshRecordSet(from);
}

RecordOutcome RecordMachine::GridSelect(int row)
{
    if (m_variant != Variant::Grid || m_mode == RecordMode::Closed || m_empty || m_pending ||
        row < 0 || row >= rowCount())
        return {};
    auto show = [this, row] {
        if (moveTo(row))
            return DisplayData();
        return RefreshRecordSet(keyAt(row));
    };
    if (isEditing() && m_dirty)
        return ask(
            kDiscardQuestion, [show](bool yes) { return yes ? show() : RecordOutcome{}; }, true);
    return show();
}

RecordOutcome RecordMachine::Requery(std::function<void()> apply, std::function<void()> keep)
{
    if (m_mode == RecordMode::Closed || m_pending) {
        keep();
        return {};
    }
    auto requery = [this, apply] {
        apply();
        RecordOutcome outcome = RefreshRecordSet(QVariant());
        outcome.focusField = focusFirst().focusField;
        return outcome;
    };
    if (!(isEditing() && m_dirty))
        return requery();
    return ask(
        kDiscardQuestion,
        [requery, keep](bool yes) {
            if (yes)
                return requery();
            keep();
            return RecordOutcome{};
        },
        true);
}

RecordOutcome RecordMachine::Answer(bool yes)
{
    const Continuation next = std::exchange(m_pending, {});
    return next ? next(yes) : RecordOutcome{};
}

bool RecordMachine::Close()
{
    if (!m_closePermission || m_pending)
        return false;
    m_mode = RecordMode::Closed;
    m_closePermission = false;
    m_edit.reset();
    return true;
}

void RecordMachine::setLookupItems(const QString &fieldName, const LookupMap &items)
{
    m_lookups[fieldName] = items;
}

void RecordMachine::setDependentLookup(const QString &child,
                                       const QString &parent,
                                       std::function<LookupMap(const QString &)> refill)
{
    m_dependents[parent] = {child, std::move(refill)};
}

void RecordMachine::setEmptyValue(const QString &fieldName, const QString &value)
{
    m_emptyValues[fieldName] = value;
}

RecordControls RecordMachine::controls() const
{
    RecordControls c;
    if (m_mode == RecordMode::Closed)
        return c;
    const bool editing = isEditing();
    const bool browsingRows = m_mode == RecordMode::Browse && !m_empty;
    if (browsingRows) {
        const int row = currentRow();
        c.first = c.previous = row > 0;
        c.next = c.last = row < rowCount() - 1;
    }
    c.add = m_mode == RecordMode::Browse && m_writer;
    c.quickFind = m_mode == RecordMode::Browse;
    c.remove = browsingRows && m_writer;
    c.browseGroup = !editing;
    c.editGroup = editing;
    c.fieldsEditable =
        m_writer && (m_mode == RecordMode::Add || (m_rights.modify && (editing || browsingRows)));
    c.lookupButtons = editing || browsingRows;
    c.whiteFields = editing;
    c.closeAllowed = m_closePermission;
    return c;
}

int RecordMachine::rowCount() const
{
    return m_source->readsByKey() ? m_keys.count() : m_rows.count();
}

int RecordMachine::currentRow() const
{
    if (m_empty || m_position < 0 || m_position >= rowCount())
        return -1;
    return m_position;
}

QVariant RecordMachine::storedValue(const QString &column) const
{
    if (currentRow() < 0)
        return {};
    return m_source->readsByKey() ? m_shownRow.value(column) : m_rows.value(column);
}

QVariant RecordMachine::keyAt(int row) const
{
    return m_source->readsByKey() ? m_keys.value(row, 0) : m_rows.valueAt(row, keyColumn());
}

QVariant RecordMachine::currentKey() const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : keyAt(row);
}

// Keys compare as texts without regard to case; a whole-number key equals the text of its number
// written plainly, so numbers compare as numbers without writing each one out.
struct RecordMachine::KeyMatch
{
    explicit KeyMatch(const QVariant &key)
        : wanted(key.toString())
    {
        bool isNumber = false;
        number = wanted.toLongLong(&isNumber);
        plainNumber = isNumber && QString::number(number) == wanted;
    }

    bool matches(const QVariant &rowKey) const
    {
        if (rowKey.isNull())
            return false;
        const int type = rowKey.typeId();
        if (type == QMetaType::LongLong || type == QMetaType::Int)
            return plainNumber && rowKey.toLongLong() == number;
        return rowKey.toString().compare(wanted, Qt::CaseInsensitive) == 0;
    }

    // A text key as its UTF-8 bytes, compared as QString::compare would compare its text.
    bool matches(QByteArrayView utf8) const
    {
        return QtPrivate::compareStrings(
                   QUtf8StringView(utf8.data(), utf8.size()), wanted, Qt::CaseInsensitive) == 0;
    }

    QString wanted;
    qint64 number = 0;
    bool plainNumber = false;
};

int RecordMachine::rowOfKey(const QVariant &key) const
{
    if (key.isNull())
        return -1;
    const KeyMatch match(key);
    return m_source->readsByKey() ? rowOfKeyInKeys(match) : rowOfKeyInRows(match);
}

int RecordMachine::rowOfKeyInKeys(const KeyMatch &match) const
{
    for (int row = 0; row < m_keys.count(); ++row) {
        // Texts compare in their packed bytes, without a QString made for each key.
        const QByteArrayView text = m_keys.utf8(row, 0);
        if (text.isEmpty() ? match.matches(m_keys.value(row, 0)) : match.matches(text))
            return row;
    }
    return -1;
}

int RecordMachine::rowOfKeyInRows(const KeyMatch &match) const
{
    return rowOfKeyIn(m_rows, match);
}

int RecordMachine::rowOfKeyIn(const RowSet &rows, const KeyMatch &match) const
{
    const int column = rows.columnIndex(keyColumn());
    if (column < 0)
        return -1;
    const QList<QVariantList> &all = rows.rows();
    for (int row = 0; row < all.size(); ++row) {
        if (match.matches(all.at(row).at(column)))
            return row;
    }
    return -1;
}

std::optional<RecordOutcome> RecordMachine::showPlaceOfGoneRow(const QVariant &key)
{
    const KeyMatch match(key);
    if (m_source->readsByKey()) {
        const RowSet row = m_source->readRow(key);
        if (!row.isOpen() || !row.isEmpty())
            return std::nullopt;
    } else {
        const RowSet rows = m_source->readRows();
        if (!rows.isOpen() || rowOfKeyIn(rows, match) >= 0)
            return std::nullopt;
    }
    const int place = currentRow();
    m_pending = {};
    readRows();
    if (m_empty)
        return RefreshRecordSet(QVariant());
    const int row = std::clamp(place, 0, rowCount() - 1);
    RecordOutcome outcome = moveTo(row) ? DisplayData() : RefreshRecordSet(keyAt(row));
    outcome.focusField = focusFirst().focusField;
    return outcome;
}

RecordOutcome RecordMachine::ask(const QString &question, Continuation next, bool defaultsToNo)
{
    m_pending = std::move(next);
    RecordOutcome outcome;
    outcome.question = question;
    outcome.questionDefaultsToNo = defaultsToNo;
    return outcome;
}

RecordOutcome RecordMachine::focusFirst() const
{
    RecordOutcome outcome;
    const QList<RecordField> all = fields();
    if (!all.isEmpty())
        outcome.focusField = all.first().name;
    return outcome;
}

void RecordMachine::EnableControls()
{
    m_closePermission = !isEditing();
    if (!m_holdsEditTransaction)
        return;
    if (!isEditing()) {
        m_edit.reset(); // rolls back what was not saved
    } else if (!m_edit) {
        // The edit's transaction begins at its first write (the save, or a list of the record
        // written meanwhile): a person typing or answering a question holds no lock.
        m_edit = std::make_unique<TransactionScope>(gcnMain, TransactionScope::Kind::HeldEdit);
    }
}

void RecordMachine::setMode(RecordMode mode)
{
    m_mode = mode;
    EnableControls();
}

// Every value of a field goes through here, the user's and the screen's own, so that a lookup
// list that depends on the field follows it.
void RecordMachine::fill(const RecordField &f, const QString &value)
{
    m_values[f.name] = value;
    const auto dependent = m_dependents.constFind(f.name);
    if (dependent == m_dependents.cend())
        return;
    const QString child = dependent->child;
    const LookupMap items = dependent->refill(value);
    m_lookups[child] = items;
    // An item of another parent is not kept; the row's own stored one under its own parent is.
    const QString current = m_values.value(child);
    const bool stored = holdsStoredId(child) && holdsStoredId(f.name);
    const QString kept = items.contains(current) || stored ? current : QStringLiteral("0");
    // A child that is itself a parent passes the change on (type, make, model).
    if (const auto childField = field(child))
        fill(*childField, kept);
    else
        m_values[child] = kept;
}

// Whether the field holds the value the row shown has stored. A lookup field keeps such an id
// even when its list lacks the item (deleted behind the screen's back), so that a save writes
// back what was there instead of another item or none.
bool RecordMachine::holdsStoredId(const QString &fieldName) const
{
    const auto shown = m_shown.constFind(fieldName);
    return shown != m_shown.cend() && *shown == m_values.value(fieldName);
}

QString RecordMachine::emptyValue(const RecordField &f) const
{
    if (const auto set = m_emptyValues.constFind(f.name); set != m_emptyValues.cend())
        return *set;
    if (f.newValue)
        return *f.newValue;
    switch (f.kind) {
    case RecordField::Kind::Text:
        return {};
    case RecordField::Kind::Money:
        return QStringLiteral("0.00");
    case RecordField::Kind::Lookup:
    case RecordField::Kind::Flag:
        return QStringLiteral("0");
    case RecordField::Kind::Date:
        return today();
    case RecordField::Kind::OptionalDate:
        return {};
    case RecordField::Kind::Phone:
        return emptyPhoneNumber();
    }
    return {};
}

// The current row's column as the field shows it. A lookup id without an item in its list is
// shown all the same; the message is added to the outcome once per display.
QString RecordMachine::shownValue(const RecordField &f, RecordOutcome &outcome) const
{
    const QVariant value = storedValue(f.column);
    switch (f.kind) {
    case RecordField::Kind::Text: {
        if (value.isNull())
            return f.newValue.value_or(QString());
        return f.trimShown ? text(value).trimmed() : text(value);
    }
    case RecordField::Kind::Phone:
        return text(value).isEmpty() ? emptyPhoneNumber() : text(value);
    case RecordField::Kind::Money:
        if (value.isNull() && f.newValue)
            return *f.newValue;
        return storedAmountText(value.toDouble());
    case RecordField::Kind::Flag:
        return value.isNull() ? QStringLiteral("0") : value.toString().trimmed();
    case RecordField::Kind::Date:
    case RecordField::Kind::OptionalDate: {
        const QDate date = QDate::fromString(text(value).left(10), Qt::ISODate);
        if (date.isValid())
            return date.toString(Qt::ISODate);
        return f.kind == RecordField::Kind::Date ? today() : QString();
    }
    case RecordField::Kind::Lookup: {
        const QString stored = text(value).trimmed();
        const QString id = stored.isEmpty() ? f.newValue.value_or(QStringLiteral("0")) : stored;
        // An id whose item is gone is still the row's: the field keeps it (a save writes it back
        // unless the user picks another item), and the display tells it once.
        const RecordMessage deleted{kLookupDeleted, Prompter::Icon::None};
        if (!f.anyStoredValue && !m_lookups.value(f.name).contains(id) &&
            !outcome.messages.contains(deleted))
            outcome.messages << deleted;
        return id;
    }
    }
    return {};
}

std::optional<RecordField> RecordMachine::field(const QString &name) const
{
    for (const RecordField &f : fields()) {
        if (f.name == name)
            return f;
    }
    return std::nullopt;
}

QString RecordMachine::storedText(const QString &fieldName) const
{
    const auto f = field(fieldName);
    return f ? text(storedValue(f->column)) : QString();
}
