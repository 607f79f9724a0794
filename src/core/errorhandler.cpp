#include "core/errorhandler.h"

#include "core/afterwrite.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/result.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QScopedValueRollback>
#include <QTextStream>

namespace {
ErrorReportWindow &window()
{
    static ErrorReportWindow w;
    return w;
}

// True while the report window shows a report.
bool &reporting()
{
    static bool r = false;
    return r;
}

QString describe(const ErrorReport &r)
{
    return QStringLiteral("%1 (%2)\nError %3: %4%5")
        .arg(r.module, r.procedure)
        .arg(r.number)
        .arg(r.description)
        .arg(r.line ? QStringLiteral(" (line %1)").arg(r.line) : QString());
}

// One log line per report: line breaks inside the texts would split it.
QString oneLine(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String(" | "))
        .replace(QLatin1Char('\n'), QLatin1String(" | "))
        .replace(QLatin1Char('\r'), QLatin1String(" | "));
}
void showReport(const ErrorReport &report)
{
    if (reporting()) {
        writeErrorLog(report);
        return;
    }
    if (window()) {
        QScopedValueRollback<bool> guard(reporting(), true);
        window()(report);
    } else {
        writeErrorLog(report);
        prompter().inform(describe(report), Prompter::Icon::Critical);
    }
}
} // namespace

void setErrorReportWindow(ErrorReportWindow w)
{
    window() = std::move(w);
}

void writeErrorLog(const ErrorReport &report, const QString &userEmail, const QString &userMessage)
{
    QString entry = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                    QLatin1Char(' ') + oneLine(describe(report));
    if (!userEmail.isEmpty() || !userMessage.isEmpty())
        entry += QStringLiteral(" | User Email: %1 | User Msg: %2")
                     .arg(oneLine(userEmail), oneLine(userMessage));

    const QString folder = DataRoot::path(DataRoot::kLogFolder);
    QDir().mkpath(folder);
    QFile log(folder + QStringLiteral("/errors.log"));
    if (!log.open(QIODevice::Append | QIODevice::Text)) {
        qWarning().noquote() << "Harvenlode error report:" << entry;
        return;
    }
    QTextStream out(&log);
    out << entry << '\n';
}

bool HandleError(const QString &module,
                 const QString &procedure,
                 int &errorNumber,
                 const QString &description,
                 const QString &,
                 int line)
{
    if (errorNumber == 0)
        return false;
    showAfterWrite([report = ErrorReport{module, procedure, errorNumber, description, line}] {
        showReport(report);
    });
    return true;
}

bool HandleError(const QString &module, const QString &procedure, const SqlError &error)
{
    int number = error.number;
    return HandleError(module, procedure, number, error.description);
}
