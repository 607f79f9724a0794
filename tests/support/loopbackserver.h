#pragma once

#include <QProcess>
#include <QStringList>

// Starts a test's server program (a Python script on the loopback interface) that prints
// "PORT <n>" once it listens. Returns that port, 0 when the program did not start or said none.
int startLoopbackServer(QProcess &process, const QString &program, const QStringList &arguments);
