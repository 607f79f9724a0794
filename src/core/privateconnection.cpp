/*
 * Ties one named QtSql connection to an object's life: added on construction, then released,
 * closed and removed on destruction.
 */
#include "core/privateconnection.h"

#include "core/database.h"

#include <utility>

PrivateConnection::PrivateConnection(const QString &driver, QString name)
    : m_name(std::move(name))
{
    QSqlDatabase::addDatabase(driver, m_name);
}

PrivateConnection::~PrivateConnection()
{
    {
        QSqlDatabase database = db();
        Sql::release(database);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase PrivateConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}
