/*
 * Tests the filter screen's logic. This covers how a box's text splits into values, how a pick
 * merges into a box, the keys a crew box accepts, and what each picker asks for. Built on
 * FilterTest, it then checks that every picker lists its rows less the values already in the box.
 * It checks that each screen report selects the rows its boxes name, and that the result is true
 * only when a report is shown. It ends with the twelve entries and the opening date ranges read
 * from the stored options.
 */
#include "filterfixture.h"

#include "core/options.h"
#include "finders/picklist.h"
#include "reportfilters/filterscreen.h"
#include "reportfilters/filtervalues.h"

#include <gtest/gtest.h>

namespace {

// Splitting on commas keeps the spaces and the empty pieces. A piece that starts or ends with a
// double quote is dropped, so "C\"" goes while "x\"y" stays. Empty text gives no values, but two
// blanks stay as one value.
TEST(FilterValues, ListValuesKeepBlanksEmptyPiecesAndSkipDoubleQuotedOnes)
{
    const struct
    {
        const char *list;
        QStringList values;
    } cases[] = {
        {"001,A-11", {"001", "A-11"}},
        {"001, A-11", {"001", " A-11"}},
        {"A,,B", {"A", "", "B"}},
        {"A,", {"A", ""}},
        {"O'Neil", {"O'Neil"}},
        {"\"A\",B,C\"", {"B"}},
        {"\"A\",\"B\"", {}},
        {"x\"y", {"x\"y"}},
        {"", {}},
        {"  ", {"  "}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListValues(QString::fromUtf8(c.list)), c.values) << c.list;
}

// A box that is empty or only blanks is replaced by the pick. Otherwise the pick is appended after
// a comma, so "A," becomes "A,,B". A blank pick leaves the box unchanged. A single-choice picker
// replaces the box unless the pick is empty.
TEST(FilterValues, APickFillsReplacesOrFollowsTheBoxText)
{
    const struct
    {
        const char *box;
        const char *picked;
        bool single;
        const char *result;
    } cases[] = {
        {"", "B", false, "B"},
        {"  ", "B,C", false, "B,C"},
        {"A", "B", false, "A,B"},
        {"A,", "B", false, "A,,B"},
        {"A", "", false, "A"},
        {"A", "  ", false, "A"},
        {"A", "B", true, "B"},
        {"A", "", true, "A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withPick(QLatin1String(c.box), QLatin1String(c.picked), c.single),
                  QLatin1String(c.result))
            << c.box << " + " << c.picked;
}

TEST(FilterValues, CrewBoxesTakeDigitsCommasBackspaceAndEnter)
{
    for (int code : {int('0'), int('5'), int('9'), int(','), 8, 13})
        EXPECT_TRUE(crewKeyAccepted(code)) << code;
    for (int code : {'a', 'Z', ' ', '-', '.', '\'', '"', ';'})
        EXPECT_FALSE(crewKeyAccepted(code)) << code;
}

TEST(FilterValues, ThePickerLeavesOutWhatTheBoxHolds)
{
    const ValuePicker *units = findValuePicker(QStringLiteral("cmdUnitNo"));
    ASSERT_TRUE(units);
    EXPECT_EQ(pickerRequest(*units, QStringLiteral("   ")).excludedValues, QVariantList());
    // The exclusions follow ListValues: the quoted "x" is dropped and " A-11" keeps its leading
    // space.
    const PickListRequest r = pickerRequest(*units, QStringLiteral("001, A-11,\"x\""));
    EXPECT_EQ(r.excludeColumn, QStringLiteral("UnitNo"));
    EXPECT_EQ(r.excludedValues, (QVariantList{QStringLiteral("001"), QStringLiteral(" A-11")}));
    EXPECT_EQ(r.labelCaption, QStringLiteral(" UnitNo/Equipment Name"));
    const PickListRequest crews =
        pickerRequest(*findValuePicker(QStringLiteral("cmdCrewNo")), QStringLiteral("1,,2"));
    // An empty piece is excluded as a null QString between the two crews.
    EXPECT_EQ(crews.excludedValues,
              (QVariantList{QStringLiteral("1"), QString(), QStringLiteral("2")}));
    EXPECT_EQ(crews.firstType, QStringLiteral("Int"));
    EXPECT_FALSE(findValuePicker(QStringLiteral("cmdNothing")));
    EXPECT_TRUE(findValuePicker(QStringLiteral("cmdEQUTUnit"))->singleChoice);
}

using FilterPickers = FilterTest;

TEST_F(FilterPickers, EveryPickerListsItsRowsLessTheBoxValues)
{
    // Unit 2 gets two hour-period services and unit 1 a monthly one; cmdEQUTUnit then lists 102
    // just once.
    exec("INSERT INTO tblServiceUsed (EquipmentID, Name, Period) VALUES (2, 'Hours service', 'H'), "
         "(2, 'Second hours service', 'H'), (1, 'Monthly', 'M')",
         {});
    const struct
    {
        const char *button;
        const char *box;
        QStringList listed; // first column, sorted
    } cases[] = {
        {"cmdUnitNo", "101", {"102", "103"}},
        {"cmdSHUnitNo", "", {"101", "102", "103"}},
        {"cmdEquipmentName", "Dump truck, Bare unit", {"Bare unit", "Loader 'B'"}},
        {"cmdCrewNo", "10", {"20"}},
        {"cmdCrew", "1,,2", {"10", "20"}},
        {"cmdSupplier", "o'neil", {"Davrin"}},
        {"cmdPartCategory", "", {"Brakes", "Filters"}},
        {"cmdIPU", "F-100", {"B-220", "X-1"}},
        {"cmdEQUTType", "", {"Truck"}},
        {"cmdSite", "", {"North depot"}},
        {"cmdEQUTUnit", "", {"102"}},
    };
    for (const auto &c : cases) {
        const ValuePicker *picker = findValuePicker(QLatin1String(c.button));
        ASSERT_TRUE(picker) << c.button;
        auto loaded = loadPickList(pickerRequest(*picker, QLatin1String(c.box)));
        ASSERT_TRUE(loaded.ok()) << c.button << ": " << loaded.error().description.toStdString();
        EXPECT_FALSE(loaded.value().filterFailed) << c.button;
        QStringList listed;
        for (const QVariantList &row : loaded.value().rows.rows())
            listed << row.value(0).toString();
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed) << c.button;
    }
}

using FilterScreenLogic = FilterTest;

TEST_F(FilterScreenLogic, EachPageSelectsTheRowsItsBoxesName)
{
    exec("UPDATE tblEquipment SET Inactive = '1' WHERE EquipmentID = 3", {});
    using R = FilterReport;
    const struct
    {
        const char *name;
        R report;
        std::function<void(FilterScreenValues &)> fill;
        const char *column;
        QStringList rows; // empty: no report shown
    } cases[] = {
        {"details, active only", R::EquipmentDetails, [](auto &) {}, "UnitNo", {"101", "102"}},
        {"details, inactive too",
         R::EquipmentDetails,
         [](auto &v) { v.showInactive = true; },
         "UnitNo",
         {"101", "102", "103"}},
        {"details, two units",
         R::EquipmentDetails,
         [](auto &v) {
             v.unitNo = "101,103";
             v.showInactive = true;
         },
         "UnitNo",
         {"101", "103"}},
        {"details, blank after comma",
         R::EquipmentDetails,
         [](auto &v) { v.unitNo = "101, 102"; },
         "UnitNo",
         {"101"}},
        {"details, only quoted values",
         R::EquipmentDetails,
         [](auto &v) { v.unitNo = "\"101\""; },
         "UnitNo",
         {}},
        {"inspection, both ends inclusive",
         R::InspectionDateReading,
         [](auto &v) {
             v.from = QDate(2026, 1, 10);
             v.to = QDate(2026, 6, 30);
         },
         "UnitNo",
         {"101", "102"}},
        {"inspection, from a day later",
         R::InspectionDateReading,
         [](auto &v) {
             v.from = QDate(2026, 1, 11);
             v.to = QDate(2026, 6, 30);
         },
         "UnitNo",
         {"102"}},
        {"licence",
         R::LicenseDateReading,
         [](auto &v) {
             v.from = QDate(2027, 1, 1);
             v.to = QDate(2027, 12, 31);
         },
         "UnitNo",
         {"102"}},
        {"inventory, active", R::InventoryDetails, [](auto &) {}, "PartID", {"B-220", "F-100"}},
        {"inventory, inactive",
         R::InventoryDetails,
         [](auto &v) { v.inactive = "Yes"; },
         "PartID",
         {"X-1"}},
        {"inventory, empty combo",
         R::InventoryDetails,
         [](auto &v) { v.inactive = ""; },
         "PartID",
         {"B-220", "F-100"}},
        {"inventory, category and supplier",
         R::InventoryDetails,
         [](auto &v) {
             v.partCategory = "Filters,Brakes";
             v.supplier = "O'Neil";
         },
         "PartID",
         {"B-220"}},
        {"reorder, posted services", R::InventoryReorder, [](auto &) {}, "PartID", {"F-100"}},
        {"reorder, with work orders",
         R::InventoryReorder,
         [](auto &v) { v.postedServices = false; },
         "PartID",
         {"B-220", "F-100"}},
        {"reorder, supplier",
         R::InventoryReorder,
         [](auto &v) {
             v.postedServices = false;
             // The trailing comma adds an empty piece, which selects nothing extra.
             v.supplierIn = "O'Neil,";
         },
         "PartID",
         {"B-220"}},
        {"crew history, crew",
         R::EquipmentCrewHistory,
         [](auto &v) { v.crewNo = "10"; },
         "UnitNo",
         {"101", "102"}},
        {"crew history, name and crew",
         R::EquipmentCrewHistory,
         [](auto &v) {
             v.equipment = "Loader 'B'";
             v.crewNo = "20,,";
         },
         "UnitNo",
         {"102"}},
        {"part usage, nothing attached to the part",
         R::InventoryPartUsage,
         [](auto &v) { v.partIPU = "X-1"; },
         "PartID",
         {}},
        {"part history, first half of November",
         R::InventoryPartHistory,
         [](auto &v) {
             v.from = QDate(2026, 11, 1);
             v.to = QDate(2026, 11, 14);
         },
         "PartID",
         {"F-100"}},
        {"part history by date, one part",
         R::InventoryPartHistory,
         [](auto &v) {
             v.from = QDate(2026, 11, 1);
             v.to = QDate(2026, 12, 31);
             v.partH = "B-220";
             v.sortByDate = true;
         },
         "PartID",
         {"B-220"}},
        {"part history summary",
         R::InventoryPartHistory,
         [](auto &v) {
             v.from = QDate(2026, 1, 1);
             v.to = QDate(2026, 12, 31);
             v.summary = true;
         },
         "PartID",
         {"B-220", "F-100"}},
        {"service times, to today",
         R::ServiceHistoryTimes,
         [](auto &v) {
             v.from = QDate(2026, 11, 1);
             v.to = QDate(2026, 12, 13);
         },
         "UnitNo",
         {"101", "101", "102"}},
        {"service times by date, one unit",
         R::ServiceHistoryTimes,
         [](auto &v) {
             v.from = QDate(2026, 11, 1);
             v.to = QDate(2026, 12, 13);
             v.shEquipment = "Loader 'B'";
             v.sortByEquipment = false;
         },
         "UnitNo",
         {"102"}},
        {"upcoming, this month",
         R::InventoryOrderUpcoming,
         [](auto &v) {
             v.from = QDate(2026, 12, 13);
             v.to = QDate(2026, 12, 31);
         },
         "PartID",
         {"F-100"}},
        {"upcoming, supplier",
         R::InventoryOrderUpcoming,
         [](auto &v) {
             v.from = QDate(2026, 1, 1);
             v.to = QDate(2027, 12, 31);
             v.invSupplier = "O'Neil";
         },
         "PartID",
         {"B-220"}},
    };
    for (const auto &c : cases) {
        shown.clear();
        prompts().clear();
        FilterScreenValues values;
        c.fill(values);
        const bool result = viewFilterReport(c.report, values);
        EXPECT_EQ(shownColumn(c.column), c.rows) << c.name;
        // A report that selects nothing is not shown, and the call then returns false.
        EXPECT_EQ(result, !c.rows.isEmpty()) << c.name;
    }
}

TEST_F(FilterScreenLogic, TheTwelveEntriesAndTheirRanges)
{
    EXPECT_EQ(filterEntries().size(), 12);
    EXPECT_EQ(QLatin1String(filterEntry(FilterReport::InventoryPartHistory).entry),
              QLatin1String("ShowInventoryPartHistory"));
    const QDate today(2026, 12, 13);
    const struct
    {
        RangeStart start;
        const char *from;
        const char *to;
        QDate wantFrom, wantTo;
    } cases[] = {
        {RangeStart::YearBack, nullptr, nullptr, QDate(2025, 12, 13), today},
        {RangeStart::YearBack, "2026-02-01", "02/03/2026", QDate(2026, 2, 1), QDate(2026, 2, 3)},
        {RangeStart::YearBack, "not a date", "2026-02-30", QDate(2025, 12, 13), today},
        {RangeStart::Today, "", "  ", today, today},
        {RangeStart::Today, "garbage", "2026-05-05", today, QDate(2026, 5, 5)},
        {RangeStart::AlwaysToday, "2026-02-01", "2026-02-03", today, today},
    };
    const char *fromKey = OptionKey::InspectionDateFromReport;
    const char *toKey = OptionKey::InspectionDateToReport;
    for (const auto &c : cases) {
        SetOption(QLatin1String(fromKey), c.from ? QLatin1String(c.from) : QString(), true);
        SetOption(QLatin1String(toKey), c.to ? QLatin1String(c.to) : QString(), true);
        const DateRange range = openingRange(c.start, fromKey, toKey);
        EXPECT_EQ(range.from, c.wantFrom) << c.from;
        EXPECT_EQ(range.to, c.wantTo) << c.to;
    }
    // storeRange writes ISO dates, which openingRange reads back exactly, including a leap day.
    storeRange(fromKey, toKey, {QDate(2024, 2, 29), QDate(2025, 1, 2)});
    EXPECT_EQ(GetOption(QLatin1String(fromKey), true), QStringLiteral("2024-02-29"));
    const DateRange back = openingRange(RangeStart::Today, fromKey, toKey);
    EXPECT_EQ(back.from, QDate(2024, 2, 29));
    EXPECT_EQ(back.to, QDate(2025, 1, 2));
}

} // namespace
