/*
 * Tests the finder logic without any screen. findRowByText and SearchColumn locate rows from typed
 * text, and acceptSearchKey and acceptPickKey filter keystrokes by field type. quickFindQuery and
 * partQuickFindQuery build lists with inactive and exclusion filters, and the pick-list functions
 * and the crew assignment functions are covered as well. Most tests pair each input with its
 * expected row, keys or values in a table; the database tests seed rows through FinderTest and
 * read the results with column(). Excluded values are checked to act as values and not as SQL,
 * including lists longer than one statement can bind.
 */
#include "finderfixture.h"
#include "finders/crewassignment.h"
#include "finders/picklist.h"
#include "finders/quickfind.h"

using RecordTest::count;
using RecordTest::exec;

namespace {

TEST(QuickFindSearch, WholeValuesAndPrefixes)
{
    // Rows 0 to 3 in this order; findRowByText returns a 0-based row index, or -1 when nothing
    // matches.
    const RowSet rows({"Key", "Unit No", "Price"},
                      {{1, "123", 12.5}, {2, "12", 12}, {3, "O'Brien", QVariant()}, {4, "a*b", 7}});
    struct Case
    {
        const char *column;
        const char *text;
        bool whole;
        int row;
    } cases[] = {
        {"Unit No", "12", true, 1},   // whole value: not 123
        {"Unit No", "12", false, 0},  // prefix: the first that starts with it
        {"Unit No", "o'b", false, 2}, // without regard to case, a quote as typed
        {"Unit No", "a*", false, 3},  // no wildcards: "*" is a character
        {"Unit No", "a%", false, -1},
        {"Price", "12", true, 1},
        {"Price", "12.50", true, 0},
        {"Price", "abc", true, -1}, // not a number: nothing, silently
        {"Price", "", false, -1},
        {"No Such", "1", false, -1},
    };
    // A whole-value search on Price compares numbers: "12.50" equals 12.5 at row 0, "12" equals 12
    // at row 1, and "abc" finds nothing.
    for (const Case &c : cases)
        EXPECT_EQ(findRowByText(rows, c.column, c.text, c.whole), c.row)
            << c.column << " " << c.text;
}

// The prepared column finds what the search over the values finds, for every kind of case
// folding: plain letters, a final sigma, a sharp s, a letter outside the basic plane.
TEST(QuickFindSearch, APreparedColumnFindsWhatTheValuesFind)
{
    // Mixed values, including a Null and a double; a row index is the position of a value in this
    // list.
    const QVariantList values{QVariant(),
                              "Truck",
                              QString::fromUtf8("\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1"),
                              QString::fromUtf8("Stra\xc3\x9f"
                                                "e"),
                              QString::fromUtf8("\xf0\x90\x90\x80x"),
                              12.5,
                              "12"};
    // SearchColumn prepares the column once from a row count and a value getter; its find must
    // give the same row as the unprepared findRowByText.
    const SearchColumn column(int(values.size()), [&](int r) { return values.at(r); });
    const char *texts[] = {"tr",
                           "TRUCKS",
                           "\xcf\x83\xce\xbf",
                           "\xcf\x82",
                           "STRA\xc3\x9f",
                           "strass",
                           "\xf0\x90\x90\xa8",
                           "12",
                           "12.50",
                           "",
                           "x"};
    // Each of the 11 texts is tried as a prefix and as a whole value, 22 comparisons in all.
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        for (const bool whole : {false, true})
            EXPECT_EQ(column.find(text, whole),
                      findRowByText(
                          int(values.size()), [&](int r) { return values.at(r); }, text, whole))
                << t << (whole ? " whole" : " start");
    }
}

TEST(QuickFindSearch, KeysTakenByFieldType)
{
    struct Case
    {
        char key;
        const char *type;
        const char *box;
        bool taken;
    } cases[] = {
        {'5', "INT", "", true},
        {'a', "INT", "", false},
        {'.', "INT", "1", false},
        {'-', "INT", "", true},
        {'-', "INT", "1", false},
        {'\b', "INT", "1", true},
        {'.', "DECIMAL", "", false},
        {'.', "DECIMAL", "1", true},
        {'.', "DECIMAL", "1.5", false},
        {'-', "DECIMAL", "", true},
        {'-', "DECIMAL", "2", false},
        {'x', "VARCHAR", "", true},
        {'\'', "VARCHAR", "a", true},
        {'x', "decimal", "", false},
    };
    // The box is the text typed so far. For DECIMAL, a "." is taken only after "1": not in an
    // empty box, and not once the box already holds "1.5". A "-" is taken only while the box is
    // empty, and a backspace is taken even when the box holds text.
    for (const Case &c : cases)
        EXPECT_EQ(acceptSearchKey(c.key, c.type, c.box), c.taken)
            << c.key << " " << c.type << " '" << c.box << "'";
}

TEST_F(FinderTest, EveryOfferedFieldIsAColumnOfItsList)
{
    // For each table, every offered field's description must name a column of the loaded list, and
    // the profile's key column must be column 0.
    for (const char *table : {"tblEquipment", "tblPart", "tblEmployee", "tblSupplier"}) {
        auto rows = loadRows(quickFindQuery(table, true));
        ASSERT_TRUE(rows.ok()) << table << ": " << rows.error().description.toStdString();
        auto fields = loadSearchFields(table);
        ASSERT_TRUE(fields.ok());
        ASSERT_FALSE(fields.value().isEmpty()) << table;
        for (const SearchField &f : fields.value())
            EXPECT_GE(rows.value().columnIndex(f.fieldDesc), 0)
                << table << ": " << f.fieldDesc.toStdString();
        EXPECT_EQ(rows.value().columnIndex(quickFindProfile(table)->keyColumn), 0) << table;
    }
}

TEST_F(FinderTest, UnitListsHonourInactiveExclusionAndCrewText)
{
    const qint64 north = crew(7, "North");
    const qint64 unnamed = crew(8, QVariant());
    unit(1, "B-2", "Loader", north);
    unit(2, "A-1", "Truck");
    // Inactive "1" keeps C-3 out unless inactive units are shown.
    unit(3, "C-3", "Crane", unnamed, "1");
    unit(4, "D-4", "Drill", 99); // its crew row is gone
    // Units 1, 3 and 260,000 that do not exist: past what one statement binds on either engine
    // (65,535 values on the server, 250,000 in SQLite as many systems build it).
    QVariantList longList{1, 3};
    // 260,002 values in all.
    for (int n = 0; n < 260000; ++n)
        longList << 1000 + n;
    struct Case
    {
        bool showInactive;
        QVariantList excluded;
        QStringList units;
    } cases[] = {
        {false, {}, {"A-1", "B-2", "D-4"}},
        {true, {}, {"A-1", "B-2", "C-3", "D-4"}},
        {true, {1, 3}, {"A-1", "D-4"}},
        {true, longList, {"A-1", "D-4"}},
        {false, {QStringLiteral("2) OR (1=1")}, {"A-1", "B-2", "D-4"}}, // a value, never SQL
    };
    // Units are listed by unit number, and the exclusion cases drop units 1 and 3 (B-2 and C-3).
    for (const Case &c : cases) {
        auto rows = loadRows(quickFindQuery("tblEquipment", c.showInactive, c.excluded));
        if (!rows.ok() && testsOnServer()) {
            // PostgreSQL refuses a text where the key is a number: still a value, never SQL.
            EXPECT_TRUE(rows.error().description.contains("22P02"))
                << rows.error().description.toStdString();
            continue;
        }
        ASSERT_TRUE(rows.ok()) << rows.error().description.toStdString();
        EXPECT_EQ(column(rows.value(), "Unit No"), c.units);
    }
    // The full list in unit-number order: A-1 with no crew, B-2 with crew 7, then C-3 with the
    // crew that has no description.
    auto all = loadRows(quickFindQuery("tblEquipment", true)).value();
    // The crew number and the description are joined by three spaces.
    EXPECT_EQ(all.valueAt(1, "Assigned to").toString(), "7   North");
    EXPECT_TRUE(all.valueAt(2, "Assigned to").isNull())
        << "a crew without a description stays Null";
    // A-1 has no crew and reads as empty text.
    EXPECT_EQ(all.valueAt(0, "Assigned to").toString(), "");
}

TEST_F(FinderTest, PartListsByCategoryAndInactive)
{
    const qint64 filters = category("Filters");
    const qint64 belts = category("Belts");
    part("P1", "Oil filter", filters, 0);
    part("P2", "Old filter", filters, 1);
    part("P3", "Fan belt", belts, 0);
    struct Case
    {
        bool showInactive;
        qint64 category;
        QStringList parts;
    } cases[] = {
        {false, 0, {"P1", "P3"}},
        {true, 0, {"P1", "P2", "P3"}},
        {false, filters, {"P1"}},
        {true, filters, {"P1", "P2"}},
        {true, belts, {"P3"}},
    };
    // Category 0 lists every category, and parts are listed by part number.
    for (const Case &c : cases) {
        auto rows = loadRows(partQuickFindQuery(c.showInactive, c.category));
        ASSERT_TRUE(rows.ok());
        EXPECT_EQ(column(rows.value(), "Part Number"), c.parts)
            << c.showInactive << " " << c.category;
    }
    // The general tblPart query with inactive parts shown lists all three parts.
    EXPECT_EQ(column(loadRows(quickFindQuery("tblPart", true)).value(), "Part Number"),
              QStringList({"P1", "P2", "P3"}));
}

// Part numbers to leave out that no database stores (half of a surrogate pair, a null character)
// name no part: the list reads as it does without them, short or long, on both engines (a long
// one failed the whole read on the server with the server's JSON error).
TEST_F(FinderTest, KeysNoDatabaseStoresLeaveOutNothing)
{
    // Category 0 for all three parts, since only exclusion matters here.
    part("P1", "Oil filter", 0, 0);
    part("P2", "Fan belt", 0, 0);
    part("P3", "Wiper", 0, 0);
    // A lone high surrogate and an embedded null character: keys that no database stores.
    const QString broken = QStringLiteral("P3") + QChar(0xD800);
    const QString nul = QStringLiteral("P1") + QChar(0) + QStringLiteral("x");
    // The lower-case "p2" is expected to leave out P2, so exclusion matches without regard to
    // case.
    QVariantList longList{QStringLiteral("p2"), broken, nul};
    // 300,003 keys in the long list.
    for (int n = 0; n < 300000; ++n)
        longList << QStringLiteral("X%1").arg(n);
    // Both lists must give P1 and P3: "p2" removes P2, while the broken key and the key with a
    // null character remove nothing.
    for (const QVariantList &keys : {QVariantList{QStringLiteral("p2"), broken, nul}, longList}) {
        const auto rows = loadRows(quickFindQuery("tblPart", true, keys));
        ASSERT_TRUE(rows.ok()) << rows.error().description.toStdString();
        EXPECT_EQ(column(rows.value(), "Part Number"), QStringList({"P1", "P3"})) << keys.size();
    }
}

TEST_F(FinderTest, PickListLeavesOutTheCallersValuesAsValues)
{
    crew(3, "Day");
    crew(1, "Night");
    crew(2, "Weekend");
    // The list's "Crew" column is filtered by value: crew 2 is dropped, and the text "1) OR (1=1"
    // must match no row instead of widening the filter.
    PickListRequest request{
        "SELECT CrewNumber AS \"Crew\", Description FROM tblCrew ORDER BY CrewNumber",
        "Crew",
        {2, QStringLiteral("1) OR (1=1")},
        "Crew Number/Description",
        "Crew",
        "Int",
        "Description",
        "Varchar"};
    auto loaded = loadPickList(request);
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded.value().filterFailed);
    // Crews 1 and 3 remain.
    EXPECT_EQ(column(loaded.value().rows, "Crew"), QStringList({"1", "3"}));

    // A filter on a name that is not a column of the list fails; loadPickList then sets
    // filterFailed and returns the rows unfiltered.
    request.excludeColumn = "CrewNumber"; // not a column of the list
    loaded = loadPickList(request);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded.value().filterFailed);
    EXPECT_EQ(column(loaded.value().rows, "Crew"), QStringList({"1", "2", "3"}));

    const RowSet &rows = loaded.value().rows;
    auto valueAt = [&](int r, const QString &c) {
        return rows.valueAt(r, c);
    };
    // The rows are crews 1, 2 and 3. "3" matches crew number 3 at row 2. "we" matches no crew
    // number, so the description Weekend is found at row 1.
    EXPECT_EQ(findPickRow(rows.count(), valueAt, request, "3"), 2) << "the crew number first";
    EXPECT_EQ(findPickRow(rows.count(), valueAt, request, "we"), 1) << "then the description";
    EXPECT_EQ(findPickRow(rows.count(), valueAt, request, "x"), -1);
    // With firstType "Int", letters are refused and digits are taken.
    EXPECT_FALSE(acceptPickKey('a', request));
    EXPECT_TRUE(acceptPickKey('4', request));
    request.secondType = request.firstType = "INT"; // only "Int" as written gates the keys
    EXPECT_TRUE(acceptPickKey('a', request));
}

TEST(PickList, TickedValuesInListOrderBehindTheTypeGate)
{
    struct Case
    {
        const char *type;
        QStringList ticked;
        QString joined;
    } cases[] = {
        {"Varchar", {"B", "A"}, "B,A"},
        {"Int", {"", "7", "9"}, "7,9"},
        {"Varchar", {"x,y", "z"}, "x,y,z"},
        {"Varchar", {}, ""},
        {"varchar", {"A"}, ""},
        {"", {"A"}, ""},
    };
    // Only a type written exactly "Varchar" or "Int" lets values through, and joined keeps the
    // ticked order. In the Int case the empty entry is left out of joined but kept in values. When
    // the type is refused, both joined and values are empty.
    for (const Case &c : cases) {
        PickListRequest request;
        request.firstType = c.type;
        const PickResult result = pickedValues(c.ticked, request);
        EXPECT_EQ(result.joined, c.joined) << c.type;
        EXPECT_EQ(result.values,
                  c.joined.isEmpty() && !c.ticked.isEmpty() ? QStringList() : c.ticked);
    }
}

TEST_F(FinderTest, CrewAssignmentWritesHistoryAndUnitTogether)
{
    const qint64 spaced = crew(4, "Big   Yard");
    unit(10, "U-10", "Loader");
    // A unit with no crew shows two spaces as its crew text.
    EXPECT_TRUE(loadUnitCrew(10).value().crewText == "  ");
    // Assigning a crew updates tblEquipment.CrewID and writes one history row.
    ASSERT_TRUE(assignUnitCrew(10, spaced));
    EXPECT_EQ(RecordTest::value(gcnMain, "SELECT CrewID FROM tblEquipment WHERE EquipmentID = 10")
                  .toLongLong(),
              spaced);
    EXPECT_EQ(
        RecordTest::value(
            gcnMain, "SELECT CrewNumber || '|' || CrewDescription FROM tblEquipmentCrewHistory")
            .toString(),
        "4|Big   Yard")
        << "the description whole, not cut at three blanks";
    // The crew text joins the number and the full description with three spaces.
    EXPECT_EQ(loadUnitCrew(10).value().crewText, "4   Big   Yard");

    // Crew 0 clears the unit's crew and writes a history row with an empty number and an empty
    // description.
    ASSERT_TRUE(assignUnitCrew(10, 0));
    EXPECT_EQ(count(gcnMain, "tblEquipmentCrewHistory", "CrewNumber = '' AND CrewDescription = ''"),
              1);

    // A crew that is gone, and a unit that is gone: nothing written, told in plain words.
    prompts().clear();
    EXPECT_FALSE(assignUnitCrew(10, 999));
    EXPECT_FALSE(assignUnitCrew(11, spaced));
    // Still two history rows: the two refused assignments wrote nothing.
    EXPECT_EQ(count(gcnMain, "tblEquipmentCrewHistory"), 2);
    // Refusals come as prompts, not as errors.
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList({"The crew chosen no longer exists; it may have been deleted on another "
                           "workstation.",
                           "The record no longer exists; it may have been deleted."}));
    EXPECT_FALSE(loadUnitCrew(11).ok());
}

} // namespace
