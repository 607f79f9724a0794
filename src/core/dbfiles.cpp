#include "core/dbfiles.h"

#include "core/schema.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

namespace DbFiles {
namespace {

sqlite3 *openReadOnly(const QString &path)
{
    sqlite3 *handle = nullptr;
    const QByteArray uri = Sql::fileUri(path, "ro").toUtf8();
    if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        != SQLITE_OK) {
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, 2000);
    return handle;
}

// The first column of the first row of a statement; empty on failure.
QVariant firstValue(sqlite3 *handle, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    QVariant value;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        else if (rc == SQLITE_DONE)
            value = QString();
    }
    sqlite3_finalize(stmt);
    return value;
}

} // namespace

void removeCompanions(const QString &path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

void removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    removeCompanions(path);
}

std::optional<Failure> copyDatabase(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(source))
        return Failure{53, QStringLiteral("File not found")};
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return Failure{76, QStringLiteral("Path not found")};
    const QString temp = target + QStringLiteral(".part");
    removeWithCompanions(temp);
    sqlite3 *handle = openReadOnly(source);
    int rc = handle ? SQLITE_OK : SQLITE_CANTOPEN;
    if (handle) {
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(handle, "VACUUM INTO ?", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray t = temp.toUtf8();
            sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
    }
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    sqlite3_close(handle);
    if (rc != SQLITE_OK) {
        removeWithCompanions(temp);
        const int primary = rc & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            return Failure{70, QStringLiteral("Permission denied"), true};
        if (primary == SQLITE_NOTADB)
            return Failure{rc, message};
        return Failure{75, QStringLiteral("Path/File access error (%1)").arg(message)};
    }
    return replaceFile(temp, target);
}

std::optional<Failure> replaceFile(const QString &replacement, const QString &target)
{
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData())
        != 0) {
        removeWithCompanions(replacement);
        return Failure{75, QStringLiteral("Path/File access error")};
    }
    // A WAL left beside the old file must not be applied to the new one.
    removeCompanions(target);
    return std::nullopt;
}

bool isValidDatabase(const QString &path, DbFile kind, const QString &table)
{
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3 *handle = openReadOnly(path);
    if (!handle)
        return false;
    bool valid = firstValue(handle, "PRAGMA integrity_check").toString() == QLatin1String("ok")
                 && firstValue(handle, "PRAGMA application_id").toString().toInt()
                        == Schema::applicationId(kind);
    if (valid) {
        const QByteArray probe = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table).toUtf8();
        valid = firstValue(handle, probe.constData()).isValid();
    }
    sqlite3_close(handle);
    return valid;
}

bool isFree(const QString &path)
{
    sqlite3 *handle = nullptr;
    const QByteArray uri = Sql::fileUri(path, "rw").toUtf8();
    if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr)
        != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    const bool free = sqlite3_exec(handle, "BEGIN EXCLUSIVE; ROLLBACK;", nullptr, nullptr, nullptr)
                      == SQLITE_OK;
    sqlite3_close(handle);
    return free;
}

} // namespace DbFiles
