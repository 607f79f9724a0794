#pragma once

#include <QDate>
#include <QString>
#include <optional>

// One row of tblEmployee. The employee number is typed by the user and may be changed, so the
// record also carries the number as it was loaded.
class clsEmployee
{
public:
    // The employee number (the key), typed in upper case.
    QString prEmployeeID() const { return m_EmployeeID; }
    void setPrEmployeeID(const QString &value) { m_EmployeeID = value; }
    // The employee number as loaded: the row that an update changes.
    QString prEmployeeOldID() const { return m_EmployeeOldID; }
    void setPrEmployeeOldID(const QString &value) { m_EmployeeOldID = value; }
    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another program changed since. None: no test.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }
    QString prFirstName() const { return m_FirstName; }
    void setPrFirstName(const QString &value) { m_FirstName = value; }
    QString prLastName() const { return m_LastName; }
    void setPrLastName(const QString &value) { m_LastName = value; }
    QString prInitialName() const { return m_InitialName; }
    void setPrInitialName(const QString &value) { m_InitialName = value; }
    // An invalid (empty) date for no birth date.
    QDate prBirthDate() const { return m_BirthDate; }
    void setPrBirthDate(const QDate &value) { m_BirthDate = value; }
    // "1" male, "2" female, "0" not given.
    QString prGender() const { return m_Gender; }
    void setPrGender(const QString &value) { m_Gender = value; }
    QString prAddress() const { return m_Address; }
    void setPrAddress(const QString &value) { m_Address = value; }
    QString prCity() const { return m_City; }
    void setPrCity(const QString &value) { m_City = value; }
    // The ItemID of a state item (lookup list 11) as decimal text.
    QString prState() const { return m_State; }
    void setPrState(const QString &value) { m_State = value; }
    // The ItemID of a country item (lookup list 1) as decimal text.
    QString prCountry() const { return m_Country; }
    void setPrCountry(const QString &value) { m_Country = value; }
    QString prZip() const { return m_Zip; }
    void setPrZip(const QString &value) { m_Zip = value; }
    QString prPhone() const { return m_Phone; }
    void setPrPhone(const QString &value) { m_Phone = value; }
    QString prCellPhone() const { return m_CellPhone; }
    void setPrCellPhone(const QString &value) { m_CellPhone = value; }
    QString prEmail() const { return m_Email; }
    void setPrEmail(const QString &value) { m_Email = value; }
    QString prPager() const { return m_Pager; }
    void setPrPager(const QString &value) { m_Pager = value; }
    // Social-security number.
    QString prSS() const { return m_SS; }
    void setPrSS(const QString &value) { m_SS = value; }
    // Driving-licence number.
    QString prLicenseNo() const { return m_LicenseNo; }
    void setPrLicenseNo(const QString &value) { m_LicenseNo = value; }
    // The SiteID of the employee's site.
    qint32 prSite() const { return m_Site; }
    void setPrSite(qint32 value) { m_Site = value; }
    QString prSkills() const { return m_Skills; }
    void setPrSkills(const QString &value) { m_Skills = value; }
    // The CrewID of the employee's crew, 0 for none.
    qint32 prCrew() const { return m_Crew; }
    void setPrCrew(qint32 value) { m_Crew = value; }
    // The ItemID of a position item (lookup list 3) as decimal text.
    QString prPosition() const { return m_Position; }
    void setPrPosition(const QString &value) { m_Position = value; }
    // Labour cost per hour.
    double prLaborCost() const { return m_LaborCost; }
    void setPrLaborCost(double value) { m_LaborCost = value; }
    // Labour rate per hour.
    double prLaborRate() const { return m_LaborRate; }
    void setPrLaborRate(double value) { m_LaborRate = value; }
    // "1" inactive, "0" active.
    QString prInactive() const { return m_Inactive; }
    void setPrInactive(const QString &value) { m_Inactive = value; }
    // "1" when the employee counts in work-order crews and crew labour rates.
    QString prIncludeWoList() const { return m_IncludeWoList; }
    void setPrIncludeWoList(const QString &value) { m_IncludeWoList = value; }

private:
    QString m_EmployeeID;
    QString m_EmployeeOldID;
    std::optional<qint64> m_RowVersion;
    QString m_FirstName;
    QString m_LastName;
    QString m_InitialName;
    QDate m_BirthDate;
    QString m_Gender;
    QString m_Address;
    QString m_City;
    QString m_State;
    QString m_Country;
    QString m_Zip;
    QString m_Phone;
    QString m_CellPhone;
    QString m_Email;
    QString m_Pager;
    QString m_SS;
    QString m_LicenseNo;
    qint32 m_Site = 0;
    QString m_Skills;
    qint32 m_Crew = 0;
    QString m_Position;
    double m_LaborCost = 0;
    double m_LaborRate = 0;
    QString m_Inactive;
    QString m_IncludeWoList;
};
