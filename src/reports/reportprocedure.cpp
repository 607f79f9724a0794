/*
 * Runs every report procedure through one path. runReportRequest opens the layout and reads the
 * rows with rowsOf under a WaitPointer. When a filter fails it can run the unfiltered statement
 * instead, once the user agrees. It then sets the company name, further texts and formula, shows
 * the report through the installed ReportWindow, and gives back the memory the report took. Shared
 * state is the installed window and stored-query wait, kept in function-local statics, and
 * gCaptured, which captureReportRequest sets around a procedure so that runReportRequest only
 * records what it is handed. installReportLayouts copies the bundled layouts into the shipped
 * folder.
 */
#include "reports/reportprocedure.h"

#include "core/allocator.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/readonlyquery.h"
#include "reports/reportpainter.h"
#include "reports/waitpointer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Made on first use; setReportWindow replaces it.
ReportWindow &reportWindow()
{
    static ReportWindow window;
    return window;
}

StoredQueryWait &storedQueryWait()
{
    static StoredQueryWait wait;
    return wait;
}

// While a request is being captured, runReportRequest keeps it here and does nothing else.
ReportRequest *gCaptured = nullptr;

// Always false, so a caller can return it straight after reporting the error.
bool report(const ReportRequest &request, const SqlError &error)
{
    HandleError(QLatin1String(kReportPreviewModule), request.procedure, error);
    return false;
}

Result<PackedRows> rowsOf(const Result<ReportStatement> &statement)
{
    // A statement that is already an error is passed on without touching the database, so an
    // unusable filter takes the same path as a failed query.
    if (!statement)
        return statement.error();
    return Sql::selectPacked(gcnMain.db(), statement.value().sql, statement.value().binds);
}

// A filtered statement that fails for another reason than a busy database is taken as a filter
// the database refused.
bool filterRefused(const ReportRequest &request, const SqlError &error)
{
    // Only a request with a fallback statement and a question qualifies. A busy database is
    // reported rather than answered with the unfiltered report.
    return request.showAll && !request.filterQuestion.isEmpty() && !error.isBusy();
}

} // namespace

void setReportWindow(ReportWindow window)
{
    reportWindow() = std::move(window);
}

void setStoredQueryWait(StoredQueryWait wait)
{
    storedQueryWait() = std::move(wait);
}

QString reportFilePath(const QString &fileName)
{
    const QString custom = QDir(DataRoot::path(DataRoot::kCustomReportsFolder)).filePath(fileName);
    // isFile means a folder of that name in the custom folder does not count as a copy.
    if (QFileInfo(custom).isFile())
        return custom;
    return QDir(DataRoot::path(DataRoot::kReportsFolder)).filePath(fileName);
}

bool runReportRequest(const ReportRequest &request)
{
    // While capturing, the request is copied and nothing is opened or read. False lets the
    // procedure stop as if nothing were shown; a second call in one procedure overwrites the
    // first.
    if (gCaptured) {
        *gCaptured = request;
        return false;
    }
    const QString path =
        request.shippedOnly
            ? QDir(DataRoot::path(DataRoot::kReportsFolder)).filePath(request.fileName)
            : reportFilePath(request.fileName);
    // Taken before the layout is opened, so that everything this report grows the process by can
    // be handed back at the end.
    const std::size_t residentBefore = Allocator::residentBytes();
    auto opened = gcrxApp().openReport(path);
    if (!opened)
        return report(request, opened.error());
    Report &rpt = *opened.value();

    WaitPointer wait;
    Result<PackedRows> rows = rowsOf(request.statement);
    if (!rows) {
        // The wait pointer goes before any message or question.
        wait.restore();
        if (!filterRefused(request, rows.error()))
            return report(request, rows.error());
        const auto answer = prompter().ask(request.filterQuestion,
                                           Prompter::Icon::Information,
                                           Prompter::Buttons::YesNo,
                                           {},
                                           Prompter::Answer::Yes);
        // Any answer but Yes ends quietly, without an error report.
        if (answer != Prompter::Answer::Yes)
            return false;
        wait.show();
        // filterRefused has already checked that showAll holds a statement.
        rows = rowsOf(*request.showAll);
        if (!rows) {
            wait.restore();
            return report(request, rows.error());
        }
    }
    if (rows.value().isEmpty()) {
        wait.restore();
        prompter().inform(request.noRowsMessage);
        // Lets a procedure count an empty result as success or as failure.
        return request.resultWithoutRows;
    }
    rpt.setRows(std::move(rows.value()));
    // A failed read of the option is reported (and reads as an empty name): no wait pointer then.
    wait.restore();
    rpt.setText(request.companyNameSection,
                QStringLiteral("lblCompanyName"),
                GetOption(QLatin1String(OptionKey::CompanyName), false));
    for (const ReportText &text : request.texts)
        rpt.setText(text.section, text.object, text.text);
    if (!request.formula.isEmpty())
        rpt.setFormula(request.formula);
    const Status shown = showInReportWindow(rpt);
    // Rows are dropped only after the modal window closes. Only then is memory above the starting
    // size handed back, and a failure to show is reported after this cleanup.
    rpt.setRows({}); // a long report's rows and pages go back to the system with the window
    Allocator::handBackFreedMemoryAbove(residentBefore);
    if (!shown)
        return report(request, shown.error());
    return true;
}

ReportRequest captureReportRequest(const std::function<void()> &procedure)
{
    ReportRequest captured;
    // Points at a local object, and is cleared again before it goes out of scope.
    gCaptured = &captured;
    procedure();
    gCaptured = nullptr;
    return captured;
}

Status fillFromStoredQuery(Report &report)
{
    const QString query = report.layout().query;
    // A blank or whitespace-only query leaves the report's rows unchanged and succeeds.
    if (query.trimmed().isEmpty())
        return success();
    ReadOnlyQuery run(gcnMain, query);
    // Runs through the installed wait when there is one, otherwise directly.
    auto rows = storedQueryWait() ? storedQueryWait()(run) : run.run();
    if (!rows)
        return rows.error();
    report.setRows(std::move(rows.value()));
    return success();
}

Status showInReportWindow(Report &report)
{
    if (!reportWindow())
        return SqlError{kReportPrintError, QStringLiteral("No report window is installed."), {}};
    reportWindow()(report);
    return success();
}

QString installReportLayouts()
{
    const QString folder = DataRoot::path(DataRoot::kReportsFolder);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder \"%1\" cannot be made.").arg(folder);
    const QDir shipped(QStringLiteral(":/reports"));
    const QStringList files = shipped.entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return QStringLiteral("This release carries no report layouts.");
    for (const QString &name : files) {
        const QString target = QDir(folder).filePath(name);
        const QString part = DbFiles::temporaryBeside(target, "new");
        // Clears a leftover temporary, because QFile::copy does not overwrite an existing file.
        QFile::remove(part);
        // The copy gets owner read and write and read for everyone else. The target itself is only
        // touched by replaceFile, after both steps have succeeded.
        if (!QFile::copy(shipped.filePath(name), part) ||
            !QFile::setPermissions(part,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
            QFile::remove(part);
            return QStringLiteral("The report layout \"%1\" cannot be written.").arg(target);
        }
        if (const auto failure = DbFiles::replaceFile(part, target)) {
            QFile::remove(part);
            return QStringLiteral("The report layout \"%1\" cannot be written: %2")
                .arg(target, failure->description);
        }
    }
    // Empty means every layout was placed. A failure stops the loop, and layouts placed before it
    // stay replaced.
    return {};
}
