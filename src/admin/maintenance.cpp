#include "admin/maintenance.h"

#include "core/clock.h"
#include "core/datarootlock.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace Maintenance {
namespace {

// The table of a backup file that carries the indicator file's bytes.
constexpr const char *kIndicatorImageTable = "HarvenlodeIndicatorImage";

Report failed(const DbFiles::Failure &f)
{
    return {f.busy ? Outcome::InUse : Outcome::Failed, f};
}

Report failed(int number, const QString &description)
{
    return {Outcome::Failed, {number, description}};
}

void closeConnections()
{
    gcnMain.close();
    gcnIndicator.close();
}

// Opens both connections again (after success and failure alike); a failure to reopen is the
// result when the work itself went well.
Report reopenConnections(Report result)
{
    Status s = gcnMain.reopen();
    if (s.ok())
        s = gcnIndicator.reopen();
    if (s.ok())
        s = Schema::migrate(gcnMain);
    if (s.ok())
        s = Schema::migrate(gcnIndicator);
    if (!s.ok() && result.outcome == Outcome::Done)
        return failed(s.error().number, s.error().description);
    return result;
}

bool exec(sqlite3 *handle, const QString &sql)
{
    return sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString sqliteMessage(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Writes `image` into a new table of the database at `path`.
std::optional<DbFiles::Failure> embedIndicator(const QString &path, const QByteArray &image)
{
    sqlite3 *handle = nullptr;
    std::optional<DbFiles::Failure> failure;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || !exec(handle, QStringLiteral("CREATE TABLE %1 (image BLOB NOT NULL)").arg(kIndicatorImageTable))) {
        failure = DbFiles::Failure{75, sqliteMessage(handle)};
    } else {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (image) VALUES (?)").arg(kIndicatorImageTable).toUtf8();
        if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK
            || sqlite3_bind_blob(stmt, 1, image.constData(), int(image.size()), SQLITE_TRANSIENT) != SQLITE_OK
            || sqlite3_step(stmt) != SQLITE_DONE)
            failure = DbFiles::Failure{75, sqliteMessage(handle)};
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return failure;
}

// The indicator file carried by a backup; empty when there is none (or more than one).
QByteArray embeddedIndicator(const QString &path)
{
    sqlite3 *handle = nullptr;
    QByteArray image;
    const QByteArray uri = Sql::fileUri(path, "ro").toUtf8();
    if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QStringLiteral("SELECT image FROM %1 LIMIT 2").arg(kIndicatorImageTable).toUtf8();
        if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            image = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                               sqlite3_column_bytes(stmt, 0));
            if (sqlite3_step(stmt) == SQLITE_ROW)
                image.clear();
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return image;
}

std::optional<DbFiles::Failure> writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return DbFiles::Failure{75, f.errorString()};
    return std::nullopt;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One backup file of both databases at `target`, made while the connections are closed.
std::optional<DbFiles::Failure> writeBackup(const QString &target)
{
    // The live files themselves hold every change too, for whoever copies them by hand; a file
    // another program is reading just keeps its WAL (the copy below reads it either way).
    DbFiles::checkpoint(DataRoot::indicatorDbPath());
    DbFiles::checkpoint(DataRoot::mainDbPath());
    DbFiles::removeStaleTemporaries(target);
    const QString mainPart = DbFiles::temporaryBeside(target, "main");
    const QString indicatorPart = DbFiles::temporaryBeside(target, "indicator");
    auto failure = DbFiles::copyDatabase(DataRoot::indicatorDbPath(), indicatorPart);
    if (!failure)
        failure = DbFiles::copyDatabase(DataRoot::mainDbPath(), mainPart);
    if (!failure)
        failure = embedIndicator(mainPart, readFile(indicatorPart));
    QFile::remove(indicatorPart);
    if (!failure)
        failure = DbFiles::replaceFile(mainPart, target);
    QFile::remove(mainPart);
    return failure;
}

bool bothFree()
{
    return DbFiles::isFree(DataRoot::mainDbPath()) && DbFiles::isFree(DataRoot::indicatorDbPath());
}

const Report kInUse{Outcome::InUse, {70, QStringLiteral("Permission denied"), true}};

// A compacted copy of a live file beside it, ready to be moved in.
std::optional<DbFiles::Failure> compactInto(const QString &live, const QString &compacted)
{
    auto failure = DbFiles::copyDatabase(live, compacted);
    if (!failure)
        failure = DbFiles::prepareForUse(compacted);
    return failure;
}

// The backup's main file without the carried indicator image.
std::optional<DbFiles::Failure> extractMain(const QString &backup, const QString &target)
{
    auto failure = DbFiles::copyDatabase(backup, target);
    if (failure)
        return failure;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || !exec(handle, QStringLiteral("DROP TABLE %1").arg(kIndicatorImageTable)) || !exec(handle, "VACUUM"))
        failure = DbFiles::Failure{75, sqliteMessage(handle)};
    sqlite3_close(handle);
    return failure;
}

QString scratchPath(const char *name)
{
    return DataRoot::perUserFolder() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

QString compactionCopyName(const QDate &day)
{
    return QStringLiteral("Backup_%1_%2_%3.db").arg(day.month()).arg(day.day()).arg(day.year());
}

QString defaultBackupName(const QDate &day)
{
    return QStringLiteral("Harvenlode%1-%2-%3").arg(day.month()).arg(day.day()).arg(day.year());
}

Report compactDatabase()
{
    closeConnections();
    Report result;
    DataRootLock::ExclusiveUse lock;
    if (!lock.acquired() || !bothFree()) {
        result = kInUse;
    } else {
        DbFiles::removeLeftovers();
        // The dated copy is the way back should a later step fail.
        const QString copy = DataRoot::path(DataRoot::kBackupFolder) + QLatin1Char('/')
                             + compactionCopyName(Clock::today());
        const QString main = DataRoot::mainDbPath() + QStringLiteral(".compact");
        const QString indicator = DataRoot::indicatorDbPath() + QStringLiteral(".compact");
        auto failure = writeBackup(copy);
        if (!failure)
            failure = compactInto(DataRoot::mainDbPath(), main);
        if (!failure)
            failure = compactInto(DataRoot::indicatorDbPath(), indicator);
        if (!failure)
            failure = DbFiles::replaceTogether(
                {{main, DataRoot::mainDbPath()}, {indicator, DataRoot::indicatorDbPath()}});
        if (failure)
            result = failed(*failure);
        DbFiles::removeWithCompanions(main);
        DbFiles::removeWithCompanions(indicator);
    }
    return reopenConnections(result);
}

Report backupDatabase(const QString &targetPath)
{
    closeConnections();
    Report result;
    if (auto failure = writeBackup(targetPath))
        result = failed(*failure);
    return reopenConnections(result);
}

bool IsValidFile(const QString &path)
{
    if (!DbFiles::isValidDatabase(path, DbFile::Main, QStringLiteral("tblEquipment")))
        return false;
    const QByteArray image = embeddedIndicator(path);
    if (image.isEmpty())
        return false;
    const QString indicator = path + QStringLiteral(".indicator-check");
    const bool valid = !writeFile(indicator, image)
                       && DbFiles::isValidDatabase(indicator, DbFile::Indicator, QStringLiteral("tblSysOption"));
    QFile::remove(indicator);
    return valid;
}

Report restoreDatabase(const QString &backupPath)
{
    if (backupPath.isEmpty() || !QFileInfo(backupPath).isFile())
        return {Outcome::InvalidPath, {53, QStringLiteral("File not found")}};
    // The chosen file is checked on a copy, so neither it nor the live files are opened by the
    // check.
    QDir().mkpath(DataRoot::perUserFolder());
    const QString temp = scratchPath("temp.db");
    QFile::remove(temp);
    if (!QFile::copy(backupPath, temp))
        return failed(75, QStringLiteral("Path/File access error"));
    if (!IsValidFile(temp))
        return {Outcome::NotABackup, {0, {}}};

    const QString newMain = DataRoot::mainDbPath() + QStringLiteral(".restore");
    const QString newIndicator = DataRoot::indicatorDbPath() + QStringLiteral(".restore");
    closeConnections();
    Report result;
    DataRootLock::ExclusiveUse lock;
    if (!lock.acquired() || !bothFree()) {
        QFile::remove(temp);
        return reopenConnections(kInUse);
    }
    DbFiles::removeWithCompanions(newMain);
    DbFiles::removeWithCompanions(newIndicator);
    auto failure = writeFile(newIndicator, embeddedIndicator(temp));
    if (!failure)
        failure = extractMain(temp, newMain);
    QFile::remove(temp);
    if (!failure)
        failure = DbFiles::prepareForUse(newIndicator);
    if (!failure)
        failure = DbFiles::prepareForUse(newMain);
    if (!failure)
        failure = DbFiles::replaceTogether(
            {{newMain, DataRoot::mainDbPath()}, {newIndicator, DataRoot::indicatorDbPath()}});
    if (failure)
        result = failed(*failure);
    DbFiles::removeWithCompanions(newMain);
    DbFiles::removeWithCompanions(newIndicator);
    return reopenConnections(result);
}

} // namespace Maintenance

void CompactDatabase()
{
    const Maintenance::Report r = Maintenance::compactDatabase();
    switch (r.outcome) {
    case Maintenance::Outcome::Done:
        prompter().inform(QStringLiteral("System has finished compacting the database."));
        break;
    case Maintenance::Outcome::InUse:
        prompter().inform(QStringLiteral("Database is in use. System cannot perform this task now."),
                          Prompter::Icon::None);
        break;
    default: {
        int number = r.failure.number;
        HandleError(QStringLiteral("General Function"), QStringLiteral("CompactDatabase"), number,
                    r.failure.description);
        break;
    }
    }
}
