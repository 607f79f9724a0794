// The check phase of an import run: every return file read and each of its records checked
// before anything is written.

#include "handheld/handheldimport.h"
#include "handheld/handheldimportinternal.h"

#include "core/prompter.h"
#include "core/safefiles.h"
#include "core/shownformats.h"
#include "core/transaction.h"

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
// user is asked (no write transaction is open yet). No, the default, imports nothing.
Step confirmRepeat(const QString &name, const QString &repeated, const QString &importedOn)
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
        return std::nullopt;
    return fileNotMeant(name,
                        QStringLiteral("its records, the same as those of %1, were not imported "
                                       "again. Remove it from the import folder to import the "
                                       "other files")
                            .arg(repeated));
}

// Reads one file into its records and asks about a file that repeats the records of another, or
// of a file imported before under the same name or another (a copy, a file whose removal after
// its import failed, or the handheld's second delivery of the same parts): it is imported only
// when the user says so. A file without records changes nothing and never repeats another (the
// handheld may send the same empty file every time). `namesByHash`: the files of this run so far.
Step readFile(const ImportFile &file,
              const Routine &routine,
              QHash<QString, QString> &namesByHash,
              QList<CheckedFile> &checked)
{
    auto records = readReturnFile(file, kindsOf(file, routine));
    if (!records)
        return error(records.error());
    const QString hash = records.value().contentHash();
    auto earlier = importsOfContent(hash);
    if (!earlier)
        return error(earlier.error());
    std::optional<EarlierImport> sameName;
    for (const EarlierImport &e : earlier.value()) {
        if (e.name == file.name)
            sameName = e; // one row at most: name and content are the table's key
    }
    if (!records.value().isEmpty()) {
        const QString inRun = namesByHash.value(hash);
        Step asked = std::nullopt;
        if (!inRun.isEmpty())
            asked = confirmRepeat(file.name, inRun, {});
        else if (!earlier.value().isEmpty())
            asked = confirmRepeat(
                file.name, earlier.value().first().name, earlier.value().first().importedOn);
        if (asked)
            return asked;
    }
    namesByHash.insert(hash, file.name);
    checked.append({file, std::move(records.value()), sameName});
    return std::nullopt;
}

} // namespace

// Reads and checks every file before anything is written, so that the write transaction holds
// the lock only while the records are applied. A file, and all files of the run together, may
// hold at most kMaxFileSize bytes: what is kept of them stays within that.
Step checkFiles(const QList<ImportFile> &files, const Routine &routine, QList<CheckedFile> &checked)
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
        if (auto stop = readFile(file, routine, namesByHash, checked))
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
