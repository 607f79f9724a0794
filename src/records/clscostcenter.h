#pragma once

#include <QString>
#include <optional>

// One row of tblCostCenter.
class clsCostCenter
{
public:
    void setCostCenterID(qint32 value) { m_CostCenterID = value; }
    qint32 CostCenterID() const { return m_CostCenterID; }
    void setDescription(const QString &value) { m_Description = value; }
    QString Description() const { return m_Description; }
    void setBudget(double value) { m_Budget = value; }
    double Budget() const { return m_Budget; }

    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a record not read from its row.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_CostCenterID = 0;
    QString m_Description;
    double m_Budget = 0;
    std::optional<qint64> m_RowVersion;
};
