/*
 * Checks the parts logic without windows: the selection text format, reading exclusion lists, the
 * picker's list, search and delete, and receipt booking. The PartSelectionText tests need no
 * database. PickerLogic and ReceivingLogic build on PartsTest and seed their own parts with
 * part(). Its arguments here are number, description, stock, price, supplier and a sixth that
 * marks a part inactive, as OLD's absence from the picker list shows. Receipts are booked all or
 * nothing, and stock is held to 999999999.
 */
#include "core/paths.h"
#include "core/transaction.h"
#include "parts/partselection.h"
#include "parts/receiving.h"
#include "partsfixture.h"
#include "support/workstations.h"

namespace {

using PartSelection::decode;
using PartSelection::encode;

TEST(PartSelectionText, RoundTripsRowsWithTheirExactText)
{
    // Numbers with a quote, % and _ must come back unchanged.
    const QList<PartPick> picks{
        {"O'BRIEN-1", 2.5, 4.1, 7}, {"B%_2", 1, 0.333, 0}, {"C3", 100, 12, 12345}};
    const QString sep(PartSelection::kFieldSeparator);
    const QString text = encode(picks);
    EXPECT_EQ(text,
              "O'BRIEN-1" + sep + "2.5" + sep + "4.1" + sep + "7@@@@B%_2" + sep + "1" + sep +
                  "0.333" + sep + "0@@@@C3" + sep + "100" + sep + "12" + sep + "12345");
    // Decoding the encoded text gives back the same picks, field for field.
    auto back = decode(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), picks);
    // An empty list encodes to empty text, and empty text decodes to no picks.
    EXPECT_EQ(encode({}), "");
    EXPECT_TRUE(decode("").value().isEmpty());
}

TEST(PartSelectionText, MalformedRowsAreRefused)
{
    const QString sep(PartSelection::kFieldSeparator);
    // The bad rows have one field, three fields, a quantity that isn't a number, and a supplier of
    // 1.5 that isn't whole.
    for (const QString &bad : {QString("P1"),
                               "P1" + sep + "1" + sep + "2",
                               "P1" + sep + "x" + sep + "2" + sep + "0",
                               "P1" + sep + "1" + sep + "2" + sep + "1.5"})
        EXPECT_FALSE(decode(bad).ok()) << bad.toStdString();
}

TEST(PartSelectionText, ExclusionListsAreReadIntoPartNumbers)
{
    struct Case
    {
        QString text;
        bool ok;
        QStringList ids;
    };
    // A list is single-quoted numbers separated by commas, with optional spaces; a doubled quote
    // stands for one quote, and an empty quoted number is allowed. Blank text gives an empty list.
    // Unquoted, trailing, unterminated or followed-by-other-text input is refused.
    const Case cases[] = {
        {"", true, {}},
        {"   ", true, {}},
        {"'P1','P2'", true, {"P1", "P2"}},
        {"'P1', 'O''HARA'", true, {"P1", "O'HARA"}},
        {"'A,B' , ''", true, {"A,B", ""}},
        {"'P1') OR 1=1 --", false, {}},
        {"P1", false, {}},
        {"'P1',", false, {}},
        {"'P1", false, {}},
    };
    for (const Case &c : cases) {
        auto ids = parseExclusionList(c.text);
        EXPECT_EQ(ids.ok(), c.ok) << c.text.toStdString();
        if (ids.ok()) {
            EXPECT_EQ(ids.value(), c.ids) << c.text.toStdString();
        }
    }
}

class PickerLogic : public PartsTest
{
};

TEST_F(PickerLogic, ListsActivePartsLeavingOutTheExcludedOnes)
{
    part("P2", "Filter");
    part("P1", "Belt");
    part("P3", "Hose");
    part("O'X", "Quote");
    part("OLD", "Inactive", 0, 0, 0, 1);
    // ids runs pickerPartList for one exclusion and returns the numbers in list order. O'X sorts
    // first, and OLD never appears because it is inactive.
    const auto ids = [](const QStringList &excluded) {
        QStringList out;
        const RowSet rows = pickerPartList(excluded).value();
        for (int r = 0; r < rows.count(); ++r)
            out << rows.valueAt(r, "Part Number").toString();
        return out;
    };
    EXPECT_EQ(ids({}), QStringList({"O'X", "P1", "P2", "P3"}));
    // Exclusion ignores case, so p2 removes P2. A % is matched as a plain number, not as a
    // pattern, so it removes nothing.
    EXPECT_EQ(ids({"P1", "p2"}), QStringList({"O'X", "P3"}));
    EXPECT_EQ(ids({"O'X", "%"}), QStringList({"P1", "P2", "P3"}));
    // More than one statement binds on either engine.
    QStringList pastABound{"p3", "O'X"};
    // p3 and O'X come first among 260002 exclusions, and all of them must still apply.
    for (int n = 0; n < 260000; ++n)
        pastABound << QStringLiteral("X%1").arg(n);
    EXPECT_EQ(ids(pastABound), QStringList({"P1", "P2"}));
    // The column order is fixed, with SupplierID last.
    EXPECT_EQ(pickerPartList({}).value().columns(),
              QStringList({"Part Number",
                           "Description",
                           "Part Category",
                           "Qty on Hand",
                           "Price",
                           "Supplier",
                           "Inactive",
                           "SupplierID"}));
}

TEST_F(PickerLogic, SearchTakesTheNumberPrefixThenTheDescription)
{
    const QList<QStringList> rows{{"AX1", "Belt"}, {"ABC", "Absorber"}, {"Z9", "Abrasive"}};
    const auto cell = [&](int r, const QString &column) {
        return QVariant(rows.at(r).at(column == "Part Number" ? 0 : 1));
    };
    // ab matches the number ABC in row 1 before any description is tried. abr matches no number
    // and falls to Abrasive in row 2. q matches nothing, giving -1. Case is ignored throughout.
    EXPECT_EQ(findPickerRow(3, cell, "ab"), 1);
    EXPECT_EQ(findPickerRow(3, cell, "abr"), 2);
    EXPECT_EQ(findPickerRow(3, cell, "q"), -1);
}

TEST_F(PickerLogic, DeletionIsRefusedNamingTheFirstPlaceAndOtherwiseTakesTheScratchRows)
{
    part("USED", "In use");
    part("WO", "On a work order");
    part("O'K", "Free");
    RecordTest::exec(gcnMain,
                     "INSERT INTO tblEquipmentPart (EquipmentID, PartID) VALUES (1, 'USED')");
    RecordTest::exec(gcnMain, "INSERT INTO tblWoPartUsed (PartID) VALUES ('WO')");
    // The scratch table holds a row for the deletable part and one for an unrelated number, so the
    // test can check that only the deleted part's rows go.
    RecordTest::exec(
        gcnMain,
        "INSERT INTO tblTempServicePart (PartID, Quantity) VALUES ('O''K', 1), ('OTHER', 1)");
    const struct
    {
        QString id;
        QString place;
        bool deleted;
    } cases[] = {{"USED", "Equipment", false}, {"WO", "WorkOrder", false}, {"O'K", "", true}};
    for (const auto &c : cases) {
        const PartDeletion outcome = deletePickerPart(c.id);
        EXPECT_EQ(outcome.usedIn, c.place) << c.id.toStdString();
        EXPECT_EQ(outcome.deleted, c.deleted) << c.id.toStdString();
    }
    EXPECT_EQ(partIds(), QStringList({"USED", "WO"}));
    const RowSet scratch =
        Sql::select(gcnMain.db(), "SELECT PartID FROM tblTempServicePart").value();
    ASSERT_EQ(scratch.count(), 1);
    EXPECT_EQ(scratch.valueAt(0, "PartID").toString(), "OTHER");
}

class ReceivingLogic : public PartsTest
{
protected:
    double onHand(const QString &id)
    {
        return Sql::selectValue(gcnMain.db(), "SELECT Quantity FROM tblPart WHERE PartID = ?", {id})
            .value()
            .toDouble();
    }
    // A null QVariant writes a null minimum, leaving the part with no minimum.
    void minimum(const QString &id, const QVariant &min)
    {
        RecordTest::exec(gcnMain, "UPDATE tblPart SET QtyMin = ? WHERE PartID = ?", {min, id});
    }
};

TEST_F(ReceivingLogic, ReceiptsAddToTheStockAllOrNothing)
{
    part("A'1", "Quoted", 12);
    part("B", "Returned", 4);
    part("C", "Untouched", 7);
    // 5 adds, -1.5 subtracts and 0 leaves stock alone: 12+5=17, 4-1.5=2.5, 7 stays 7.
    ASSERT_TRUE(saveReceipts({{"A'1", 5}, {"B", -1.5}, {"C", 0}}).ok());
    EXPECT_EQ(onHand("A'1"), 17);
    EXPECT_EQ(onHand("B"), 2.5);
    EXPECT_EQ(onHand("C"), 7);

    EXPECT_FALSE(saveReceipts({{"A'1", 1}, {"GONE", 1}}).ok())
        << "a part no longer there fails the booking";
    EXPECT_EQ(onHand("A'1"), 17) << "and nothing of it is written";

    // The main file is write-locked from another connection, and busy waits fail at once. The save
    // fails without writing and leaves no transaction open.
    RecordTest::failBusyAtOnce(gcnMain);
    {
        RecordTest::FileLock lock(DataRoot::mainDbPath());
        EXPECT_FALSE(saveReceipts({{"A'1", 1}, {"B", 1}}).ok());
    }
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(onHand("A'1"), 17);
    EXPECT_EQ(onHand("B"), 2.5);
}

// Two workstations book receipts of one part at the same moment, round after round: each within
// the most a part may hold, together past it. Both add to the stock as it is when they write, and
// the one that would take it past the bound is refused with why; the other's receipt stands.
TEST_F(ReceivingLogic, TwoReceiptsAtOnceNeverTakeTheStockPastItsBound)
{
    part("P", "Bolt", 0);
    // Stock is reset to 0 each round. Each workstation books 6e8, so whichever writes first takes
    // P from 0 to 600000000, and the other would reach 1200000000 and is refused.
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        RecordTest::exec(gcnMain, "UPDATE tblPart SET Quantity = 0");
        const QList<Workstation> outcomes = atOneMoment(2, [](int) {
            const Status saved = saveReceipts({{"P", 6e8}});
            return saved ? QStringLiteral("saved") : saved.error().description;
        });
        ASSERT_EQ(outcomes.size(), 2);
        QStringList results{outcomes[0].outcome, outcomes[1].outcome};
        results.sort();
        EXPECT_EQ(results.join(" | ").toStdString(),
                  "Receiving 600000000 of the part P would take its stock from 600000000 to "
                  "1200000000, beyond 999999999. | saved");
        EXPECT_EQ(onHand("P"), 6e8);
    }
}

// Part numbers compare without regard to case: receipts given as "abc" and "ABC" are the one
// part's and add up, each booked and the sum held to the stock's bound.
TEST_F(ReceivingLogic, ReceiptsAddUpByThePartTheirNumberNames)
{
    part("abc", "Lower", 1);
    part("Q", "Other", 5);
    // abc and ABC add 5 to a stock of 1, giving 6; q takes Q from 5 to 4.
    ASSERT_TRUE(saveReceipts({{"abc", 2}, {"ABC", 3}, {"q", -1}}).ok());
    EXPECT_EQ(onHand("abc"), 6);
    EXPECT_EQ(onHand("Q"), 4);
    // The two receipts of 6e8 sum to 1200000000 and are refused together; the message names the
    // part by its stored number, abc.
    const Status refused = saveReceipts({{"ABC", 6e8}, {"abc", 6e8}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().description.toStdString(),
              "Receiving 1200000000 of the part abc would take its stock from 6 to 1200000006, "
              "beyond 999999999.");
    EXPECT_EQ(onHand("abc"), 6);
}

TEST_F(ReceivingLogic, TheReorderListHoldsPartsAtOrBelowTheirMinimum)
{
    part("AT", "At minimum", 3);
    part("ABOVE", "Above minimum", 3);
    part("NONE", "No minimum", 3);
    part("OFF", "Inactive, low", 1, 0, 0, 1);
    minimum("AT", 3);
    minimum("ABOVE", 2);
    minimum("NONE", QVariant());
    minimum("OFF", 2);
    const auto ids = [](bool reorder) {
        QStringList out;
        const RowSet rows = receivingPartList(reorder).value();
        for (int r = 0; r < rows.count(); ++r)
            out << rows.valueAt(r, "Part Number").toString();
        return out;
    };
    // AT is at its minimum of 3 and OFF is below its 2, so both are listed, inactive or not. ABOVE
    // is over its minimum and NONE has none. Without the flag, all four are listed by number.
    EXPECT_EQ(ids(true), QStringList({"AT", "OFF"}));
    EXPECT_EQ(ids(false), QStringList({"ABOVE", "AT", "NONE", "OFF"}));
}

} // namespace
