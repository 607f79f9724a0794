#include "core/serverroles.h"

#include "core/changeguard.h"
#include "core/database.h"
#include "core/listreads.h"
#include "core/privateconnection.h"
#include "core/readonlyquery.h"
#include "core/schema/schema.h"

#include <QSqlDatabase>
#include <algorithm>
#include <optional>

namespace {

const QString kSetUpConnection = QStringLiteral("serverRolesSetUp");
const QString kSetConfig = QStringLiteral("pg_catalog.set_config(text, text, boolean)");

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

// A table of the program's as it stands in the login's schema (Schema::serverTables(): no other
// table is set-up's to hand over or grant on), with its owner, and whether the login has the
// owner's rights (it may hand the table over and grant on it).
struct ProgramTable
{
    QString name; // in lower case, as the server names it
    QString owner;
    bool ownersRights = false;
};

Result<QList<ProgramTable>> programTables(const QSqlDatabase &db)
{
    const Sql::ListPart which =
        Sql::inList(db, QStringLiteral("c.relname::text"), Schema::serverTables());
    const auto rows = Sql::select(
        db,
        QStringLiteral("SELECT c.relname, pg_get_userbyid(c.relowner), pg_has_role(c.relowner, "
                       "'USAGE') FROM pg_class AS c WHERE c.relnamespace = "
                       "current_schema()::regnamespace AND c.relkind IN ('r', 'p') AND ") +
            which.sql + QStringLiteral(" ORDER BY c.relname"),
        which.binds);
    if (!rows)
        return rows.error();
    QList<ProgramTable> tables;
    for (const QVariantList &row : rows.value().rows())
        tables << ProgramTable{row[0].toString(), row[1].toString(), row[2].toBool()};
    return tables;
}

// What the server's administrator has still to run for the login role, found by RolesSetUp on
// the server; serverRolesSetUpStatements() gives everything.
struct Lacking
{
    QStringList rolesToMake;            // roles that do not exist
    QStringList rolesToJoin;            // roles the login may not take
    bool temporaryBound = false;        // the login cannot bound a query's temporary files
    std::optional<bool> parameterGrant; // whether the server knows GRANT SET ON PARAMETER
    bool setConfig = false;             // a role may still call set_config
    QStringList functions;              // table-reading functions kChangeRole may still call
    QString schema;                     // the login's schema, quoted, where tablesToTake stand
    QStringList tablesToTake; // the program's tables of a role whose rights the login lacks

    bool ofRoles() const
    {
        return !rolesToMake.isEmpty() || !rolesToJoin.isEmpty() || temporaryBound || setConfig ||
               !functions.isEmpty();
    }
    bool any() const { return ofRoles() || !tablesToTake.isEmpty(); }
};

// The statements that make up for what is lacking, one a line, each safe to run again (a role
// is made only where it is missing; grants and revokes repeat harmlessly).
QString lackingStatements(const QString &login, const Lacking &lacking)
{
    const QString user = Sql::quotedIdentifier(login);
    QStringList lines;
    for (const QString &role : lacking.rolesToMake)
        lines << QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                                "'%1') THEN CREATE ROLE %1 NOLOGIN; END IF; END $$;")
                     .arg(role);
    for (const QString &role : lacking.rolesToJoin)
        lines << QStringLiteral("GRANT %1 TO %2;").arg(role, user);
    if (lacking.temporaryBound) {
        const QString grant = QStringLiteral("GRANT SET ON PARAMETER temp_file_limit TO %1;");
        const QString alter = QStringLiteral("ALTER ROLE %1 SET temp_file_limit = '%2MB';")
                                  .arg(user)
                                  .arg(qMax<qint64>(1, temporaryKilobytes() / 1024));
        if (!lacking.parameterGrant)
            lines << grant.arg(user)
                  << QStringLiteral("-- on PostgreSQL 13 and 14 instead: ") + alter;
        else
            lines << (*lacking.parameterGrant ? grant.arg(user) : alter);
    }
    if (lacking.setConfig)
        lines << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC;").arg(kSetConfig)
              << QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2;").arg(kSetConfig, user);
    for (const QString &function : lacking.functions)
        lines << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC;").arg(function);
    for (const QString &table : lacking.tablesToTake)
        lines << QStringLiteral("ALTER TABLE %1.%2 OWNER TO %3;")
                     .arg(lacking.schema, Sql::quotedIdentifier(table), user);
    return lines.join(QLatin1Char('\n'));
}

// Why set-up cannot finish without the server's administrator, in plain words.
QString lackingReasons(const QString &login, const Lacking &lacking)
{
    QStringList reasons;
    if (lacking.ofRoles())
        reasons << QStringLiteral("Users' stored queries and the change script run on the server "
                                  "as the roles %1 and %2, which %3 may not make or use as they "
                                  "must be.")
                       .arg(reportRole(), changeRole(), login);
    if (!lacking.tablesToTake.isEmpty())
        reasons << QStringLiteral("Harvenlode's tables %1 belong to another role, so %2 may not "
                                  "let the roles %3 and %4 read and change them.")
                       .arg(lacking.tablesToTake.join(QStringLiteral(", ")),
                            login,
                            reportRole(),
                            changeRole());
    return reasons.join(QLatin1Char(' '));
}

// A failure of the set-up's work on the server, saying what it was doing and what to do.
SqlError whileDoing(const QString &what, SqlError e)
{
    e.description = QStringLiteral("It stopped while it was %1; the server said: %2 Have the "
                                   "server's administrator see to that, as the server's "
                                   "superuser, then run harvenlode-setup again.")
                        .arg(what, e.description);
    return e;
}

class RolesSetUp
{
public:
    RolesSetUp(const QSqlDatabase &db, QStringList *told)
        : m_db(db)
        , m_told(told)
    {
    }

    Status run()
    {
        auto me = Sql::select(m_db,
                              QStringLiteral("SELECT current_user, rolsuper, rolcreaterole, "
                                             "current_schema(), current_database() "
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
        const auto tables = programTables(m_db);
        if (!tables)
            return whileDoing(QStringLiteral("reading which of Harvenlode's tables there are"),
                              tables.error());
        const Lacking lacking = lackingOnServer(superuser, tables.value());
        if (lacking.any())
            return SqlError{
                -1,
                QStringLiteral("%1 Have the server's administrator run the statements below once, "
                               "as the server's superuser in the database %2 (for example: sudo "
                               "-u postgres psql -d %2); each is safe to run twice.\n%3\nThen run "
                               "harvenlode-setup again.")
                    .arg(lackingReasons(m_user, lacking),
                         Sql::quotedIdentifier(row.value(4).toString()),
                         lackingStatements(m_user, lacking)),
                {}};
        const auto takenBack = takeBackEarlierReads();
        if (!takenBack)
            return whileDoing(QStringLiteral("taking back from the role %1 the reads of tables "
                                             "that are not Harvenlode's")
                                  .arg(reportRole()),
                              takenBack.error());
        if (!takenBack.value().isEmpty() && m_told)
            *m_told << earlierReadsMessage(takenBack.value());
        if (Status s = grantReads(tables.value()); !s)
            return whileDoing(
                QStringLiteral("letting the role %1 read Harvenlode's tables").arg(reportRole()),
                s.error());
        if (Status s = grantChanges(tables.value()); !s)
            return whileDoing(
                QStringLiteral("handing Harvenlode's tables to the role %1").arg(changeRole()),
                s.error());
        return success();
    }

private:
    // Another workstation's set-up may make or grant the role at the same moment: what counts
    // is the role as it is afterwards, which lackingOnServer() checks.
    void makeRole(const QString &role)
    {
        if (!roleExists(role))
            (void)Sql::execute(m_db, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
        if (!mayTake(role))
            (void)Sql::execute(
                m_db, QStringLiteral("GRANT %1 TO %2").arg(role, Sql::quotedIdentifier(m_user)));
    }

    Status takeFunctionsFromPublic()
    {
        return execAll({QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(kSetConfig),
                        QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                            .arg(kSetConfig, Sql::quotedIdentifier(m_user)),
                        QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC")
                            .arg(tableReadingFunctions().join(QStringLiteral(", ")))});
    }

    Lacking lackingOnServer(bool superuser, const QList<ProgramTable> &tables) const
    {
        Lacking lacking;
        lacking.schema = Sql::quotedIdentifier(m_schema);
        for (const ProgramTable &table : tables) {
            if (!table.ownersRights)
                lacking.tablesToTake << table.name;
        }
        for (const QString &role : {reportRole(), changeRole()}) {
            if (!roleExists(role))
                lacking.rolesToMake << role;
            if (!mayTake(role))
                lacking.rolesToJoin << role;
        }
        lacking.temporaryBound = !mayBoundTemporaryFiles(superuser);
        lacking.parameterGrant =
            Sql::selectValue(m_db,
                             QStringLiteral("SELECT current_setting('server_version_num')::int "
                                            ">= 150000"))
                .valueOr(true)
                .toBool();
        lacking.setConfig = !callable(reportRole(), {kSetConfig}).isEmpty() ||
                            !callable(changeRole(), {kSetConfig}).isEmpty();
        lacking.functions = callable(changeRole(), tableReadingFunctions());
        return lacking;
    }

    // Earlier set-ups let kReportRole read every table of the schema, the office's too: each of
    // their runs granted it SELECT on every table there was, and a default privilege on every
    // table the login would make. The set-up that finds that default privilege still standing (the
    // first of this release) takes those reads back from every table, view and foreign table that
    // is not the program's (nor a change row's, which the change role's default privilege grants)
    // where the table's owner, whose rights the login has, gave them; grantReads then takes the
    // default privilege back, so that no later set-up takes back a read the office gives the role
    // itself. A read another role gave stays. The tables whose read was taken back, quoted.
    Result<QStringList> takeBackEarlierReads() const
    {
        const auto earlier = Sql::selectValue(
            m_db,
            QStringLiteral("SELECT count(*) FROM pg_default_acl AS d, aclexplode(d.defaclacl) AS a "
                           "WHERE d.defaclnamespace = current_schema()::regnamespace AND "
                           "d.defaclobjtype = 'r' AND d.defaclrole = current_user::regrole AND "
                           "a.grantee = ?::regrole AND a.privilege_type = 'SELECT'"),
            {reportRole()});
        if (!earlier)
            return earlier.error();
        if (earlier.value().toInt() == 0)
            return QStringList();
        const Sql::ListPart programs = Sql::notInList(
            m_db,
            QStringLiteral("c.relname::text"),
            QVariantList(Schema::serverTables().cbegin(), Schema::serverTables().cend()),
            Sql::ListItems::Texts);
        const auto found = Sql::firstColumn(
            m_db,
            QStringLiteral("SELECT DISTINCT quote_ident(c.relname) FROM pg_class AS c, "
                           "aclexplode(c.relacl) AS a WHERE c.relnamespace = "
                           "current_schema()::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', "
                           "'f') AND a.grantee = ?::regrole AND a.privilege_type = 'SELECT' AND "
                           "a.grantor = c.relowner AND pg_has_role(c.relowner, 'USAGE') AND "
                           "c.relowner <> ?::regrole AND ") +
                programs.sql + QStringLiteral(" ORDER BY 1"),
            QVariantList{reportRole(), changeRole()} + programs.binds);
        if (!found)
            return found.error();
        QStringList tables;
        for (const QString &table : found.value())
            tables << Sql::quotedIdentifier(m_schema) + QLatin1Char('.') + table;
        if (!tables.isEmpty()) {
            if (Status s = execAll({QStringLiteral("REVOKE SELECT ON %1 FROM %2")
                                        .arg(tables.join(QStringLiteral(", ")), reportRole())});
                !s)
                return s.error();
        }
        return tables;
    }

    // What the office is told of the reads taken back, with the statement that gives one back.
    static QString earlierReadsMessage(const QStringList &tables)
    {
        return QStringLiteral("Earlier set-ups let the role %1, which users' stored queries run "
                              "as, read every table of the database. Set-up took that back from "
                              "these tables, which are not Harvenlode's: %2. Should users' stored "
                              "queries read one of them, its owner grants the read again, for "
                              "example: GRANT SELECT ON %3 TO %1;")
            .arg(reportRole(), tables.join(QStringLiteral(", ")), tables.first());
    }

    // Every table of the program but tblUser, which the role reads only through its view, and
    // nothing of the office's. Tables that later schema steps make are granted by the set-up that
    // runs them (or the next); those a change row makes (as kChangeRole) as they are made. The
    // default privilege of earlier set-ups on every table the login would make is taken back
    // (takeBackEarlierReads).
    Status grantReads(const QList<ProgramTable> &tables) const
    {
        const QString role = reportRole();
        const QString schema = Sql::quotedIdentifier(m_schema);
        QStringList statements{QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %1").arg(role),
                               QStringLiteral("GRANT SELECT ON %1.tblUser TO %1").arg(role),
                               QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role)};
        // All of them in one statement: one round trip, whatever the number of tables.
        QStringList granted;
        for (const ProgramTable &table : tables) {
            if (table.name != QLatin1String("tbluser"))
                granted << schema + QLatin1Char('.') + Sql::quotedIdentifier(table.name);
        }
        if (!granted.isEmpty())
            statements << QStringLiteral("GRANT SELECT ON %1 TO %2")
                              .arg(granted.join(QStringLiteral(", ")), role);
        statements << QStringLiteral("REVOKE ALL ON %1.tblUser FROM %2").arg(schema, role)
                   << QStringLiteral(
                          "ALTER DEFAULT PRIVILEGES IN SCHEMA %1 REVOKE SELECT ON TABLES FROM %2")
                          .arg(schema, role)
                   << QStringLiteral(
                          "ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT SELECT ON "
                          "TABLES TO %3")
                          .arg(changeRole(), schema, role);
        return execAll(statements);
    }

    // The program's tables a change row may change, its schema's objects and the options; nothing
    // of the users, the applied rows or the schema's marks, and no table of the office's.
    Status grantChanges(const QList<ProgramTable> &tables) const
    {
        const QString role = changeRole();
        const QString schema = Sql::quotedIdentifier(m_schema);
        QStringList statements{
            QStringLiteral("GRANT USAGE, CREATE ON SCHEMA %1 TO %2").arg(schema, role)};
        for (const ProgramTable &table : tables) {
            if (table.owner != role && !keptTables().contains(table.name))
                statements << QStringLiteral("ALTER TABLE %1.%2 OWNER TO %3")
                                  .arg(schema, Sql::quotedIdentifier(table.name), role);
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

    bool roleExists(const QString &role) const
    {
        return isTrue(QStringLiteral("SELECT count(*) > 0 FROM pg_roles WHERE rolname = ?"), role);
    }

    // Those of the functions (given by their signatures) that `role` may call, in their order;
    // all of them when the server cannot tell.
    QStringList callable(const QString &role, const QStringList &functions) const
    {
        auto rows = Sql::select(m_db,
                                QStringLiteral("SELECT f FROM unnest(string_to_array(?, ';')) "
                                               "WITH ORDINALITY AS s(f, n) WHERE "
                                               "has_function_privilege(?, f::regprocedure, "
                                               "'EXECUTE') ORDER BY n"),
                                {functions.join(QLatin1Char(';')), role});
        if (!rows)
            return functions;
        QStringList found;
        for (const QVariantList &row : rows.value().rows())
            found << row.value(0).toString();
        return found;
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
    QStringList *m_told;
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
    Lacking everything;
    everything.rolesToMake = everything.rolesToJoin = {reportRole(), changeRole()};
    everything.temporaryBound = everything.setConfig = true;
    everything.functions = tableReadingFunctions();
    return lackingStatements(login, everything);
}

bool changeRoleHoldsTheTables(const QSqlDatabase &db)
{
    const auto tables = programTables(db);
    if (!tables)
        return false;
    return std::all_of(tables.value().cbegin(), tables.value().cend(), [](const ProgramTable &t) {
        return t.owner == changeRole() || keptTables().contains(t.name);
    });
}

Status prepareServerRoles(const DatabaseSettings &settings, QStringList *told)
{
    const PrivateConnection connection(QStringLiteral("QPSQL"), kSetUpConnection);
    Status s = Sql::openServer(connection.db(), settings);
    if (s)
        s = RolesSetUp(connection.db(), told).run();
    return s;
}
