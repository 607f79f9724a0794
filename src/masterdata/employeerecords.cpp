#include "masterdata/employeerecords.h"

#include "records/clsemployeemanager.h"

QString EmployeeSource::keyColumn() const
{
    return QStringLiteral("EmployeeID");
}

QList<RecordField> EmployeeSource::fields() const
{
    using Kind = RecordField::Kind;
    // The country comes before the state: showing a country fills the list of its states.
    static const QList<RecordField> fields = {
        {"txtEmployeeId", "EmployeeID", Kind::Text, {}},
        {"txtFirstName", "FirstName", Kind::Text, {}},
        {"txtLastName", "LastName", Kind::Text, {}},
        {"txtInitialName", "InitialName", Kind::Text, {}},
        {"cboGender", "Gender", Kind::Lookup, {}},
        {"datBirthDate", "BirthDate", Kind::OptionalDate, {}},
        {"txtAddress", "Address", Kind::Text, {}},
        {"cboCountry", "Country", Kind::Lookup, {}},
        {"cboState", "State", Kind::Lookup, {}},
        {"txtCity", "City", Kind::Text, {}},
        {"txtZip", "Zip", Kind::Text, {}},
        {"txtPhone", "Phone", Kind::Text, {}},
        {"txtCellPhone", "CellPhone", Kind::Text, {}},
        {"txtEmail", "Email", Kind::Text, {}},
        {"txtPager", "Pager", Kind::Text, {}},
        {"txtSS", "SS", Kind::Text, {}},
        {"txtLicenseNo", "LicenseNo", Kind::Text, {}},
        {"cboSite", "Site", Kind::Lookup, {}},
        {"txtSkills", "Skills", Kind::Text, {}},
        {"cboCrew", "Crew", Kind::Lookup, {}},
        {"cboPosition", "EmpPosition", Kind::Lookup, {}},
        {"txtLaborCost", "LaborCost", Kind::Money, {}},
        {"txtLaborRate", "LaborRate", Kind::Money, {}},
        {"chkInactive", "Inactive", Kind::Flag, {}},
        {"chkIncludeWoList", "IncludeWoList", Kind::Flag, {}},
    };
    return fields;
}

RowSet EmployeeSource::readRows()
{
    return clsEmployee_Manager().getEmployeeInfo();
}
