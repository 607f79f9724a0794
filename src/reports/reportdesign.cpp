/*
 * Manages one report in the designer, from creation or opening to closing, and decides where its
 * saves go from the folder it was opened from. The kind and mode fix the target folder and whether
 * the first save asks for a name. checkSave, then checkName when the step is AskName, then write
 * is the order a save takes. Saves after the first go to an "@" copy beside the file, and close
 * moves that copy over the real file. The serialized layout kept at each open or save is what
 * hasChanges compares against.
 */
#include "reports/reportdesign.h"

#include "core/database.h"
#include "core/dbfiles.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "reports/designersamples.h"
#include "reports/reportprocedure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A file name holds at most this many bytes on the file systems the program runs on.
constexpr int kLongestFileName = 255;

// canonicalFilePath is empty for a path that does not exist, so a missing folder still gets a
// cleaned absolute path and can still be compared.
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

// Comparing resolved paths makes spellings such as "a/../Reports" or a symlink match the data-root
// folder.
bool sameFolder(const QString &folder, const char *dataRootFolder)
{
    return canonicalFolder(folder) == canonicalFolder(DataRoot::path(dataRootFolder));
}

void reportError(const char *procedure, const SqlError &error)
{
    HandleError(QLatin1String(kReportModifyModule), QLatin1String(procedure), error);
}

// Why a typed name cannot be a file name in the report folder; empty when it can.
QString refusedName(const QString &name)
{
    // Any "..", even inside "a..b", is refused along with both separators, so a name cannot leave
    // the target folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return QStringLiteral(
            "A report name cannot hold \"/\", \"\\\" or \"..\". Please give another name.");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral(
                "A report name cannot hold control characters. Please give another name.");
    }
    // The limit counts UTF-8 bytes including ".rpt": 251 ASCII characters give 255 bytes and pass,
    // while 252 are refused. A non-ASCII character takes two to four bytes.
    if ((name + QStringLiteral(".rpt")).toUtf8().size() > kLongestFileName)
        return QStringLiteral("The report name is too long. Please give a shorter name.");
    return {};
}

} // namespace

ReportDesign ReportDesign::createNew()
{
    ReportDesign design;
    design.m_report = gcrxApp().newReport();
    design.m_kind = Kind::NewReport;
    design.m_mode = Mode::New;
    // The empty starting layout is kept, so hasChanges stays false until the user edits.
    design.m_savedLayout = serializeReportLayout(design.m_report->layout());
    return design;
}

Result<ReportDesign> ReportDesign::open(const QString &folder, const QString &fileName)
{
    auto opened = gcrxApp().openReport(QDir(folder).filePath(fileName));
    if (!opened)
        return opened.error();
    ReportDesign design;
    design.m_report = opened.value();
    // A folder matching none of these leaves the kind None, so targetFolder is empty and every
    // save is refused.
    if (sameFolder(folder, DataRoot::kUserDefinedReportsFolder))
        design.m_kind = Kind::NewReport;
    else if (sameFolder(folder, DataRoot::kCustomReportsFolder) ||
             sameFolder(folder, DataRoot::kReportsFolder))
        design.m_kind = Kind::DefaultReport;
    design.m_fileName = fileName;
    design.m_mode = Mode::Modify;
    design.m_savedLayout = serializeReportLayout(design.m_report->layout());
    return design;
}

Status ReportDesign::loadSampleRows()
{
    const ReportStatement sample = QueryString(m_fileName);
    // A blank statement means the name has no sample query, so the report's stored query is used.
    if (sample.sql.trimmed().isEmpty())
        return fillFromStoredQuery(*m_report);
    auto rows = Sql::selectPacked(gcnMain.db(), sample.sql, sample.binds);
    if (!rows)
        return rows.error();
    m_report->setRows(std::move(rows.value()));
    return success();
}

QString ReportDesign::targetFolder() const
{
    switch (m_kind) {
    case Kind::NewReport:
        return DataRoot::path(DataRoot::kUserDefinedReportsFolder);
    case Kind::DefaultReport:
        return DataRoot::path(DataRoot::kCustomReportsFolder);
    case Kind::None:
        break;
    }
    return {};
}

ReportNameCheck ReportDesign::checkName(const QString &typed) const
{
    ReportNameCheck check;
    // A blank name leaves all three fields empty, and the window asks again without a message.
    if (typed.trimmed().isEmpty())
        return check;
    check.refusal = refusedName(typed);
    if (!check.refusal.isEmpty())
        return check;
    check.fileName = typed + QStringLiteral(".rpt");
    // The existence test looks in the folder the save will write to, not the folder the report
    // came from.
    if (QFileInfo::exists(QDir(targetFolder()).filePath(check.fileName)))
        check.replaceQuestion =
            QStringLiteral("A report named \"%1\" exists already. Do you want to replace it?")
                .arg(typed);
    return check;
}

// A failure is handed to the error report.
bool ReportDesign::passesChecks() const
{
    const QString folder = targetFolder();
    if (folder.isEmpty()) {
        reportError("cmdUpdate_Click",
                    SqlError{kReportFileError,
                             QStringLiteral(
                                 "This report is not in a report folder, so it cannot be saved."),
                             {}});
        return false;
    }
    // Both report folders are made on every save, not only the target, and a failure stops the
    // save.
    for (const char *made : {DataRoot::kUserDefinedReportsFolder, DataRoot::kCustomReportsFolder}) {
        if (!QDir().mkpath(DataRoot::path(made))) {
            reportError(
                "cmdUpdate_Click",
                SqlError{
                    kReportFileError,
                    QStringLiteral("The folder \"%1\" cannot be made.").arg(DataRoot::path(made)),
                    {}});
            return false;
        }
    }
    // Nothing is written that the designer could not open again (a field naming no column).
    if (auto checked = parseReportLayout(serializeReportLayout(m_report->layout())); !checked) {
        reportError("cmdUpdate_Click", checked.error());
        return false;
    }
    return true;
}

ReportDesign::SaveStep ReportDesign::checkSave() const
{
    if (!passesChecks())
        return SaveStep::Refused;
    // AskName happens only once: a successful write sets the mode to Modify.
    return m_kind == Kind::NewReport && m_mode == Mode::New ? SaveStep::AskName : SaveStep::Write;
}

bool ReportDesign::write(const QString &fileName)
{
    if (!passesChecks())
        return false;
    const bool first = m_kind == Kind::NewReport && m_mode == Mode::New;
    Q_ASSERT(!first || !fileName.isEmpty());
    // Example: a default report "Sales.rpt" saves to "Custom Reports/@Sales.rpt", and the real
    // file changes only at close.
    const QString target =
        QDir(targetFolder()).filePath(first ? fileName : QLatin1Char('@') + m_fileName);
    if (Status saved = m_report->save(target); !saved) {
        reportError("cmdUpdate_Click", saved.error());
        return false;
    }
    // A later open of the same path should read what was just written, not an earlier copy.
    gcrxApp().forget(target);
    // The file name is taken only on a first save; failures return above, so the name and mode
    // stay as they were.
    if (first)
        m_fileName = fileName;
    m_mode = Mode::Modify;
    // Updating the kept layout makes hasChanges false until the next edit.
    m_savedLayout = serializeReportLayout(m_report->layout());
    return true;
}

bool ReportDesign::placeSavedFile() const
{
    const QString folder = targetFolder();
    // A report of kind None, or a new one never named, has nothing to place, and that is not a
    // failure.
    if (folder.isEmpty() || m_fileName.isEmpty())
        return true;
    const QString saved = QDir(folder).filePath(QLatin1Char('@') + m_fileName);
    // A report never saved to an "@" file has nothing to put in place.
    if (!QFileInfo::exists(saved))
        return true;
    const QString target = QDir(folder).filePath(m_fileName);
    // replaceFile gives a failure only when the move fails, and that failure is reported under the
    // closing's label.
    if (const auto failure = DbFiles::replaceFile(saved, target)) {
        reportError("Form_Unload", SqlError{failure->number, failure->description, {}});
        return false;
    }
    // The next report reads the layout put in place, even one of the same size and time.
    gcrxApp().forget(target);
    return true;
}

bool ReportDesign::hasChanges() const
{
    // Compares the serialized bytes, so an edit that is undone counts as no change.
    return serializeReportLayout(m_report->layout()) != m_savedLayout;
}

QString ReportDesign::closeQuestion()
{
    return QStringLiteral("Do you want to save the changes?");
}

void ReportDesign::close()
{
    placeSavedFile();
    // After closing, the kind is None, so targetFolder is empty and any further save is refused.
    m_mode = Mode::None;
    m_kind = Kind::None;
    m_fileName.clear();
}
