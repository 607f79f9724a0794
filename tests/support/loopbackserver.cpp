/*
 * Starts the server program with its error output forwarded, then reads its output lines until one
 * begins "PORT " and returns the number after it; any other line is skipped.
 */
#include "support/loopbackserver.h"

int startLoopbackServer(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return 0;
    while (process.canReadLine() || process.waitForReadyRead(20000)) {
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT "))
            return line.mid(5).toInt();
    }
    return 0;
}
