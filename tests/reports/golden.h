/*
 * Gives the report tests one golden-file check: a dump is either written out as the new golden
 * text or compared line by line with the stored one, and the test then fails listing the lines
 * that differ.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Compares a page-model dump with its golden file in tests/reports/golden. The golden files are
// written only with HARVENLODE_REWRITE_GOLDEN=1; a mismatch lists the lines that differ.
inline void expectGolden(const QString &name, const QString &actual)
{
    const QString path =
        QDir(QStringLiteral(HARVENLODE_GOLDEN_DIR)).filePath(name + QStringLiteral(".txt"));
    // Rewrite mode writes the dump and returns without comparing, so such a run passes whatever
    // the page model now holds.
    if (qEnvironmentVariableIntValue("HARVENLODE_REWRITE_GOLDEN") == 1) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(actual.toUtf8());
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString()
                                              << " (write it with HARVENLODE_REWRITE_GOLDEN=1)";
    const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    if (expected == got)
        return;
    QString diff;
    int shown = 0;
    for (int i = 0; i < qMax(expected.size(), got.size()) && shown < 40; ++i) {
        const QString e = expected.value(i, QStringLiteral("<none>"));
        const QString g = got.value(i, QStringLiteral("<none>"));
        if (e == g)
            continue;
        diff += QStringLiteral("line %1\n- %2\n+ %3\n").arg(i + 1).arg(e, g);
        ++shown;
    }
    ADD_FAILURE() << name.toStdString() << " differs from its golden file (" << expected.size()
                  << " lines, now " << got.size() << "):\n"
                  << diff.toStdString();
}
