/*
 * Prepares and runs the benchmark programs: runBenchmarks has generateFleet build or reuse the
 * stored fleet, copies it into a sibling folder ending in "-run", points HARVENLODE_HOME at that
 * copy, calls the caller's setUp and only then hands the command line to Google Benchmark. The
 * stored root lives in one static string that prepareBenchFleet sets and that restoreFile and
 * storedFleetMark read, so both need the fleet prepared first. restoreBenchFleet closes gcnMain
 * and gcnIndicator, copies the stored database files over the working ones and reopens them.
 * BareStatement keeps its own read-only SQLite handle and statement for measuring raw reads.
 */
#include "benchmain.h"

#include "core/allocator.h"
#include "core/database.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

// The stored fleet; the benchmarks run on a working copy of it.
QString &storedFleetRoot()
{
    // Set once by prepareBenchFleet after generation succeeded; every later path to the stored
    // files is built from it.
    static QString root;
    return root;
}

// Copies files and subfolders depth first; the first entry that fails stops the copy with false,
// leaving what was copied so far.
bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The working copy's database file put back as the stored fleet has it, its journal gone.
bool restoreFile(const QString &workPath)
{
    // The WAL and shared-memory files go with the database, so SQLite cannot apply an old journal
    // to the restored file; removing the main file also lets QFile::copy, which never overwrites,
    // write it.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(workPath + QLatin1String(suffix));
    // The file's path relative to DataRoot::root() is looked up under the stored root: for root
    // "/t/f-run" and file "/t/f-run/a.db" the source is "<stored root>/a.db".
    const QString relative = QDir(DataRoot::root()).relativeFilePath(workPath);
    return QFile::copy(storedFleetRoot() + QLatin1Char('/') + relative, workPath);
}

void prepareBenchFleet(const FleetSize &size, double scale)
{
    // The default name carries the scale and the history order, e.g. scale 0.5 gives
    // "harvenlode-bench-fleet-0.5", so fleets of different sizes are stored side by side.
    QString root = qEnvironmentVariable("HARVENLODE_BENCH_DIR");
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/harvenlode-bench-fleet-%1").arg(scale) +
               QLatin1String(size.shuffledHistory ? "-shuffled" : "");
    QElapsedTimer timer;
    timer.start();
    const QString error = generateFleet(root, size);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "fleet generation failed: %s\n", qPrintable(error));
        std::exit(2);
    }
    // What the benchmarks write goes into a copy, so that the stored fleet stays as generated.
    storedFleetRoot() = QDir::cleanPath(root);
    const QString work = storedFleetRoot() + QStringLiteral("-run");
    // The previous run's copy goes first: QFile::copy does not overwrite, and the copy must start
    // as generated.
    QDir(work).removeRecursively();
    if (!copyFolder(storedFleetRoot(), work)) {
        std::fprintf(stderr, "the fleet could not be copied to %s\n", qPrintable(work));
        std::exit(2);
    }
    // Replaces the value generateFleet set for the stored fleet, so whatever reads HARVENLODE_HOME
    // from here on works in the copy.
    qputenv("HARVENLODE_HOME", QFile::encodeName(work));
    std::fprintf(stderr,
                 "fleet ready in %s, working copy %s (%lld ms)\n",
                 qPrintable(root),
                 qPrintable(work),
                 timer.elapsed());
}

} // namespace

int runBenchmarks(int argc, char **argv, const std::function<void(const FleetSize &)> &setUp)
{
    Allocator::applyPolicy();
    std::unique_ptr<QCoreApplication> app;
    // Made only when the caller has no application object yet; the unique_ptr destroys it on
    // return.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    const double scale = fleetScaleFromEnvironment();
    const FleetSize size = fleetSizeFromEnvironment();
    prepareBenchFleet(size, scale);
    // setUp runs after the copy is in place, so connections it opens see the working copy.
    setUp(size);
    // Google Benchmark strips its own flags from argc and argv here, after QCoreApplication was
    // given them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gcnMain.close();
    gcnIndicator.close();
    return 0;
}

namespace {

// A benchmark without its fleet measures nothing: a connection that does not open ends the run.
void openOrExit(Connection &connection, const QString &path, const QString &attachPath)
{
    // An open connection is left alone, so calling this again opens only what is closed.
    if (connection.isOpen())
        return;
    const Status opened = connection.open(path, attachPath);
    if (!opened) {
        std::fprintf(stderr, "fleet not opened: %s\n", qPrintable(opened.error().description));
        std::exit(2);
    }
}

} // namespace

void restoreBenchFleet(const benchmark::State &)
{
    // Both close because their files are replaced underneath; only if one was open are they
    // reopened, and then both.
    const bool wasOpen = gcnMain.isOpen() || gcnIndicator.isOpen();
    gcnMain.close();
    gcnIndicator.close();
    // The indicator file is tried only after the main file was put back; either failure ends the
    // run.
    if (!restoreFile(DataRoot::mainDbPath()) || !restoreFile(DataRoot::indicatorDbPath())) {
        std::fprintf(stderr, "the fleet's database files could not be put back\n");
        std::exit(2);
    }
    if (wasOpen)
        openBenchConnections();
}

QString storedFleetMark()
{
    // Stamp and main file are read from the stored fleet, never the working copy; a stamp that
    // cannot be opened contributes no text.
    QFile stamp(storedFleetRoot() + QStringLiteral("/fleet.stamp"));
    const QByteArray generated = stamp.open(QIODevice::ReadOnly) ? stamp.readAll() : QByteArray();
    const QString relative = QDir(DataRoot::root()).relativeFilePath(DataRoot::mainDbPath());
    const QFileInfo main(storedFleetRoot() + QLatin1Char('/') + relative);
    return QStringLiteral("harvenlode fleet %1 %2 %3")
        .arg(QString::fromUtf8(generated))
        .arg(main.size())
        .arg(main.lastModified().toMSecsSinceEpoch());
}

void exitOnBenchFailure(const SqlError &error)
{
    std::fprintf(stderr,
                 "benchmark statement failed: %s\n%s\n",
                 qPrintable(error.description),
                 qPrintable(error.sql));
    std::exit(2);
}

void openBenchConnections()
{
    // Each connection opens its own file and is given the other as its attach path.
    openOrExit(gcnMain, DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    openOrExit(gcnIndicator, DataRoot::indicatorDbPath(), DataRoot::mainDbPath());
}

sqlite3_stmt *barePrepare(sqlite3 *db, const QString &sql)
{
    // release() hands the raw statement to the caller, who must call sqlite3_finalize, as
    // BareStatement and the fleet generator do.
    auto statement = Sql::Statement::prepare(db, sql);
    if (!statement) {
        std::fprintf(stderr,
                     "bare statement refused: %s\n%s\n",
                     qPrintable(statement.error().description),
                     qPrintable(sql));
        std::exit(2);
    }
    return statement.value().release();
}

QList<QByteArray> bareBinds(const QVariantList &values)
{
    QList<QByteArray> binds;
    for (const QVariant &v : values)
        binds << v.toString().toUtf8();
    return binds;
}

double residentMegabytes()
{
    return double(Allocator::residentBytes()) / (1024.0 * 1024.0);
}

// The data root's paths are taken when the object is constructed.
BareStatement::BareStatement(const char *sql)
    : BareStatement(sql, DataRoot::mainDbPath(), DataRoot::indicatorDbPath())
{
}

BareStatement::BareStatement(const char *sql, const QString &mainPath, const QString &indicatorPath)
{
    sqlite3_open_v2(mainPath.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    // The indicator file's tables, as the program's main connection sees them.
    const QByteArray attach =
        "ATTACH DATABASE '" + indicatorPath.toUtf8().replace('\'', "''") + "' AS indicator";
    // Single quotes are doubled so the path stays one SQL literal: a folder it's is written
    // 'it''s'.
    sqlite3_exec(m_db, attach.constData(), nullptr, nullptr, nullptr);
    m_stmt = barePrepare(m_db, QString::fromUtf8(sql));
}

BareStatement::~BareStatement()
{
    // Finalized before the close, since sqlite3_close leaves a connection with unfinalized
    // statements open.
    sqlite3_finalize(m_stmt);
    sqlite3_close(m_db);
}

void BareStatement::exec(const char *sql)
{
    sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

int BareStatement::run(qint64 value)
{
    // Only parameter 1 is bound; stepAll's reset keeps bindings, so the value stays until the next
    // run replaces it.
    sqlite3_bind_int64(m_stmt, 1, value);
    return stepAll();
}

int BareStatement::run(const QList<QByteArray> &texts)
{
    // Parameters 1..n in list order; SQLITE_TRANSIENT makes SQLite copy each text, so the list
    // need not outlive the call.
    for (int i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(
            m_stmt, i + 1, texts.at(i).constData(), int(texts.at(i).size()), SQLITE_TRANSIENT);
    return stepAll();
}

int BareStatement::stepAll()
{
    int rows = 0;
    // Stepping ends at the first result other than SQLITE_ROW, a finished statement or an error
    // alike; the count is the rows read before it.
    while (sqlite3_step(m_stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
            benchmark::DoNotOptimize(sqlite3_column_value(m_stmt, c));
        ++rows;
    }
    // Rewinds for the next run without clearing bindings.
    sqlite3_reset(m_stmt);
    return rows;
}
