#pragma once

#include "core/result.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// The documents of a unit: files in its own folder of the data root ("Doc" and the unit's id,
// clsEquipment_Manager::DocumentFolder), their names in tblEquipmentDocument. The rows follow
// the equipment screen's edit transaction; the files follow the rows: a replaced or deleted file
// changes on disk only when Save commits the edit, and a file newly copied for an added row goes
// again when the edit is reverted. Every file is looked at before it is copied, opened, replaced
// or deleted: a name that leads out of the unit's folder, a link or anything but a regular file
// is refused with a message naming it.
class EquipmentDocuments
{
public:
    EquipmentDocuments() = default;
    ~EquipmentDocuments(); // an edit never saved is dropped
    EquipmentDocuments(const EquipmentDocuments &) = delete;
    EquipmentDocuments &operator=(const EquipmentDocuments &) = delete;

    // A name usable as a file of the unit's folder: a bare file name, no folder part, not "."
    // or "..".
    static bool isBareName(const QString &name);
    // The unit's stored spelling of a document name (the names compare without regard to
    // case); none when the unit has no such document. nullopt also after a reported failure,
    // with `failed` set.
    static std::optional<QString> storedName(qint32 equipmentId, const QString &name, bool *failed);

    // What refuses a chosen file that is no regular file (a folder, a pipe, a device; a link is
    // followed) or that is not there.
    static constexpr const char *kNoFileMessage = "Invalid File or Incorrect Path.";
    // Whether `path` may be added: a regular file, a link to one followed.
    static bool isDocumentFile(const QString &path);

    // How an add went.
    enum class Added { Inserted, Replaced, Failed };
    // Whether adding `name` would replace a document of the unit (a row and its file).
    bool wouldReplace(qint32 equipmentId, const QString &storedName) const;
    // Adds the file at `source` under `name` (the stored spelling when the unit has the name):
    // a new name is copied into the folder at once and its row inserted; an existing file is
    // replaced at Save. The source is read only when it is a regular file (kNoFileMessage
    // otherwise), opened without waiting and looked at again once open. A failure is told (a
    // folder that cannot be made or written, a copy that fails) and leaves no row and no file.
    Added add(qint32 equipmentId, const QString &source, const QString &name, bool rowExists);
    // Deletes the row of the name; its file goes at Save. False after a reported failure.
    bool remove(qint32 equipmentId, const QString &name);
    // The file that opening the document shows: its replacement while one waits for Save. None
    // after a refusal is told (see checkedPath).
    std::optional<QString> fileToOpen(qint32 equipmentId, const QString &name) const;

    // The edit ended: saved applies the waiting replacements and deletions; otherwise they are
    // dropped and the files copied for added rows removed.
    void editEnded(bool saved);

    static QString filePath(qint32 equipmentId, const QString &name);
    // The path of the unit's document, once the name is a bare file name and no step of the path
    // below the data root is a link or anything but a folder, the document itself, when it is
    // there, a regular file. The refusal says what is wrong, naming the path.
    static Result<QString> checkedPath(qint32 equipmentId, const QString &name);

private:
    void drop();

    // target file -> the copy that replaces it at Save (empty: the file is deleted at Save)
    QHash<QString, QString> m_atSave;
    QSet<QString> m_copiedForAddedRows;
};
