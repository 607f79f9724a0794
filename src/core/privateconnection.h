#pragma once

#include <QSqlDatabase>
#include <QString>

// A QtSql connection of its own under a name: the program's two connections, and those opened
// beside them for one piece of work (a copy, a set-up, a stored query's run, the change script,
// the error table). Added when the owner is made; when it goes, the statements the database
// layer prepared on it are finalized (Sql::release), and it is closed and removed, so that no
// statement outlives its driver and the name is free again.
//
// A QSqlDatabase or QSqlQuery taken from it must be gone before the owner goes (Qt would warn
// that the connection is still in use): made after the owner, C++ ends them first.
class PrivateConnection
{
public:
    // Adds the connection `name` of the QtSql driver `driver` ("QSQLITE", "QPSQL"), not open
    // yet: its database and options are set through db(), which then opens it.
    PrivateConnection(const QString &driver, QString name);
    ~PrivateConnection();
    PrivateConnection(const PrivateConnection &) = delete;
    PrivateConnection &operator=(const PrivateConnection &) = delete;

    QSqlDatabase db() const;
    const QString &name() const { return m_name; }

private:
    QString m_name;
};
