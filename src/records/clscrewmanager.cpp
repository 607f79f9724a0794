#include "records/clscrewmanager.h"

#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("clsCrewManager");
}

RowSet clsCrewManager::GetCrewInfo()
{
    auto r =
        Sql::select(gcnIndicator.db(), QStringLiteral("SELECT * FROM tblCrew ORDER BY CrewID"));
    if (!r) {
        report(kModule, QStringLiteral("GetCrewInfo"), r.error());
        return {};
    }
    return r.value();
}

bool clsCrewManager::SaveRecord(clsCrew &objCrew, const QString &mode)
{
    const QSqlDatabase db = gcnIndicator.db();
    Status s = [&]() -> Status {
        auto m = parseMode(mode);
        if (!m)
            return m.error();
        auto number = wholeNumber(objCrew.CrewNumber());
        if (!number)
            return number.error();
        const QVariantList values{number.value(), objCrew.Description()};
        if (m.value() == Mode::Modify)
            return updateLoaded(db,
                                QStringLiteral("tblCrew"),
                                QStringLiteral("CrewID"),
                                objCrew.CrewID(),
                                QStringLiteral("CrewNumber = ?, Description = ?"),
                                values,
                                objCrew.RowVersion());
        auto id = Sql::insert(
            db,
            QStringLiteral("INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)"),
            values);
        if (!id)
            return id.error();
        objCrew.setCrewID(qint32(id.value()));
        return success();
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsCrewManager::DeleteRecord(qint32 lngID)
{
    Status s = changeExactlyOneRow(
        gcnIndicator.db(), QStringLiteral("DELETE FROM tblCrew WHERE CrewID = ?"), {lngID});
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord "), s.error());
    return s.ok();
}

QString clsCrewManager::CanDeleteCrew(qint32 lngValue)
{
    static constexpr UseTest kUses[] = {{"tblServices", "CrewID", "Services"},
                                        {"tblServiceUsed", "CrewID", "ServiceUsed"},
                                        {"tblEmployee", "Crew", "Employee"},
                                        {"tblEquipment", "CrewID", "Equipment"},
                                        {"tblWoServiceUsed", "CrewID", "WorkOrder"}};
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}
