#include "core/errorhandler.h"

#include "core/clock.h"
#include "core/paths.h"
#include "core/prompter.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {
ErrorReportWindow &window()
{
    static ErrorReportWindow w;
    return w;
}

QString describe(const ErrorReport &r)
{
    return QStringLiteral("%1 (%2)\nError %3: %4%5")
        .arg(r.module, r.procedure)
        .arg(r.number)
        .arg(r.description)
        .arg(r.line ? QStringLiteral(" (line %1)").arg(r.line) : QString());
}
} // namespace

void setErrorReportWindow(ErrorReportWindow w)
{
    window() = std::move(w);
}

void writeErrorLog(const ErrorReport &report)
{
    const QString folder = DataRoot::path(DataRoot::kLogFolder);
    QDir().mkpath(folder);
    QFile log(folder + QStringLiteral("/errors.log"));
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&log);
    out << Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << ' '
        << describe(report).replace(QLatin1Char('\n'), QLatin1String(" | ")) << '\n';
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
    const ErrorReport report{module, procedure, errorNumber, description, line};
    if (window()) {
        window()(report);
    } else {
        writeErrorLog(report);
        prompter().inform(describe(report), Prompter::Icon::Critical);
    }
    return true;
}
