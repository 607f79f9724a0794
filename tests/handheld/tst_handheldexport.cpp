/*
 * Tests of the handheld export that build rows with the fixture's makers, run HandheldExport and
 * read the written file back with an XML reader. The file becomes a list of sections, each a list
 * of attribute lists, and the tests compare these as flattened "name=value" text. Beyond the
 * sections, attributes and record counts, the tests cover the locale-free value text and which
 * units' readings are due under the count-reading delay option. They also cover when an old file
 * is kept, how a work order's count type is found, and the export screen driven by its timer
 * ticks.
 */
#include "core/options.h"
#include "core/paths.h"
#include "handheld/frmexportxml.h"
#include "handheld/handheldexport.h"
#include "handheldfixture.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace {

using Attributes = QList<std::pair<QString, QString>>;
// One second-level element of the file and, in order, the attributes of each element read beneath
// it.
struct ReadSection
{
    QString name;
    QList<Attributes> records;
};

// The export file read back by an XML reader, as the companion sees it.
QList<ReadSection> readBack(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QList<ReadSection> out;
    // Depth 1 is the root, 2 a section, anything deeper a record of the latest section; end tags
    // lower it again, so the next section is met at depth 2.
    int depth = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1)
                EXPECT_EQ(xml.name(), QLatin1String("tables"));
            else if (depth == 2)
                out.append({xml.name().toString(), {}});
            else {
                Attributes record;
                for (const auto &a : xml.attributes())
                    record.append({a.name().toString(), a.value().toString()});
                // A record always sits below a section element read before it, so out.last()
                // exists here.
                out.last().records.append(record);
            }
        } else if (xml.tokenType() == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Checked after the loop: a malformed or truncated file fails the test, while the sections
    // read up to that point are still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// Names joined by commas in file order, so one comparison pins both which sections exist and their
// order.
QString sectionNames(const QList<ReadSection> &sections)
{
    QStringList names;
    for (const ReadSection &s : sections)
        names << s.name;
    return names.join(',');
}

// The first section of that name, or nullptr; the pointer stays valid as long as the caller's
// list.
const ReadSection *section(const QList<ReadSection> &sections, const char *name)
{
    for (const ReadSection &s : sections) {
        if (s.name == QLatin1String(name))
            return &s;
    }
    return nullptr;
}

// Attributes in the order they were written: EquipmentID 1001 and an empty CrewID give
// "EquipmentID=1001|CrewID=", so the expected strings also fix attribute order and empty values.
QString attributeText(const Attributes &record)
{
    QStringList parts;
    for (const auto &[name, value] : record)
        parts << name + '=' + value;
    return parts.join('|');
}

class HandheldExportTest : public HandheldTest
{
protected:
    // Two crews, three units (one inactive, one without crew), two parts, a library service
    // with a part, an open work order with an open meter line, a finished line and a part line,
    // a finished work order, and readings.
    void fleet()
    {
        // A description with & and quotes checks escaping; the reader unescapes it, so the
        // expected text shows it raw.
        const qint32 north = crew(7, "North & \"East\"");
        unit(1001, "U1", "Dump <truck> & \"co\"", north, "BC-1");
        // The line break in the name comes back as one space, as the Text form turns each CR, LF
        // and tab into a space.
        unit(1002, "U2", "Loader\nsecond line", QVariant());
        // Inactive, yet still one of the three units exported.
        unit(1003, "U3", "Old", north, QVariant(), "1");
        part("P'1", "Filter & seal", 12.5, 3.25, "PB");
        part("P2", "Belt", 3, 0);
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, Name, Period, EInterval) VALUES (5, 'Grease', "
             "'M', 1)");
        // A library part with a NULL price and supplier 44: the export writes Price=0 and puts the
        // supplier under QtyUsed.
        exec(gcnMain,
             "INSERT INTO tblServicesPart (ServiceID, PartID, QuantityRequired, Price, SupplierID) "
             "VALUES (5, 'P2', 2, NULL, 44)");
        // Labour 1.5 reaches the open line as Mhrs=1.5.
        const qint64 meter = attached(1001, "H", 1.5);
        attached(1001, "C"); // stands on no line: the unit's readings are due
        const qint64 open = workOrder(1001);
        // Tied to the meter service and of period H, so it carries the unit's chosen Hours
        // reading, 120, as LastReading.
        const qint64 openLine = line(open, 1001, "H", meter);
        // A completed line here and the closed work order's line below: neither is exported,
        // leaving one tblServiceUsed record.
        line(open, 1001, "D", 0, true, "done");
        const qint64 closed = workOrder(1002, true);
        line(closed, 1002, "D");
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, Price, Used, "
             "QuantityUsed) "
             "VALUES (?, 'P2', 2, 1.5, 1, 0.25)",
             {openLine});
        // A part line for a part absent from tblPart: it is left out, so tblServiceUsedPart holds
        // only the P2 line.
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired) VALUES (?, "
             "'GONE', 1)",
             {openLine});
        reading(1001, "Hours", 90, "2024-05-01");
        reading(1001, "Hours", 120, "2024-06-01");
        // Two Hours readings on one day: the export takes 120, the higher, though 118 was stored
        // later.
        reading(1001, "Hours", 118, "2024-06-01");
        reading(1001, "Counts", 7, "2024-01-01");
        // Keys assigned by the database, kept for building the expected strings.
        m_openLine = openLine;
        m_openWorkOrder = open;
    }
    qint64 m_openLine = 0;
    qint64 m_openWorkOrder = 0;
};

TEST(HandheldExportValues, AreWrittenInOneLocaleFreeForm)
{
    using HandheldExport::ValueForm;
    using HandheldExport::valueText;
    // Each case gives a raw value, its form and the exact text. Numbers lose trailing zeros and
    // group separators, flags become True or False, and dates turn to month/day/year, keeping any
    // time. Text turns each CR, LF and tab into a space, and a null value gives empty text.
    const struct
    {
        QVariant value;
        ValueForm form;
        const char *text;
    } cases[] = {
        {QVariant(12.5), ValueForm::Number, "12.5"},
        {QVariant(3.0), ValueForm::Number, "3"},
        {QVariant(1234567.25), ValueForm::Number, "1234567.25"},
        {QVariant(qint64(20240615)), ValueForm::Number, "20240615"},
        {QVariant(-0.1), ValueForm::Number, "-0.1"},
        {QVariant(1), ValueForm::YesNo, "True"},
        {QVariant(0), ValueForm::YesNo, "False"},
        {QVariant("2024-06-01"), ValueForm::Date, "06/01/2024"},
        {QVariant("2024-06-01 07:05:09"), ValueForm::Date, "06/01/2024 07:05:09"},
        {QVariant("a\r\nb\tc"), ValueForm::Text, "a  b c"},
        {QVariant(), ValueForm::Text, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueText(c.value, c.form), QLatin1String(c.text)) << c.text;
}

TEST_F(HandheldExportTest, WritesTheSectionsInOrderWithTheirAttributes)
{
    fleet();
    // ASSERT: without a written file the rest of the test has nothing to read.
    ASSERT_EQ(HandheldExport::exportFile().outcome, HandheldExport::Outcome::Written);
    const auto sections = readBack(HandheldExport::exportPath());
    EXPECT_EQ(sectionNames(sections),
              "tblEquipment,tblCrew,tblEquipmentCount,tblWorkorder,tblServiceUsed,"
              "tblServiceUsedPart,tblPart,tblService,tblServicePart");
    // The crew key is assigned by the database, so it is read back instead of written into the
    // expectations.
    const QString north = text("SELECT CrewID FROM tblCrew");
    const struct
    {
        const char *section;
        int record;
        QString attributes;
    } expected[] = {
        {"tblEquipment",
         0,
         "EquipmentID=1001|UnitNo=U1|EquipmentName=Dump <truck> & \"co\"|CrewID=" + north +
             "|Equip_BarCode=BC-1|LastCrewID=" + north},
        {"tblEquipment",
         1,
         "EquipmentID=1002|UnitNo=U2|EquipmentName=Loader second "
         "line|CrewID=|Equip_BarCode=|LastCrewID="},
        {"tblCrew", 0, "CrewID=" + north + "|CrewNumber=7|Description=North & \"East\""},
        // The latest Hours day, its highest value; the Counts reading is as old and due too.
        {"tblEquipmentCount",
         0,
         "EquipmentID=1001|ChangeDate=01/01/2024|CountType=Counts|LastCount=7|CurrentCount=0"},
        {"tblEquipmentCount",
         1,
         "EquipmentID=1001|ChangeDate=06/01/2024|CountType=Hours|LastCount=120|CurrentCount=0"},
        {"tblWorkorder",
         0,
         QString("WorkorderNo=%1|EquipmentID=1001|Complete=N|CompletedDate=").arg(m_openWorkOrder)},
        {"tblServiceUsed",
         0,
         QString("ServiceUsedID=%1|EquipmentID=1001|ServiceID=5|Name=Grease|WorkOrderNo=%2|"
                 "Completed=N|StartTime=08:00|EndTime=|Notes=|Mhrs=1.5|Period=H|CrewID=|JobNO=|"
                 "LastReading=120")
             .arg(m_openLine)
             .arg(m_openWorkOrder)},
        {"tblServiceUsedPart",
         0,
         QString("ServiceUsedID=%1|PartID=P2|QtyReq=2|Price=1.5|Used=True|QtyUsed=0.25")
             .arg(m_openLine)},
        {"tblPart",
         0,
         "PartID=P'1|Description=Filter & "
         "seal|QtyOnHand=12.5|Part_BarCode=PB|QtyReceived=0|Price=3.25"},
        {"tblService",
         0,
         "ServiceID=5|Name=Grease|CrewID=0|CostCenterID=0|Period=M|CostEstimate=0|Mhr=0|Note=|"
         "JobNo=0"},
        // The supplier of the row stands under QtyUsed.
        {"tblServicePart", 0, "PartID=P2|ServiceUsedID=5|QtyReq=2|Price=0|QtyUsed=44"},
    };
    // ASSERT_TRUE stops before a missing section is dereferenced, and ASSERT_GT before at() runs
    // past the records read.
    for (const auto &e : expected) {
        const ReadSection *s = section(sections, e.section);
        ASSERT_TRUE(s) << e.section;
        ASSERT_GT(s->records.size(), e.record) << e.section;
        EXPECT_EQ(attributeText(s->records.at(e.record)), e.attributes) << e.section;
    }
    EXPECT_EQ(section(sections, "tblEquipment")->records.size(), 3);       // the inactive unit too
    EXPECT_EQ(section(sections, "tblServiceUsed")->records.size(), 1);     // only the open line
    EXPECT_EQ(section(sections, "tblServiceUsedPart")->records.size(), 1); // its part must exist
}

TEST_F(HandheldExportTest, ReadingsAreDueOnlyForActiveUnitsWithAFreeMeterServiceAfterTheDelay)
{
    // Only unit 1 is active, has a reading and a meter service on no line: unit 2's meter service
    // stands on a line, unit 3 has no reading, unit 4 is inactive, unit 5 has only a calendar
    // service.
    unit(1, "A", "free meter service", QVariant());
    attached(1, "K");
    reading(1, "Kilometers", 500, "2024-06-10");
    unit(2, "B", "meter service on a work order", QVariant());
    const qint64 busy = attached(2, "H");
    line(workOrder(2), 2, "H", busy);
    reading(2, "Hours", 10, "2024-01-01");
    unit(3, "C", "no readings", QVariant());
    attached(3, "C");
    unit(4, "D", "inactive", QVariant(), QVariant(), "1");
    attached(4, "I");
    reading(4, "Miles", 10, "2024-01-01");
    unit(5, "E", "calendar service only", QVariant());
    attached(5, "M");
    reading(5, "Hours", 10, "2024-01-01");

    // Reads the sections without writing a file and lists the unit of each count record, taken
    // from its first attribute, EquipmentID.
    auto dueUnits = [] {
        QStringList units;
        const auto sections = HandheldExport::readSections();
        EXPECT_TRUE(sections.ok());
        for (const auto &s : sections.valueOr({})) {
            if (s.name == "tblEquipmentCount") {
                for (const auto &record : s.records)
                    units << record.first().second;
            }
        }
        return units.join(',');
    };
    EXPECT_EQ(dueUnits(), "1");
    // Unit 1's reading lies five days and ten hours before the fixed clock: a six-day delay leaves
    // it too recent, a five-day delay makes it due again.
    SetOption(OptionKey::CountReadingDelay, "6", false); // 2024-06-10 is not before 06-09 10:00
    EXPECT_EQ(dueUnits(), "");
    SetOption(OptionKey::CountReadingDelay, "5", false);
    EXPECT_EQ(dueUnits(), "1");
    // A delay that is not a number fails the export: nothing is written.
    SetOption(OptionKey::CountReadingDelay, "four", false);
    EXPECT_EQ(HandheldExport::exportFile().outcome, HandheldExport::Outcome::Failed);
    EXPECT_FALSE(QFile::exists(HandheldExport::exportPath()));
}

TEST_F(HandheldExportTest, TheOldFileIsReplacedOnlyByACompleteNewOne)
{
    const QString path = HandheldExport::exportPath();
    // The export folder is made so the old file can be written before any export runs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes the marker content "old", so any replacement shows in content().
    auto writeOld = [&] {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    };
    auto content = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    writeOld();
    // Nothing to export: the old file stays.
    EXPECT_EQ(HandheldExport::exportFile().outcome, HandheldExport::Outcome::NothingToExport);
    EXPECT_EQ(content(), "old");
    // A read-only file is refused and kept.
    part("P1", "Belt", 1, 1);
    // Read-only for its owner: the export must refuse it, report NotWritten with "read-only" in
    // the error and keep the marker.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    const auto refused = HandheldExport::exportFile();
    EXPECT_EQ(refused.outcome, HandheldExport::Outcome::NotWritten);
    EXPECT_TRUE(refused.error.description.contains("read-only"));
    EXPECT_EQ(content(), "old");
    // Write permission comes back so the later exports can replace the file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A failed query writes nothing either.
    exec(gcnMain, "ALTER TABLE tblPart RENAME TO tblPartAway");
    Sql::schemaChanged();
    EXPECT_EQ(HandheldExport::exportFile().outcome, HandheldExport::Outcome::Failed);
    EXPECT_EQ(content(), "old");
    exec(gcnMain, "ALTER TABLE tblPartAway RENAME TO tblPart");
    Sql::schemaChanged();
    EXPECT_EQ(HandheldExport::exportFile().outcome, HandheldExport::Outcome::Written);
    // Only the one part exists, so the file holds the tblPart section alone.
    EXPECT_EQ(sectionNames(readBack(path)), "tblPart");
}

TEST_F(HandheldExportTest, CountTypeOfAWorkOrderComesFromItsFirstMeterLine)
{
    unit(1, "A", "unit", QVariant());
    // One work order with only a calendar line, and one whose lines are D, H and K in that order.
    const qint64 calendarOnly = workOrder(1);
    line(calendarOnly, 1, "D");
    const qint64 mixed = workOrder(1);
    line(mixed, 1, "D");
    line(mixed, 1, "H");
    line(mixed, 1, "K");
    QString type = "untouched";
    // No such work order, and a calendar-only one, both give false and leave the out value as it
    // was.
    EXPECT_FALSE(HandheldExport::IsServiceIsCountType(999, true, &type).value());
    EXPECT_FALSE(HandheldExport::IsServiceIsCountType(qint32(calendarOnly), true, &type).value());
    EXPECT_EQ(type, "untouched");
    // The mixed order's first meter line is H: true gives its count word, Hours, false the period
    // letter itself.
    EXPECT_TRUE(HandheldExport::IsServiceIsCountType(qint32(mixed), true, &type).value());
    EXPECT_EQ(type, "Hours");
    EXPECT_TRUE(HandheldExport::IsServiceIsCountType(qint32(mixed), false, &type).value());
    EXPECT_EQ(type, "H");
}

TEST_F(HandheldExportTest, TheScreenExportsOncePerOpeningAndTellsTheOutcome)
{
    part("P1", "Belt", 1, 1);
    frmExportXML screen;
    screen.show();
    // Six ticks, yet the screen exports once per opening and hides after telling the outcome.
    for (int tick = 0; tick < 6; ++tick)
        screen.Timer1_Timer();
    EXPECT_EQ(screen.exportRuns(), 1);
    EXPECT_EQ(prompts().texts(),
              QStringList{"Harvenlode records have been exported successfully.\r\n"
                          "Put the Windows Mobile device into the cradle."});
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(QFile::exists(HandheldExport::exportPath()));

    // Never shown, this screen still exports on its ticks; with the parts deleted it tells the
    // nothing-to-export message.
    frmExportXML empty;
    exec(gcnMain, "DELETE FROM tblPart");
    // Cleared so that only this screen's message is compared.
    prompts().clear();
    for (int tick = 0; tick < 4; ++tick)
        empty.Timer1_Timer();
    EXPECT_EQ(prompts().texts(), QStringList{HandheldExport::kNothingToExportMessage});
}

// A Data.xml the export may not replace is told in a plain message naming it; no error report.
TEST_F(HandheldExportTest, TheScreenTellsPlainlyWhenTheFileCannotBeReplaced)
{
    part("P1", "Belt", 1, 1);
    const QString path = HandheldExport::exportPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // The file is read-only during the screen's ticks and gets write permission back once they are
    // done.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    frmExportXML screen;
    for (int tick = 0; tick < 4; ++tick)
        screen.Timer1_Timer();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::Warning);
    EXPECT_TRUE(prompts().texts().first().startsWith(path + " is read-only and was not replaced."))
        << prompts().texts().first().toStdString();
    EXPECT_TRUE(prompts().texts().first().contains("The handheld data was not exported."));
    // Told as a warning only: errors() stays empty.
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
