// The check phase of an import run: every return file read and each of its records checked
// before anything is written.

#include "handheld/handheldimport.h"
#include "handheld/handheldimportinternal.h"

#include "core/prompter.h"
#include "core/safefiles.h"
#include "core/shownformats.h"
#include "core/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace HandheldImport::Internal {

const QStringList &kindsOf(const ImportFile &file, const Routine &routine)
{
    return file.kind == FileKind::Work ? routine.workKinds : ReturnFile::countKinds();
}

Stop fileNotMeant(const QString &name, const QString &why)
{
    return error(SqlError{kNotMeant, QStringLiteral("File %1: %2").arg(name, why), {}});
}

std::optional<QString> moveInto(const QString &path, const char *into)
{
    const QFileInfo file(path);
    const QDir folder = file.dir();
    const QDir aside(folder.filePath(QLatin1String(into)));
    QString target = aside.filePath(file.fileName());
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = aside.filePath(QStringLiteral("%1.%2").arg(file.fileName()).arg(n));
    // Another workstation's import may have moved it a moment ago.
    if ((folder.mkpath(QLatin1String(into)) && QFile::rename(path, target)) ||
        !QFileInfo(path).exists())
        return target;
    return std::nullopt;
}

namespace {

Stop fileTooLarge(const QString &name)
{
    return fileNotMeant(
        name,
        QStringLiteral("it is larger than %1 MB, more than the handheld ever returns")
            .arg(kMaxFileSize / (1024 * 1024)));
}

// The records of a return file, which must be a regular file (not a link, a pipe, a device or a
// folder) of at most kMaxFileSize bytes, read from the opened file as it streams in: a file is
// never held whole.
Result<ReturnRecords> readReturnFile(const ImportFile &file, const QStringList &kinds)
{
    const auto opened = SafeFiles::openRegularFile(file.path, SafeFiles::Links::Refused);
    if (!opened)
        return SqlError{kNotMeant,
                        QStringLiteral("File %1 %2; only a regular file is read as a return file")
                            .arg(file.name, opened.error().description),
                        {}};
    QFile &in = *opened.value();
    if (in.size() > kMaxFileSize)
        return fileTooLarge(file.name).error;
    auto records = ReturnFile::read(in, kinds, kMaxFileSize);
    if (records)
        return records;
    if (records.error().number == SafeFiles::kFileTooLarge)
        return fileTooLarge(file.name).error;
    return fileNotMeant(file.name, records.error().description).error;
}

// The imports that committed a content, the latest first.
Result<QList<EarlierImport>> importsOfContent(const QString &hash)
{
    auto rows = Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT FileName, ImportedOn FROM tblHandheldImport "
                                           "WHERE ContentHash = ? ORDER BY ImportedOn DESC"),
                            {hash});
    if (!rows)
        return rows.error();
    QList<EarlierImport> imports;
    for (const QVariantList &row : rows.value().rows())
        imports.append({row.at(0).toString(), row.at(1).toString()});
    return imports;
}

// A file that holds the records of another: the handheld may send the same records again for
// new work (a second delivery of the same parts), and only the user knows whether it did, so the
// user is asked (no write transaction is open yet). Yes imports it; No, the default, leaves it
// in the folder and out of this run, whose other files are imported.
bool confirmRepeat(const QString &name,
                   const QString &repeated,
                   const QString &importedOn,
                   QStringList &notes)
{
    const QString source =
        importedOn.isEmpty()
            ? QStringLiteral("%1, which this import reads too").arg(repeated)
            : QStringLiteral("%1, imported on %2").arg(repeated, dateTimeText(importedOn));
    const QString question =
        QStringLiteral("File %1 holds the same records as %2.\n\nImport them again? Answer Yes "
                       "only when the handheld sent them again for new work (a second delivery "
                       "of the same parts, for example); a copy of %3 would apply them twice.")
            .arg(name, source, repeated);
    if (prompter().ask(question,
                       Prompter::Icon::Question,
                       Prompter::Buttons::YesNoDefaultNo,
                       {},
                       Prompter::Answer::No) == Prompter::Answer::Yes)
        return true;
    notes << QStringLiteral("File %1: its records, the same as those of %2, were not imported "
                            "again; the file stays in the import folder.")
                 .arg(name, repeated);
    return false;
}

// Moves a file whose name and content an import of this data root committed (it was left in the
// folder when its removal after the commit failed or never came) into the import folder's
// kSetAsideFolder, beside the earlier ones, so that it is neither applied twice nor asked about.
void setAside(const ImportFile &file, const EarlierImport &import, QStringList &notes)
{
    const QString imported = QStringLiteral("File %1 was imported on %2 and left in the import "
                                            "folder; ")
                                 .arg(file.name, dateTimeText(import.importedOn));
    if (const std::optional<QString> target = moveInto(file.path, kSetAsideFolder))
        notes << imported +
                     QStringLiteral("it was moved to %1 and its records were not imported again.")
                         .arg(QDir::toNativeSeparators(*target));
    else
        notes << imported +
                     QStringLiteral("its records were not imported again, but it could not be "
                                    "moved to %1: remove it from the import folder yourself.")
                         .arg(QDir::toNativeSeparators(
                             QFileInfo(file.path).dir().filePath(QLatin1String(kSetAsideFolder))));
}

// Reads one file into its records. A file whose name and content an import committed before is
// set aside; a file that repeats the records of another file of the run, or of a file imported
// before under another name (a copy, or the handheld's second delivery of the same parts), is
// imported only when the user says so. A file without records changes nothing and never repeats
// another (the handheld may send the same empty file every time). `namesByHash`: the files of
// this run so far; `notes`: what the user is told of the files left out.
Step readFile(const ImportFile &file,
              const Routine &routine,
              QHash<QString, QString> &namesByHash,
              QList<CheckedFile> &checked,
              QStringList &notes)
{
    auto records = readReturnFile(file, kindsOf(file, routine));
    if (!records)
        return error(records.error());
    const QString hash = records.value().contentHash();
    if (!records.value().isEmpty()) {
        auto earlier = importsOfContent(hash);
        if (!earlier)
            return error(earlier.error());
        for (const EarlierImport &e : earlier.value()) {
            if (e.name == file.name) {
                setAside(file, e, notes);
                return std::nullopt;
            }
        }
        const QString inRun = namesByHash.value(hash);
        bool wanted = true;
        if (!inRun.isEmpty())
            wanted = confirmRepeat(file.name, inRun, {}, notes);
        else if (!earlier.value().isEmpty())
            wanted = confirmRepeat(
                file.name, earlier.value().first().name, earlier.value().first().importedOn, notes);
        if (!wanted)
            return std::nullopt;
        namesByHash.insert(hash, file.name);
    }
    checked.append({file, std::move(records.value())});
    return std::nullopt;
}

} // namespace

// Reads and checks every file before anything is written, so that the write transaction holds
// the lock only while the records are applied. A file, and all files of the run together, may
// hold at most kMaxFileSize bytes: what is kept of them stays within that.
Step checkFiles(const QList<ImportFile> &files,
                const Routine &routine,
                QList<CheckedFile> &checked,
                QStringList &notes)
{
    qint64 total = 0;
    for (const ImportFile &file : files) {
        const qint64 size = QFileInfo(file.path).size();
        if (size > kMaxFileSize)
            return fileTooLarge(file.name);
        total += size;
    }
    if (total > kMaxFileSize)
        return error(
            SqlError{kNotMeant,
                     QStringLiteral("The return files are larger than %1 MB together. Move some "
                                    "of them out of the import folder and import them afterwards.")
                         .arg(kMaxFileSize / (1024 * 1024)),
                     {}});
    QHash<QString, QString> namesByHash;
    for (const ImportFile &file : files) {
        if (auto stop = readFile(file, routine, namesByHash, checked, notes))
            return stop;
    }
    // The checks' reads in one read transaction: outside a transaction each of them would take
    // and release the database files' locks of its own.
    const ReadScope reads;
    KnownUnits units;
    for (const CheckedFile &file : checked) {
        if (auto stop = handleRecords(file, routine, units, nullptr))
            return stop;
    }
    return std::nullopt;
}

} // namespace HandheldImport::Internal
