#include "core/serverroles.h"

#include "core/changeguard.h"
#include "core/database.h"
#include "core/privateconnection.h"
#include "core/readonlyquery.h"

#include <QSqlDatabase>

namespace {

const QString kSetUpConnection = QStringLiteral("serverRolesSetUp");
const QString kSetConfig = QStringLiteral("pg_catalog.set_config(text, text, boolean)");

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') +
           QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString reportRole()
{
    return QLatin1String(kReportRole);
}

QString changeRole()
{
    return QLatin1String(ChangeGuard::kChangeRole);
}

// The bound of a stored query's temporary files as the server spells it (kB).
qint64 temporaryKilobytes()
{
    return qMax<qint64>(1, readOnlyQueryLimits().temporaryBytes / 1024);
}

// The tables the login keeps from kChangeRole (lower case, as the server names them): the users,
// the options with the log-in switch (which the role may only read and write), the record of
// applied rows and the schema's marks.
const QStringList &keptTables()
{
    static const QStringList tables{QStringLiteral("tbluser"),
                                    QStringLiteral("tblsysoption"),
                                    QStringLiteral("tblappliedchange"),
                                    QStringLiteral("tblschemainfo")};
    return tables;
}

class RolesSetUp
{
public:
    explicit RolesSetUp(const QSqlDatabase &db)
        : m_db(db)
    {
    }

    Status run()
    {
        auto me = Sql::select(
            m_db,
            QStringLiteral("SELECT current_user, rolsuper, rolcreaterole, current_schema() "
                           "FROM pg_roles WHERE rolname = current_user"));
        if (!me)
            return me.error();
        if (me.value().count() != 1)
            return SqlError{-1, QStringLiteral("The server does not know the login role."), {}};
        const QVariantList row = me.value().rows().first();
        m_user = row.value(0).toString();
        const bool superuser = row.value(1).toBool();
        m_schema = row.value(3).toString();
        if (superuser || row.value(2).toBool()) {
            for (const QString &role : {reportRole(), changeRole()})
                makeRole(role);
        }
        if (superuser) {
            if (Status s = takeFunctionsFromPublic(); !s)
                return s;
        }
        if (!complete(superuser))
            return SqlError{
                -1,
                QStringLiteral("Users' stored queries and the change script run on the server as "
                               "the roles %1 and %2, which %3 may not make or use as they must "
                               "be. Have the server's administrator run, as the server's "
                               "superuser: %4 Then run harvenlode-setup again.")
                    .arg(reportRole(), changeRole(), m_user, serverRolesSetUpStatements(m_user)),
                {}};
        if (Status s = grantReads(); !s)
            return s;
        return grantChanges();
    }

private:
    // Another workstation's set-up may make or grant the role at the same moment: what counts
    // is the role as it is afterwards, which complete() checks.
    void makeRole(const QString &role)
    {
        if (!isTrue(QStringLiteral("SELECT count(*) > 0 FROM pg_roles WHERE rolname = ?"), role))
            (void)Sql::execute(m_db, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
        if (!mayTake(role))
            (void)Sql::execute(m_db, QStringLiteral("GRANT %1 TO %2").arg(role, quoted(m_user)));
    }

    Status takeFunctionsFromPublic()
    {
        return execAll(
            {QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(kSetConfig),
             QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(kSetConfig, quoted(m_user)),
             QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC")
                 .arg(tableReadingFunctions().join(QStringLiteral(", ")))});
    }

    bool complete(bool superuser) const
    {
        return mayTake(reportRole()) && mayTake(changeRole()) &&
               !mayCall(reportRole(), {kSetConfig}) &&
               !mayCall(changeRole(), QStringList{kSetConfig} + tableReadingFunctions()) &&
               mayBoundTemporaryFiles(superuser);
    }

    // Every table of the program but tblUser, which the role reads only through its view;
    // tables that later schema steps (or change rows) make are granted as they are made.
    Status grantReads() const
    {
        const QString role = reportRole();
        const QString tables = quoted(m_schema);
        return execAll(
            {QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %1").arg(role),
             QStringLiteral("GRANT SELECT ON %1.tblUser TO %1").arg(role),
             QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(tables, role),
             QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(tables, role),
             QStringLiteral("REVOKE ALL ON %1.tblUser FROM %2").arg(tables, role),
             QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT ON TABLES TO %2")
                 .arg(tables, role),
             QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT SELECT ON "
                            "TABLES TO %3")
                 .arg(changeRole(), tables, role)});
    }

    // The tables a change row may change, its schema's objects and the options; nothing of
    // the users, the applied rows or the schema's marks.
    Status grantChanges() const
    {
        const QString role = changeRole();
        const QString schema = quoted(m_schema);
        auto handed = Sql::select(m_db,
                                  QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname "
                                                 "= ? AND tableowner <> ? ORDER BY tablename"),
                                  {m_schema, role});
        if (!handed)
            return handed.error();
        QStringList statements{
            QStringLiteral("GRANT USAGE, CREATE ON SCHEMA %1 TO %2").arg(schema, role)};
        for (const QVariantList &row : handed.value().rows()) {
            const QString table = row.value(0).toString();
            if (!keptTables().contains(table))
                statements << QStringLiteral("ALTER TABLE %1.%2 OWNER TO %3")
                                  .arg(schema, quoted(table), role);
        }
        statements << QStringLiteral(
                          "GRANT SELECT, INSERT, UPDATE, DELETE ON %1.tblSysOption TO %2")
                          .arg(schema, role)
                   << QStringLiteral("REVOKE ALL ON %1.tblUser, %1.tblAppliedChange, "
                                     "%1.tblSchemaInfo FROM %2")
                          .arg(schema, role);
        return execAll(statements);
    }

    bool mayTake(const QString &role) const
    {
        return isTrue(QStringLiteral("SELECT pg_has_role(current_user, ?, 'MEMBER')"), role);
    }

    // Whether `role` may call any of the functions (given by their signatures).
    bool mayCall(const QString &role, const QStringList &functions) const
    {
        return Sql::selectValue(m_db,
                                QStringLiteral("SELECT bool_or(has_function_privilege(?, "
                                               "f::regprocedure, 'EXECUTE')) FROM "
                                               "unnest(string_to_array(?, ';')) AS f"),
                                {role, functions.join(QLatin1Char(';'))})
            .valueOr(true)
            .toBool();
    }

    // Whether a stored query's transaction can hold its temporary files to their bound: the
    // login's sessions run with a bound no larger, or the login role may set it (a superuser
    // may; PostgreSQL 15 grants it to others by GRANT SET ON PARAMETER).
    bool mayBoundTemporaryFiles(bool superuser) const
    {
        const auto setting = Sql::selectValue(
            m_db, QStringLiteral("SELECT setting FROM pg_settings WHERE name = 'temp_file_limit'"));
        const qint64 inForce = setting ? setting.value().toLongLong() : -1;
        if (superuser || (inForce >= 0 && inForce <= temporaryKilobytes()))
            return true;
        return Sql::selectValue(m_db,
                                QStringLiteral("SELECT current_setting('server_version_num')::int "
                                               ">= 150000 AND has_parameter_privilege("
                                               "'temp_file_limit', 'SET')"))
            .valueOr(false)
            .toBool();
    }

    bool isTrue(const QString &sql, const QString &role) const
    {
        return Sql::selectValue(m_db, sql, {role}).valueOr(false).toBool();
    }

    Status execAll(const QStringList &statements) const
    {
        for (const QString &sql : statements) {
            if (auto r = Sql::execute(m_db, sql); !r)
                return r.error();
        }
        return success();
    }

    QSqlDatabase m_db;
    QString m_user;
    QString m_schema;
};

} // namespace

const QStringList &tableReadingFunctions()
{
    static const QStringList functions = [] {
        QStringList signatures;
        for (const char *name :
             {"query_to_xml", "query_to_xmlschema", "query_to_xml_and_xmlschema"})
            signatures << QStringLiteral("pg_catalog.%1(text, boolean, boolean, text)")
                              .arg(QLatin1String(name));
        for (const char *name :
             {"table_to_xml", "table_to_xmlschema", "table_to_xml_and_xmlschema"})
            signatures << QStringLiteral("pg_catalog.%1(regclass, boolean, boolean, text)")
                              .arg(QLatin1String(name));
        for (const char *name :
             {"schema_to_xml", "schema_to_xmlschema", "schema_to_xml_and_xmlschema"})
            signatures << QStringLiteral("pg_catalog.%1(name, boolean, boolean, text)")
                              .arg(QLatin1String(name));
        for (const char *name :
             {"database_to_xml", "database_to_xmlschema", "database_to_xml_and_xmlschema"})
            signatures
                << QStringLiteral("pg_catalog.%1(boolean, boolean, text)").arg(QLatin1String(name));
        signatures << QStringLiteral("pg_catalog.cursor_to_xml(refcursor, integer, boolean, "
                                     "boolean, text)")
                   << QStringLiteral("pg_catalog.cursor_to_xmlschema(refcursor, boolean, boolean, "
                                     "text)")
                   << QStringLiteral("pg_catalog.ts_stat(text)")
                   << QStringLiteral("pg_catalog.ts_stat(text, text)")
                   << QStringLiteral("pg_catalog.ts_rewrite(tsquery, text)");
        return signatures;
    }();
    return functions;
}

QString serverRolesSetUpStatements(const QString &login)
{
    const QString user = quoted(login);
    return QStringLiteral(
               "CREATE ROLE %1 NOLOGIN; CREATE ROLE %2 NOLOGIN; GRANT %1 TO %3; GRANT %2 TO %3; "
               "GRANT SET ON PARAMETER temp_file_limit TO %3 (on PostgreSQL 13 and 14 instead: "
               "ALTER ROLE %3 SET temp_file_limit = '%4MB'); and in the database: REVOKE EXECUTE "
               "ON FUNCTION %5 FROM PUBLIC; GRANT EXECUTE ON FUNCTION %5 TO %3; REVOKE EXECUTE "
               "ON FUNCTION %6 FROM PUBLIC;")
        .arg(reportRole(), changeRole(), user)
        .arg(qMax<qint64>(1, readOnlyQueryLimits().temporaryBytes >> 20))
        .arg(kSetConfig, tableReadingFunctions().join(QStringLiteral(", ")));
}

Status prepareServerRoles(const DatabaseSettings &settings)
{
    const PrivateConnection connection(QStringLiteral("QPSQL"), kSetUpConnection);
    Status s = Sql::openServer(connection.db(), settings);
    if (s)
        s = RolesSetUp(connection.db()).run();
    return s;
}
