#pragma once

#include <QString>
#include <optional>

// One row of tblSite.
class clsSite
{
public:
    void setSiteId(qint32 value) { m_SiteId = value; }
    qint32 SiteId() const { return m_SiteId; }
    void setSiteName(const QString &value) { m_SiteName = value; }
    QString SiteName() const { return m_SiteName; }
    void setAddress(const QString &value) { m_Address = value; }
    QString Address() const { return m_Address; }
    void setCity(const QString &value) { m_City = value; }
    QString City() const { return m_City; }
    // The ItemID of the site's state item (lookup list 11) as decimal text; column StateID.
    void setState(const QString &value) { m_State = value; }
    QString State() const { return m_State; }
    void setZip(const QString &value) { m_Zip = value; }
    QString Zip() const { return m_Zip; }
    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a row not read (an insert).
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_SiteId = 0;
    QString m_SiteName;
    QString m_Address;
    QString m_City;
    QString m_State;
    QString m_Zip;
    std::optional<qint64> m_RowVersion;
};
