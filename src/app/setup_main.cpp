#include "admin/setup.h"
#include "core/database.h"
#include "core/datarootlock.h"
#include "core/dbfiles.h"
#include "core/paths.h"
#include "reports/reportprocedure.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// One line typed on the terminal without showing it; no value at the end of input.
std::optional<QString> readHidden(const char *prompt)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    termios saved{};
    const bool hidden = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    if (hidden)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stdout);
    if (!read)
        return std::nullopt;
    return QString::fromStdString(line);
}

// Asks on the terminal until the password is given twice alike; nobody is asked without one.
std::optional<QString> askOnTerminal()
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::puts("Setting the password of the administrator (user \"admin\").");
    for (;;) {
        const auto first = readHidden("New administrator password: ");
        if (!first)
            return std::nullopt;
        if (first->isEmpty()) {
            std::puts("The password must not be empty.");
            continue;
        }
        const auto second = readHidden("The same password again: ");
        if (!second)
            return std::nullopt;
        if (*first == *second)
            return first;
        std::puts("The two passwords differ; please start again.");
    }
}

QString setUpAdministrator(AdminPasswordMode mode)
{
    Status opened = openConnections();
    if (!opened)
        return opened.error().description;
    const auto outcome = setUpAdministratorPassword(askOnTerminal, mode);
    gcnMain.close();
    gcnIndicator.close();
    if (!outcome)
        return outcome.error().description;
    if (outcome.value() == AdminPassword::Set)
        std::puts("The administrator's password is set.");
    else if (outcome.value() == AdminPassword::NotSet)
        std::printf("The administrator has no password: nobody can log in as \"admin\" until "
                    "harvenlode-setup is run in a terminal or with %s set.\n",
                    kAdminPasswordVariable);
    return {};
}

// harvenlode-setup --restore-backup FILE: only the restore, on the data root held alone.
int restoreBackup(const QString &backup)
{
    QString error = DataRoot::layOut();
    if (error.isEmpty() && !DataRootLock::tryExclusive())
        error = QLatin1String(kDataRootInUseMessage);
    QString told;
    if (error.isEmpty())
        error = restoreBackupInstallation(backup, &told);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "harvenlode-setup: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(told));
    return 0;
}

} // namespace

// harvenlode-setup [--reset-admin-password] [--move-sqlite-data]: prepares the data root
// ($HARVENLODE_HOME, else ~/.local/share/Harvenlode), creates a new database there when none
// exists, places this release's change script, report layouts ("Reports"; "Custom Reports" is
// left alone) and documents, and sets the administrator's first password. Running it again changes
// nothing but the recorded version, the change script, the shipped layouts and documents; the
// administrator's password is replaced only with --reset-admin-password. With
// --move-sqlite-data (engine PostgreSQL) the data root's SQLite database is moved into the
// server database (moveSqliteInstallation). harvenlode-setup --restore-backup FILE restores a
// backup file into the SQLite database and does nothing else (restoreBackupInstallation): the way
// back from a damaged database that the program refuses to open.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String(DbFiles::kRestoreBackupOption)) {
        if (arguments.size() != 2) {
            std::fprintf(
                stderr, "usage: harvenlode-setup %s FILE\n", DbFiles::kRestoreBackupOption);
            return 2;
        }
        return restoreBackup(arguments.at(1));
    }
    const bool reset = arguments.contains(QLatin1String(kResetAdminPasswordOption));
    const bool move = arguments.contains(QLatin1String(kMoveSqliteDataOption));
    if (arguments.size() > (reset ? 1 : 0) + (move ? 1 : 0)) {
        std::fprintf(stderr,
                     "usage: harvenlode-setup [%s] [%s]\n       harvenlode-setup %s FILE\n",
                     kResetAdminPasswordOption,
                     kMoveSqliteDataOption,
                     DbFiles::kRestoreBackupOption);
        return 2;
    }
    // Held for the whole run: no program starts on the data root while set-up works on it.
    QString error = DataRoot::layOut();
    if (error.isEmpty() && !DataRootLock::tryExclusive())
        error = QLatin1String(kDataRootInUseMessage);
    QStringList setAside;
    if (error.isEmpty())
        error = setUpInstallation(QStringLiteral(HARVENLODE_VERSION), &setAside);
    for (const QString &told : setAside)
        std::printf("%s\n\n", qPrintable(told));
    QString moved;
    if (error.isEmpty() && move)
        error = moveSqliteInstallation(&moved);
    if (!moved.isEmpty())
        std::printf("%s\n", qPrintable(moved));
    if (error.isEmpty())
        error = installChangeScript();
    if (error.isEmpty())
        error = installReportLayouts();
    if (error.isEmpty())
        error = installDocuments();
    if (error.isEmpty())
        error = setUpAdministrator(reset ? AdminPasswordMode::Reset : AdminPasswordMode::FirstOnly);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "harvenlode-setup: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Harvenlode data root ready: %s\n", qPrintable(DataRoot::root()));
    return 0;
}
