#include "equipment/equipmentlists.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/postedwork.h"
#include "core/shownformats.h"

#include <QHash>
#include <optional>

namespace EquipmentLists {
namespace {

const QList<ListInfo> kLists = {
    {Kind::Services, "grdService", false, "cmdAddNewService", "cmdRemoveService"},
    {Kind::ServiceHistory, "grdServiceHistory", true, nullptr, "cmdDeleteHistory"},
    {Kind::Parts, "grdPart", true, "cmdAddNewPart", "cmdRemovePart"},
    {Kind::Counts, "grdCounts", true, "cmdAddCount", "cmdDeleteCount"},
    {Kind::Pictures, "grdImages", false, "cmdAddImage", "cmdRemoveImage"},
    {Kind::Documents, "grdDocuments", false, "cmdAddDocument", "cmdRemoveDocument"},
    {Kind::Depreciation, "grdDepreciation", false, nullptr, nullptr},
};

// A column of a list: what is read, and the caption it is read under.
struct Column
{
    QString read;
    QString caption;
};

// How a list is read: its columns from its rows of one unit (the unit's id bound at the "?" of
// `where`), in its order.
struct ListRead
{
    QList<Column> columns;
    QString from;
    QString where;
    QString orderBy;
};

// Every column is named with its table, as the lists read together are read in one statement.
ListRead listRead(Kind kind)
{
    switch (kind) {
    case Kind::Services:
        return {{{"tblServiceUsed.ServiceUsedID", "ServiceUsedID"},
                 {"tblServiceUsed.JobNo", "Service No"},
                 {"tblServiceUsed.ServiceID", "ServiceID"},
                 {"tblServiceUsed.Name", "Name"},
                 {"tblServiceUsed.NextScheduledDate", "Next Schedule"},
                 {"tblServiceUsed.NextScheduledCount", "Next Count"},
                 {"tblServiceUsed.CrewID", "Service Crew"},
                 {"tblServiceUsed.LaborEstimate", "Budgeted Hrs"},
                 {"tblServiceUsed.CostEstimate", "Labor Cost"},
                 {"tblServiceUsed.EInterval", "Interval"},
                 {periodWordSql(QStringLiteral("tblServiceUsed.Period")), "Schedule Type"},
                 {"tblServiceUsed.SeparateWo", "SeparateWo"},
                 {"tblServiceUsed.RowVersion", "RowVersion"}},
                "tblServiceUsed",
                "tblServiceUsed.EquipmentID = ?",
                "tblServiceUsed.ServiceUsedID"};
    case Kind::ServiceHistory:
        return {{{"ServiceUsedID", "ServiceUsedID"},
                 {"ServiceName", "Service"},
                 {"LastDatePerformed", "Completed"},
                 {PostedWork::laborCost(), "Cost"},
                 {"Note", "Note"}},
                "tblWOServiceUsedHistory",
                "EquipmentID = ? AND substr(LastDatePerformed, 1, 10) BETWEEN ? AND ?",
                "LastDatePerformed DESC"};
    case Kind::Parts:
        return {{{"tblEquipmentPart.PartID", "Part Number"},
                 {"tblPart.Description", "Description"},
                 {"tblEquipmentPart.QuantityRequired", "Qty Req"},
                 {"tblEquipmentPart.Price", "Extended Cost"}},
                "tblEquipmentPart LEFT JOIN tblPart ON tblEquipmentPart.PartID = tblPart.PartID",
                "tblEquipmentPart.EquipmentID = ?",
                "tblEquipmentPart.PartID"};
    case Kind::Counts:
        return {{{"tblEquipmentCount.ChangeDate", "Count Date"},
                 {"tblEquipmentCount.CountType", "Count Type"},
                 {"tblEquipmentCount.CountValue", "Count Value"}},
                "tblEquipmentCount",
                "tblEquipmentCount.EquipmentID = ?",
                "tblEquipmentCount.ChangeDate DESC, tblEquipmentCount.CountValue DESC"};
    case Kind::Pictures:
        return {{{"tblEquipmentImage.ImageName", "Picture Name"}},
                "tblEquipmentImage",
                "tblEquipmentImage.EquipmentID = ?",
                "tblEquipmentImage.ImageName"};
    case Kind::Documents:
        return {{{"tblEquipmentDocument.DocumentName", "Document Name"}},
                "tblEquipmentDocument",
                "tblEquipmentDocument.EquipmentId = ?",
                "tblEquipmentDocument.DocumentName"};
    case Kind::Depreciation:
        return {{{"tblEquipmentDepreciation.EndofYear", "End of Year"},
                 {"tblEquipmentDepreciation.AnnualDepreciation", "Annual Depreciation"},
                 {"tblEquipmentDepreciation.AccumualtedDepreciation", "Accumulated Depreciation"},
                 {"tblEquipmentDepreciation.BookValue", "Book Value"}},
                "tblEquipmentDepreciation",
                "tblEquipmentDepreciation.EquipmentID = ?",
                "tblEquipmentDepreciation.EndofYear"};
    }
    return {};
}

QString quoted(const QString &caption)
{
    return u'"' + caption + u'"';
}

QStringList captions(const ListRead &list)
{
    QStringList out;
    for (const Column &c : list.columns)
        out << c.caption;
    return out;
}

// The lists read together: those bound to the unit alone (not the history, which also binds its
// range).
const QList<Kind> kReadTogether = {
    Kind::Services, Kind::Parts, Kind::Counts, Kind::Pictures, Kind::Documents, Kind::Depreciation};

// One statement for the lists read together: a branch of each list gives its rows with its list's
// place in kReadTogether and each row's place in its list, its own columns filled and the other
// lists' columns NULL. The server types a union's columns pair by pair from the first branch on,
// and would take a column NULL in the first two branches for text: a first branch that gives no
// row names every column where it is read, so that each keeps its list's type.
QString togetherStatement()
{
    QStringList typed{QStringLiteral("-1"), QStringLiteral("0")};
    QStringList tables;
    for (const Kind kind : kReadTogether) {
        const ListRead list = listRead(kind);
        for (const Column &c : list.columns)
            typed << c.read;
        tables << list.from;
    }
    QStringList branches{
        QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
            .arg(typed.join(QStringLiteral(", ")), tables.join(QStringLiteral(", ")))};
    for (qsizetype k = 0; k < kReadTogether.size(); ++k) {
        const ListRead own = listRead(kReadTogether.at(k));
        QStringList columns{QString::number(k),
                            QStringLiteral("ROW_NUMBER() OVER (ORDER BY %1)").arg(own.orderBy)};
        for (qsizetype other = 0; other < kReadTogether.size(); ++other) {
            const ListRead list = listRead(kReadTogether.at(other));
            for (const Column &c : list.columns)
                columns << (other == k ? c.read : QStringLiteral("NULL"));
        }
        branches << QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                        .arg(columns.join(QStringLiteral(", ")), own.from, own.where);
    }
    return branches.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 2");
}

// A list's rows out of the rows read together.
QHash<Kind, PackedRows> split(const PackedRows &together)
{
    QHash<Kind, PackedRows> lists;
    int first = 2; // the list's first column in `together`
    for (qsizetype k = 0; k < kReadTogether.size(); ++k) {
        const ListRead list = listRead(kReadTogether.at(k));
        PackedRows rows;
        rows.setColumns(captions(list));
        for (int row = 0; row < together.count(); ++row) {
            if (together.value(row, 0).toInt() != k)
                continue;
            for (qsizetype c = 0; c < list.columns.size(); ++c)
                rows.appendValue(together.value(row, first + int(c)));
        }
        lists.insert(kReadTogether.at(k), rows);
        first += int(list.columns.size());
    }
    return lists;
}

struct Held
{
    qint32 equipmentId = 0;
    QHash<Kind, PackedRows> lists;
};

// What the scope of the thread's ReadTogether holds, each list until it is read.
std::optional<Held> &held()
{
    thread_local std::optional<Held> rows;
    return rows;
}

} // namespace

QString statement(Kind kind)
{
    const ListRead list = listRead(kind);
    QStringList columns;
    for (const Column &c : list.columns)
        columns << c.read + QStringLiteral(" AS ") + quoted(c.caption);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
        .arg(columns.join(QStringLiteral(", ")), list.from, list.where, list.orderBy);
}

const QList<ListInfo> &lists()
{
    return kLists;
}

PackedRows read(Kind kind, qint32 equipmentId, const Range &history)
{
    if (std::optional<Held> &together = held();
        together && together->equipmentId == equipmentId && together->lists.contains(kind))
        return together->lists.take(kind);
    QVariantList binds{equipmentId};
    if (kind == Kind::ServiceHistory)
        binds << history.from.toString(Qt::ISODate) << history.to.toString(Qt::ISODate);
    auto rows = Sql::selectPacked(gcnMain.db(), statement(kind), binds);
    if (!rows) {
        HandleError(QStringLiteral("Equipment"), QStringLiteral("RefreshGrid"), rows.error());
        return {};
    }
    return rows.value();
}

ReadTogether::ReadTogether(qint32 equipmentId)
{
    Held together{equipmentId, {}};
    if (equipmentId == 0) {
        // No unit has the id 0: the lists are empty without a statement.
        for (const Kind kind : kReadTogether) {
            PackedRows none;
            none.setColumns(captions(listRead(kind)));
            together.lists.insert(kind, none);
        }
    } else {
        const auto rows = Sql::selectPacked(
            gcnMain.db(), togetherStatement(), QVariantList(kReadTogether.size(), equipmentId));
        if (rows) {
            together.lists = split(rows.value());
        } else {
            HandleError(QStringLiteral("Equipment"), QStringLiteral("RefreshGrid"), rows.error());
            for (const Kind kind : kReadTogether)
                together.lists.insert(kind, {});
        }
    }
    held() = std::move(together);
}

ReadTogether::~ReadTogether()
{
    held().reset();
}

} // namespace EquipmentLists
