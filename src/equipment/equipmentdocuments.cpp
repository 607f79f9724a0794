/*
 * Keeps a unit's document files in step with its rows in tblEquipmentDocument across the equipment
 * screen's edit. add and remove change the rows at once, each in its own TransactionScope. File
 * changes that must wait are recorded in two places: m_atSave maps a target path to its waiting
 * copy, or to an empty string for a deletion, and m_copiedForAddedRows holds the copies made for
 * newly inserted rows. editEnded(true) walks m_atSave, looks at each target again and then renames
 * the waiting copy over it or deletes it. editEnded(false) and the destructor both go through
 * drop, which removes only copies the program itself made.
 */
#include "equipment/equipmentdocuments.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/safefiles.h"
#include "core/transaction.h"
#include "records/clsequipmentmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace {

const QString kModule = QStringLiteral("Equipment");

// A document the program will not touch: its name is no file of the unit's folder, or its path
// leads through a link or to something that is not a regular file.
void tellRefused(const QString &name, const char *what, const QString &why)
{
    // Example: name "a.pdf" with what "cannot be opened" shows "The document "a.pdf" cannot be
    // opened: " followed by the reason, under a warning icon.
    prompter().inform(
        QStringLiteral("The document \"%1\" %2: %3.").arg(name, QLatin1String(what), why),
        Prompter::Icon::Warning);
}

// A copy of the program's own making that has to go; one whose place has become a link or no
// regular file meanwhile is left alone.
void removeOwnCopy(const QString &path)
{
    if (SafeFiles::checkInDataRoot(path, SafeFiles::Kind::File))
        QFile::remove(path);
}

void tellCopyFailed(const QString &folder, const QString &reason)
{
    // The folder is shown with native separators, so on Windows it appears with backslashes, and
    // the reason comes from the copy, the folder or checkedPath.
    prompter().inform(
        QStringLiteral("The document could not be copied into the folder \"%1\" (%2). "
                       "It was not added.")
            .arg(QDir::toNativeSeparators(folder), reason),
        Prompter::Icon::Critical);
}

// Copies the open `in` to `target`, which must not exist yet; the reason when it fails, and
// then no part of the copy is left.
std::optional<QString> copyFile(QFile &in, const QString &target)
{
    // NewOnly makes the open fail when `target` already exists, so a copy never overwrites a
    // document or an earlier waiting copy; the caller picks a fresh name when the target is taken.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    // The file is read in 65536-byte chunks, so memory use stays bounded. Example: a 204800-byte
    // file takes four reads of 65536, 65536, 65536 and 8192 bytes.
    constexpr qint64 kChunk = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        // A read error is checked before a short write, so the reason names the side that failed
        // first; the partial target is removed before returning.
        if (in.error() != QFileDevice::NoError || out.write(chunk) != chunk.size()) {
            const QString reason =
                in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
            out.remove();
            return reason;
        }
    }
    // Buffered bytes are flushed here so that a full disk shows up as a failure now, not as a
    // silently short file later.
    if (!out.flush()) {
        out.remove();
        return out.errorString();
    }
    // A copy keeps the source's permissions; the unit's copy belongs to the program.
    out.setPermissions(in.permissions() | QFileDevice::WriteOwner);
    return std::nullopt;
}

// Runs the insert inside its own scope; returning before commit leaves the scope uncommitted, and
// the failure comes back as the Status.
Status insertRow(qint32 equipmentId, const QString &name)
{
    TransactionScope scope;
    // started() is itself the failing Status, so it is returned unchanged.
    if (!scope.started())
        return scope.started();
    auto inserted = Sql::execute(gcnMain.db(),
                                 QStringLiteral("INSERT INTO tblEquipmentDocument (EquipmentId, "
                                                "DocumentName) VALUES (?, ?)"),
                                 {equipmentId, name});
    if (!inserted)
        return inserted.error();
    return scope.commit();
}

// Matches the name exactly as given, so callers pass the stored spelling taken from the grid.
Status deleteRow(qint32 equipmentId, const QString &name)
{
    TransactionScope scope;
    if (!scope.started())
        return scope.started();
    auto deleted = Sql::execute(gcnMain.db(),
                                QStringLiteral("DELETE FROM tblEquipmentDocument WHERE "
                                               "EquipmentId = ? AND DocumentName = ?"),
                                {equipmentId, name});
    if (!deleted)
        return deleted.error();
    return scope.commit();
}

// Puts `replacement` in the place of `target` in one step.
std::optional<QString> replaceFile(const QString &replacement, const QString &target)
{
    // The error_code overload reports a failure through `error` instead of throwing, and its
    // message becomes the reason shown to the user.
    std::error_code error;
    std::filesystem::rename(replacement.toStdString(), target.toStdString(), error);
    if (error)
        return QString::fromStdString(error.message());
    return std::nullopt;
}

} // namespace

// Closing the screen in the middle of an edit therefore removes every waiting copy and every copy
// made for an added row.
EquipmentDocuments::~EquipmentDocuments()
{
    drop();
}

// Examples: "report.pdf" passes; "", ".", "..", "a/b.pdf", "a\b.pdf" and any name holding a NUL
// character are refused. Backslash is refused on every platform, not only Windows.
bool EquipmentDocuments::isBareName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

bool EquipmentDocuments::isDocumentFile(const QString &path)
{
    // The file is opened only to test it, with links followed; the handle is dropped as soon as
    // the result is known.
    return SafeFiles::openRegularFile(path, SafeFiles::Links::Followed).ok();
}

QString EquipmentDocuments::filePath(qint32 equipmentId, const QString &name)
{
    // Joins the parts without any check; callers outside checkedPath use it only for names already
    // passed by isBareName.
    return clsEquipment_Manager::DocumentFolder(equipmentId) + QLatin1Char('/') + name;
}

Result<QString> EquipmentDocuments::checkedPath(qint32 equipmentId, const QString &name)
{
    // The name is checked first, so a name such as "../x" never becomes a path at all; its refusal
    // carries the SafeFiles::kFileRefused code.
    if (!isBareName(name))
        return SqlError{SafeFiles::kFileRefused,
                        QStringLiteral("its name is no file name of the unit's folder"),
                        {}};
    const QString path = filePath(equipmentId, name);
    // Kind::File is passed so that a document that exists must be a regular file.
    if (Status usable = SafeFiles::checkInDataRoot(path, SafeFiles::Kind::File); !usable)
        return usable.error();
    return path;
}

std::optional<QString>
EquipmentDocuments::storedName(qint32 equipmentId, const QString &name, bool *failed)
{
    *failed = false;
    // The select returns the row's own spelling of the name, which is what remove and the grid use
    // afterwards.
    auto rows = Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT DocumentName FROM tblEquipmentDocument WHERE "
                                           "EquipmentId = ? AND DocumentName = ?"),
                            {equipmentId, name});
    // `failed` must point somewhere; it is cleared first, so a caller can tell a query failure
    // apart from an absent name.
    if (!rows) {
        HandleError(kModule, QStringLiteral("cmdAddDocument_Click"), rows.error());
        *failed = true;
        return std::nullopt;
    }
    // An empty result means the unit has no such document, which is not a failure.
    if (rows.value().isEmpty())
        return std::nullopt;
    return rows.value().valueAt(0, QStringLiteral("DocumentName")).toString();
}

bool EquipmentDocuments::wouldReplace(qint32 equipmentId, const QString &storedName) const
{
    // A name refused by checkedPath, or a row whose file is missing, gives false, so no replace
    // question is asked and add copies the file straight into place.
    const auto path = checkedPath(equipmentId, storedName);
    return path && QFileInfo::exists(path.value());
}

EquipmentDocuments::Added EquipmentDocuments::add(qint32 equipmentId,
                                                  const QString &source,
                                                  const QString &name,
                                                  bool rowExists)
{
    const QString folder = clsEquipment_Manager::DocumentFolder(equipmentId);
    // The chosen file is opened first: a pipe or a device is refused before anything is made.
    const auto in = SafeFiles::openRegularFile(source, SafeFiles::Links::Followed);
    if (!in) {
        prompter().inform(QLatin1String(kNoFileMessage), Prompter::Icon::None);
        return Added::Failed;
    }
    // The name is checked before mkpath, so a refused name never creates the unit's folder.
    const auto checked = checkedPath(equipmentId, name);
    if (!checked) {
        tellCopyFailed(folder, checked.error().description);
        return Added::Failed;
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        tellCopyFailed(folder, QStringLiteral("the folder cannot be made"));
        return Added::Failed;
    }
    const QString &target = checked.value();
    // Replacing is decided by the file on disk, not by rowExists. A row whose file is missing gets
    // its copy written at once; a file present without a row becomes a waiting replacement plus a
    // newly inserted row.
    const bool replacing = QFileInfo::exists(target);
    QString written = target;
    if (replacing) {
        // The file in place stays until Save; the new one waits beside it under a name no
        // document has.
        written = folder + QStringLiteral("/.pending-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // The copy reads from the handle opened above, not by reopening `source` by its path.
    if (const std::optional<QString> reason = copyFile(*in.value(), written)) {
        tellCopyFailed(folder, *reason);
        return Added::Failed;
    }
    if (!rowExists) {
        // The row is inserted only after the copy succeeds, and a failed insert removes the copy,
        // so a failure leaves neither a row nor a file.
        if (Status inserted = insertRow(equipmentId, name); !inserted) {
            removeOwnCopy(written);
            HandleError(kModule, QStringLiteral("cmdAddDocument_Click"), inserted.error());
            return Added::Failed;
        }
    }
    // A second replacement of the same target before Save removes the first waiting copy, so only
    // the newest one waits. It also overwrites a pending deletion, whose empty value stands for a
    // delete.
    if (replacing) {
        if (const QString waiting = m_atSave.value(target); !waiting.isEmpty())
            removeOwnCopy(waiting);
        m_atSave.insert(target, written);
    } else if (!rowExists) {
        // Only copies made for inserted rows are tracked here, so that a revert removes exactly
        // these; replacements are tracked through m_atSave.
        m_copiedForAddedRows.insert(target);
    }
    return replacing ? Added::Replaced : Added::Inserted;
}

bool EquipmentDocuments::remove(qint32 equipmentId, const QString &name)
{
    // The row goes first; the file is only scheduled once the delete has succeeded.
    if (Status deleted = deleteRow(equipmentId, name); !deleted) {
        HandleError(kModule, QStringLiteral("DeleteDocumentRecord"), deleted.error());
        return false;
    }
    // A stored name that is no bare file name never becomes a path: its row goes, no file.
    if (!isBareName(name))
        return true;
    const QString target = filePath(equipmentId, name);
    // A waiting replacement for this target would never be applied, so its copy is removed now,
    // before the target is marked for deletion with an empty value.
    if (const QString waiting = m_atSave.value(target); !waiting.isEmpty())
        removeOwnCopy(waiting);
    m_atSave.insert(target, QString());
    return true;
}

std::optional<QString> EquipmentDocuments::fileToOpen(qint32 equipmentId, const QString &name) const
{
    const auto target = checkedPath(equipmentId, name);
    if (!target) {
        tellRefused(name, "cannot be opened", target.error().description);
        return std::nullopt;
    }
    // A pending deletion stores an empty value, so it falls back to the file still in place.
    const QString waiting = m_atSave.value(target.value());
    return waiting.isEmpty() ? target.value() : waiting;
}

void EquipmentDocuments::editEnded(bool saved)
{
    if (!saved) {
        drop();
        return;
    }
    // Each entry is handled on its own, so one refused or failed target does not stop the others.
    for (auto it = m_atSave.cbegin(); it != m_atSave.cend(); ++it) {
        const QString &target = it.key();
        const bool deleting = it.value().isEmpty();
        // Looked at again: the folder may have changed since the document was chosen.
        if (Status usable = SafeFiles::checkInDataRoot(target, SafeFiles::Kind::File); !usable) {
            tellRefused(QDir::toNativeSeparators(target),
                        deleting ? "was not deleted" : "was not replaced",
                        usable.error().description);
            // A refused replacement's copy is removed; a refused deletion leaves the target
            // untouched.
            if (!deleting)
                removeOwnCopy(it.value());
            continue;
        }
        std::optional<QString> failure;
        if (deleting) {
            // A file removed by hand meanwhile is passed over.
            if (QFileInfo::exists(target) && !QFile::remove(target))
                failure = QStringLiteral("it cannot be deleted");
        } else {
            // The rename puts the waiting copy in the target's place, and the waiting name
            // disappears with it.
            failure = replaceFile(it.value(), target);
        }
        if (failure) {
            int number = 75; // the file could not be reached
            // The failure is reported under the name "cmdUpdate_Click", and the loop goes on with
            // the next target.
            HandleError(kModule,
                        QStringLiteral("cmdUpdate_Click"),
                        number,
                        QStringLiteral("The document \"%1\" was not changed: %2")
                            .arg(QDir::toNativeSeparators(target), *failure));
        }
    }
    // After Save, copies made for added rows stay on disk, since their rows were kept; the
    // bookkeeping is simply cleared.
    m_atSave.clear();
    m_copiedForAddedRows.clear();
}

void EquipmentDocuments::drop()
{
    // Pending deletions, stored as empty values, are only forgotten here, so their targets stay on
    // disk.
    for (const QString &waiting : std::as_const(m_atSave)) {
        if (!waiting.isEmpty())
            removeOwnCopy(waiting);
    }
    for (const QString &copied : std::as_const(m_copiedForAddedRows))
        removeOwnCopy(copied);
    m_atSave.clear();
    m_copiedForAddedRows.clear();
}
