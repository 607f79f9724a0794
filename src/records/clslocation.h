#pragma once

#include <QString>
#include <optional>

// One row of tblLocation: a location within a site.
class clsLocation
{
public:
    qint32 prLocationID() const { return m_LocationID; }
    void setPrLocationID(qint32 value) { m_LocationID = value; }
    QString prLocationName() const { return m_LocationName; }
    void setPrLocationName(const QString &value) { m_LocationName = value; }
    QString prDescription() const { return m_Description; }
    void setPrDescription(const QString &value) { m_Description = value; }
    // The SiteID of the location's site.
    qint32 prSite() const { return m_Site; }
    void setPrSite(qint32 value) { m_Site = value; }
    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a row not read (an insert).
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_LocationID = 0;
    QString m_LocationName;
    QString m_Description;
    qint32 m_Site = 0;
    std::optional<qint64> m_RowVersion;
};
