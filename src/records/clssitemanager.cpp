/*
 * Lists, saves, deletes and use-tests sites on the gcnIndicator connection, each call standing
 * alone with no transaction of this file's making. SaveRecord turns the state text into a number
 * before any write, binds the same five values for an update or an insert, and reports every
 * failure under one module name before returning false.
 */
#include "records/clssitemanager.h"

#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("clsSiteManager");
}

RowSet clsSiteManager::GetSiteInfo()
{
    auto r =
        Sql::select(gcnIndicator.db(), QStringLiteral("SELECT * FROM tblSite ORDER BY SiteID"));
    if (!r) {
        report(kModule, QStringLiteral("GetSiteInfo"), r.error());
        return {};
    }
    return r.value();
}

bool clsSiteManager::SaveRecord(clsSite &objSite, const QString &mode)
{
    const QSqlDatabase db = gcnIndicator.db();
    // Mode and state are checked first, so a bad mode or a state text that is not a whole number
    // writes nothing; the lambda gathers every failure into one Status for the single report
    // below.
    Status s = [&]() -> Status {
        auto m = parseMode(mode);
        if (!m)
            return m.error();
        auto state = wholeNumber(objSite.State());
        if (!state)
            return state.error();
        const QVariantList values{
            objSite.SiteName(), objSite.Address(), objSite.City(), state.value(), objSite.Zip()};
        // Modify runs the version-tested update on SiteId; every other parsed mode falls through
        // to the insert.
        if (m.value() == Mode::Modify)
            return updateLoaded(db,
                                QStringLiteral("tblSite"),
                                QStringLiteral("SiteID"),
                                objSite.SiteId(),
                                QStringLiteral("SiteName = ?, Address = ?, City = ?, StateID = ?, "
                                               "Zip = ?"),
                                values,
                                objSite.RowVersion());
        auto id = Sql::insert(
            db,
            QStringLiteral("INSERT INTO tblSite (SiteName, Address, City, StateID, Zip) "
                           "VALUES (?, ?, ?, ?, ?)"),
            values);
        if (!id)
            return id.error();
        // The insert's generated key becomes the record's SiteId, so the caller can read the new
        // site's number back.
        objSite.setSiteId(qint32(id.value()));
        return success();
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsSiteManager::DeleteRecord(qint32 lngID)
{
    Status s = changeExactlyOneRow(
        gcnIndicator.db(), QStringLiteral("DELETE FROM tblSite WHERE SiteID = ?"), {lngID});
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord "), s.error());
    return s.ok();
}

std::optional<QString> clsSiteManager::CanDeleteSite(qint32 lngValue)
{
    static constexpr UseTest kUses[] = {{"tblLocation", "Site", "tblLocation"},
                                        {"tblEquipment", "SiteID", "tblEquipment"},
                                        {"tblEmployee", "Site", "tblEmployee"}};
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}
