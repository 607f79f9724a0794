#include "core/dbfiles.h"

#include "core/paths.h"
#include "core/registry.h"
#include "core/schema/schema.h"
#include "core/schema/sqltokens.h"
#include "core/scratch.h"
#include "core/worktick.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace DbFiles {
namespace {

// A connection of its own to an existing file, read-only or read-write; never creates a file.
Status openExisting(Sql::File &file, const QString &path, bool writable)
{
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI;
    Status opened = file.open(Sql::fileUri(path, writable ? "rw" : "ro"), flags);
    if (opened) {
        sqlite3_busy_timeout(file.handle(), 2000);
        WorkTick::watch(file.handle());
    }
    return opened;
}

bool isBusy(const SqlError &e)
{
    const int primary = e.number & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// What a failed read or copy of a file means to the user: the file in use, the file damaged, or
// the file out of reach.
Failure failureOfRead(const SqlError &e)
{
    const int primary = e.number & 0xFF;
    if (isBusy(e))
        return Failure{70, QStringLiteral("Permission denied"), true};
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return Failure{e.number, e.description};
    return Failure{75, QStringLiteral("Path/File access error (%1)").arg(e.description)};
}

// Runs statements on a file through a read-write connection of its own; the connection is
// closed afterwards (the last one to close writes the WAL into the file and removes it).
std::optional<Failure> execOn(const QString &path, const char *sql)
{
    if (!QFileInfo(path).isFile())
        return Failure{53, QStringLiteral("File not found: \"%1\"").arg(path)};
    Sql::File file;
    if (!openExisting(file, path, true))
        return Failure{75, QStringLiteral("Path/File access error: \"%1\"").arg(path)};
    const Status ran = Sql::runScript(file.handle(), QString::fromLatin1(sql));
    file.close();
    if (!ran)
        return Failure{75, ran.error().description, isBusy(ran.error())};
    return std::nullopt;
}

bool renameSynced(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    syncFolder(QFileInfo(to).absolutePath());
    if (QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath())
        syncFolder(QFileInfo(from).absolutePath());
    return true;
}

QString dataFolder()
{
    return DataRoot::path(DataRoot::kDataFolder);
}

QString oldPath(const QString &live)
{
    return live + QStringLiteral(".old");
}

// The intent record: one line per pair, "replacement<TAB>live", relative to the Data folder.
bool writeIntent(const QList<Replacement> &files)
{
    const QDir data(dataFolder());
    QByteArray text;
    for (const Replacement &r : files)
        text += QFile::encodeName(data.relativeFilePath(r.replacement)) + '\t' +
                QFile::encodeName(data.relativeFilePath(r.live)) + '\n';
    const QString part = replaceIntentPath() + QStringLiteral(".part");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    syncFile(part);
    return renameSynced(part, replaceIntentPath());
}

std::optional<QList<Replacement>> readIntent()
{
    QFile f(replaceIntentPath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QDir data(dataFolder());
    QList<Replacement> files;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 2)
            continue;
        files << Replacement{QDir::cleanPath(data.absoluteFilePath(QFile::decodeName(parts[0]))),
                             QDir::cleanPath(data.absoluteFilePath(QFile::decodeName(parts[1])))};
    }
    return files;
}

void removeIntent()
{
    fileStep();
    QFile::remove(replaceIntentPath());
    syncFolder(dataFolder());
}

std::function<void()> &stepHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void removeCompanions(const QString &path)
{
    for (const char *companion : kCompanions)
        QFile::remove(path + QLatin1String(companion));
}

void removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    removeCompanions(path);
}

namespace {

std::atomic_int wholeChecks = 0;

// Every page of the file: true when SQLite's quick check finds nothing wrong.
Result<bool> checkWhole(sqlite3 *handle)
{
    ++wholeChecks;
    const auto check = Sql::firstValue(handle, QStringLiteral("PRAGMA quick_check"));
    if (!check)
        return check.error();
    return check.value().toString() == QLatin1String("ok");
}

// The points between a table's first and last row whose way from the root is read.
constexpr int kPointsPerTable = 8;

// The rowids a table's b-tree is read to: its first and last row and rows at kPointsPerTable
// points between (by rowid; every table of ours has one); none for an empty table. Each read
// goes from the root to the row's leaf.
Result<QList<qint64>> readTable(sqlite3 *handle, const QString &table)
{
    const QString from = QStringLiteral(" FROM %1 NOT INDEXED").arg(Sql::quotedIdentifier(table));
    const auto first = Sql::firstValue(handle, QStringLiteral("SELECT min(rowid)") + from);
    if (!first)
        return first.error();
    const auto last = Sql::firstValue(handle, QStringLiteral("SELECT max(rowid)") + from);
    if (!last)
        return last.error();
    if (first.value().isNull())
        return QList<qint64>{};
    auto probe = Sql::Statement::prepare(
        handle, QStringLiteral("SELECT rowid") + from + " WHERE rowid >= ? ORDER BY rowid LIMIT 1");
    if (!probe)
        return probe.error();
    QList<qint64> rowids{first.value().toLongLong()};
    // In unsigned arithmetic, so that no span of rowids overflows.
    const quint64 low = first.value().toLongLong();
    const quint64 span = quint64(last.value().toLongLong()) - low;
    for (int point = 1; point < kPointsPerTable; ++point) {
        const qint64 rowid = qint64(low + span / kPointsPerTable * quint64(point));
        if (Status read = probe.value().run({rowid}); !read)
            return read.error();
        rowids << rowid;
    }
    return rowids << last.value().toLongLong();
}

// A database file read page by page as it lies on the disk, for what SQLite's reads do not look
// at: which pages its free list names. Right only for a file without a WAL beside it, whose
// pages are then all in the file.
class RawFile
{
public:
    explicit RawFile(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_header = m_file.read(100);
        if (m_header.size() < 100)
            return;
        const quint32 size = number(m_header, 16, 2);
        m_pageSize = size == 1 ? 65536 : size;
        m_usable = m_pageSize - quint8(m_header[20]);
        m_pages = m_pageSize >= 512 ? quint32(m_file.size() / m_pageSize) : 0;
    }

    bool isRead() const { return m_pages > 0; }
    quint32 pages() const { return m_pages; }
    quint32 usable() const { return m_usable; }
    // The file's first free-list trunk page and its count of free pages.
    quint32 firstTrunk() const { return number(m_header, 32, 4); }
    quint32 freePages() const { return number(m_header, 36, 4); }
    bool holds(quint32 page) const { return page >= 1 && page <= m_pages; }

    // A page of the file; empty when it lies outside the file or cannot be read.
    QByteArray page(quint32 page)
    {
        if (!holds(page) || !m_file.seek(qint64(page - 1) * m_pageSize))
            return {};
        QByteArray bytes = m_file.read(m_pageSize);
        return bytes.size() == qsizetype(m_pageSize) ? bytes : QByteArray();
    }

    // A big-endian number of `size` bytes at `at` (0 when it lies outside `bytes`).
    static quint32 number(const QByteArray &bytes, qsizetype at, int size)
    {
        if (at < 0 || at + size > bytes.size())
            return 0;
        quint32 n = 0;
        for (int i = 0; i < size; ++i)
            n = (n << 8) | quint8(bytes[at + i]);
        return n;
    }

private:
    QFile m_file;
    QByteArray m_header;
    quint32 m_pageSize = 0;
    quint32 m_usable = 0;
    quint32 m_pages = 0;
};

// A page of a b-tree: a leaf, or an interior page with its children in order, each with the
// highest rowid below it in a table's tree, and the right-most child.
struct Children
{
    bool leaf = true;
    QList<std::pair<quint32, qint64>> cells;
    quint32 rightMost = 0;
};

// SQLite's variable-length whole number at `at`.
qint64 varint(const QByteArray &bytes, qsizetype at)
{
    quint64 n = 0;
    for (int i = 0; i < 9 && at + i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[at + i]);
        if (i == 8)
            return qint64((n << 8) | b);
        n = (n << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return qint64(n);
}

// A b-tree page as the file holds it; nothing for a page that is not one of a b-tree.
std::optional<Children> childrenOf(RawFile &file, quint32 number)
{
    const QByteArray page = file.page(number);
    const qsizetype at = number == 1 ? 100 : 0; // page 1 begins with the file's header
    if (page.size() < at + 12)
        return std::nullopt;
    const quint8 kind = quint8(page[at]);
    if (kind == 10 || kind == 13)
        return Children{};
    if (kind != 2 && kind != 5)
        return std::nullopt;
    Children children{false};
    children.rightMost = RawFile::number(page, at + 8, 4);
    const quint32 cells = RawFile::number(page, at + 3, 2);
    for (quint32 i = 0; i < cells; ++i) {
        const qsizetype cell = RawFile::number(page, at + 12 + 2 * i, 2);
        const qint64 key = kind == 5 ? varint(page, cell + 4) : 0;
        children.cells.append({RawFile::number(page, cell, 4), key});
    }
    return children;
}

// SQLite refuses a b-tree deeper than this (its cursors' limit): a longer way is damage, a
// circle say.
constexpr int kMaxTreeDepth = 20;

// Where a way through a b-tree leads: to its first entry, its last, or a table's row (rowid).
struct Goal
{
    enum { First, Last, Row } kind;
    qint64 rowid = 0;
};

quint32 childTowards(const Children &children, const Goal &goal)
{
    if (goal.kind == Goal::First)
        return children.cells.isEmpty() ? children.rightMost : children.cells.first().first;
    if (goal.kind == Goal::Row) {
        for (const auto &[child, highest] : children.cells) {
            if (goal.rowid <= highest)
                return child;
        }
    }
    return children.rightMost;
}

// Adds the pages from `root` to the goal's leaf to `pages`, reading each interior page once.
// False when the way leads out of the file, in a circle or to a page that is no b-tree's.
bool wayTo(RawFile &file,
           quint32 root,
           const Goal &goal,
           QHash<quint32, Children> &read,
           QSet<quint32> &pages)
{
    quint32 page = root;
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        if (!file.holds(page))
            return false;
        pages.insert(page);
        auto known = read.constFind(page);
        if (known == read.constEnd()) {
            const auto children = childrenOf(file, page);
            if (!children)
                return false;
            known = read.insert(page, *children);
        }
        if (known->leaf)
            return true;
        page = childTowards(*known, goal);
    }
    return false;
}

// The free list as the file holds it: every trunk and leaf page a page of the file, none named
// twice, none a page on the b-trees' ways that the bounded check read, and as many as the
// header counts. Its cost grows with the free list alone: one page read per trunk.
bool freeListSound(RawFile &file, const QSet<quint32> &inTrees)
{
    QSet<quint32> listed;
    const auto take = [&](quint32 page) {
        if (!file.holds(page) || page == 1 || inTrees.contains(page) || listed.contains(page))
            return false;
        listed.insert(page);
        return true;
    };
    const quint32 maxLeaves = file.usable() / 4 - 2;
    for (quint32 trunk = file.firstTrunk(); trunk != 0;) {
        if (!take(trunk))
            return false;
        const QByteArray page = file.page(trunk);
        const quint32 leaves = RawFile::number(page, 4, 4);
        if (page.isEmpty() || leaves > maxLeaves)
            return false;
        for (quint32 i = 0; i < leaves; ++i) {
            if (!take(RawFile::number(page, 8 + 4 * qsizetype(i), 4)))
                return false;
        }
        trunk = RawFile::number(page, 0, 4);
    }
    return quint32(listed.size()) == file.freePages();
}

// A b-tree the bounded check read, and where to: a table's rows by rowid, an index's first and
// last entry.
struct Tree
{
    quint32 root;
    QList<qint64> rowids; // a table's rows read; none for an index (or an empty table)
};

// The pages of the b-trees on the ways the bounded check read, found in the file itself, then
// its free list, which must name none of them.
bool filePagesSound(const QString &path, const QList<Tree> &trees)
{
    RawFile file(path);
    if (!file.isRead())
        return false;
    QHash<quint32, Children> read;
    QSet<quint32> inTrees;
    for (const Tree &tree : trees) {
        QList<Goal> goals{{Goal::First}, {Goal::Last}};
        for (const qint64 rowid : tree.rowids)
            goals.append({Goal::Row, rowid});
        for (const Goal &goal : std::as_const(goals)) {
            if (!wayTo(file, tree.root, goal, read, inTrees))
                return false;
        }
    }
    return freeListSound(file, inTrees);
}

// The bounded check: the header and the schema as SQLite reads them, then every b-tree (a
// table's, an index's) from its root to its first row, a table's also further (readTable); then
// the same ways and the free list in the file itself (filePagesSound). True when every read
// succeeds and the free list names no page in use; a page SQLite finds malformed fails its read
// as damaged. For a file without a WAL beside it (inspectFile).
Result<bool> checkBounded(sqlite3 *handle, const QString &path)
{
    auto trees = Sql::Statement::prepare(
        handle,
        QStringLiteral("SELECT type, name, tbl_name, rootpage FROM sqlite_schema "
                       "WHERE rootpage > 0"));
    if (!trees)
        return trees.error();
    // Read once the schema's own read has ended.
    QList<std::pair<QString, quint32>> tables;            // table, its root
    QList<std::tuple<QString, QString, quint32>> indexes; // index, its table, its root
    for (;;) {
        const auto row = trees.value().step();
        if (!row)
            return row.error();
        if (!row.value())
            break;
        const quint32 root = trees.value().value(3).toUInt();
        if (trees.value().text(0) == QLatin1String("table"))
            tables.append({trees.value().text(1), root});
        else
            indexes.append({trees.value().text(1), trees.value().text(2), root});
    }
    QList<Tree> read{{1, {}}}; // the schema's own b-tree
    for (const auto &[table, root] : std::as_const(tables)) {
        auto rowids = readTable(handle, table);
        if (!rowids)
            return rowids.error();
        read.append(Tree{root, std::move(rowids).value()});
    }
    for (const auto &[index, table, root] : std::as_const(indexes)) {
        const auto first =
            Sql::firstValue(handle,
                            QStringLiteral("SELECT 1 FROM %1 INDEXED BY %2 LIMIT 1")
                                .arg(Sql::quotedIdentifier(table), Sql::quotedIdentifier(index)));
        if (!first)
            return first.error();
        read.append(Tree{root, {}});
    }
    return filePagesSound(path, read);
}

// A file as the disk holds it: another file renamed into its path (a restore) is another.
struct Identity
{
    dev_t device;
    ino_t inode;
    bool operator==(const Identity &) const = default;
};

std::optional<Identity> identityOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

// The live files that checks in this process found damaged, as found: read on the screens'
// thread at every commit once there is one (foundDamaged), added to by the start-up copy's.
std::atomic_int liveFilesDamaged = 0;
QMutex damagedFilesMutex;
QList<std::pair<QString, Identity>> damagedFiles;

void noteDamagedLiveFile(const QString &path)
{
    if (const auto identity = identityOf(path)) {
        const QMutexLocker lock(&damagedFilesMutex);
        if (!damagedFiles.contains(std::pair{path, *identity}))
            damagedFiles.append({path, *identity});
    }
    ++liveFilesDamaged;
}

Result<FileState> inspectFile(const QString &path, DbFile kind, Depth depth)
{
    if (!QFileInfo(path).isFile())
        return FileState::Missing;
    // The bounded check reads the file itself beside SQLite: with a WAL beside it the file alone
    // is not the database, and the whole of it is checked instead.
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0)
        depth = Depth::Whole;
    Sql::File file;
    if (!openExisting(file, path, false))
        return FileState::Damaged;
    // A read SQLite refuses for the file's contents finds it damaged; any other failed read
    // (the file in use) is the error.
    const auto unread = [](const SqlError &e) -> Result<FileState> {
        const int primary = e.number & 0xFF;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            return FileState::Damaged;
        return e;
    };
    const auto check =
        depth == Depth::Whole ? checkWhole(file.handle()) : checkBounded(file.handle(), path);
    if (!check)
        return unread(check.error());
    if (!check.value())
        return FileState::Damaged;
    const auto id = Sql::firstValue(file.handle(), QStringLiteral("PRAGMA application_id"));
    if (!id)
        return unread(id.error());
    return id.value().toInt() == Schema::applicationId(kind) ? FileState::Sound
                                                             : FileState::NotOurs;
}

} // namespace

Result<FileState> inspect(const QString &path, DbFile kind, Depth depth)
{
    auto state = inspectFile(path, kind, depth);
    if (state && state.value() == FileState::Damaged &&
        (path == DataRoot::mainDbPath() || path == DataRoot::indicatorDbPath()))
        noteDamagedLiveFile(path);
    return state;
}

std::optional<QString> damagedLiveFile(Depth depth)
{
    for (const auto &[path, kind] : {std::pair{DataRoot::mainDbPath(), DbFile::Main},
                                     std::pair{DataRoot::indicatorDbPath(), DbFile::Indicator}}) {
        // A file that could not be read (in use) is not known to be damaged; opening it tells.
        const auto state = inspect(path, kind, depth);
        if (state && state.value() == FileState::Damaged)
            return path;
    }
    return std::nullopt;
}

int wholeChecksRun()
{
    return wholeChecks;
}

int liveFilesFoundDamaged()
{
    return liveFilesDamaged;
}

bool foundDamaged(const QString &path)
{
    if (liveFilesDamaged == 0)
        return false;
    const auto identity = identityOf(path);
    const QMutexLocker lock(&damagedFilesMutex);
    // A finding about a file no longer in its place is forgotten, so that a later file that
    // happens to get its inode is not taken for it.
    damagedFiles.removeIf([&](const std::pair<QString, Identity> &found) {
        return found.first == path && found.second != identity;
    });
    return identity && damagedFiles.contains(std::pair{path, *identity});
}

std::optional<QString> liveFileFoundDamaged()
{
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        if (foundDamaged(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> unknownFunction(const SqlError &e)
{
    static const QRegularExpression refused(
        QStringLiteral("^(?:no such|unknown) function: ([^()\\s]+)"));
    const QRegularExpressionMatch named = refused.match(e.description);
    return named.hasMatch() ? std::optional(named.captured(1).toLower()) : std::nullopt;
}

Result<Callers> callersOf(sqlite3 *handle, const QString &function)
{
    const auto texts = Sql::textRows(handle,
                                     QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_schema "
                                                    "WHERE type IN ('table', 'index') AND sql IS "
                                                    "NOT NULL"));
    if (!texts)
        return texts.error();
    Callers callers;
    for (const QStringList &object : texts.value()) {
        if (SqlTokens::callsFunction(object[2], function)) {
            callers.objects << object[0];
            callers.tables.insert(object[1]);
        }
    }
    return callers;
}

namespace {

// Whether SQLite refuses the schema of the file at `path` read alone (an object it cannot make
// sense of, a damaged page of the schema): damage by any measure. A file out of reach is not known
// to be damaged.
bool schemaRefusedAlone(const QString &path)
{
    Sql::File file;
    if (!openExisting(file, path, false))
        return false;
    const auto read =
        Sql::firstValue(file.handle(), QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    const int primary = read ? SQLITE_OK : read.error().number & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// What a stand-in says should SQLite ever call it.
void standInCalled(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_error(
        context, static_cast<const QByteArray *>(sqlite3_user_data(context))->constData(), -1);
}

void forgetWhy(void *why)
{
    delete static_cast<QByteArray *>(why);
}

// A stand-in on the handle for `function`, which this SQLite lacks: it only fails, naming the
// function and the tables and indexes that call it.
Status standIn(sqlite3 *handle, const QString &function)
{
    const auto callers = callersOf(handle, function);
    if (!callers)
        return callers.error();
    // SQLite hands it to forgetWhy when the connection closes, or at once on a failure.
    auto *why = new QByteArray(
        QStringLiteral("The database file cannot be copied here: %1 calls the function %2, "
                       "which Harvenlode's SQLite does not have.")
            .arg(callers.value().objects.join(QStringLiteral(", ")), function)
            .toUtf8());
    const int made =
        sqlite3_create_function_v2(handle,
                                   function.toUtf8().constData(),
                                   -1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   why,
                                   standInCalled,
                                   nullptr,
                                   nullptr,
                                   forgetWhy);
    if (made != SQLITE_OK)
        return SqlError{made, QString::fromUtf8(sqlite3_errstr(made))};
    return success();
}

// VACUUM INTO `target`. The copy makes the file's tables and indexes anew from their text, which
// SQLite refuses when a text calls a function it does not know, though the copy never calls one:
// it takes each row and each index entry as it is. An office's index on a function of its own
// tool (the sqlite3 shell's sha3) would so stop every copy of the file. Each function SQLite
// names so gets a stand-in that only fails, should SQLite ever call it, and the copy runs again.
Status vacuumInto(sqlite3 *handle, const QString &target)
{
    QSet<QString> standIns;
    for (;;) {
        auto vacuum = Sql::Statement::prepare(handle, QStringLiteral("VACUUM INTO ?"));
        const Status copied = vacuum ? vacuum.value().run({target}) : Status(vacuum.error());
        const auto function = copied ? std::nullopt : unknownFunction(copied.error());
        if (!function || standIns.contains(*function))
            return copied;
        standIns.insert(*function);
        removeWithCompanions(target);
        if (const Status s = standIn(handle, *function); !s)
            return s;
    }
}

// The live files, those of `files` first.
QStringList ownFilesFirst(const QStringList &files)
{
    QStringList ordered = files;
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        if (!ordered.contains(path))
            ordered << path;
    }
    return ordered;
}

} // namespace

std::optional<QString> damageMet(const QStringList &files, bool schemaRefused)
{
    if (const auto known = liveFileFoundDamaged())
        return *known;
    // The reads below are statements on the live files alone: one that SQLite answers with damage
    // comes back here, and that file read alone is the damaged one.
    thread_local bool checking = false;
    if (checking) {
        noteDamagedLiveFile(files.value(0));
        return files.value(0);
    }
    const QScopedValueRollback<bool> check(checking, true);
    for (const QString &path : ownFilesFirst(files)) {
        if (schemaRefusedAlone(path)) {
            noteDamagedLiveFile(path);
            return path;
        }
    }
    if (schemaRefused)
        return std::nullopt;
    QString damaged = files.value(0);
    if (files.size() > 1) {
        const auto indicator = inspect(DataRoot::indicatorDbPath(), DbFile::Indicator);
        damaged = indicator && indicator.value() == FileState::Damaged ? DataRoot::indicatorDbPath()
                                                                       : DataRoot::mainDbPath();
    }
    noteDamagedLiveFile(damaged);
    return damaged;
}

Failure failureOf(FileState state, const QString &path)
{
    switch (state) {
    case FileState::Missing:
        return Failure{53, QStringLiteral("File not found")};
    case FileState::Damaged:
        return Failure{SQLITE_CORRUPT,
                       QStringLiteral("The database file \"%1\" is damaged.").arg(path)};
    case FileState::NotOurs:
        return Failure{SQLITE_NOTADB,
                       QStringLiteral("The file \"%1\" is not a Harvenlode database.").arg(path)};
    case FileState::Sound:
        break;
    }
    return Failure{0, {}};
}

std::optional<Failure> unsound(const QString &path, DbFile kind)
{
    const auto state = inspect(path, kind);
    if (!state)
        return failureOfRead(state.error());
    if (state.value() != FileState::Sound)
        return failureOf(state.value(), path);
    return std::nullopt;
}

QString startupCopyPath(DbFile kind)
{
    const QString version = GetVersionNo().remove(QLatin1Char('.'));
    const char *base = kind == DbFile::Main ? DataRoot::kMainDbName : DataRoot::kIndicatorDbName;
    return DataRoot::path(DataRoot::kBackupFolder) + QLatin1Char('/') + QLatin1String(base) +
           version + QLatin1String(DataRoot::kDbSuffix);
}

std::optional<Failure>
copyDatabase(const QString &source, const QString &target, std::optional<DbFile> checkAs)
{
    if (!QFileInfo::exists(source))
        return Failure{53, QStringLiteral("File not found")};
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return Failure{76, QStringLiteral("Path not found")};
    if (checkAs) {
        if (auto failure = unsound(source, *checkAs))
            return failure;
    }
    const QString temp = temporaryBeside(target, "part");
    fileStep();
    removeStaleTemporaries(target);
    removeWithCompanions(temp);
    Sql::File file;
    Status copied = openExisting(file, source, false);
    if (copied) {
        fileStep();
        copied = vacuumInto(file.handle(), temp);
    }
    file.close();
    WorkTick::tick();
    if (!copied) {
        removeWithCompanions(temp);
        return failureOfRead(copied.error());
    }
    if (checkAs) {
        const auto state = inspect(temp, *checkAs);
        if (!state || state.value() != FileState::Sound) {
            removeWithCompanions(temp);
            return state ? failureOf(state.value(), temp) : failureOfRead(state.error());
        }
    }
    // Work asked to stop leaves the earlier copy in place, also when its statements ended first.
    if (WorkTick::stopRequested()) {
        removeWithCompanions(temp);
        return Failure{75, QStringLiteral("The copy was stopped.")};
    }
    return replaceFile(temp, target);
}

std::optional<Failure> replaceFile(const QString &replacement, const QString &target)
{
    syncFile(replacement);
    // A WAL left beside the old file must never be applied to the new one, not even after a
    // crash right after the rename.
    fileStep();
    removeCompanions(target);
    fileStep();
    if (!renameSynced(replacement, target)) {
        removeWithCompanions(replacement);
        return Failure{75, QStringLiteral("Path/File access error")};
    }
    return std::nullopt;
}

QString temporaryBeside(const QString &target, const char *what)
{
    return target + QStringLiteral(".%1.").arg(QCoreApplication::applicationPid()) +
           QLatin1String(what);
}

void removeStaleTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QLatin1Char('.');
    for (const QFileInfo &f :
         QDir(info.absolutePath()).entryInfoList({prefix + QStringLiteral("*")}, QDir::Files)) {
        bool isPid = false;
        const qint64 pid =
            f.fileName().mid(prefix.size()).section(QLatin1Char('.'), 0, 0).toLongLong(&isPid);
        if (isPid && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(f.absoluteFilePath());
    }
}

QString replaceIntentPath()
{
    return dataFolder() + QStringLiteral("/Harvenlode.replace");
}

std::optional<Failure> replaceTogether(const QList<Replacement> &files)
{
    for (const Replacement &r : files) {
        if (!QFileInfo(r.replacement).isFile())
            return Failure{53, QStringLiteral("File not found: \"%1\"").arg(r.replacement)};
        syncFile(r.replacement);
    }
    // Each live file at rest: its WAL written into it and removed, so no WAL of an old file is
    // left to be applied to its replacement.
    for (const Replacement &r : files) {
        if (!QFileInfo::exists(r.live))
            continue;
        fileStep();
        // A damaged live file is replaced all the same; only a file in use stops the change.
        if (auto failure = execOn(r.live, "PRAGMA wal_checkpoint(TRUNCATE)");
            failure && failure->busy)
            return failure;
        removeCompanions(r.live);
        QFile::remove(oldPath(r.live));
    }
    fileStep();
    if (!writeIntent(files))
        return Failure{75,
                       QStringLiteral("Path/File access error: \"%1\"").arg(replaceIntentPath())};

    QList<const Replacement *> setAside;
    QList<const Replacement *> movedIn;
    bool ok = true;
    for (const Replacement &r : files) {
        if (!QFileInfo::exists(r.live))
            continue;
        fileStep();
        if (!(ok = renameSynced(r.live, oldPath(r.live))))
            break;
        setAside << &r;
    }
    for (const Replacement &r : files) {
        if (!ok)
            break;
        fileStep();
        if (!(ok = renameSynced(r.replacement, r.live)))
            break;
        movedIn << &r;
    }
    if (!ok) {
        // Everything back as it was: replacements out, the old files in.
        for (const Replacement *r : movedIn)
            renameSynced(r->live, r->replacement);
        for (const Replacement *r : setAside)
            renameSynced(oldPath(r->live), r->live);
        removeIntent();
        return Failure{75, QStringLiteral("Path/File access error")};
    }
    removeIntent();
    for (const Replacement *r : setAside) {
        fileStep();
        QFile::remove(oldPath(r->live));
    }
    return std::nullopt;
}

std::optional<Failure> finishInterruptedReplace()
{
    QFile::remove(replaceIntentPath() + QStringLiteral(".part"));
    const auto files = readIntent();
    if (!files)
        return std::nullopt;
    // A replacement still there was not renamed in yet; its live file is then the old one (or
    // already set aside). A missing replacement was renamed in.
    for (const Replacement &r : *files) {
        if (!QFileInfo::exists(r.replacement))
            continue;
        if (QFileInfo::exists(r.live)) {
            fileStep();
            QFile::remove(oldPath(r.live));
            if (!renameSynced(r.live, oldPath(r.live)))
                return Failure{75, QStringLiteral("Path/File access error: \"%1\"").arg(r.live)};
        }
        fileStep();
        removeCompanions(r.live);
        if (!renameSynced(r.replacement, r.live))
            return Failure{75, QStringLiteral("Path/File access error: \"%1\"").arg(r.live)};
    }
    for (const Replacement &r : *files) {
        if (!QFileInfo::exists(r.live))
            return Failure{53,
                           QStringLiteral("The database file \"%1\" is missing and its "
                                          "replacement was not found.")
                               .arg(r.live)};
    }
    removeIntent();
    for (const Replacement &r : *files)
        QFile::remove(oldPath(r.live));
    return std::nullopt;
}

std::optional<Failure> prepareForUse(const QString &path)
{
    fileStep();
    auto failure = execOn(path, "PRAGMA journal_mode=WAL");
    if (!failure && QFileInfo::exists(path + QStringLiteral("-wal")))
        failure = Failure{75, QStringLiteral("The file \"%1\" is still in use.").arg(path)};
    if (!failure) {
        removeCompanions(path);
        syncFile(path);
    }
    return failure;
}

std::optional<Failure> settle(const QString &path)
{
    fileStep();
    return execOn(path, "SELECT count(*) FROM sqlite_master");
}

std::optional<Failure> checkpoint(const QString &path)
{
    fileStep();
    return execOn(path, "PRAGMA wal_checkpoint(TRUNCATE)");
}

namespace {

QStringList withCompanions(const QStringList &patterns)
{
    QStringList all;
    for (const QString &pattern : patterns) {
        all << pattern;
        for (const char *companion : kCompanions)
            all << pattern + QLatin1String(companion);
    }
    return all;
}

} // namespace

void removeLeftovers()
{
    if (QFileInfo::exists(replaceIntentPath()))
        return;
    struct Place
    {
        QString folder;
        QStringList patterns;
    };
    const Place places[] = {
        {dataFolder(),
         {"*.old",
          "*.restore",
          "*.compact",
          "*.part",
          "*.new",
          "*.indicator-check",
          "*.replace.part",
          "*-wal",
          "*-shm",
          "*-journal"}},
        {DataRoot::path(DataRoot::kBackupFolder),
         {"*.part", "*.main", "*.indicator", "*-wal", "*-shm", "*-journal"}},
        // The scratch copies of backup, restore and move that an earlier release kept in the
        // per-user folder itself, each with its companions (no process of this release uses
        // these names; its own are in folders of each process's own: core/scratch.h).
        {DataRoot::perUserFolder(),
         withCompanions({"temp.db", "move.db", "move.db.*", "restore-*.db", "*.indicator-check"})},
    };
    const QStringList live{QFileInfo(DataRoot::mainDbPath()).fileName(),
                           QFileInfo(DataRoot::indicatorDbPath()).fileName()};
    for (const Place &p : places) {
        const QDir dir(p.folder);
        for (const QFileInfo &f : dir.entryInfoList(p.patterns, QDir::Files | QDir::Hidden)) {
            // The companions of the live files belong to SQLite.
            const QString name = f.fileName();
            const QString owner = name.section(QLatin1Char('-'), 0, -2);
            if (name.contains(QLatin1Char('-')) && live.contains(owner) &&
                QStringList{"wal", "shm", "journal"}.contains(name.section(QLatin1Char('-'), -1)))
                continue;
            QFile::remove(f.absoluteFilePath());
        }
    }
    QDir(dataFolder() + QStringLiteral("/setup.tmp")).removeRecursively();
    Scratch::removeAbandoned();
}

QString fileStamp(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec);
}

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void setFileStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

void fileStep()
{
    if (stepHook())
        stepHook()();
}

bool isFree(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    Sql::File file;
    if (!openExisting(file, path, true))
        return false;
    sqlite3_busy_timeout(file.handle(), 0);
    // In WAL mode every connection that has read the file keeps a shared lock on it while it is
    // open, idle or not; a connection in exclusive locking mode needs the exclusive lock to
    // read at all, so it gets one only when nobody else has the file open. A file whose contents
    // SQLite refuses (a damaged one, which a restore replaces) is free unless that is a lock.
    const Status read =
        Sql::runScript(file.handle(),
                       QStringLiteral("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                      "SELECT count(*) FROM sqlite_master; COMMIT;"));
    return read.ok() || !isBusy(read.error());
}

} // namespace DbFiles
