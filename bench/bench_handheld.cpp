// The handheld exchange over the fleet: the export against its bare statements, and the import
// of a 10,000-record return file against the same bound statements run bare in one transaction.

#include "benchmain.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "handheld/handheldexport.h"
#include "handheld/handheldimport.h"
#include "handheld/returnfile.h"
#include "handheld/tablesimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
FleetSize g_size;

class SilentPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        return Answer::Ok;
    }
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
            rows += statements[i]->run(sql.at(int(i)).contains('?') ? QList<QByteArray>{cutOff}
                                                                    : QList<QByteArray>{});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_Export_Bare)->Unit(benchmark::kMillisecond);

// One return record of the benchmark file: 4 in 10 add one to a part's stock (taking stock away
// is refused where the fleet's posting left it below nothing), 3 set a unit's bar code to what
// it is, 3 are scans.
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
        out.append({kind, unit, "P" + QByteArray::number(100001 + i % g_size.parts), 1});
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
            xml += "<RecordPart><t>tblPart</t><k>PartID</k><v>" + c.part +
                   "</v><x/><c>Quantity</c><x/><a>" + QByteArray::number(c.amount) +
                   "</a></RecordPart>\n";
        else if (c.kind == 1)
            xml += "<Record><t>tblEquipment</t><k>EquipmentID</k><v>" + unit +
                   "</v><y>N</y><c>Bar_Code</c>"
                   "<y>T</y><a>" +
                   barCode + "</a></Record>\n";
        else
            xml += "<RecordScanEquipment><s>OK</s><w>11/30/2026 10:15:00</w><u>" + unit +
                   "</u></RecordScanEquipment>\n";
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
    // Files an earlier run left behind would be read with the new ones.
    QDir(HandheldImport::importFolder()).removeRecursively();
    QDir().mkpath(HandheldImport::importFolder());
    const QByteArray file = returnFile(changes());
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new name and content each time: a file imported before is known and skipped, and
        // one repeating its records under another name is asked about (the silent prompter's
        // answer imports nothing).
        const QString name =
            QStringLiteral("Sy%1-%2.xml").arg(QDateTime::currentMSecsSinceEpoch()).arg(++n);
        put(name, file + "<!-- " + name.toUtf8() + " -->\n");
        put(QLatin1String(HandheldImport::kReadyMarker), {});
        state.ResumeTiming();
        if (!HandheldImport::Importdata())
            state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_Import)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

void BM_Import_Bare(benchmark::State &state)
{
    const QList<Change> list = changes();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    const auto prepare = [db](const char *sql) {
        return barePrepare(db, QString::fromUtf8(sql));
    };
    sqlite3_stmt *stock = prepare("UPDATE tblPart SET Quantity = Quantity + ? WHERE PartID = ?");
    sqlite3_stmt *barCode = prepare("UPDATE tblEquipment SET Bar_Code = ? WHERE EquipmentID = ?");
    sqlite3_stmt *scan = prepare(
        "INSERT INTO tblEquipmentScan (EquipmentID, ScanTime, ScanStatus) VALUES (?, ?, ?)");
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
BENCHMARK(BM_Import_Bare)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

// Reads the benchmark's return file from a file on disk once an iteration: `readOnce` answers
// whether it read the file whole.
template <typename Read> void readReturnFile(benchmark::State &state, Read &&readOnce)
{
    const QString path = QDir::temp().filePath(QStringLiteral("harvenlode-bench-return.xml"));
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(returnFile(changes()));
    }
    for (auto _ : state) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        if (!readOnce(in))
            state.SkipWithError("the file was not read");
    }
    QFile::remove(path);
}

// The import's reading of its file alone: the 10,000 records read into their records and the
// file hashed, as the check phase reads them before it checks anything.
void BM_ReturnFileRead(benchmark::State &state)
{
    readReturnFile(state, [](QFile &in) {
        auto records = ReturnFile::read(in, ReturnFile::workKinds(), qint64(64) << 20);
        return records && records.value().count(QStringLiteral("Record")) == 3000;
    });
}
BENCHMARK(BM_ReturnFileRead)->Unit(benchmark::kMillisecond);

// Qt's XML reader alone through the same file: every token read, nothing kept, nothing hashed.
void BM_ReturnFileRead_QtReader(benchmark::State &state)
{
    readReturnFile(state, [](QFile &in) {
        QXmlStreamReader xml(&in);
        qint64 tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
        return !xml.hasError();
    });
}
BENCHMARK(BM_ReturnFileRead_QtReader)->Unit(benchmark::kMillisecond);

// ---- the second import screen's tables file ----------------------------------------------------

// A file of 10,000 records: 1,500 units, 1,500 readings, 1,000 work orders, 3,000 service lines
// (over the fleet's open lines) with their 6,000 part lines, 3,000 part receipts.
struct TablesFile
{
    QByteArray bytes;
    QList<QVariantList> lines; // NServiceUsedID, WorkOrderNo, ServiceID
    qint64 readingBase = 0;    // the file's first reading; the others follow it
};

TablesFile tablesFile()
{
    openBenchConnections();
    TablesFile out;
    // Readings above every reading stored so far, so that each one is stored.
    const qint64 readingBase = out.readingBase =
        Sql::selectValue(gcnMain.db(),
                         QStringLiteral("SELECT max(CountValue) FROM tblEquipmentCount"))
            .valueOr(0)
            .toLongLong() +
        1;
    out.lines =
        Sql::select(
            gcnMain.db(),
            QStringLiteral("SELECT NServiceUsedID, WorkOrderNo, ServiceID FROM tblWoServiceUsed "
                           "ORDER BY NServiceUsedID"))
            .value()
            .rows();
    QByteArray x = "<?xml version=\"1.0\"?>\n<tables>\n<tblEquipment>\n";
    for (int i = 0; i < 1500; ++i) {
        const QByteArray unit = QByteArray::number(1 + i % g_size.units);
        x += "<record EquipmentID=\"" + unit + "\" CrewID=\"" +
             QByteArray::number(1 + i % g_size.crews) + "\" Equip_BarCode=\"EQ" +
             unit.rightJustified(6, '0') + "\" />\n";
    }
    x += "</tblEquipment>\n<tblWorkorder>\n";
    for (int i = 0; i < 1000; ++i) {
        const QVariantList &line = out.lines.at(i % out.lines.size());
        x += "<record WorkorderNo=\"" + line.at(1).toByteArray() +
             "\" EquipmentID=\"1\" CompletedDate=\"11/30/2026\" />\n";
    }
    x += "</tblWorkorder>\n<tblEquipmentCount>\n";
    for (int i = 0; i < 1500; ++i)
        x += "<record EquipmentID=\"" + QByteArray::number(1 + i % g_size.units) +
             "\" ChangeDate=\"11/30/2026\" CountType=\"Hours\" LastCount=\"0\" CurrentCount=\"" +
             QByteArray::number(readingBase + i) + "\" />\n";
    x += "</tblEquipmentCount>\n<tblServiceUsed>\n";
    for (int i = 0; i < 3000; ++i) {
        const QVariantList &line = out.lines.at(i % out.lines.size());
        x += "<record ServiceUsedID=\"" + line.at(0).toByteArray() + "\" ServiceID=\"" +
             line.at(2).toByteArray() + "\" WorkOrderNo=\"" + line.at(1).toByteArray() +
             "\" Completed=\"Y\" StartTime=\"08:00\" "
             "EndTime=\"09:30\" Mhrs=\"1.5\" Notes=\"done " +
             QByteArray::number(i) + "\" />\n";
    }
    x += "</tblServiceUsed>\n<tblServiceUsedParts>\n";
    for (int i = 0; i < 6000; ++i) {
        const QVariantList &line = out.lines.at((i / 2) % out.lines.size());
        x += "<record ServiceUsedID=\"" + line.at(0).toByteArray() + "\" PartID=\"P" +
             QByteArray::number(100001 + i % g_size.parts) + "\" Used=\"True\" QtyUsed=\"1\" />\n";
    }
    x += "</tblServiceUsedParts>\n<tblParts>\n";
    // Every other receipt takes one back, where the part has one in stock: the import refuses to
    // take stock below nothing, and the fleet has parts with none.
    QHash<QByteArray, double> stock;
    const PackedRows parts =
        Sql::selectPacked(gcnMain.db(), QStringLiteral("SELECT PartID, Quantity FROM tblPart"))
            .value();
    for (int r = 0; r < parts.count(); ++r)
        stock.insert(parts.value(r, 0).toByteArray(), parts.value(r, 1).toDouble());
    for (int i = 0; i < 3000; ++i) {
        const QByteArray part = QByteArray::number(100001 + i % g_size.parts);
        double &onHand = stock["P" + part];
        const bool takeBack = i % 2 && onHand >= 1;
        onHand += takeBack ? -1 : 1;
        x += "<record PartID=\"P" + part + "\" QtyReceived=\"" + QByteArray(takeBack ? "-1" : "1") +
             "\" Part_BarCode=\"PB" + part + "\" />\n";
    }
    out.bytes = x + "</tblParts>\n</tables>\n";
    return out;
}

void BM_TablesImport(benchmark::State &state)
{
    openBenchConnections();
    Clock::set([] { return kNow; });
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray bytes = tablesFile().bytes;
        ++n;
        state.ResumeTiming();
        const auto document = TablesImport::parse(bytes);
        const auto outcome = TablesImport::apply(
            std::get<TablesImport::Document>(document),
            QStringLiteral("bench-%1-%2.xml").arg(QDateTime::currentMSecsSinceEpoch()).arg(n));
        if (outcome.error)
            state.SkipWithError(outcome.error->description.toUtf8().constData());
    }
}
// One iteration a run: the first import dates the fleet's undated meter services, so a second
// one in the same run would find them dated and measure less work.
BENCHMARK(BM_TablesImport)
    ->Iterations(1)
    ->Teardown(restoreBenchFleet)
    ->Unit(benchmark::kMillisecond);

// The updaters' statements bound and run bare in one transaction (without the parse, the
// applied-record bookkeeping and the dating of meter services). With `dated`, for the fair
// comparison, each reading also dates the unit's undated meter services bare: the file's own
// reading values are stored, the services are read with their meter's latest reading and each
// that falls due is updated (every iteration then starts from the generated fleet, as the
// import's single one does).
void tablesImportBare(benchmark::State &state, bool dated)
{
    const TablesFile file = tablesFile();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(
        db,
        ("ATTACH DATABASE '" + DataRoot::indicatorDbPath().toUtf8() + "' AS ind").constData(),
        nullptr,
        nullptr,
        nullptr);
    const auto prepare = [db](const char *sql) {
        return barePrepare(db, QString::fromUtf8(sql));
    };
    const auto run = [](sqlite3_stmt *s, std::initializer_list<QVariant> values) {
        int i = 0;
        for (const QVariant &v : values) {
            ++i;
            if (v.typeId() == QMetaType::QString) {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(s, i, v.toDouble());
            } else {
                sqlite3_bind_int64(s, i, v.toLongLong());
            }
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    };
    sqlite3_stmt *unitExists = prepare("SELECT 1 FROM tblEquipment WHERE EquipmentID = ?");
    sqlite3_stmt *crew = prepare("SELECT CrewNumber, Description FROM tblCrew WHERE CrewID = ?");
    sqlite3_stmt *history = prepare("INSERT INTO tblEquipmentCrewHistory (EquipmentID, CrewNumber, "
                                    "CrewDescription) VALUES (?, ?, ?)");
    sqlite3_stmt *unitCodes =
        prepare("UPDATE tblEquipment SET Bar_Code = '' WHERE EquipmentID <> ? AND Bar_Code = ?");
    sqlite3_stmt *unit =
        prepare("UPDATE tblEquipment SET CrewID = ?, Bar_Code = ? WHERE EquipmentID = ?");
    sqlite3_stmt *highest = prepare(
        "SELECT max(CountValue) FROM tblEquipmentCount WHERE EquipmentID = ? AND CountType = ?");
    sqlite3_stmt *reading = prepare("INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, "
                                    "CountType, CountValue) VALUES (?, ?, ?, ?)");
    sqlite3_stmt *undated =
        prepare("SELECT ServiceUsedID FROM tblServiceUsed WHERE EquipmentID = ? AND Period IN "
                "('C', 'H', 'K', 'I') AND NextScheduledDate IS NULL");
    sqlite3_stmt *undatedWithReading = prepare(
        "SELECT ServiceUsedID, Period, NextScheduledCount, "
        "(SELECT c.CountValue FROM tblEquipmentCount c WHERE c.EquipmentID = "
        "tblServiceUsed.EquipmentID AND c.CountType = CASE tblServiceUsed.Period WHEN 'C' THEN "
        "'Counts' WHEN 'H' THEN 'Hours' WHEN 'K' THEN 'Kilometers' WHEN 'I' THEN 'Miles' END "
        "ORDER BY c.ChangeDate DESC, c.CountValue DESC LIMIT 1), "
        "(SELECT c.ChangeDate FROM tblEquipmentCount c WHERE c.EquipmentID = "
        "tblServiceUsed.EquipmentID AND c.CountType = CASE tblServiceUsed.Period WHEN 'C' THEN "
        "'Counts' WHEN 'H' THEN 'Hours' WHEN 'K' THEN 'Kilometers' WHEN 'I' THEN 'Miles' END "
        "ORDER BY c.ChangeDate DESC, c.CountValue DESC LIMIT 1) "
        "FROM tblServiceUsed WHERE EquipmentID = ? AND Period IN ('C', 'H', 'K', 'I') "
        "AND NextScheduledDate IS NULL");
    sqlite3_stmt *dateService =
        prepare("UPDATE tblServiceUsed SET NextScheduledDate = ? WHERE ServiceUsedID = ?");
    // A meter service (its exact letter) falls due on its latest reading's day once that reading
    // reaches its count.
    const auto dateUndated = [&](qint64 unitId) {
        sqlite3_bind_int64(undatedWithReading, 1, unitId);
        QList<std::pair<qint64, QByteArray>> due;
        while (sqlite3_step(undatedWithReading) == SQLITE_ROW) {
            const auto period =
                reinterpret_cast<const char *>(sqlite3_column_text(undatedWithReading, 1));
            if (sqlite3_column_type(undatedWithReading, 3) == SQLITE_NULL ||
                std::strlen(period) != 1 || !std::strchr("CHKI", period[0]) ||
                sqlite3_column_int64(undatedWithReading, 2) >
                    sqlite3_column_int64(undatedWithReading, 3))
                continue;
            due.append({sqlite3_column_int64(undatedWithReading, 0),
                        QByteArray(reinterpret_cast<const char *>(
                                       sqlite3_column_text(undatedWithReading, 4)))
                            .left(10)});
        }
        sqlite3_reset(undatedWithReading);
        for (const auto &[service, day] : due) {
            sqlite3_bind_text(dateService, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(dateService, 2, service);
            sqlite3_step(dateService);
            sqlite3_reset(dateService);
        }
    };
    sqlite3_stmt *order = prepare("SELECT Complete FROM tblWorkorder WHERE WorkorderNo = ?");
    sqlite3_stmt *complete =
        prepare("UPDATE tblWorkorder SET Complete = 1, CompletedDate = ? WHERE WorkorderNo = ?");
    sqlite3_stmt *line = prepare("UPDATE tblWoServiceUsed SET Completed = 1, StartTime = ?, "
                                 "EndTime = ?, Workhrs = ?, Note = ? "
                                 "WHERE WorkOrderNo = ? AND NServiceUsedID = ? AND ServiceID = ?");
    sqlite3_stmt *partLine = prepare("UPDATE tblWoPartUsed SET Used = 1, QuantityUsed = ? WHERE "
                                     "ServiceUsedID = ? AND PartID = ?");
    sqlite3_stmt *stock = prepare("SELECT Quantity FROM tblPart WHERE PartID = ?");
    sqlite3_stmt *partCodes =
        prepare("UPDATE tblPart SET Bar_Code = '' WHERE PartID <> ? AND Bar_Code = ?");
    sqlite3_stmt *part = prepare("UPDATE tblPart SET Quantity = ?, Bar_Code = ? WHERE PartID = ?");
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < 1500; ++i) {
            const qint64 u = 1 + i % g_size.units;
            const QString code = "EQ" + QString::number(u).rightJustified(6, '0');
            run(unitExists, {u});
            run(crew, {qint64(1 + i % g_size.crews)});
            run(history, {u, QString("1"), QString("North")});
            run(unitCodes, {u, code});
            run(unit, {qint64(1 + i % g_size.crews), code, u});
        }
        for (int i = 0; i < 1000; ++i) {
            const QVariantList &l = file.lines.at(i % file.lines.size());
            run(unitExists, {qint64(1)});
            run(order, {l.at(1).toLongLong()});
            run(complete, {QString("2026-11-30"), l.at(1).toLongLong()});
        }
        for (int i = 0; i < 1500; ++i) {
            const qint64 u = 1 + i % g_size.units;
            run(unitExists, {u});
            run(highest, {u, QString("Hours")});
            if (dated) {
                run(reading, {u, QString("2026-11-30"), QString("Hours"), file.readingBase + i});
                dateUndated(u);
            } else {
                run(reading, {u, QString("2026-11-30"), QString("Hours"), qint64(1)});
                run(undated, {u});
            }
        }
        for (int i = 0; i < 3000; ++i) {
            const QVariantList &l = file.lines.at(i % file.lines.size());
            run(order, {l.at(1).toLongLong()});
            run(line,
                {QString("08:00"),
                 QString("09:30"),
                 QString("01:30"),
                 QString("done"),
                 l.at(1).toLongLong(),
                 l.at(0).toLongLong(),
                 l.at(2).toLongLong()});
            for (int p = 0; p < 2; ++p)
                run(partLine,
                    {1.0,
                     l.at(0).toLongLong(),
                     QString("P%1").arg(100001 + (2 * i + p) % g_size.parts)});
        }
        for (int i = 0; i < 3000; ++i) {
            const QString p = QString("P%1").arg(100001 + i % g_size.parts);
            run(stock, {p});
            run(partCodes, {p, "PB" + p.mid(1)});
            run(part, {double(i % 2 ? -1 : 1), "PB" + p.mid(1), p});
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt *s : {unitExists,
                            crew,
                            history,
                            unitCodes,
                            unit,
                            highest,
                            reading,
                            undated,
                            undatedWithReading,
                            dateService,
                            order,
                            complete,
                            line,
                            partLine,
                            stock,
                            partCodes,
                            part})
        sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_TablesImport_Bare(benchmark::State &state)
{
    tablesImportBare(state, false);
}
// One iteration a run, as the import's: a second one would write over rows the first changed.
BENCHMARK(BM_TablesImport_Bare)
    ->Iterations(1)
    ->Teardown(restoreBenchFleet)
    ->Unit(benchmark::kMillisecond);

void BM_TablesImport_BareDated(benchmark::State &state)
{
    tablesImportBare(state, true);
}
BENCHMARK(BM_TablesImport_BareDated)
    ->Iterations(1)
    ->Teardown(restoreBenchFleet)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [](const FleetSize &size) { g_size = size; });
}
