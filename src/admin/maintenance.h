#pragma once

#include "core/dbfiles.h"

#include <QDate>
#include <QString>

// Compaction, backup and restore of the database. Each closes both connections, works on the
// files and opens the connections again, also after a failure. The two database files travel
// as one backup file: a copy of the main file that carries the indicator file inside it.
namespace Maintenance {

enum class Outcome {
    Done,
    InUse,        // another program or workstation has the database open
    InvalidPath,  // no backup file at the given path
    NotABackup,   // the file is not a complete, undamaged backup of this program
    Failed        // see `failure`
};

struct Report
{
    Outcome outcome = Outcome::Done;
    DbFiles::Failure failure{0, {}};
};

// "Backup_3_7_2012.db": the copy made before the compaction of 7 March 2012.
QString compactionCopyName(const QDate &day);
// "Harvenlode3-7-2012": the name the backup dialog offers on 7 March 2012.
QString defaultBackupName(const QDate &day);

Report compactDatabase();
Report backupDatabase(const QString &targetPath);
// Checks the chosen file completely on a copy before the live files are touched.
Report restoreDatabase(const QString &backupPath);
// Whether the file is a backup that restoreDatabase would accept.
bool IsValidFile(const QString &path);

} // namespace Maintenance

// The main window's compact command: compacts, then tells how it went.
void CompactDatabase();
