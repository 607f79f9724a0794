#include "core/paths.h"
#include "core/setup.h"

#include <QCoreApplication>
#include <cstdio>

// harvenlode-setup: prepares the data root ($HARVENLODE_HOME, else ~/.local/share/Harvenlode)
// and creates a new database there when none exists. Running it again changes nothing but the
// recorded version.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString error = SetUpInstallation(QStringLiteral(HARVENLODE_VERSION));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "harvenlode-setup: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Harvenlode data root ready: %s\n", qPrintable(DataRoot::root()));
    return 0;
}
