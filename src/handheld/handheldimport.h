#pragma once

#include "core/paths.h"
#include "core/result.h"

#include <QString>
#include <functional>

// The import of the handheld's return files (handheld.md): the work files ("Sy...") and count
// files ("Count...") of the import folder, read once "done.txt" marks the folder complete, are
// applied in one transaction; only then are the files read and the marker removed.
namespace HandheldImport {

inline constexpr const char *kReadyMarker = "done.txt";
// The folder of the import folder where imported files are kept: a file whose name and content an
// import committed, left in the import folder, is moved there instead of being imported again.
inline constexpr const char *kSetAsideFolder = DataRoot::kXmlInBackupFolder;
// The folder of the import folder where a return file that can never be imported as it is goes
// when the user sets it aside (a record of it adds to a work order or line that another
// workstation posted or removed): kept there whole, none of its records imported.
inline constexpr const char *kNotImportedFolder = DataRoot::kXmlInNotImportedFolder;
inline constexpr const char *kNoFilesMessage = "No files found for importing data";
inline constexpr const char *kWorkOrderProblem = "Problem In adding work order";
inline constexpr const char *kDuplicateServiceProblem =
    "Problem In adding work order service(duplicate service found.)";
inline constexpr const char *kWorkOrderNotFoundProblem =
    "Problem In adding work order service(Workorderno not found)";
inline constexpr const char *kServiceProblem = "Problem In adding work order service";
// What the second import screen tells after its fixed-folder routine ran through.
inline constexpr const char *kDoneMessage = "Import process successfully completed";
// Shown once after the commit, followed by one line per reading it concerns.
inline constexpr const char *kInProcessNotice =
    "Service is in process for this equipment: the service can't be rescheduled.";
// A return file larger than this, or return files larger than this together, are refused
// unread: every file is read and checked before anything is written, and what is kept of them
// in the meantime stays within this bound.
inline constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// The import folder: the program key's value "Path" (the data root when empty) and XML_IN.
QString importFolder();

// The second import screen's fixed-folder routine reads the folder of the program key's value
// kFixedFolderValue, by default XML_TM in the data root.
inline constexpr const char *kFixedFolderValue = "HandheldTMFolder";
inline constexpr const char *kFixedFolderDefault = "XML_TM";
inline constexpr const char *kNoMarkerMessage = "done.txt is not found";
QString fixedImportFolder();

// Removes one file after the commit; true when it is gone. Tests replace it.
using FileRemover = std::function<bool(const QString &path)>;

// One import run. True when every file was read, the run committed and the files were removed;
// problems and errors are told here (errors reported under frmMainScreen / Importdata). A file
// an import of this data root committed is set aside, one the user chose not to import again
// stays in the folder; the others are imported, and the run is false (a note tells which files
// were left out and why), so that no caller tells a success. A file that can never be imported
// as it is (a record adds to a work order or line that is gone) stops the run; the user is asked
// whether to set it aside into kNotImportedFolder, and when so (told where it went) the run starts
// again without it and its outcome is the import's, so that the caller tells the other files
// imported as after any run.
bool Importdata(const FileRemover &remove = {});

// The fixed-folder routine of the second import screen: as Importdata, but work files begin with
// "TM" and hold only Record, RecordPart and RecordTwoID (any of D, N, T, C for both keys, no id
// map), and readings are stored without the in-process test and without dating meter services.
// Errors are reported under frmImportXml / Importdata.
bool importFixedFolder(const FileRemover &remove = {});

// The id map tblWotemp: handheld ids ("W" work orders, "S" work-order lines) of this run and
// the numbers the database gave them. Ids are at most 15 characters; letter case is ignored.
bool CheckTable();
qint32 IsIDExist(const QString &kind, const QString &id);
bool EnterID(const QString &kind, const QString &id, const QString &number);
bool IsCrewExist(qint32 crewId);

} // namespace HandheldImport
