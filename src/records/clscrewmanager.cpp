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

namespace {

// A number another crew holds: each write below holds that condition itself, so that two
// workstations writing one number at once store it once (on SQLite the statement holds the
// crews' file while it tests; on the server the crew screen holds the number from its test to
// the commit as well, as a statement there does not see a row another one has not committed).
const QString kNumberFree =
    QStringLiteral("NOT EXISTS (SELECT 1 FROM tblCrew AS other WHERE other.CrewNumber = ?%1)");

SqlError numberTaken()
{
    return SqlError{kKeyTaken,
                    QStringLiteral("Crew Number you specified already exists. Please enter a "
                                   "different Crew Number.")};
}

Result<qint32> addCrew(const QSqlDatabase &db, qint64 number, const QString &description)
{
    const Result<int> added = Sql::execute(
        db,
        QStringLiteral("INSERT INTO tblCrew (CrewNumber, Description) SELECT ?, ? WHERE ") +
            kNumberFree.arg(QString()),
        {number, description, number});
    if (!added)
        return added.error();
    if (added.value() == 0)
        return numberTaken();
    // No crew added after this one can take its number: the newest crew of the number is it.
    const Result<QVariant> id = Sql::selectValue(
        db, QStringLiteral("SELECT MAX(CrewID) FROM tblCrew WHERE CrewNumber = ?"), {number});
    if (!id)
        return id.error();
    return id.value().toInt();
}

// A crew that keeps its number is saved whoever else holds it: a number stored twice before
// stays workable.
Status updateCrew(const QSqlDatabase &db, const clsCrew &crew, qint64 number)
{
    const RowKey row{QStringLiteral("CrewID = ? AND (CrewNumber = ? OR ") +
                         kNumberFree.arg(QStringLiteral(" AND other.CrewID <> ?")) +
                         QLatin1Char(')'),
                     {crew.CrewID(), number, number, crew.CrewID()}};
    const Status updated = updateLoaded(db,
                                        QStringLiteral("tblCrew"),
                                        row,
                                        QStringLiteral("CrewNumber = ?, Description = ?"),
                                        {number, crew.Description()},
                                        crew.RowVersion());
    if (updated || updated.error().number != kRecordNotFound)
        return updated;
    // The row is there but its new number is not free.
    const Result<QVariant> there = Sql::selectValue(
        db, QStringLiteral("SELECT 1 FROM tblCrew WHERE CrewID = ?"), {crew.CrewID()});
    if (there && !there.value().isNull())
        return numberTaken();
    return updated;
}

} // namespace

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
        if (m.value() == Mode::Modify)
            return updateCrew(db, objCrew, number.value());
        const Result<qint32> id = addCrew(db, number.value(), objCrew.Description());
        if (!id)
            return id.error();
        objCrew.setCrewID(id.value());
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

std::optional<QString> clsCrewManager::CanDeleteCrew(qint32 lngValue)
{
    static constexpr UseTest kUses[] = {{"tblServices", "CrewID", "Services"},
                                        {"tblServiceUsed", "CrewID", "ServiceUsed"},
                                        {"tblEmployee", "Crew", "Employee"},
                                        {"tblEquipment", "CrewID", "Equipment"},
                                        {"tblWoServiceUsed", "CrewID", "WorkOrder"}};
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}
