#include "support/testinstallation.h"

#include <QCoreApplication>
#include <QTextStream>

// Sets up the installation that every test of a ctest run copies (ctest runs "make FOLDER"
// before the tests and "remove FOLDER" after them), on the engine HARVENLODE_TEST_ENGINE names.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 ||
        (args[1] != QLatin1String("make") && args[1] != QLatin1String("remove"))) {
        QTextStream(stderr) << "usage: " << args.value(0) << " make|remove FOLDER\n";
        return 2;
    }
    // A set-up left by an earlier run that was stopped goes first.
    QString error = TestInstallation::remove(args[2]);
    if (error.isEmpty() && args[1] == QLatin1String("make"))
        error = TestInstallation::make(args[2]);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
