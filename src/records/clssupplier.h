#pragma once

#include <QString>
#include <optional>

// A supplier of parts and units: a row of tblSupplier.
class clsSupplier
{
public:
    // The key, made by the supplier screen as the largest SupplierID plus 1.
    qint32 prSupplierID() const { return m_SupplierID; }
    void setPrSupplierID(qint32 value) { m_SupplierID = value; }
    QString prName() const { return m_Name; }
    void setPrName(const QString &value) { m_Name = value; }
    QString prTax() const { return m_Tax; }
    void setPrTax(const QString &value) { m_Tax = value; }
    QString prTerms() const { return m_Terms; }
    void setPrTerms(const QString &value) { m_Terms = value; }
    double prCreditLimit() const { return m_CreditLimit; }
    void setPrCreditLimit(double value) { m_CreditLimit = value; }
    QString prEmail() const { return m_Email; }
    void setPrEmail(const QString &value) { m_Email = value; }
    QString prWebSite() const { return m_WebSite; }
    void setPrWebSite(const QString &value) { m_WebSite = value; }
    QString prAddress() const { return m_Address; }
    void setPrAddress(const QString &value) { m_Address = value; }
    QString prAddress2() const { return m_Address2; }
    void setPrAddress2(const QString &value) { m_Address2 = value; }
    QString prCity() const { return m_City; }
    void setPrCity(const QString &value) { m_City = value; }
    // The ItemID of a State item (lookup list 11) as decimal text, "0" for none.
    QString prState() const { return m_State; }
    void setPrState(const QString &value) { m_State = value; }
    QString prZip() const { return m_Zip; }
    void setPrZip(const QString &value) { m_Zip = value; }
    QString prPhone() const { return m_Phone; }
    void setPrPhone(const QString &value) { m_Phone = value; }
    QString prFax() const { return m_Fax; }
    void setPrFax(const QString &value) { m_Fax = value; }
    // Attention-of line.
    QString prAtten() const { return m_Atten; }
    void setPrAtten(const QString &value) { m_Atten = value; }
    QString prLicenseNo() const { return m_LicenseNo; }
    void setPrLicenseNo(const QString &value) { m_LicenseNo = value; }
    QString prContactName() const { return m_ContactName; }
    void setPrContactName(const QString &value) { m_ContactName = value; }
    QString prNotes() const { return m_Notes; }
    void setPrNotes(const QString &value) { m_Notes = value; }
    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a row not read (an insert).
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_SupplierID = 0;
    QString m_Name;
    QString m_Tax;
    QString m_Terms;
    double m_CreditLimit = 0;
    QString m_Email;
    QString m_WebSite;
    QString m_Address;
    QString m_Address2;
    QString m_City;
    QString m_State;
    QString m_Zip;
    QString m_Phone;
    QString m_Fax;
    QString m_Atten;
    QString m_LicenseNo;
    QString m_ContactName;
    QString m_Notes;
    std::optional<qint64> m_RowVersion;
};
