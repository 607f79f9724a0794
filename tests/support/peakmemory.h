#pragma once

#include <QFile>
#include <gtest/gtest.h>

// Whether the process's peak is the run's own: AddressSanitizer keeps freed blocks in its
// quarantine, so there the peak also holds what the run gave back (the check is made in the
// normal build).
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kPeakIsTheRuns = false;
#else
inline constexpr bool kPeakIsTheRuns = true;
#endif

// The most memory this process has held in RAM since the last resetPeakMemory() (Linux).
inline qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

inline void resetPeakMemory()
{
    QFile counts(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(counts.open(QIODevice::WriteOnly));
    ASSERT_EQ(counts.write("5"), 1);
}
