/*
 * Reads and writes lookup lists, which are rows of tblIndicator. openIndicatorList reads a list's
 * header row and, from the header's name, decides whether the list is cascaded, what its parent
 * label is, and which rows may be parents. initialFilterParent turns the caller's arguments into
 * one of those parents. IndicatorSource reads the list's own items, or those under its filter
 * parent. IndicatorWriter turns the typed values into a clsIndicator and hands the duplicate-name
 * test, the save and the delete to clsIndicatorManager.
 */
#include "masterdata/indicatorrecords.h"

#include "core/tableaccess.h"

namespace {

// kName and kParent are the field names the screen binds its controls under, so they must match
// the editor's object names.
const QString kName = QStringLiteral("txtName");
const QString kParent = QStringLiteral("cboParentType");
const QString kItemId = QStringLiteral("ItemID");
const QString kItemName = QStringLiteral("ItemName");
// No row hangs under -1: the query of a list without a parent to show.
constexpr qint32 kNoParent = -1;

RowSet itemsUnder(qint32 parentId)
{
    // Every read of a list's items, or of the possible parents, goes through this one call.
    return GetIndicatorInfo(parentId, true, true);
}

// The possible parents of a cascaded list, by the name of its header.
RowSet parentsOf(const QString &header, const IndicatorArguments &arguments)
{
    using namespace IndicatorLists;
    // Header names are compared exactly, case included. This is only called for cascaded lists, so
    // every header that gets past "State" is "Model Type".
    if (header == QLatin1String("Make Type"))
        return itemsUnder(kEquipmentType);
    if (header == QLatin1String("State"))
        return itemsUnder(kCountry);
    if (arguments.engineMake)
        return itemsUnder(kEngineMake);
    // A model list with no main parent and no engine-make flag reads under -1, so it has no
    // possible parents.
    return itemsUnder(arguments.mainParentId != 0 ? arguments.mainParentId : kNoParent);
}

QString parentLabelOf(const QString &header)
{
    if (header == QLatin1String("Make Type"))
        return QStringLiteral("Type");
    if (header == QLatin1String("Model Type"))
        return QStringLiteral("Make Type");
    if (header == QLatin1String("State"))
        return QStringLiteral("Country");
    // An empty label is what marks a list as plain.
    return {};
}

// The id of the parent whose column holds `value`, compared as `column` requires; "" for none.
QString parentWhere(const RowSet &parents, const QString &column, const QString &value)
{
    // The first matching row wins, and the comparison ignores case, for ids as well as names.
    for (int row = 0; row < parents.count(); ++row) {
        const QString text = parents.valueAt(row, column).toString();
        if (text.compare(value, Qt::CaseInsensitive) == 0)
            return parents.valueAt(row, kItemId).toString();
    }
    return {};
}

} // namespace

IndicatorList openIndicatorList(const IndicatorArguments &arguments)
{
    IndicatorList list;
    list.listId = arguments.listId;
    const RowSet header = GetTableInfoWithIndicator(
        QStringLiteral("tblIndicator"), kItemId, QStringLiteral("ItemID = ?"), {arguments.listId});
    // No header row gives back a list with an empty header and no parent label, so it counts as
    // plain and has no parents.
    if (header.isEmpty())
        return list;
    list.header = header.valueAt(0, kItemName).toString();
    list.parentLabel = parentLabelOf(list.header);
    if (list.header == QLatin1String("State"))
        list.nameLength = 2;
    if (list.cascaded())
        list.parents = parentsOf(list.header, arguments);
    return list;
}

QString initialFilterParent(const IndicatorList &list, const IndicatorArguments &arguments)
{
    if (!list.cascaded())
        return {};
    const QString sub = arguments.subParent.trimmed();
    if (!sub.isEmpty()) {
        bool number = false;
        // A numeric sub-parent is rebuilt from its number before the search, so "007" looks for
        // ItemID "7", and "0" means none. State parents are always matched by name, even when the
        // text is a number.
        const qint64 id = sub.toLongLong(&number);
        if (number && list.header != QLatin1String("State"))
            return id == 0 ? QString() : parentWhere(list.parents, kItemId, QString::number(id));
        return parentWhere(list.parents, kItemName, sub);
    }
    // With no sub-parent, the item to show decides the parent: its ParentID is looked up among the
    // possible parents. An item 0, a missing item, or a parent not among them gives "".
    if (arguments.itemId == 0)
        return {};
    const RowSet item = GetTableInfoWithIndicator(
        QStringLiteral("tblIndicator"), {}, QStringLiteral("ItemID = ?"), {arguments.itemId});
    if (item.isEmpty())
        return {};
    return parentWhere(
        list.parents, kItemId, item.valueAt(0, QStringLiteral("ParentID")).toString());
}

IndicatorSource::IndicatorSource(IndicatorList list)
    : m_list(std::move(list))
{
}

QString IndicatorSource::keyColumn() const
{
    return kItemId;
}

QList<RecordField> IndicatorSource::fields() const
{
    using Kind = RecordField::Kind;
    // The name is always a field; the ParentID lookup is added only for cascaded lists. Both
    // captions end in a space.
    QList<RecordField> fields{{kName, kItemName, Kind::Text, QStringLiteral("Name "), {}}};
    if (m_list.cascaded())
        fields << RecordField{kParent,
                              QStringLiteral("ParentID"),
                              Kind::Lookup,
                              m_list.parentLabel + QLatin1Char(' '),
                              {}};
    return fields;
}

RowSet IndicatorSource::readRows()
{
    if (!m_list.cascaded())
        return itemsUnder(m_list.listId);
    // An empty filter parent reads under -1, so no rows appear.
    return itemsUnder(m_filterParent.isEmpty() ? kNoParent : m_filterParent.toInt());
}

// The writer keeps only the list's id and whether it is cascaded.
IndicatorWriter::IndicatorWriter(const IndicatorList &list)
    : m_listId(list.listId)
    , m_cascaded(list.cascaded())
{
}

std::optional<QString> IndicatorWriter::CanDelete(const QVariant &key)
{
    return m_manager.CanDeleteIndicator(key.toInt());
}

std::optional<RecordOutcome>
IndicatorWriter::duplicate(const RecordValues &typed, const RecordValues &, const QVariant &key)
{
    const clsIndicator item = SetObjectValues(typed, key);
    // The item's own id is passed along with its parent and name.
    const std::optional<bool> taken =
        m_manager.IsNameTaken(item.ParentID(), item.ItemName(), item.ItemID());
    // No answer from the manager gives back an empty outcome, which stops the save without a
    // message of its own.
    if (!taken)
        return RecordOutcome{}; // reported; nothing is saved
    if (!*taken)
        return std::nullopt;
    RecordOutcome refusal;
    refusal.messages << RecordMessage{
        QStringLiteral("The name you specified already exists. Specify a different name.")};
    // The refusal sends the focus back to the name field.
    refusal.focusField = kName;
    return refusal;
}

clsIndicator IndicatorWriter::SetObjectValues(const RecordValues &typed, const QVariant &key) const
{
    clsIndicator item;
    // A cascaded list's item goes under the parent chosen in the form; the blank entry "0" gives
    // 0. A plain list's item goes under the list itself.
    item.setParentID(m_cascaded ? typed.value(kParent).toInt() : m_listId);
    item.setItemID(key.toInt());
    item.setItemName(typed.value(kName).trimmed());
    item.setShow(1);
    item.setFSize(0);
    return item;
}

std::optional<QVariant>
IndicatorWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    clsIndicator item = SetObjectValues(typed, key);
    item.setRowVersion(loadedVersion());
    // The mode is passed on as its letter; a failed save gives back no key.
    if (!m_manager.SaveRecord(item, modeLetter(mode)))
        return std::nullopt;
    return QVariant(item.ItemID());
}

bool IndicatorWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}
