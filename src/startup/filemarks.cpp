#include "startup/filemarks.h"

#include "core/dbfiles.h"
#include "core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace FileMarks {
namespace {

// The stamps of both live files; nothing while a WAL lies beside either (its frames are part of
// the database, and another program may still be writing them).
std::optional<QByteArray> liveFilesAtRest()
{
    QStringList stamps;
    for (const QString &db : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        if (QFileInfo::exists(db + QStringLiteral("-wal")))
            return std::nullopt;
        stamps << DbFiles::fileStamp(db);
    }
    return (stamps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

QString cleanClosePath()
{
    return DataRoot::path(DataRoot::kDataFolder) + QStringLiteral("/Harvenlode.closed");
}

void keepCleanClose()
{
    const auto stamps = liveFilesAtRest();
    if (!stamps)
        return;
    QSaveFile file(cleanClosePath());
    if (file.open(QIODevice::WriteOnly) && file.write(*stamps) == stamps->size())
        file.commit();
}

bool takeCleanClose()
{
    QFile file(cleanClosePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mark = file.readAll();
    file.close();
    const bool same = mark == liveFilesAtRest();
    // Gone from the disk before anything can write into the files.
    QFile::remove(cleanClosePath());
    DbFiles::syncFolder(DataRoot::path(DataRoot::kDataFolder));
    return same;
}

} // namespace FileMarks
