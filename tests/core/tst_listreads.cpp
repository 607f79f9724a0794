/*
 * Checks the conditions built by Sql::inList, notInList and inRanges against five suppliers the
 * fixture writes, numbered 1 to 5 and named S1 to S5. Each built part carries SQL text and binds,
 * which suppliers() runs after WHERE to get the matching numbers in order. Lists are padded with
 * items that name no supplier, so lengths from none to 300000 must read the same rows. Other tests
 * count the statement texts that list lengths yield, feed names with quotes, backslashes, tabs and
 * non-ASCII characters, and check how disjointRanges merges ranges.
 */
#include "core/database.h"
#include "core/listreads.h"
#include "support/testdataroot.h"

#include <QSet>

namespace {

class ListReads : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        for (int id = 1; id <= 5; ++id) {
            ASSERT_TRUE(Sql::execute(gcnMain.db(),
                                     "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, ?)",
                                     {id, QStringLiteral("S%1").arg(id)})
                            .ok());
        }
    }

    // The suppliers a condition over their numbers or names reads, in number order.
    QStringList suppliers(const Sql::ListPart &condition)
    {
        // The part's text goes into the statement as written, and its binds go with it as values.
        const auto rows = Sql::select(
            gcnMain.db(),
            QStringLiteral("SELECT SupplierID FROM tblSupplier WHERE %1 ORDER BY SupplierID")
                .arg(condition.sql),
            condition.binds);
        EXPECT_TRUE(rows.ok()) << rows.error().description.toStdString();
        QStringList ids;
        for (const QVariantList &row : rows.value().rows())
            ids << row.at(0).toString();
        return ids;
    }
};

// `count` items: those given, then numbers or names that name no supplier.
QVariantList numbersOf(qsizetype count, const QVariantList &given)
{
    // mid keeps at most count given items. Padding is 900000 plus the item's place, far above
    // supplier 5: count 4 with {2, 4} gives {2, 4, 900002, 900003}.
    QVariantList items = given.mid(0, count);
    for (qsizetype n = items.size(); n < count; ++n)
        items << 900000 + n;
    return items;
}

QVariantList namesOf(qsizetype count, const QVariantList &given)
{
    QVariantList items = given.mid(0, count);
    for (qsizetype n = items.size(); n < count; ++n)
        items << QStringLiteral("X%1").arg(n);
    return items;
}

// The lengths lie on both sides of where lists change form: 100 is the longest list written as
// marks, and 101 the first written as one value.
constexpr qsizetype kLengths[] = {0, 1, 2, 10, 100, 101, 1000, 300000};

// Every length, short or long, reads the rows its items name, each once (a short list is padded
// by repeating an item), and names compare without regard to case.
TEST_F(ListReads, ListsOfEveryLengthReadTheRowsTheyName)
{
    const QSqlDatabase db = gcnMain.db();
    for (qsizetype length : kLengths) {
        // With one item only "2" of the given {2, 4} is kept, so supplier 2 alone is in and 4
        // joins the rest outside. With no items no row is in the list and every row is outside it.
        const QStringList in = length == 0   ? QStringList()
                               : length == 1 ? QStringList{"2"}
                                             : QStringList{"2", "4"};
        QStringList notIn{"1", "3", "5"};
        if (length == 1)
            notIn = QStringList{"1", "3", "4", "5"};
        if (length == 0)
            notIn = QStringList{"1", "2", "3", "4", "5"};
        const QVariantList numbers = numbersOf(length, {2, 4});
        // "s2" has to find supplier S2, which checks that names compare without regard to case.
        const QVariantList names = namesOf(length, {QStringLiteral("s2"), QStringLiteral("S4")});
        EXPECT_EQ(suppliers(Sql::inList(db, "SupplierID", numbers, Sql::ListItems::Numbers)), in)
            << length;
        EXPECT_EQ(suppliers(Sql::inList(db, "Name", names, Sql::ListItems::Texts)), in) << length;
        EXPECT_EQ(suppliers(Sql::notInList(db, "SupplierID", numbers, Sql::ListItems::Numbers)),
                  notIn)
            << length;
        EXPECT_EQ(suppliers(Sql::notInList(db, "Name", names, Sql::ListItems::Texts)), notIn)
            << length;
    }
}

// A short list is written as marks padded to a few lengths, so a read keeps few statement texts;
// a long one is one value whatever its length.
TEST_F(ListReads, ALengthOfListKeepsFewStatementTexts)
{
    QSet<QString> texts;
    QSet<qsizetype> marks;
    for (qsizetype length = 1; length <= 2000; ++length) {
        const Sql::ListPart part =
            Sql::inList(gcnMain.db(), "SupplierID", numbersOf(length, {}), Sql::ListItems::Numbers);
        texts.insert(part.sql);
        marks.insert(part.binds.size());
    }
    // Lengths 1 to 2000 give bind counts of 1, 2, 4, 8, 16, 32, 64 or 100, which are eight texts.
    // Anything longer shares one long-form text with a single bind, which is why 1 appears twice
    // in the set below.
    EXPECT_EQ(texts.size(), 9) << "eight padded lengths and the long form";
    EXPECT_EQ(marks, (QSet<qsizetype>{1, 2, 4, 8, 16, 32, 64, 100, 1}));
}

// Texts compare as themselves in a long list too, whatever characters they hold.
TEST_F(ListReads, TextsOfAnyCharacterCompareAsThemselves)
{
    const QStringList names{QStringLiteral("Say \"hi\""),
                            QStringLiteral("C:\\dir"),
                            QStringLiteral("tab\there"),
                            QStringLiteral("\u00e9t\u00e9 \u4e2d")};
    for (int n = 0; n < names.size(); ++n) {
        ASSERT_TRUE(Sql::execute(gcnMain.db(),
                                 "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, ?)",
                                 {6 + n, names.at(n)})
                        .ok());
    }
    for (const qsizetype length : {qsizetype(4), qsizetype(1000)}) {
        // Four names fill the length-4 list exactly. The length-1000 list is padded and takes the
        // long form, and it must still find suppliers 6 to 9.
        const QVariantList items = namesOf(length, Sql::listValues(names));
        EXPECT_EQ(suppliers(Sql::inList(gcnMain.db(), "Name", items, Sql::ListItems::Texts)),
                  (QStringList{"6", "7", "8", "9"}))
            << length;
    }
}

TEST(DisjointRanges, MergedInOrderEmptyOnesLeftOut)
{
    using R = Sql::NumberRange;
    using L = QList<R>;
    // Ranges ending at the largest qint64 check merging at the very top of the number range.
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    const struct
    {
        const char *name;
        L given, merged;
    } cases[] = {
        {"none", {}, {}},
        {"one number", {{7, 7}}, {{7, 7}}},
        {"reversed holds none", {{7, 3}}, {}},
        {"overlapping", {{5, 9}, {1, 6}}, {{1, 9}}},
        {"touching", {{1, 3}, {4, 6}, {8, 8}}, {{1, 6}, {8, 8}}},
        {"inside another", {{1, 10}, {3, 4}, {10, 10}}, {{1, 10}}},
        {"to the largest number", {{top, top}, {5, top}, {1, 4}}, {{1, top}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sql::disjointRanges(c.given), c.merged) << c.name;
}

// Ranges read the numbers in them, few or many, merged or not; an empty or reversed one none.
TEST_F(ListReads, RangesReadTheNumbersInThem)
{
    const Sql::RangeSource source{QStringLiteral("tblSupplier"), QStringLiteral("SupplierID")};
    // After its first two ranges, many adds 300000 single numbers from 1000000 up, none of them a
    // supplier. manyRanges adds 150 two-number ranges with one number left between each and the
    // next, as in {1000000, 1000001} then {1000003, 1000004}, so none of them merge.
    QList<Sql::NumberRange> many{{4, 5}, {2, 2}}, manyRanges{{4, 5}, {2, 2}, {3, 3}};
    for (int n = 0; n < 300000; ++n)
        many << Sql::NumberRange{1000000 + 2 * n, 1000000 + 2 * n};
    for (int n = 0; n < 150; ++n)
        manyRanges << Sql::NumberRange{1000000 + 3 * n, 1000001 + 3 * n};
    const struct
    {
        const char *name;
        QList<Sql::NumberRange> ranges;
        QStringList suppliers;
    } cases[] = {
        {"none", {}, {}},
        {"reversed", {{4, 2}}, {}},
        {"one number", {{3, 3}}, {"3"}},
        {"a range", {{2, 3}}, {"2", "3"}},
        {"numbers and ranges", {{5, 5}, {1, 1}, {2, 3}}, {"1", "2", "3", "5"}},
        {"many numbers", many, {"2", "4", "5"}},
        {"many ranges", manyRanges, {"2", "3", "4", "5"}},
        {"numbers inside ranges once", {{3, 3}, {2, 4}, {3, 3}, {5, 5}}, {"2", "3", "4", "5"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(suppliers(Sql::inRanges(gcnMain.db(), "SupplierID", c.ranges, source)),
                  c.suppliers)
            << c.name;
}

} // namespace
