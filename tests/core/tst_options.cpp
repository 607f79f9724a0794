/*
 * Tests options kept in tblSysOption of the gcnIndicator database through SetOption, GetOption and
 * readOptions. A per-machine option is stored under the registry's "GUID" installation id followed
 * by the key, so the fixture stores a fixed 32-character id before each test. The tests cover
 * case-blind keys, reads with a lost, short or unstorable id, writes that outlive a rolled-back
 * transaction, error labels when the database is closed, and default window geometries written in
 * bulk.
 */
#include "core/database.h"
#include "core/paths.h"

#include "core/options.h"
#include "core/registry.h"
#include "core/transaction.h"
#include "support/testdataroot.h"
#include <QFile>

namespace {
// Counts every row, global and per-machine alike, so a test can see how many rows a write added.
int optionRows()
{
    return Sql::selectValue(gcnIndicator.db(), "SELECT count(*) FROM tblSysOption").value().toInt();
}
const QString kGuid = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
} // namespace

class OptionsTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        SetRegistryValue("GUID", kGuid);
    }
};

TEST_F(OptionsTest, RoundTripsOneRowPerKeyWithoutRegardToCase)
{
    EXPECT_EQ(GetOption("NeverWritten", false), "");
    const int before = optionRows();
    SetOption("EqDateTo", "2026-01-01", true);
    // This key differs only in letter case, so it shares the row: the write replaces the value and
    // adds no row.
    SetOption("EqdateTo", "2026-02-02", true);
    EXPECT_EQ(optionRows(), before + 1);
    EXPECT_EQ(GetOption("EqDateTo", true), "2026-02-02");

    SetOption(OptionKey::CompanyName, "O'Brien & Sons", false);
    EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "O'Brien & Sons");
}

TEST_F(OptionsTest, GlobalAndPerMachineKeysAreSeparateRows)
{
    SetOption("frmSupplierLEFT", 100, false);
    SetOption("frmSupplierLEFT", 200, true);
    EXPECT_EQ(GetOption("frmSupplierLEFT", false), "100");
    EXPECT_EQ(GetOption("frmSupplierLEFT", true), "200");
    // The per-machine row's key is the installation id followed by the option name.
    EXPECT_EQ(Sql::selectValue(gcnIndicator.db(),
                               "SELECT itemValue FROM tblSysOption WHERE SysOption = ?",
                               {kGuid + "frmSupplierLEFT"})
                  .value()
                  .toString(),
              "200");
}

// Several options read in one statement give what each read of its own gives, in the keys' order.
TEST_F(OptionsTest, SeveralOptionsReadTogetherAsEachAlone)
{
    SetOption("frmSupplierLEFT", 100, false);
    SetOption("frmSupplierLEFT", 200, true);
    SetOption("EqDateTo", "2026-02-02", true);
    const QStringList keys{"EQDATETO", "NeverWritten", "frmSupplierLEFT"};
    for (const bool perMachine : {false, true}) {
        QStringList alone;
        for (const QString &key : keys)
            alone << GetOption(key, perMachine);
        // readOptions must give, in the keys' order, what separate GetOption calls give, including
        // an empty text for a key never written.
        EXPECT_EQ(readOptions(keys, perMachine).value(), alone) << perMachine;
    }
    EXPECT_EQ(readOptions(keys, true).value(), (QStringList{"2026-02-02", "", "200"}));
}

TEST_F(OptionsTest, GlobalOptionsDoNotDependOnTheInstallationId)
{
    SetOption(OptionKey::SecurityOnOff, "1", false);
    SetOption("frmCrewTOP", 5, true);
    SetRegistryValue("GUID", "");
    // A lost id must not switch log-in off; machine values are simply not found.
    EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "1");
    EXPECT_EQ(GetOption("frmCrewTOP", true), "");
    EXPECT_EQ(GetRegistryValue("GUID"), "") << "reading never renews the id";
}

TEST_F(OptionsTest, AShortInstallationIdIsRenewedOnTheNextWrite)
{
    SetOption("frmCrewTOP", 5, true);
    // A 10-character id counts as short. The next write, here of a global option, stores a new
    // 32-character id, and rows under the old id are no longer read.
    SetRegistryValue("GUID", "0123456789");
    SetOption(OptionKey::CompanyPhone, "555", false);
    const QString renewed = GetRegistryValue("GUID");
    EXPECT_EQ(renewed.size(), 32);
    EXPECT_NE(renewed, kGuid);
    EXPECT_EQ(GetOption("frmCrewTOP", true), "") << "values stored under the old id are not found";
}

TEST_F(OptionsTest, MachineOptionsAreNotWrittenWhileNoInstallationIdCanBeStored)
{
    SetRegistryValue("GUID", "");
    // A settings file that is not INI text is never rewritten, so no id can be stored.
    QFile settings(DataRoot::settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QByteArray("\x00\x01binary", 8));
    settings.close();
    const int before = optionRows();
    // These six per-machine writes add no row and raise the prompt once, while the global write
    // afterwards still adds its row.
    for (int close = 0; close < 3; ++close) {
        SetOption("frmCrewTOP", 5, true);
        SetOption("frmCrewLEFT", 6, true);
    }
    EXPECT_EQ(optionRows(), before);
    ASSERT_EQ(prompts().texts().size(), 1) << "said once";
    EXPECT_TRUE(prompts().texts()[0].contains("cannot be written"))
        << prompts().texts()[0].toStdString();
    SetOption(OptionKey::CompanyName, "global options are still saved", false);
    EXPECT_EQ(optionRows(), before + 1);
}

TEST_F(OptionsTest, AnOptionWriteSurvivesARollbackOfTheDataTransaction)
{
    TransactionScope edit;
    SetOption(OptionKey::ServiceLateRed, 14, false);
    // The option stays written after the data transaction is rolled back.
    edit.rollback();
    EXPECT_EQ(GetOption(OptionKey::ServiceLateRed, false), "14");
}

TEST_F(OptionsTest, FailuresAreReportedWithTheirLabels)
{
    // With the options database closed both calls fail. The write's label names the procedure and
    // the key's stored name, the read's only the procedure, and the read gives an empty text.
    gcnIndicator.close();
    SetOption(OptionKey::CompanyName, "X", false);
    EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "");
    ASSERT_EQ(errors().size(), 2);
    EXPECT_EQ(errors()[0].module, "General Function");
    EXPECT_EQ(errors()[0].procedure, "SetOption - GEN_COMPANY_NAME");
    EXPECT_EQ(errors()[1].procedure, "GetOption");
}

TEST_F(OptionsTest, DefaultWindowGeometriesLeaveOutWhatAWindowDoesNotKeep)
{
    storeDefaultWindowGeometries();
    EXPECT_EQ(GetOption("frmEquipmentWIDTH", true), "11430");
    EXPECT_EQ(GetOption("frmCostCenterLEFT", true), "4200");
    EXPECT_EQ(GetOption("frmMainScreenHEIGHT", true), "11190");
    // Only the keys a window keeps are written, so the main screen has a height but no left
    // position.
    EXPECT_EQ(GetOption("frmMainScreenLEFT", true), "");
}

TEST_F(OptionsTest, DefaultWindowGeometriesAreWrittenInTheirOrder)
{
    const auto written = [] {
        const auto rows = Sql::select(
            gcnIndicator.db(),
            "SELECT SysOption, itemValue FROM tblSysOption WHERE SysOption LIKE ? ORDER BY " +
                TestSql::insertionOrder(),
            {kGuid + "%"});
        QStringList keys;
        for (const QVariantList &row : rows.value().rows())
            keys << row.at(0).toString().mid(kGuid.size()) + "=" + row.at(1).toString();
        return keys;
    };
    storeDefaultWindowGeometries();
    const QStringList keys = written();
    // The checked slices show windows in name order, each with HEIGHT, LEFT, TOP and WIDTH in that
    // order. The filter screen and setup keep only height and width.
    ASSERT_EQ(keys.size(), 90);
    EXPECT_EQ(keys.mid(0, 8),
              QStringList({"frmCostCenterHEIGHT=3825",
                           "frmCostCenterLEFT=4200",
                           "frmCostCenterTOP=3840",
                           "frmCostCenterWIDTH=6945",
                           "frmCountReadingHEIGHT=3345",
                           "frmCountReadingLEFT=2180",
                           "frmCountReadingTOP=1450",
                           "frmCountReadingWIDTH=3825"}));
    EXPECT_EQ(keys.mid(28, 2),
              QStringList({"frmFilterScreenHEIGHT=4590", "frmFilterScreenWIDTH=5940"}));
    EXPECT_EQ(keys.mid(88), QStringList({"frmSetupHEIGHT=6150", "frmSetupWIDTH=7965"}));
    storeDefaultWindowGeometries();
    QStringList again = written();
    QStringList first = keys;
    // Both lists are sorted, so the second run is checked only for the same key=value pairs and
    // not for their order.
    again.sort();
    first.sort();
    EXPECT_EQ(again, first) << "a second run writes the same values again";
}
