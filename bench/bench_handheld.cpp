// The handheld exchange over the fleet: the export against its bare statements, and the import
// of a 10,000-record return file against the same bound statements run bare in one transaction.

#include "benchmain.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "handheld/handheldexport.h"
#include "handheld/handheldimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
FleetSize g_size;

class SilentPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override { return Answer::Ok; }
};

// The nine sections read and the document made and written.
void BM_Export(benchmark::State &state)
{
    openBenchConnections();
    Clock::set([] { return kNow; });
    for (auto _ : state) {
        if (HandheldExport::exportFile().outcome != HandheldExport::Outcome::Written)
            state.SkipWithError("export failed");
    }
    state.counters["bytes"] = double(QFileInfo(HandheldExport::exportPath()).size());
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

// The export's statements through SQLite itself, every row and column read.
void BM_Export_Bare(benchmark::State &state)
{
    std::vector<std::unique_ptr<BareStatement>> statements;
    QList<QByteArray> sql;
    for (const QString &s : HandheldExport::statements())
        sql << s.toUtf8();
    for (const QByteArray &s : sql)
        statements.push_back(std::make_unique<BareStatement>(s.constData()));
    const QByteArray cutOff = kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    for (auto _ : state) {
        int rows = 0;
        for (size_t i = 0; i < statements.size(); ++i)
            rows += statements[i]->run(sql.at(int(i)).contains('?') ? QList<QByteArray>{cutOff} : QList<QByteArray>{});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_Export_Bare)->Unit(benchmark::kMillisecond);

// One return record of the benchmark file: 4 in 10 change a part's stock (up, then down again),
// 3 set a unit's bar code to what it is, 3 are scans.
struct Change
{
    int kind; // 0 stock, 1 bar code, 2 scan
    qint64 unit;
    QByteArray part;
    int amount;
};

QList<Change> changes()
{
    QList<Change> out;
    for (int i = 0; i < 10000; ++i) {
        const int kind = i % 10 < 4 ? 0 : (i % 10 < 7 ? 1 : 2);
        const qint64 unit = 1 + i % g_size.units;
        out.append({kind, unit, "P" + QByteArray::number(100001 + i % g_size.parts), (i / 10) % 2 ? -1 : 1});
    }
    return out;
}

QByteArray returnFile(const QList<Change> &list)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Data>\n";
    for (const Change &c : list) {
        const QByteArray unit = QByteArray::number(c.unit);
        const QByteArray barCode = "EQ" + unit.rightJustified(6, '0');
        if (c.kind == 0)
            xml += "<RecordPart><t>tblPart</t><k>PartID</k><v>" + c.part + "</v><x/><c>Quantity</c><x/><a>"
                   + QByteArray::number(c.amount) + "</a></RecordPart>\n";
        else if (c.kind == 1)
            xml += "<Record><t>tblEquipment</t><k>EquipmentID</k><v>" + unit + "</v><y>N</y><c>Bar_Code</c>"
                   "<y>T</y><a>" + barCode + "</a></Record>\n";
        else
            xml += "<RecordScanEquipment><s>OK</s><w>11/30/2026 10:15:00</w><u>" + unit
                   + "</u></RecordScanEquipment>\n";
    }
    return xml + "</Data>\n";
}

void put(const QString &name, const QByteArray &bytes)
{
    QFile f(QDir(HandheldImport::importFolder()).filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

void BM_Import(benchmark::State &state)
{
    openBenchConnections();
    installPrompter(std::make_unique<SilentPrompter>());
    QDir().mkpath(HandheldImport::importFolder());
    const QByteArray file = returnFile(changes());
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new name each time: a file imported before is known and skipped.
        put(QStringLiteral("Sy%1-%2.xml").arg(QDateTime::currentMSecsSinceEpoch()).arg(++n), file);
        put(QLatin1String(HandheldImport::kReadyMarker), {});
        state.ResumeTiming();
        if (!HandheldImport::Importdata())
            state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_Import_Bare(benchmark::State &state)
{
    const QList<Change> list = changes();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    const auto prepare = [db](const char *sql) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    };
    sqlite3_stmt *stock = prepare("UPDATE tblPart SET Quantity = Quantity + ? WHERE PartID = ?");
    sqlite3_stmt *barCode = prepare("UPDATE tblEquipment SET Bar_Code = ? WHERE EquipmentID = ?");
    sqlite3_stmt *scan = prepare("INSERT INTO tblEquipmentScan (EquipmentID, ScanTime, ScanStatus) VALUES (?, ?, ?)");
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const Change &c : list) {
            sqlite3_stmt *s = c.kind == 0 ? stock : (c.kind == 1 ? barCode : scan);
            if (c.kind == 0) {
                sqlite3_bind_double(s, 1, c.amount);
                sqlite3_bind_text(s, 2, c.part.constData(), int(c.part.size()), SQLITE_TRANSIENT);
            } else if (c.kind == 1) {
                const QByteArray code = "EQ" + QByteArray::number(c.unit).rightJustified(6, '0');
                sqlite3_bind_text(s, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(s, 2, c.unit);
            } else {
                sqlite3_bind_int64(s, 1, c.unit);
                sqlite3_bind_text(s, 2, "2026-11-30 10:15:00", -1, SQLITE_STATIC);
                sqlite3_bind_text(s, 3, "OK", -1, SQLITE_STATIC);
            }
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt *s : {stock, barCode, scan})
        sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BM_Import_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [](const FleetSize &size) { g_size = size; });
}
