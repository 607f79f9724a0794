#pragma once

#include <QString>
#include <optional>

// One user's name, password and employee (the rights are kept by the roles screen).
class clsUser
{
public:
    // The key; names compare without regard to letter case.
    QString UserName() const { return m_UserName; }
    void setUserName(const QString &value) { m_UserName = value; }
    // The password as typed. It is only ever stored as a salted hash.
    QString Password() const { return m_Password; }
    void setPassword(const QString &value) { m_Password = value; }
    // An employee's EmployeeID, or two blanks for none.
    QString EmployeeID() const { return m_EmployeeID; }
    void setEmployeeID(const QString &value) { m_EmployeeID = value; }
    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a record not read from its row.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    QString m_UserName;
    QString m_Password;
    QString m_EmployeeID;
    std::optional<qint64> m_RowVersion;
};
