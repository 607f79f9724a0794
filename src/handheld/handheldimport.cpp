#include "handheld/handheldimport.h"
#include "handheld/handheldimportinternal.h"

#include "core/errorhandler.h"
#include "core/heldelsewhere.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace HandheldImport {

using namespace Internal;

namespace {

const QString kModule = QStringLiteral("frmMainScreen");
// In-process notices listed by name in the summary after the import; the rest are counted.
constexpr int kListedNotices = 20;

const Routine &mainRoutine()
{
    static const Routine routine{false, kModule, QLatin1String("Sy"), ReturnFile::workKinds()};
    return routine;
}

const Routine &fixedFolderRoutine()
{
    static const Routine routine{true,
                                 QStringLiteral("frmImportXml"),
                                 QLatin1String("TM"),
                                 {"Record", "RecordPart", "RecordTwoID"}};
    return routine;
}

// By its name alone: a link, a pipe or a folder named as a return file is refused when it is read.
FileKind kindOf(const QString &name, const Routine &routine)
{
    if (name.startsWith(routine.workPrefix))
        return FileKind::Work;
    if (name.startsWith(QLatin1String("Count")))
        return FileKind::Count;
    return FileKind::Other;
}

void tell(const Stop &stop, const Routine &routine)
{
    if (!stop.problem.isEmpty())
        prompter().inform(stop.problem, Prompter::Icon::Information);
    else if (HeldElsewhere::heldByAnother(stop.error))
        prompter().inform(HeldElsewhere::message(QStringLiteral(
                              "Nothing was imported; the files stay in the import folder. Please "
                              "import them again.")),
                          Prompter::Icon::Information);
    else if (stop.error.number == kNotMeant)
        prompter().inform(
            stop.error.description +
                QStringLiteral("\n\nNothing was imported; the files stay in the import folder."),
            Prompter::Icon::Warning);
    else
        HandleError(routine.module, QStringLiteral("Importdata"), stop.error);
}

// One message for all readings stored while a meter line of their unit is on a work order.
void tellInProcess(const QList<InProcessNotice> &notices)
{
    if (notices.isEmpty())
        return;
    QStringList lines;
    for (const InProcessNotice &n :
         notices.first(std::min<qsizetype>(notices.size(), kListedNotices)))
        lines
            << QStringLiteral("%1: unit %2, %3 %4").arg(n.where, n.unit, n.meterWord).arg(n.value);
    if (notices.size() > kListedNotices)
        lines << QStringLiteral("and %1 more readings").arg(notices.size() - kListedNotices);
    prompter().inform(QLatin1String(kInProcessNotice) + QStringLiteral("\n\n") +
                          lines.join(QLatin1Char('\n')),
                      Prompter::Icon::None);
}

} // namespace

QString importFolder()
{
    const QString base = GetRegistryValue(QStringLiteral("Path")).trimmed();
    return QDir(base.isEmpty() ? DataRoot::root() : base)
        .filePath(QLatin1String(DataRoot::kXmlInFolder));
}

namespace {

// The return files of the folder by name, whatever they are (reading refuses all but regular
// files), and the other entries but folders and the marker, which stay.
void listFolder(const QDir &folder,
                const Routine &routine,
                QList<ImportFile> &files,
                QStringList &left)
{
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const FileKind kind = kindOf(entry.fileName(), routine);
        if (kind != FileKind::Other)
            files.append({entry.absoluteFilePath(), entry.fileName(), kind});
        else if (!entry.isDir() && entry.fileName() != QLatin1String(kReadyMarker))
            left << entry.fileName();
    }
}

bool runImport(const Routine &routine,
               const QDir &folder,
               const char *noMarkerMessage,
               const FileRemover &remove);

// A run stopped by a file that can never be imported as it is (a record adds to a work order or
// line another workstation posted or removed): while it stays in the folder, no later run imports
// anything either. The user is told which file and why, and asked (no transaction is open)
// whether to set it aside into kNotImportedFolder, where it is kept whole; when so, the run starts
// again without it. Nothing of the file is imported, and the user is told where it went. The run
// over the other files is then the import's: its outcome is the caller's to tell, as that of any
// run (the file set aside is no longer in the folder, and was told).
bool offerToSetAside(const Stop &stop,
                     const QList<CheckedFile> &checked,
                     const Routine &routine,
                     const QDir &folder,
                     const char *noMarkerMessage,
                     const FileRemover &remove)
{
    const auto file = std::find_if(checked.cbegin(), checked.cend(), [&stop](const CheckedFile &f) {
        return f.file.name == stop.lasting;
    });
    const QString aside =
        QDir::toNativeSeparators(folder.filePath(QLatin1String(kNotImportedFolder)));
    const QString question =
        stop.error.description +
        QStringLiteral("\n\nFile %1 can never be imported as it is, and while it stays in the "
                       "import folder no other return file can be imported either. Nothing was "
                       "imported.\n\nSet %1 aside? It is moved to %2 and kept there whole; none "
                       "of its records is imported (check the work it records against the work "
                       "orders). The other return files are then imported.")
            .arg(stop.lasting, aside);
    if (file == checked.cend() || prompter().ask(question,
                                                 Prompter::Icon::Warning,
                                                 Prompter::Buttons::YesNo,
                                                 {},
                                                 Prompter::Answer::Yes) != Prompter::Answer::Yes) {
        prompter().inform(QStringLiteral("Nothing was imported; the files stay in the import "
                                         "folder."),
                          Prompter::Icon::Information);
        return false;
    }
    const std::optional<QString> target = moveInto(file->file.path, kNotImportedFolder);
    if (!target) {
        prompter().inform(QStringLiteral("File %1 could not be moved to %2: move it out of the "
                                         "import folder yourself, keeping it, and import again.")
                              .arg(stop.lasting, aside),
                          Prompter::Icon::Warning);
        return false;
    }
    prompter().inform(QStringLiteral("File %1 was moved to %2; none of its records was imported.")
                          .arg(stop.lasting, QDir::toNativeSeparators(*target)),
                      Prompter::Icon::Information);
    return runImport(routine, folder, noMarkerMessage, remove);
}

bool runImport(const Routine &routine,
               const QDir &folder,
               const char *noMarkerMessage,
               const FileRemover &remove)
{
    if (!QFileInfo(folder.filePath(QLatin1String(kReadyMarker))).isFile()) {
        prompter().inform(QLatin1String(noMarkerMessage), Prompter::Icon::None);
        return false;
    }
    QList<ImportFile> files;
    QStringList left;
    listFolder(folder, routine, files, left);
    QList<CheckedFile> checked;
    QStringList notes;
    const Step checkStop = checkFiles(files, routine, checked, notes);
    if (!notes.isEmpty())
        prompter().inform(notes.join(QStringLiteral("\n\n")), Prompter::Icon::Information);
    if (checkStop) {
        tell(*checkStop, routine);
        return false;
    }
    bool began = false;
    QList<InProcessNotice> notices;
    if (auto stop = applyFiles(checked, began, routine, notices)) {
        if (!stop->lasting.isEmpty())
            return offerToSetAside(*stop, checked, routine, folder, noMarkerMessage, remove);
        tell(*stop, routine);
        return false;
    }
    tellInProcess(notices);
    if (!began)
        return true; // the caller's transaction decides; the files are known by their hashes
    const FileRemover removeFile = remove ? remove : [](const QString &path) {
        return QFile::remove(path);
    };
    // A file another workstation's import set aside or removed a moment ago is gone all the same.
    const auto removed = [&removeFile](const QString &path) {
        return removeFile(path) || !QFileInfo::exists(path);
    };
    QStringList kept;
    for (const CheckedFile &file : checked) {
        if (!removed(file.file.path))
            kept << file.file.name;
    }
    if (!removed(folder.filePath(QLatin1String(kReadyMarker))))
        kept << QLatin1String(kReadyMarker);
    if (!left.isEmpty())
        prompter().inform(
            QStringLiteral("These files are not return files of the handheld and were "
                           "left in %1:\n%2")
                .arg(QDir::toNativeSeparators(folder.path()), left.join(QLatin1Char('\n'))),
            Prompter::Icon::Information);
    if (!kept.isEmpty()) {
        // Another program holding a file open: the data is safe, and the next run sets them aside.
        prompter().inform(
            QStringLiteral("The import was saved, but these files could not be removed from %1: "
                           "%2. The next import moves the return files among them to %3 without "
                           "importing them again.")
                .arg(QDir::toNativeSeparators(folder.path()),
                     kept.join(QStringLiteral(", ")),
                     QLatin1String(kSetAsideFolder)),
            Prompter::Icon::Warning);
        return false;
    }
    return checked.size() == files.size(); // else a note told which were left out, and why
}

} // namespace

bool Importdata(const FileRemover &remove)
{
    return runImport(mainRoutine(), QDir(importFolder()), kNoFilesMessage, remove);
}

QString fixedImportFolder()
{
    const QString folder = GetRegistryValue(QLatin1String(kFixedFolderValue)).trimmed();
    return folder.isEmpty() ? QDir(DataRoot::root()).filePath(QLatin1String(kFixedFolderDefault))
                            : folder;
}

bool importFixedFolder(const FileRemover &remove)
{
    return runImport(fixedFolderRoutine(), QDir(fixedImportFolder()), kNoMarkerMessage, remove);
}

bool CheckTable()
{
    return Sql::isTable(gcnMain.db(), QStringLiteral("tblWotemp"));
}

qint32 IsIDExist(const QString &kind, const QString &id)
{
    if (id.size() > kIdWidth)
        return -1;
    auto r = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT strno FROM tblWotemp WHERE strname = ? AND strid = ?"),
        {kind, id});
    if (!r) {
        HandleError(kModule, QStringLiteral("IsIDExist"), r.error());
        return -1;
    }
    if (r.value().isNull())
        return -1;
    bool ok = false;
    const qint32 number = r.value().toString().toInt(&ok);
    return ok ? number : -1;
}

bool EnterID(const QString &kind, const QString &id, const QString &number)
{
    if (kind.size() != 1 || id.size() > kIdWidth || number.size() > kIdWidth) {
        HandleError(kModule,
                    QStringLiteral("EnterID"),
                    SqlError{kRefused,
                             QStringLiteral("The handheld id \"%1\" is longer than %2 characters.")
                                 .arg(id.left(40))
                                 .arg(kIdWidth),
                             {}});
        return false;
    }
    auto r = Sql::execute(
        gcnMain.db(),
        QStringLiteral("INSERT INTO tblWotemp (strname, strid, strno) VALUES (?, ?, ?)"),
        {kind, id, number});
    if (!r) {
        HandleError(kModule, QStringLiteral("EnterID"), r.error());
        return false;
    }
    return true;
}

bool IsCrewExist(qint32 crewId)
{
    auto r = Sql::selectValue(
        gcnMain.db(), QStringLiteral("SELECT 1 FROM tblCrew WHERE CrewID = ?"), {crewId});
    if (!r) {
        HandleError(kModule, QStringLiteral("IsCrewExist"), r.error());
        return false;
    }
    return !r.value().isNull();
}

} // namespace HandheldImport
