#pragma once

#include <QString>
#include <optional>

// One row of tblCrew.
class clsCrew
{
public:
    void setCrewID(qint32 value) { m_CrewID = value; }
    qint32 CrewID() const { return m_CrewID; }
    // The number users know the crew by, as typed; it must hold a whole number to be saved.
    void setCrewNumber(const QString &value) { m_CrewNumber = value; }
    QString CrewNumber() const { return m_CrewNumber; }
    void setDescription(const QString &value) { m_Description = value; }
    QString Description() const { return m_Description; }

    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a record not read from its row.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_CrewID = 0;
    QString m_CrewNumber;
    QString m_Description;
    std::optional<qint64> m_RowVersion;
};
