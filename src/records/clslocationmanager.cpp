/*
 * Saves, deletes and use-tests the locations in tblLocation through gcnIndicator. SaveRecord reads
 * the mode and then either updates the row of prLocationID against the version it was read with,
 * or inserts a row and stores the new key in the record. Failures are reported once under kModule
 * and come back as false.
 */
#include "records/clslocationmanager.h"

#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("Class Location manager");
}

bool clsLocation_Manager::SaveRecord(clsLocation &objLocation, const QString &strMode)
{
    const QSqlDatabase db = gcnIndicator.db();
    // Built once in the order that the insert columns and the SET clause share, so both branches
    // bind the same list.
    const QVariantList values{
        objLocation.prLocationName(), objLocation.prDescription(), objLocation.prSite()};
    Status s = [&]() -> Status {
        auto mode = parseMode(strMode);
        if (!mode)
            return mode.error();
        if (mode.value() == Mode::Modify)
            return updateLoaded(db,
                                QStringLiteral("tblLocation"),
                                QStringLiteral("LocationID"),
                                objLocation.prLocationID(),
                                QStringLiteral("LocationName = ?, Description = ?, Site = ?"),
                                values,
                                objLocation.RowVersion());
        auto id =
            Sql::insert(db,
                        QStringLiteral("INSERT INTO tblLocation (LocationName, Description, Site) "
                                       "VALUES (?, ?, ?)"),
                        values);
        if (!id)
            return id.error();
        // The generated key is narrowed to qint32 and kept in the record, so the caller can read
        // the new LocationID.
        objLocation.setPrLocationID(qint32(id.value()));
        return success();
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsLocation_Manager::DeleteRecord(qint32 lngLocationID)
{
    Status s = changeExactlyOneRow(gcnIndicator.db(),
                                   QStringLiteral("DELETE FROM tblLocation WHERE LocationID = ?"),
                                   {lngLocationID});
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord"), s.error());
    return s.ok();
}

std::optional<QString> clsLocation_Manager::CanDeleteLocation(qint32 lngValue)
{
    // Units are the only place that uses a location. The location's ID goes as text, with the kind
    // letter "N" that the lookup items also use.
    static constexpr UseTest kUses[] = {{"tblEquipment", "LocationID", "Equipment"}};
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}
