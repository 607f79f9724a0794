#include "equipment/equipmentdocuments.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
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

void tellCopyFailed(const QString &folder, const QString &reason)
{
    prompter().inform(QStringLiteral("The document could not be copied into the folder \"%1\" (%2). "
                                     "It was not added.")
                          .arg(QDir::toNativeSeparators(folder), reason),
                      Prompter::Icon::Critical);
}

// Copies `source` to `target`, which must not exist yet; the reason when it fails.
std::optional<QString> copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.copy(target))
        return in.errorString();
    // A copy keeps the source's permissions; the unit's copy belongs to the program.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return std::nullopt;
}

Status insertRow(qint32 equipmentId, const QString &name)
{
    TransactionScope scope;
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
    std::error_code error;
    std::filesystem::rename(replacement.toStdString(), target.toStdString(), error);
    if (error)
        return QString::fromStdString(error.message());
    return std::nullopt;
}

} // namespace

EquipmentDocuments::~EquipmentDocuments()
{
    drop();
}

bool EquipmentDocuments::isBareName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QString EquipmentDocuments::filePath(qint32 equipmentId, const QString &name)
{
    return clsEquipment_Manager::DocumentFolder(equipmentId) + QLatin1Char('/') + name;
}

std::optional<QString> EquipmentDocuments::storedName(qint32 equipmentId, const QString &name,
                                                      bool *failed)
{
    *failed = false;
    auto rows = Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT DocumentName FROM tblEquipmentDocument WHERE "
                                           "EquipmentId = ? AND DocumentName = ?"),
                            {equipmentId, name});
    if (!rows) {
        HandleError(kModule, QStringLiteral("cmdAddDocument_Click"), rows.error());
        *failed = true;
        return std::nullopt;
    }
    if (rows.value().isEmpty())
        return std::nullopt;
    return rows.value().valueAt(0, QStringLiteral("DocumentName")).toString();
}

bool EquipmentDocuments::wouldReplace(qint32 equipmentId, const QString &storedName) const
{
    return QFileInfo::exists(filePath(equipmentId, storedName));
}

EquipmentDocuments::Added EquipmentDocuments::add(qint32 equipmentId, const QString &source,
                                                  const QString &name, bool rowExists)
{
    const QString folder = clsEquipment_Manager::DocumentFolder(equipmentId);
    if (!QDir().mkpath(folder)) {
        tellCopyFailed(folder, QStringLiteral("the folder cannot be made"));
        return Added::Failed;
    }
    const QString target = filePath(equipmentId, name);
    const bool replacing = QFileInfo::exists(target);
    QString written = target;
    if (replacing) {
        // The file in place stays until Save; the new one waits beside it under a name no
        // document has.
        written = folder + QStringLiteral("/.pending-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    if (const std::optional<QString> reason = copyFile(source, written)) {
        tellCopyFailed(folder, *reason);
        return Added::Failed;
    }
    if (!rowExists) {
        if (Status inserted = insertRow(equipmentId, name); !inserted) {
            QFile::remove(written);
            HandleError(kModule, QStringLiteral("cmdAddDocument_Click"), inserted.error());
            return Added::Failed;
        }
    }
    if (replacing) {
        if (const QString waiting = m_atSave.value(target); !waiting.isEmpty())
            QFile::remove(waiting);
        m_atSave.insert(target, written);
    } else if (!rowExists) {
        m_copiedForAddedRows.insert(target);
    }
    return replacing ? Added::Replaced : Added::Inserted;
}

bool EquipmentDocuments::remove(qint32 equipmentId, const QString &name)
{
    if (Status deleted = deleteRow(equipmentId, name); !deleted) {
        HandleError(kModule, QStringLiteral("DeleteDocumentRecord"), deleted.error());
        return false;
    }
    // A stored name that is no bare file name never becomes a path: its row goes, no file.
    if (!isBareName(name))
        return true;
    const QString target = filePath(equipmentId, name);
    if (const QString waiting = m_atSave.value(target); !waiting.isEmpty())
        QFile::remove(waiting);
    m_atSave.insert(target, QString());
    return true;
}

QString EquipmentDocuments::fileToOpen(qint32 equipmentId, const QString &name) const
{
    const QString target = filePath(equipmentId, name);
    const QString waiting = m_atSave.value(target);
    return waiting.isEmpty() ? target : waiting;
}

void EquipmentDocuments::editEnded(bool saved)
{
    if (!saved) {
        drop();
        return;
    }
    for (auto it = m_atSave.cbegin(); it != m_atSave.cend(); ++it) {
        const QString &target = it.key();
        std::optional<QString> failure;
        if (it.value().isEmpty()) {
            // A file removed by hand meanwhile is passed over.
            if (QFileInfo::exists(target) && !QFile::remove(target))
                failure = QStringLiteral("it cannot be deleted");
        } else {
            failure = replaceFile(it.value(), target);
        }
        if (failure) {
            int number = 75; // the file could not be reached
            HandleError(kModule, QStringLiteral("cmdUpdate_Click"), number,
                        QStringLiteral("The document \"%1\" was not changed: %2")
                            .arg(QDir::toNativeSeparators(target), *failure));
        }
    }
    m_atSave.clear();
    m_copiedForAddedRows.clear();
}

void EquipmentDocuments::drop()
{
    for (const QString &waiting : std::as_const(m_atSave)) {
        if (!waiting.isEmpty())
            QFile::remove(waiting);
    }
    for (const QString &copied : std::as_const(m_copiedForAddedRows))
        QFile::remove(copied);
    m_atSave.clear();
    m_copiedForAddedRows.clear();
}
