// The parts over the fleet (20,000 parts, 100,000 work-order part lines): the part screen's
// rows with a part's committed quantity, the picker's list, and a receiving save of 1,000 rows,
// each against its bare statements through SQLite itself on the same file.

#include "benchmain.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "parts/partrecords.h"
#include "parts/partselection.h"
#include "parts/receiving.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
constexpr int kReceipts = 1000;
int g_parts = 0; // the fleet's parts: a small fleet books fewer receipts

int receiptCount()
{
    return qMin(kReceipts, g_parts);
}

// A part that work-order lines ask for.
QByteArray committedPart()
{
    openBenchConnections();
    return Sql::selectValue(
               gcnMain.db(),
               QStringLiteral("SELECT PartID FROM tblWoPartUsed ORDER BY ROWID LIMIT 1"))
        .valueOr({})
        .toString()
        .toUtf8();
}

// What the part screen reads to show a part: every part's number, the part by its number, and
// the part's committed sum.
void BM_PartDisplay(benchmark::State &state)
{
    openBenchConnections();
    const QString part = QString::fromUtf8(committedPart());
    PartSource source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.readKeys());
        benchmark::DoNotOptimize(source.readRow(part));
        benchmark::DoNotOptimize(PartCommited(part));
    }
    state.counters["parts"] = double(source.readKeys().count());
}
BENCHMARK(BM_PartDisplay)->Unit(benchmark::kMillisecond);

void BM_PartDisplay_Bare(benchmark::State &state)
{
    const QByteArray part = committedPart();
    BareStatement numbers("SELECT PartID FROM tblPart ORDER BY PartID");
    BareStatement row("SELECT * FROM tblPart WHERE PartID = ?");
    BareStatement committed("SELECT SUM(QuantityRequired) FROM tblWoPartUsed WHERE PartID = ?");
    for (auto _ : state) {
        benchmark::DoNotOptimize(numbers.run(QList<QByteArray>{}));
        benchmark::DoNotOptimize(row.run(QList<QByteArray>{part}));
        benchmark::DoNotOptimize(committed.run(QList<QByteArray>{part}));
    }
}
BENCHMARK(BM_PartDisplay_Bare)->Unit(benchmark::kMillisecond);

// The committed quantity alone, against the bare sum.
void BM_PartCommitted(benchmark::State &state)
{
    openBenchConnections();
    const QString part = QString::fromUtf8(committedPart());
    for (auto _ : state)
        benchmark::DoNotOptimize(PartCommited(part));
}
BENCHMARK(BM_PartCommitted)->Unit(benchmark::kMicrosecond);

void BM_PartCommitted_Bare(benchmark::State &state)
{
    const QByteArray part = committedPart();
    BareStatement committed("SELECT SUM(QuantityRequired) FROM tblWoPartUsed WHERE PartID = ?");
    for (auto _ : state)
        benchmark::DoNotOptimize(committed.run(QList<QByteArray>{part}));
}
BENCHMARK(BM_PartCommitted_Bare)->Unit(benchmark::kMicrosecond);

// The picker's list of active parts with category and supplier, two parts left out.
void BM_PickerList(benchmark::State &state)
{
    openBenchConnections();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pickerPartList({QStringLiteral("P100001"), QStringLiteral("P100002")}));
}
BENCHMARK(BM_PickerList)->Unit(benchmark::kMillisecond);

void BM_PickerList_Bare(benchmark::State &state)
{
    BareStatement list(
        "SELECT tblPart.PartID, tblPart.Description, tblIndicator.ItemName, tblPart.Quantity, "
        "tblPart.Price, "
        "tblSupplier.Name, tblPart.Inactive, tblPart.SupplierID "
        "FROM tblPart LEFT JOIN tblSupplier ON tblPart.SupplierID = tblSupplier.SupplierID "
        "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID "
        "WHERE tblPart.Inactive = 0 AND UPPER(tblPart.PartID) NOT IN (UPPER(?), UPPER(?)) ORDER BY "
        "tblPart.PartID");
    for (auto _ : state)
        benchmark::DoNotOptimize(list.run(QList<QByteArray>{"P100001", "P100002"}));
}
BENCHMARK(BM_PickerList_Bare)->Unit(benchmark::kMillisecond);

// 1,000 receipts booked in one save; every other run takes them back, so stock stays put.
void BM_ReceivingSave(benchmark::State &state)
{
    openBenchConnections();
    QList<Receipt> receipts;
    for (int i = 1; i <= receiptCount(); ++i)
        receipts.append({QStringLiteral("P%1").arg(100000 + i), 1});
    for (auto _ : state) {
        for (Receipt &r : receipts)
            r.received = -r.received;
        if (!saveReceipts(receipts))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_ReceivingSave)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

void BM_ReceivingSave_Bare(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *update = barePrepare(
        db,
        QStringLiteral("UPDATE tblPart SET Quantity = COALESCE(Quantity, 0) + ? WHERE PartID = ?"));
    std::vector<QByteArray> ids;
    for (int i = 1; i <= receiptCount(); ++i)
        ids.push_back("P" + QByteArray::number(100000 + i));
    double received = 1;
    for (auto _ : state) {
        received = -received;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const QByteArray &id : ids) {
            sqlite3_bind_double(update, 1, received);
            sqlite3_bind_text(update, 2, id.constData(), int(id.size()), SQLITE_STATIC);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_ReceivingSave_Bare)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Clock::set([] { return kNow; });
    return runBenchmarks(argc, argv, [](const FleetSize &size) { g_parts = size.parts; });
}
