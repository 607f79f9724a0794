#include "core/errorhandler.h"

#include "core/afterwrite.h"
#include "core/clock.h"
#include "core/dbfiles.h"
#include "core/heldelsewhere.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/result.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/officerefusals.h"
#include "core/tableschanged.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>
#include <QTextStream>
#include <sqlite3.h>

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
// A failure that comes from the office's circumstances, not from a fault of the program: a live
// file found damaged, an object of the office's own that SQLite cannot read beside the other file
// (ObjectsNamingMain) or that refuses the program's change (OfficeRefusals: a function SQLite
// lacks, a key SQLite cannot check), or another workstation's change of the tables under a save, or
// its work at the same moment on the same rows (HeldElsewhere). Its text says what to do, so it is
// told in a plain message, never as an error report. A damaged file and such an object are also
// kept in the error log, once in each action they refuse, for whoever looks into it later, and so
// is a key's refusal: on SQLite it is a fault of the program after all, told in plain words that
// say so.
struct PlainMessage
{
    QString text;
    bool logged = false;
    Prompter::Icon icon = Prompter::Icon::Critical;
};

std::optional<PlainMessage> plainMessageFor(const ErrorReport &report)
{
    if (report.number == TablesChanged::kNumber && report.description == TablesChanged::text())
        return PlainMessage{report.description};
    if (const auto held = HeldElsewhere::messageFor(report.number, report.description))
        return PlainMessage{held->text,
                            report.number == SqlError::kMissingParent,
                            held->programFault ? Prompter::Icon::Warning
                                               : Prompter::Icon::Information};
    if (report.number == ObjectsNamingMain::kNumber)
        return PlainMessage{report.description, true, Prompter::Icon::Warning};
    if (const auto words = OfficeRefusals::wordsFor(report.description))
        return PlainMessage{*words, true, Prompter::Icon::Warning};
    if (report.number != SQLITE_CORRUPT)
        return std::nullopt;
    const auto damaged = DbFiles::liveFileFoundDamaged();
    if (!damaged || !report.description.contains(DbFiles::damagedMessage(*damaged)))
        return std::nullopt;
    return PlainMessage{DbFiles::damagedMessage(*damaged), true};
}

// One action of the user's (a command, a click, a key) meets a damaged file at every read and
// write it makes: its plain message is told once in it. The action ends with the user's next
// key or click anywhere but in the message itself.
class UserActions : public QObject
{
public:
    static UserActions &watch()
    {
        static QPointer<UserActions> actions;
        if (!actions)
            actions = new UserActions(QCoreApplication::instance());
        return *actions;
    }
    // Tells `text` unless it was told in this action; whether it told it.
    bool tell(const QString &text, Prompter::Icon icon = Prompter::Icon::Critical)
    {
        if (m_told.contains(text))
            return false;
        m_told.insert(text);
        const QScopedValueRollback telling(m_telling, true);
        prompter().inform(text, icon);
        return true;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (!m_telling)
                m_told.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit UserActions(QObject *application)
        : QObject(application)
    {
        if (application)
            application->installEventFilter(this);
    }

    QSet<QString> m_told;
    bool m_telling = false;
};

void showReport(const ErrorReport &report)
{
    // A plain message meets every statement of the action that touches the same rows or file: it
    // is told once in the action.
    if (const auto plain = plainMessageFor(report)) {
        if (UserActions::watch().tell(plain->text, plain->icon) && plain->logged)
            writeErrorLog(report);
        return;
    }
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

QString errorLogPath()
{
    return DataRoot::path(DataRoot::kLogFolder) + QStringLiteral("/errors.log");
}

void writeErrorLog(const ErrorReport &report, const QString &userEmail, const QString &userMessage)
{
    QString entry = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                    QLatin1Char(' ') + oneLine(describe(report));
    if (!userEmail.isEmpty() || !userMessage.isEmpty())
        entry += QStringLiteral(" | User Email: %1 | User Msg: %2")
                     .arg(oneLine(userEmail), oneLine(userMessage));

    QDir().mkpath(DataRoot::path(DataRoot::kLogFolder));
    QFile log(errorLogPath());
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
