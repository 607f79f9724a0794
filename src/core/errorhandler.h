#pragma once

#include <QString>
#include <functional>

// One trapped error, as the error report shows it.
struct ErrorReport
{
    QString module;
    QString procedure;
    int number = 0;
    QString description;
    int line = 0;
};

// The central error handler. Number 0 is no error: returns false and shows nothing. Any other
// number is handed to the installed report window and returns true when it closes.
bool HandleError(const QString &module,
                 const QString &procedure,
                 int &errorNumber,
                 const QString &description,
                 const QString &unused = {},
                 int line = 0);

// The report window (or, in tests, a recorder). Without one, the report is written to the log
// file of the data root and told through the prompter.
using ErrorReportWindow = std::function<void(const ErrorReport &)>;
void setErrorReportWindow(ErrorReportWindow window);

// Appends a report to Log/errors.log of the data root; used wherever no window may be shown.
void writeErrorLog(const ErrorReport &report);
