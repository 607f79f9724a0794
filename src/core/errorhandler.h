#pragma once

#include <QString>
#include <functional>

struct SqlError;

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
// number is handed to the installed report window and returns true when it closes; raised while
// a write transaction is open, it is kept until the outermost write scope has ended (the window
// waits for a person) and true is returned at once. An error raised while the report window is
// already open (inside the window itself, or by something it calls) is written to the error log
// instead: a second report window never opens.
bool HandleError(const QString &module,
                 const QString &procedure,
                 int &errorNumber,
                 const QString &description,
                 const QString &unused = {},
                 int line = 0);

// Hands a failed database or file step to HandleError under its own number and description.
bool HandleError(const QString &module, const QString &procedure, const SqlError &error);

// The report window (or, in tests, a recorder). Without one, the report is written to the log
// file of the data root and told through the prompter.
using ErrorReportWindow = std::function<void(const ErrorReport &)>;
void setErrorReportWindow(ErrorReportWindow window);

// Log/errors.log of the data root.
QString errorLogPath();

// Appends a report, with what the user typed about it, to Log/errors.log of the data root; used
// wherever no window may be shown and no table can be written. When even the log cannot be
// written the report goes to the program's standard error.
void writeErrorLog(const ErrorReport &report,
                   const QString &userEmail = {},
                   const QString &userMessage = {});
