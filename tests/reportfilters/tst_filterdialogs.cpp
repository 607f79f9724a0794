/*
 * Tests the filter dialogs. The pure helpers come first: parsing work-order lists, the keys a box
 * accepts, the state of the service history modes, list version names, and the groups of the
 * equipment list. The FilterDialogs fixture then adds an inactive unit, scans and hour readings,
 * runs each view function, and compares a column of the captured report. Lists padded past the
 * binding limit of a statement must select the same rows as short ones. A last test checks that
 * each list read keeps the query plan of the same statement with its values written out.
 */
#include "filterfixture.h"

#include "reportfilters/filterdialogs.h"
#include "support/queryplans.h"

#include <gtest/gtest.h>

namespace {

// A list box's items followed by 260,000 numbers that name nothing: past what one statement binds
// on either engine (65,535 values on the server, 250,000 in SQLite as many systems build it).
QString pastABound(const char *items)
{
    QStringList list{QLatin1String(items)};
    // The padding numbers start at 900000 and run for 260,000 values.
    for (int n = 0; n < 260000; ++n)
        list << QString::number(900000 + n);
    return list.join(QLatin1Char(','));
}

// Ranges keep the order given and are not merged, and a leading space is accepted. An empty piece
// ends the list, so "5,,7" yields only 5. An open range such as "12-" is dropped. Any malformed
// piece makes the whole parse fail with kCorrectParametersMessage.
TEST(WorkOrderList, ItemsBecomeNumbersAndRanges)
{
    using L = QList<WorkOrderRange>;
    const struct
    {
        const char *text;
        bool ok;
        L ranges;
    } cases[] = {
        {"1,21,1-11", true, {{1, 1}, {21, 21}, {1, 11}}},
        {"5,,7", true, {{5, 5}}},
        {"5,", true, {{5, 5}}},
        {"1,12-", true, {{1, 1}}},
        {"12-", true, {}},
        {"3-9", true, {{3, 9}}},
        {" 5", true, {{5, 5}}},
        {"1-5-9", false, {}},
        {"-5", false, {}},
        {"1,a", false, {}},
        {"1;2", false, {}},
    };
    for (const auto &c : cases) {
        const auto parsed = parseWorkOrderList(QLatin1String(c.text));
        ASSERT_EQ(parsed.ok(), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(parsed.value(), c.ranges) << c.text;
        else
            EXPECT_EQ(parsed.error().description, QLatin1String(kCorrectParametersMessage))
                << c.text;
    }
}

// Digits are always accepted. A dash or a comma is accepted only right after a digit, so "1-"
// followed by a comma is refused. Codes 8 and 13 pass, while letters and the space are refused.
TEST(WorkOrderList, DashAndCommaOnlyFollowADigit)
{
    const struct
    {
        const char *text;
        int key;
        bool accepted;
    } cases[] = {
        {"", '-', false},
        {" ", ',', false},
        {"1", '-', true},
        {"1", ',', true},
        {"1-", ',', false},
        {"1,", '-', false},
        {"1,", '5', true},
        {"", '7', true},
        {"1", 'a', false},
        {"1", ' ', false},
        {"1", 8, true},
        {"1", 13, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workOrderKeyAccepted(QLatin1String(c.text), c.key), c.accepted)
            << c.text << " + " << c.key;
}

TEST(FilterDialogModes, GroupingTicksAndListVersions)
{
    const struct
    {
        bool site, crew;
        ServiceHistoryModes want;
    } modes[] = {
        {false, false, {false, true, true, true}},
        {true, false, {true, false, true, false}},
        {false, true, {false, false, false, true}},
    };
    for (const auto &m : modes) {
        const ServiceHistoryModes got = serviceHistoryModeState(m.site, m.crew);
        EXPECT_EQ(got.siteRow, m.want.siteRow);
        EXPECT_EQ(got.unitRow, m.want.unitRow);
        EXPECT_EQ(got.groupOnSiteEnabled, m.want.groupOnSiteEnabled);
        EXPECT_EQ(got.groupOnCrewEnabled, m.want.groupOnCrewEnabled);
    }
    EXPECT_EQ(listVersionOf(QStringLiteral("Version 1")), ListVersion::V1);
    EXPECT_EQ(listVersionOf(QStringLiteral("Version 5")), ListVersion::V5);
    // The name match is case-sensitive: "version 2" in lower case and an empty name both fall to
    // V6.
    EXPECT_EQ(listVersionOf(QStringLiteral("version 2")), ListVersion::V6);
    EXPECT_EQ(listVersionOf(QString()), ListVersion::V6);
    const ListGroups v5 = equipmentListGroups(ListVersion::V5);
    EXPECT_TRUE(v5.site && !v5.type && !v5.groupOnSite);
    const ListGroups v3 = equipmentListGroups(ListVersion::V3);
    EXPECT_TRUE(!v3.site && v3.type && !v3.groupOnSite && v3.inactive);
    EXPECT_FALSE(equipmentListGroups(ListVersion::Landscape).inactive);
}

class FilterDialogs : public FilterTest
{
protected:
    // Unit 3 becomes inactive for the list tests. The scans give unit 1 two days and unit 2 today,
    // and unit 3 is never scanned. The hour readings feed the utilisation report.
    void SetUp() override
    {
        FilterTest::SetUp();
        exec("UPDATE tblEquipment SET Inactive = '1' WHERE EquipmentID = 3", {});
        exec("INSERT INTO tblEquipmentScan (EquipmentID, ScanTime) VALUES (1, '2026-11-01 "
             "08:00:00'), "
             "(1, '2026-12-11 09:00:00'), (2, '2026-12-13 08:00:00')",
             {});
        exec("INSERT INTO tblServiceUsed (EquipmentID, Name, Period) VALUES (1, 'Hours', 'H'), (2, "
             "'Hours', 'H')",
             {});
        exec(
            "INSERT INTO tblEquipmentCount (EquipmentID, CountType, CountValue, ChangeDate) VALUES "
            "(1, 'Hours', 100, '2026-12-01'), (1, 'Hours', 140, '2026-12-05'), (1, 'Hours', 200, "
            "'2026-12-10'), "
            "(2, 'Hours', 10, '2026-12-02'), (2, 'Hours', 30, '2026-12-09')",
            {});
    }
    // Clearing shown and the prompts makes the returned column and any messages belong to this one
    // call. The view function's return value is not checked here.
    template <typename Values>
    QStringList view(bool (*viewFunction)(const Values &), const Values &values, const char *column)
    {
        shown.clear();
        prompts().clear();
        viewFunction(values);
        return shownColumn(column);
    }
};

TEST_F(FilterDialogs, UtilisationModes)
{
    const QDate dec2(2026, 12, 2), dec5(2026, 12, 5), dec10(2026, 12, 10);
    // Individual: from the day before the chosen start.
    EXPECT_EQ(view(&viewUtilization,
                   UtilizationValues{true, {}, {}, QStringLiteral("101"), dec5, dec10},
                   "ChangeDate"),
              (QStringList{"2026-12-05", "2026-12-10"}));
    // Starting on the 2nd means the day before is the 1st, so the 100-hour reading of the 1st is
    // shown as well.
    EXPECT_EQ(view(&viewUtilization,
                   UtilizationValues{true, {}, {}, QStringLiteral("101"), dec2, dec10},
                   "ChangeDate"),
              (QStringList{"2026-12-01", "2026-12-05", "2026-12-10"}));
    // A unit box holding only blanks in individual mode shows nothing and gives the choose-unit
    // message.
    EXPECT_EQ(view(&viewUtilization,
                   UtilizationValues{
                       true, QStringLiteral("Truck"), {}, QStringLiteral("  "), dec2, dec10},
                   "UnitNo"),
              QStringList());
    EXPECT_EQ(prompts().texts(), QStringList{QLatin1String(kChooseUnitMessage)});
    // Group: types and crews; the unit box is not read.
    const QDate dec1(2026, 12, 1);
    EXPECT_EQ(view(&viewUtilization,
                   UtilizationValues{false, {}, {}, QStringLiteral("101"), dec1, dec10},
                   "UnitNo"),
              (QStringList{"101", "102"}));
    EXPECT_EQ(view(&viewUtilization,
                   UtilizationValues{
                       false, QStringLiteral("Truck"), QStringLiteral("20"), {}, dec1, dec10},
                   "UnitNo"),
              QStringList{"102"});
    // A crew item that is not a number: the report asks whether to show every unit.
    prompts().queueAnswer(Prompter::Answer::No);
    EXPECT_EQ(view(&viewUtilization,
                   UtilizationValues{false, {}, QStringLiteral("1,,2"), {}, dec1, dec10},
                   "UnitNo"),
              QStringList());
    EXPECT_EQ(prompts().messages().size(), 1);
}

TEST_F(FilterDialogs, ServiceHistoryModes)
{
    const QDate from(2026, 11, 1), to(2026, 12, 13);
    // No mode is set, so all three posted lines between the 1st of November and today are shown,
    // two of them for unit 101.
    EXPECT_EQ(
        view(&viewServiceHistory, ServiceHistoryValues{false, false, {}, {}, from, to}, "UnitNo"),
        (QStringList{"101", "101", "102"}));
    // With the site mode off, the site box "Nowhere" is not read, and only the unit box narrows
    // the rows.
    EXPECT_EQ(view(&viewServiceHistory,
                   ServiceHistoryValues{
                       false, false, QStringLiteral("102"), QStringLiteral("Nowhere"), from, to},
                   "UnitNo"),
              QStringList{"102"});
    // With the site mode on, the unit box no longer narrows: 102 is typed, yet both units'
    // November lines show. The end date of the 30th leaves out today's line.
    EXPECT_EQ(view(&viewServiceHistory,
                   ServiceHistoryValues{true,
                                        false,
                                        QStringLiteral("102"),
                                        QStringLiteral("North depot"),
                                        from,
                                        QDate(2026, 11, 30)},
                   "UnitNo"),
              (QStringList{"101", "102"}));
    EXPECT_EQ(view(&viewServiceHistory,
                   ServiceHistoryValues{true,
                                        false,
                                        QStringLiteral("102"),
                                        pastABound("North depot"),
                                        from,
                                        QDate(2026, 11, 30)},
                   "UnitNo"),
              (QStringList{"101", "102"}));
    EXPECT_EQ(view(&viewServiceHistory,
                   ServiceHistoryValues{false, false, pastABound("102"), {}, from, to},
                   "UnitNo"),
              QStringList{"102"});
    // With the crew mode on, neither the unit box nor the site box narrows the rows.
    EXPECT_EQ(view(&viewServiceHistory,
                   ServiceHistoryValues{
                       false, true, QStringLiteral("102"), QStringLiteral("Nowhere"), from, to},
                   "UnitNo"),
              (QStringList{"101", "101", "102"}));
}

TEST_F(FilterDialogs, EquipmentListVersions)
{
    using V = ListVersion;
    const struct
    {
        const char *name;
        EquipmentListValues values;
        QStringList units;
    } cases[] = {
        {"v1 active", {V::V1, {}, {}, {}, false, false}, {"101", "102"}},
        {"v1 all", {V::V1, {}, {}, {}, true, false}, {"101", "102", "103"}},
        {"v1 crew and site", {V::V1, {}, "10,20", "North depot", false, true}, {"101", "102"}},
        {"v2 ignores the site", {V::V2, {}, {}, "Nowhere", false, false}, {"101", "102"}},
        {"v3 type", {V::V3, "Truck", "20", {}, false, false}, {"102"}},
        {"v5 ignores the type",
         {V::V5, "Nothing", {}, "North depot", false, false},
         {"101", "102"}},
        {"landscape keeps inactive units",
         {V::Landscape, {}, {}, {}, false, false},
         {"101", "102", "103"}},
        {"lists past a bound",
         {V::V1, {}, pastABound("10,20"), pastABound("North depot"), false, true},
         {"101", "102"}},
        {"v3 lists past a bound",
         {V::V3, pastABound("Truck"), pastABound("20"), {}, false, false},
         {"102"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(view(&viewEquipmentList, c.values, "UnitNo"), c.units) << c.name;
    // Unit 3 gets a reading, yet the version 6 list below still shows only 101 for type Truck and
    // crew 10.
    exec("INSERT INTO tblEquipmentCount (EquipmentID, CountType, CountValue, ChangeDate) VALUES "
         "(3, 'Hours', 5, '2026-12-01')",
         {});
    EXPECT_EQ(view(&viewEquipmentList,
                   EquipmentListValues{V::V6, "Truck", "10", {}, false, false},
                   "UnitNo"),
              QStringList{"101"});
    EXPECT_EQ(
        view(&viewEquipmentList,
             EquipmentListValues{V::V6, pastABound("Truck"), pastABound("10"), {}, false, false},
             "UnitNo"),
        QStringList{"101"});
}

TEST_F(FilterDialogs, ScanHistory)
{
    const QDate dec11(2026, 12, 11);
    const struct
    {
        const char *name;
        ScanHistoryValues values;
        QStringList rows; // unit and time
    } cases[] = {
        {"one day, the whole day", {true, {}, dec11, dec11, {}, true}, {"101 2026-12-11 09:00:00"}},
        {"latest scan of all time",
         {true, {}, QDate(2026, 11, 1), QDate(2026, 11, 1), {}, true},
         {"101 2026-12-11 09:00:00"}},
        {"some units",
         {true, "102,103", QDate(2026, 11, 1), QDate(2026, 12, 13), {}, true},
         {"102 2026-12-13 08:00:00"}},
        {"units past a bound",
         {true, pastABound("102,103"), QDate(2026, 11, 1), QDate(2026, 12, 13), {}, true},
         {"102 2026-12-13 08:00:00"}},
        {"not scanned in two days, scanned today counts",
         {false, "101", dec11, dec11, {}, true},
         {"103 "}},
        {"not scanned since yesterday",
         {false, {}, dec11, dec11, "1", true},
         {"103 ", "101 2026-11-01 08:00:00", "101 2026-12-11 09:00:00"}},
        {"by unit",
         {false, {}, dec11, dec11, "1", false},
         {"101 2026-11-01 08:00:00", "101 2026-12-11 09:00:00", "103 "}},
        {"999 days", {false, {}, dec11, dec11, "999", true}, {"103 "}},
    };
    for (const auto &c : cases) {
        shown.clear();
        EXPECT_TRUE(viewScanHistory(c.values)) << c.name;
        ASSERT_FALSE(shown.isEmpty()) << c.name;
        QStringList rows;
        const RowSet &data = shown.last().data();
        for (const QVariantList &row : data.rows())
            rows << row.value(data.columnIndex(QStringLiteral("UnitNo"))).toString() +
                        QLatin1Char(' ') +
                        row.value(data.columnIndex(QStringLiteral("ScanTime1"))).toString();
        EXPECT_EQ(rows, c.rows) << c.name;
    }
    shown.clear();
    prompts().clear();
    // A day count of 0 is refused: nothing is shown and only kDaysMessage is given.
    EXPECT_FALSE(
        viewScanHistory(ScanHistoryValues{false, {}, dec11, dec11, QStringLiteral("0"), true}));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(prompts().texts(), QStringList{QLatin1String(kDaysMessage)});
}

TEST_F(FilterDialogs, WorkOrderHistory)
{
    const struct
    {
        const char *name;
        WorkOrderHistoryValues values;
        QStringList workOrders;
    } cases[] = {
        {"everything", {false, {}, {}}, {"501", "502", "503"}},
        {"a range", {false, {}, "501-502"}, {"501", "502"}},
        {"unit and numbers", {false, "102", "501,502"}, {"502"}},
        {"unit and numbers past a bound",
         {false, pastABound("102"), pastABound("501,502")},
         {"502"}},
        {"ranges past a bound", {true, {}, pastABound("501-502,1-9")}, {"501", "502"}},
        {"summary of all", {true, {}, {}}, {"501", "502", "503"}},
        {"summary, open range adds nothing", {true, "101", "12-"}, {"501", "503"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(view(&viewWorkOrderHistory, c.values, "WorkOrderNo"), c.workOrders) << c.name;
    // A malformed list shows no report and gives only the correct-parameters message.
    EXPECT_EQ(view(&viewWorkOrderHistory,
                   WorkOrderHistoryValues{false, {}, QStringLiteral("1-5-9")},
                   "WorkOrderNo"),
              QStringList());
    EXPECT_EQ(prompts().texts(), QStringList{QLatin1String(kCorrectParametersMessage)});
}

} // namespace

namespace {

// A dialog's list of one item is searched by the column's index, as the value written out is, and
// every list read keeps the plan it has with its values written out: no list is read again for
// every posted line. (SQLite's plans; the server's over the tests' few rows are not the fleet's.)
TEST_F(FilterDialogs, ListsKeepThePlansOfTheirValuesWrittenOut)
{
    // The server is skipped because its plans over these few rows would not match the fleet's
    // plans.
    if (testsOnServer())
        GTEST_SKIP() << "the server plans a table of a few rows by scanning it";
    // The fleet statistics make SQLite plan as it would over a full fleet rather than over the few
    // rows of the tests.
    QueryPlans::useFleetStatistics(gcnMain);
    const QDate from(2026, 1, 1), to(2026, 12, 31);
    const struct
    {
        const char *name;
        std::function<void()> show;
        const char *read;  // a table the report's statement reads
        const char *index; // the index a one-item list is searched by; empty: none to use
    } cases[] = {
        {"service history of one unit",
         [&] {
             viewServiceHistory({false, false, QStringLiteral("102"), {}, from, to});
         },
         "tblWOServiceUsedHistory",
         "idx_tblEquipment_UnitNo"},
        {"service history of ten units",
         [&] {
             viewServiceHistory(
                 {false, false, QStringLiteral("1,2,3,4,5,6,7,8,9,102"), {}, from, to});
         },
         "tblWOServiceUsedHistory",
         ""},
        {"work-order history of one unit",
         [] {
             viewWorkOrderHistory({false, QStringLiteral("102"), {}});
         },
         "tblWOServiceUsedHistory",
         "idx_tblEquipment_UnitNo"},
        {"work-order history of one typed work order",
         [] {
             viewWorkOrderHistory({false, {}, QStringLiteral("501")});
         },
         "tblWOServiceUsedHistory",
         ""},
        {"work-order history of ten typed work orders and a range",
         [] {
             viewWorkOrderHistory({false, {}, QStringLiteral("1,3,5,7,9,11,13,15,17,501,600-700")});
         },
         "tblWOServiceUsedHistory",
         ""},
        {"scan history of one unit",
         [&] {
             viewScanHistory({true, QStringLiteral("102"), from, to, {}, true});
         },
         "tblEquipmentScan",
         "idx_tblEquipment_UnitNo"},
        {"equipment list of one type",
         [] {
             viewEquipmentList({ListVersion::V3, QStringLiteral("Truck"), {}, {}, false, false});
         },
         "tblIndicator.ItemName IN",
         ""},
        {"equipment list (version 6) of one type's key",
         [] {
             viewEquipmentList({ListVersion::V6, QStringLiteral("Truck"), {}, {}, false, false});
         },
         "'Equipment Type'",
         ""},
    };
    for (const auto &c : cases) {
        // The statement recorded while the report ran is found by the text named in read. Its plan
        // must equal the plan of the same statement with its values written into the text.
        const QueryPlans::Ran read =
            QueryPlans::statementHolding(QueryPlans::statementsOf(c.show), QLatin1String(c.read));
        const QString plan = QueryPlans::planOf(gcnMain, read);
        EXPECT_EQ(plan, QueryPlans::planOf(gcnMain, QueryPlans::writtenOut(read))) << c.name;
        if (*c.index) {
            EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << c.name << "\n"
                                                               << plan.toStdString();
        }
    }
}

} // namespace
