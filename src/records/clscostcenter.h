#pragma once

#include <QString>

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

private:
    qint32 m_CostCenterID = 0;
    QString m_Description;
    double m_Budget = 0;
};
