#pragma once

#include "masterdata/recordmachine.h"
#include "records/clsindicatormanager.h"

// The lookup lists: every list is a header row of tblIndicator with a fixed id. Items of a plain
// list hang under the header; the cascaded lists (makes, models, states) hang their items under
// items of another list.
namespace IndicatorLists {
inline constexpr qint32 kCountry = 1;
inline constexpr qint32 kEquipmentType = 4;
inline constexpr qint32 kMake = 7;
inline constexpr qint32 kModel = 9;
inline constexpr qint32 kState = 11;
inline constexpr qint32 kEngineMake = 17;
} // namespace IndicatorLists

// What the lookup-list editor is opened on: the list, the item to show (0: the first), and for
// the cascaded lists the parent to show items of (a name, or an id as text; "" for the parent of
// the item), the equipment type whose makes are a model's parents, and whether a model's parents
// are the engine makes instead.
struct IndicatorArguments
{
    qint32 listId = 0;
    qint32 itemId = 0;
    QString subParent;
    qint32 mainParentId = 0;
    bool engineMake = false;
};

// The list as the editor treats it, decided by the name of its header row: "Make Type" (makes
// under equipment types), "Model Type" (models under the makes of `mainParentId` or under engine
// makes), "State" (states under countries); any other name is a plain list.
struct IndicatorList
{
    qint32 listId = 0;
    QString header;      // the header row's name; empty when no such list exists
    QString parentLabel; // "Type", "Make Type" or "Country"; empty for a plain list
    int nameLength = 35; // 2 for states
    RowSet parents;      // the items a cascaded list's items may hang under, by name
    bool cascaded() const { return !parentLabel.isEmpty(); }
};

// Reads the list's header and, for a cascaded list, its possible parents (through gcnIndicator).
IndicatorList openIndicatorList(const IndicatorArguments &arguments);

// The parent a cascaded list first shows items of, as an id text: the parent named by
// `subParent` (a number is an id, except for states, whose parents are named), else the parent of
// the item to show; "" when none of the possible parents is meant.
QString initialFilterParent(const IndicatorList &list, const IndicatorArguments &arguments);

// The items the editor shows: those of a plain list, shown or not, by name; those of a cascaded
// list under the parent chosen in the filter, by name. The name (at most nameLength characters,
// required) and, for a cascaded list, the parent (required, blank entry "0").
class IndicatorSource : public RecordSource
{
public:
    explicit IndicatorSource(IndicatorList list);
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;

    // Cascaded lists: the parent whose items are read, as an id text; "" reads none.
    void setFilterParent(const QString &id) { m_filterParent = id; }
    QString filterParent() const { return m_filterParent; }

private:
    IndicatorList m_list;
    QString m_filterParent;
};

// Saves, deletes and use-tests lookup items through their manager (gcnIndicator). Every save
// writes the item as shown (Show 1) and refuses a name that another item of the same parent
// already has.
class IndicatorWriter : public RecordWriter
{
public:
    explicit IndicatorWriter(const IndicatorList &list);
    std::optional<QString> CanDelete(const QVariant &key) override;
    std::optional<RecordOutcome>
    duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &key) override;
    // The key to show afterwards: the item's own, the new one after an insert.
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // The record a save writes: the parent chosen (a cascaded list) or the list, the trimmed
    // name, Show 1 and FSize 0.
    clsIndicator SetObjectValues(const RecordValues &typed, const QVariant &key) const;

private:
    qint32 m_listId;
    bool m_cascaded;
    clsIndicatorManager m_manager;
};
