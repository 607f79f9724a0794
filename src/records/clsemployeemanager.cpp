/*
 * Saves, deletes and lists employees through gcnMain, and also lists sites and crews from that
 * connection. A save first turns the record into values, in kColumns order. It then inserts, or
 * updates the row of the number as loaded, inside one transaction. When the number changes, the
 * users that name the old number are moved to the new one in that same transaction. kColumns
 * drives both the insert and the update statement, so a new column must be added there and to
 * employeeValues at the same position.
 */
#include "records/clsemployeemanager.h"

#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
// The module name that every report from this file carries.
const QString kModule = QStringLiteral("Class Employee manager");

// The columns every save writes, in the order of employeeValues(); the key comes last.
const QStringList kColumns{
    QStringLiteral("FirstName"), QStringLiteral("Lastname"),    QStringLiteral("InitialName"),
    QStringLiteral("Gender"),    QStringLiteral("BirthDate"),   QStringLiteral("Address"),
    QStringLiteral("City"),      QStringLiteral("State"),       QStringLiteral("Country"),
    QStringLiteral("Zip"),       QStringLiteral("Phone"),       QStringLiteral("CellPhone"),
    QStringLiteral("Email"),     QStringLiteral("Pager"),       QStringLiteral("SS"),
    QStringLiteral("LicenseNo"), QStringLiteral("Site"),        QStringLiteral("Skills"),
    QStringLiteral("Crew"),      QStringLiteral("EmpPosition"), QStringLiteral("LaborCost"),
    QStringLiteral("LaborRate"), QStringLiteral("Inactive"),    QStringLiteral("IncludeWoList"),
    QStringLiteral("EmployeeID")};

// The state, country and position ItemIDs are held as text and must parse as whole numbers. One
// that does not stops the save here, before any transaction is opened.
Result<QVariantList> employeeValues(const clsEmployee &e)
{
    auto state = wholeNumber(e.prState());
    if (!state)
        return state.error();
    auto country = wholeNumber(e.prCountry());
    if (!country)
        return country.error();
    auto position = wholeNumber(e.prPosition());
    if (!position)
        return position.error();
    // The position of each value must match kColumns, all 25 of them, with the trimmed key last.
    return QVariantList{e.prFirstName(),
                        e.prLastName(),
                        e.prInitialName(),
                        e.prGender(),
                        e.prBirthDate(),
                        e.prAddress(),
                        e.prCity(),
                        state.value(),
                        country.value(),
                        e.prZip(),
                        e.prPhone(),
                        e.prCellPhone(),
                        e.prEmail(),
                        e.prPager(),
                        e.prSS(),
                        e.prLicenseNo(),
                        e.prSite(),
                        e.prSkills(),
                        e.prCrew(),
                        position.value(),
                        e.prLaborCost(),
                        e.prLaborRate(),
                        e.prInactive(),
                        e.prIncludeWoList(),
                        e.prEmployeeID().trimmed()};
}

Status insertEmployee(const QVariantList &values)
{
    // One placeholder per column: 25 columns give 25 "?" in the same order as the values.
    const QString sql =
        QStringLiteral("INSERT INTO tblEmployee (%1) VALUES (%2)")
            .arg(kColumns.join(QStringLiteral(", ")),
                 QStringList(kColumns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    return changeExactlyOneRow(gcnMain.db(), sql, values);
}

// Updates the row of the old number (over the version read, when the record has one); a new
// number renames it, and the users that name the employee follow it, so no user is left
// pointing at a number that no longer exists.
Status updateEmployee(const QVariantList &values,
                      const QString &newId,
                      const QString &oldId,
                      LoadedVersion loaded)
{
    // EmployeeID is among the assigned columns, so an update writes the new number while the row
    // is found by oldId.
    QStringList assignments;
    for (const QString &column : kColumns)
        assignments << column + QStringLiteral(" = ?");
    // A refused update, such as a changed RowVersion or a missing row, returns before tblUser is
    // touched.
    if (Status s = updateLoaded(gcnMain.db(),
                                QStringLiteral("tblEmployee"),
                                QStringLiteral("EmployeeID"),
                                oldId,
                                assignments.join(QStringLiteral(", ")),
                                values,
                                loaded);
        !s)
        return s;
    // The new number is trimmed but the old one is not. For example, "E7 " typed over a loaded
    // "E7" compares equal, and no user is changed.
    if (newId == oldId)
        return success();
    // Any number of users, including none, may name the employee, so no row count is required
    // here.
    return executeAny(gcnMain.db(),
                      QStringLiteral("UPDATE tblUser SET EmployeeID = ? WHERE EmployeeID = ?"),
                      {newId, oldId});
}

// Shared by the three list methods: it reports a failure under the given procedure name and
// returns an unopened row set.
RowSet list(const QString &sql, const QString &procedure)
{
    auto r = Sql::select(gcnMain.db(), sql);
    if (!r) {
        report(kModule, procedure, r.error());
        return {};
    }
    return r.value();
}
} // namespace

bool clsEmployee_Manager::SaveRecord(const clsEmployee &objEmployee, const QString &strMode)
{
    Status s = [&]() -> Status {
        auto mode = parseMode(strMode);
        if (!mode)
            return mode.error();
        auto values = employeeValues(objEmployee);
        if (!values)
            return values.error();
        // The employee row and the renamed users change together or not at all.
        return inTransaction([&] {
            if (mode.value() == Mode::Add)
                return insertEmployee(values.value());
            return updateEmployee(values.value(),
                                  objEmployee.prEmployeeID().trimmed(),
                                  objEmployee.prEmployeeOldID(),
                                  objEmployee.RowVersion());
        });
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

RowSet clsEmployee_Manager::getEmployeeInfo()
{
    return list(QStringLiteral("SELECT * FROM tblEmployee ORDER BY EmployeeID"),
                QStringLiteral("GetEmployeeInfo"));
}

bool clsEmployee_Manager::DeleteRecord(const QString &strEmployeeID)
{
    // The delete runs in a transaction of its own, or joins one the caller already has open.
    Status s = inTransaction([&] {
        return changeExactlyOneRow(gcnMain.db(),
                                   QStringLiteral("DELETE FROM tblEmployee WHERE EmployeeID = ?"),
                                   {strEmployeeID});
    });
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord"), s.error());
    return s.ok();
}

// Sites are read through gcnMain, the same connection as the employees.
RowSet clsEmployee_Manager::GetSiteInfo()
{
    return list(QStringLiteral("SELECT * FROM tblSite ORDER BY SiteID"),
                QStringLiteral("GetSiteInfo"));
}

// Crews are read here through gcnMain, whereas clsCrewManager reads them through gcnIndicator.
RowSet clsEmployee_Manager::GetCrewInfo()
{
    return list(QStringLiteral("SELECT * FROM tblCrew ORDER BY CrewID"),
                QStringLiteral("GetCrewInfo"));
}
