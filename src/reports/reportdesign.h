#pragma once

#include "core/result.h"
#include "reports/reportengine.h"

#include <memory>

// One report in the designer, from its entry to its closing: the report being edited, its kind
// and mode, its file name, and the files its saves and its closing write.
//
//   kind           mode     Save writes
//   NewReport      New      "User Defined Reports/<name>.rpt" (the name asked first)
//   NewReport      Modify   "User Defined Reports/@<file>"
//   DefaultReport  Modify   "Custom Reports/@<file>"   (the shipped folder is never written)
//   None           any      nothing: an error report
//
// Closing asks whether to save and then moves the "@" file over its target in one rename, so
// a failure at any point leaves the previous file whole.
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

    // Saves (the window's Save). A new report first asks its name until one is given that can
    // be a file name, and asks before it replaces a report of that name. A failure is handed to
    // the error report and leaves the mode as it was. True when saved.
    bool save();
    // The window's closing: asks whether to save (Cancel: false, the window stays; Yes with a
    // save that fails: false, the window stays with the report), then puts the "@" file in
    // place. True when the window may close.
    bool close();

    // The folder a save of this kind writes to; empty for kind None.
    QString targetFolder() const;

private:
    ReportDesign() = default;
    bool askName();
    bool placeSavedFile() const;

    std::shared_ptr<Report> m_report;
    Kind m_kind = Kind::None;
    Mode m_mode = Mode::None;
    QString m_fileName;
};

// Module label of the designer's error reports.
inline constexpr const char *kReportModifyModule = "frmReportModify";
