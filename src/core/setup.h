#pragma once

#include <QString>

// The installation step: lays out the data root, records the installed version in the settings
// file and creates both database files with the full schema when neither exists. An existing
// database is never replaced. Returns an empty text on success, else what went wrong.
QString SetUpInstallation(const QString &installedVersion);
