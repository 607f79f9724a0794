#include "core/schema/storedtexts.h"

#include "core/database.h"
#include "core/schema/sqltokens.h"

#include <sqlite3.h>
#include <unordered_map>

namespace StoredTexts {
namespace {

// The stored text being prepared or run: what it must make, and whether SQLite has made it.
struct Making
{
    // A reference into make()'s caller: the Making lives on make()'s stack, so state.making must
    // be cleared before make() returns.
    const Object &object;
    // Set by authorizeMaking when, during prepare, it sees a CREATE of this kind and name; make()
    // refuses the text when it is still false.
    bool made = false;
};

int createAction(const QString &kind)
{
    if (kind == QLatin1String("table"))
        return SQLITE_CREATE_TABLE;
    if (kind == QLatin1String("index"))
        return SQLITE_CREATE_INDEX;
    if (kind == QLatin1String("trigger"))
        return SQLITE_CREATE_TRIGGER;
    if (kind == QLatin1String("view"))
        return SQLITE_CREATE_VIEW;
    // An unknown kind matches no action, so authorizeMaking denies every CREATE for it.
    return -1;
}

bool sameName(const char *name, const QString &wanted)
{
    // Compares names the way SQLite compares identifiers, ignoring ASCII letter case; a null name,
    // which SQLite passes for an argument it lacks, never matches.
    return name && sqlite3_stricmp(name, wanted.toUtf8().constData()) == 0;
}

// Why an action reaches past the files the connection has open; empty when it does not.
QString reachingOut(int action, const char *first, const char *second)
{
    // The reason is appended to "its text " in make(), for example "its text loads a library".
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return QStringLiteral("attaches or detaches a file");
    case SQLITE_FUNCTION:
        if (sameName(second, QStringLiteral("load_extension")))
            return QStringLiteral("loads a library");
        return {};
    case SQLITE_PRAGMA:
        if (sameName(first, QStringLiteral("temp_store_directory")) ||
            sameName(first, QStringLiteral("data_store_directory")))
            return QStringLiteral("names a folder for the database's files");
        return {};
    default:
        return {};
    }
}

} // namespace

struct Guard::State
{
    explicit State(sqlite3 *handle);
    ~State();
    int deny(const QString &why)
    {
        refusal = why;
        return SQLITE_DENY;
    }
    int authorizeMaking(int action, const char *first, const char *second, const char *schema);

    sqlite3 *handle;
    int own = 0;              // the program's own attachments under way
    Making *making = nullptr; // a stored text being prepared or run
    QString refusal;          // why the last action refused was refused
    std::optional<Sql::AuthorizerScope> scope;
};

namespace {

// The state of each guarded connection of this thread.
std::unordered_map<sqlite3 *, std::weak_ptr<Guard::State>> &guarded()
{
    thread_local std::unordered_map<sqlite3 *, std::weak_ptr<Guard::State>> all;
    return all;
}

int authorize(void *data,
              int action,
              const char *first,
              const char *second,
              const char *schema,
              const char * /*trigger*/)
{
    auto *state = static_cast<Guard::State *>(data);
    const bool attaching = action == SQLITE_ATTACH || action == SQLITE_DETACH;
    // The program's own attachments pass only while no stored text is being made; during make()
    // any ATTACH or DETACH falls through to reachingOut and is denied.
    if (attaching && state->own > 0 && !state->making)
        return SQLITE_OK;
    if (const QString why = reachingOut(action, first, second); !why.isEmpty())
        return state->deny(why);
    return state->making ? state->authorizeMaking(action, first, second, schema) : SQLITE_OK;
}

} // namespace

Guard::State::State(sqlite3 *h)
    : handle(h)
{
    // The authorizer gets this State as its data, so the scope must end before the State does.
    scope.emplace(h, authorize, this);
}

Guard::State::~State()
{
    // Removes the authorizer first, so SQLite never calls it with a State that is going away, and
    // only then drops this connection's entry from the map.
    scope.reset();
    guarded().erase(handle);
}

// While a stored text is prepared or run: the CREATE of its object, and what SQLite does to make
// it (write the schema, read the tables an index or a check names, call functions); nothing else.
int Guard::State::authorizeMaking(int action,
                                  const char *first,
                                  const char *second,
                                  const char *schema)
{
    const Object &object = making->object;
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
        // `schema` is the database the object goes into (main, temp or an attached name); an
        // object in any other than object.schema is refused.
        if (!sameName(schema, object.schema))
            return deny(QStringLiteral("would make %1 in another file than its own")
                            .arg(QString::fromUtf8(first)));
        // The first table with AUTOINCREMENT makes SQLite's table of counters beside it, and a
        // table's UNIQUE and PRIMARY KEY constraints make indexes of SQLite's on it.
        if (action == SQLITE_CREATE_TABLE && sameName(first, QStringLiteral("sqlite_sequence")))
            return SQLITE_OK;
        // 17 is the length of "sqlite_autoindex_"; `first` is the index and `second` its table, so
        // only SQLite's own indexes on the table being made pass.
        if (action == SQLITE_CREATE_INDEX && createAction(object.kind) == SQLITE_CREATE_TABLE &&
            sameName(second, object.name) && first && qstrncmp(first, "sqlite_autoindex_", 17) == 0)
            return SQLITE_OK;
        // A CREATE of another kind or name, such as CREATE VIEW v for a table t, falls to the
        // denial below.
        if (action != createAction(object.kind) || !sameName(first, object.name))
            break;
        making->made = true;
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_REINDEX:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        break;
    }
    return deny(QStringLiteral("is no CREATE %1 of %2").arg(object.kind.toUpper(), object.name));
}

Guard::Guard(sqlite3 *handle)
    : m_handle(handle)
{
    // operator[] adds an empty entry the first time; a living State is shared, so nested guards
    // use one authorizer and one `own` count.
    std::weak_ptr<State> &found = guarded()[handle];
    m_state = found.lock();
    if (!m_state) {
        m_state = std::make_shared<State>(handle);
        found = m_state;
    }
}

Guard::~Guard() = default;

Status Guard::attach(const QString &uri, const QString &schema) const
{
    // `own` is raised only around this prepare and run, and is lowered whatever their outcome.
    ++m_state->own;
    auto attach = Sql::Statement::prepare(
        m_handle, QStringLiteral("ATTACH DATABASE ? AS %1").arg(Sql::quotedIdentifier(schema)));
    const Status attached = attach ? attach.value().run({uri}) : Status(attach.error());
    --m_state->own;
    return attached;
}

Status Guard::detach(const QString &schema) const
{
    ++m_state->own;
    auto detach = Sql::Statement::prepare(
        m_handle, QStringLiteral("DETACH DATABASE %1").arg(Sql::quotedIdentifier(schema)));
    const Status detached = detach ? detach.value().run() : Status(detach.error());
    --m_state->own;
    return detached;
}

Result<std::optional<QString>> make(sqlite3 *handle, const Object &object, const QString &sql)
{
    const Guard guard(handle);
    Guard::State &state = *guard.m_state;
    Making making{object};
    state.making = &making;
    // Clears any earlier reason, so an SQLITE_AUTH from another authorizer is not reported with a
    // stale one.
    state.refusal.clear();
    const auto refusedFor = [&state](const SqlError &e) -> Result<std::optional<QString>> {
        state.making = nullptr;
        // The low byte is the primary result code; SQLITE_AUTH with a reason set means this guard
        // denied the action.
        if ((e.number & 0xff) == SQLITE_AUTH && !state.refusal.isEmpty())
            return std::optional(QStringLiteral("its text ") + state.refusal);
        if (isRefusal(e))
            return std::optional(e.description);
        return e;
    };
    // The authorizer is called while the statement is prepared, so `made` is known before anything
    // runs.
    auto statement = Sql::Statement::prepare(handle, sql);
    if (!statement)
        return refusedFor(statement.error());
    std::optional<QString> refused;
    if (!making.made)
        refused = QStringLiteral("its text is no CREATE %1 of %2")
                      .arg(object.kind.toUpper(), object.name);
    else if (!SqlTokens::tokens(statement.value().tail()).isEmpty())
        refused = QStringLiteral("its text holds more than its own CREATE statement, and "
                                 "Harvenlode runs nothing of such a text");
    if (refused) {
        state.making = nullptr;
        return refused;
    }
    // A refusal while running, such as rows that break a UNIQUE index, becomes the answer's text;
    // a read or write failure stays an error.
    if (const Status ran = statement.value().run(); !ran)
        return refusedFor(ran.error());
    state.making = nullptr;
    // An empty answer means the object was made.
    return std::optional<QString>();
}

bool goesOn(const QString &sql)
{
    const QList<SqlTokens::Statement> statements = SqlTokens::statements(sql);
    // Text with no statement gives false.
    return !statements.isEmpty() && !SqlTokens::tokens(sql.mid(statements.first().end)).isEmpty();
}

bool isRefusal(const SqlError &e)
{
    // Extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE, 2067, gives
    // 19, SQLITE_CONSTRAINT.
    const int primary = e.number & 0xff;
    return primary == SQLITE_ERROR || primary == SQLITE_CONSTRAINT;
}

} // namespace StoredTexts
