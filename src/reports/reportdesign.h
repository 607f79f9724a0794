#pragma once

#include "core/result.h"
#include "reports/reportengine.h"

#include <memory>

// What a name typed for a new report leads to. `refusal` says why it cannot be a file name
// (told, then the name is asked again); `fileName` is the file it saves to, empty for a refused
// or blank name (a blank one is asked again without a word); `replaceQuestion` is asked when a
// report of that name exists: Yes takes the name, No asks again.
struct ReportNameCheck
{
    QString fileName;
    QString refusal;
    QString replaceQuestion;
};

// One report in the designer, from its entry to its closing: the report being edited, its kind
// and mode, its file name, and the files its saves and its closing write.
//
//   kind           mode     Save writes
//   NewReport      New      "User Defined Reports/<name>.rpt" (the name asked first)
//   NewReport      Modify   "User Defined Reports/@<file>"
//   DefaultReport  Modify   "Custom Reports/@<file>"   (the shipped folder is never written)
//   None           any      nothing: an error report
//
// Closing a report with changes saves first when the user wants it; closing then moves the "@"
// file over its target in one
// rename, so a failure at any point leaves the previous file whole. The designer asks nothing
// itself: it says what the window has to ask (the name of a new report, whether to replace a
// report of that name, whether to save before closing) and takes the answers.
class ReportDesign
{
public:
    enum class Kind { None, NewReport, DefaultReport };
    enum class Mode { None, New, Modify };

    // A new report without a file: its rows come from the data source picked in the designer.
    static ReportDesign createNew();
    // The file `fileName` in `folder`. The kind follows the folder: "User Defined Reports" a
    // user's report, "Reports" or "Custom Reports" a shipped one (folders compared as canonical
    // paths); any other folder leaves it None. Fails for a file that cannot be opened.
    static Result<ReportDesign> open(const QString &folder, const QString &fileName);

    Report &report() { return *m_report; }
    const Report &report() const { return *m_report; }
    std::shared_ptr<Report> sharedReport() const { return m_report; }
    Kind kind() const { return m_kind; }
    Mode mode() const { return m_mode; }
    QString fileName() const { return m_fileName; }

    // Gives the report its sample rows: the statement of a shipped layout's name (QueryString),
    // else its stored query, run read-only. A failure is returned; the report keeps no rows.
    Status loadSampleRows();

    // What a save needs before it writes: Refused after a failed check (handed to the error
    // report), AskName for a new report's first save, else Write.
    enum class SaveStep { Refused, AskName, Write };
    SaveStep checkSave() const;
    // What a name typed for a new report leads to (see ReportNameCheck).
    ReportNameCheck checkName(const QString &typed) const;
    // Writes the report (the window's Save): the checks of checkSave, then the file; under
    // `fileName`, taken from checkName, when the step is AskName. A failure is handed to the
    // error report and leaves the mode and the file name as they were. True when saved.
    bool write(const QString &fileName = {});
    // Whether the layout differs from the one last opened or saved (a new report: from the
    // empty one it started with).
    bool hasChanges() const;
    // The question the window asks before it closes a report with changes: Yes saves first, No
    // does not, Cancel keeps the window.
    static QString closeQuestion();
    // The window's closing, once any save the user wanted has been written: puts the "@" file
    // in place and leaves the designer empty.
    void close();

    // The folder a save of this kind writes to; empty for kind None.
    QString targetFolder() const;

private:
    ReportDesign() = default;
    bool passesChecks() const;
    bool placeSavedFile() const;

    std::shared_ptr<Report> m_report;
    // The layout as last opened or saved, as a file holds it.
    QByteArray m_savedLayout;
    Kind m_kind = Kind::None;
    Mode m_mode = Mode::None;
    QString m_fileName;
};

// Module label of the designer's error reports.
inline constexpr const char *kReportModifyModule = "frmReportModify";
