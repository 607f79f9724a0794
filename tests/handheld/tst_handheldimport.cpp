#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "core/safefiles.h"
#include "core/statementfault.h"
#include "core/transaction.h"
#include "handheld/handheldimport.h"
#include "handheld/returnfile.h"
#include "handheld/tablesimport.h"
#include "handheldfixture.h"
#include "parts/receiving.h"
#include "shell/windowcommands.h"
#include "support/peakmemory.h"
#include "support/workstations.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamWriter>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace HandheldImport;

// One record: its kind and its fields as child elements named as the companion likes.
QString rec(const char *kind, const QStringList &fields)
{
    QString out;
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(QLatin1String(kind));
    for (int i = 0; i < fields.size(); ++i)
        xml.writeTextElement(QStringLiteral("f%1").arg(i), fields.at(i));
    xml.writeEndElement();
    return out;
}

QString doc(const QStringList &records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Data>\n  " + records.join("\n  ") +
           "\n</Data>\n";
}

QStringList service(const QString &id,
                    const QString &workOrder,
                    const QString &name = "Grease",
                    const QString &note = "ok")
{
    return {id,
            "1001",
            "5",
            workOrder,
            name,
            "True",
            "0",
            "08:00",
            "09:30",
            note,
            "1.5",
            "H",
            "",
            "01:30",
            "3",
            "20",
            "0",
            "",
            "06/20/2024"};
}

class HandheldImportTest : public HandheldTest
{
protected:
    void SetUp() override
    {
        HandheldTest::SetUp();
        m_crew = crew(7, "North");
        unit(1001, "U1", "Dump truck", QVariant());
        part("P1", "Filter", 10, 2);
        QDir().mkpath(folder());
    }
    static QString folder() { return importFolder(); }
    static void put(const QString &name, const QByteArray &content)
    {
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static void put(const QString &name, const QString &content) { put(name, content.toUtf8()); }
    static void ready() { put(kReadyMarker, QByteArray()); }
    static QStringList files() { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    // Back to the state of SetUp between the cases of one test; returns the number of error
    // reports so far, so that a case reads only its own.
    qsizetype reset()
    {
        for (const QString &name : files())
            QFile::remove(QDir(folder()).filePath(name));
        for (const char *table : {"tblWoPartUsed",
                                  "tblWoServiceUsed",
                                  "tblWorkorder",
                                  "tblEquipmentCrewHistory",
                                  "tblEquipmentScan",
                                  "tblEquipmentCount",
                                  "tblHandheldImport",
                                  "tblServiceUsed"})
            exec(gcnMain, QStringLiteral("DELETE FROM %1").arg(table));
        exec(gcnMain, "UPDATE tblPart SET Quantity = 10, Bar_Code = NULL, RowVersion = 0");
        exec(gcnMain, "UPDATE tblEquipment SET CrewID = NULL, RowVersion = 0");
        prompts().clear();
        return errorDescriptions().size();
    }
    QString newErrors(qsizetype before) const { return errorDescriptions().mid(before).join(' '); }
    static QString quantity() { return text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"); }
    // A work order of unit 1001 with one line, as another workstation's posting leaves them: in
    // the history, gone from the open work. Its number and its line's.
    static std::pair<qint64, qint64> postedElsewhere()
    {
        const qint64 posted = workOrder(1001, true);
        const qint64 postedLine = line(posted, 1001, "D", 0, true);
        exec(gcnMain,
             "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (?, ?)",
             {posted, postedLine});
        exec(gcnMain, "DELETE FROM tblWoServiceUsed");
        exec(gcnMain, "DELETE FROM tblWorkorder");
        return {posted, postedLine};
    }
    static qint64 rows(const char *table)
    {
        return text(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
    }

    qint32 m_crew = 0;
};

TEST_F(HandheldImportTest, WithoutTheReadyMarkerNothingIsRead)
{
    put("Sy1.xml", doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
    EXPECT_FALSE(Importdata());
    EXPECT_EQ(prompts().texts(), QStringList{kNoFilesMessage});
    EXPECT_EQ(quantity(), "10");
    EXPECT_EQ(files(), QStringList{"Sy1.xml"});
}

TEST_F(HandheldImportTest, RecordsOfEveryKindAreApplied)
{
    struct Case
    {
        const char *what;
        QList<std::pair<QString, QString>> files;
        QList<std::pair<QString, QString>> expected; // statement, value
        std::function<void()> arrange = {};          // the database's rows the files name
    };
    const QString wo = "(SELECT max(WorkorderNo) FROM tblWorkorder)";
    const QString newLine = "(SELECT max(NServiceUsedID) FROM tblWoServiceUsed)";
    const Case cases[] = {
        {"a new work order, its line and part, in any element order",
         {{"Sy1.xml",
           doc({rec("NewServicePart", {"L1", "P1", "2", "2.5", "-1", "1"}),
                rec("NewService", service("L1", "A12", "O'Neil's \"check\"", "it's done")),
                rec("NewWorkOrder", {"A12", "", "06/14/2024", "1001", "6/1/2024"})})}},
         {{"SELECT Complete || '/' || CompletedDate || '/' || WoDate || '/' || EquipmentID FROM "
           "tblWorkorder",
           "1/2024-06-14/2024-06-01/1001"},
          {"SELECT Name || '|' || Note || '|' || Completed || '|' || NextScheduledDate || '|' || "
           "CASE WHEN CountValue IS NULL AND WorkOrderNo = " +
               wo + " THEN 'fine' END FROM tblWoServiceUsed",
           "O'Neil's \"check\"|it's done|1|2024-06-20|fine"},
          {"SELECT count(*) FROM tblWoPartUsed WHERE Used = 1 AND ServiceUsedID = " + newLine, "1"},
          {"SELECT QuantityUsed FROM tblWoPartUsed", "1"}}},
        {"a handheld id from an earlier file of the run, in another letter case",
         {{"Sy1.xml", doc({rec("NewWorkOrder", {"w7", "", "06/14/2024", "1001", "06/01/2024"})})},
          {"Sy2.xml", doc({rec("NewService", service("L1", "W7"))})}},
         {{"SELECT count(*) FROM tblWoServiceUsed WHERE WorkOrderNo = " + wo, "1"}}},
        {"a numeric work order is taken as it is",
         {{"Sy1.xml", doc({rec("NewService", service("L1", "12"))})}},
         {{"SELECT WorkOrderNo FROM tblWoServiceUsed", "12"}},
         [] {
             exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (12, 1001)");
         }},
        {"the same work-order id twice updates the first",
         {{"Sy1.xml",
           doc({rec("NewWorkOrder", {"A1", "", "06/14/2024", "1001", "06/01/2024"}),
                rec("NewWorkOrder", {"a1", "", "06/15/2024 16:30", "1001", "06/02/2024"})})}},
         {{"SELECT count(*) || '/' || max(CompletedDate) FROM tblWorkorder",
           "1/2024-06-15 16:30:00"},
          {"SELECT RowVersion FROM tblWorkorder", "1"}}},
        {"a crew move and a scan; a move to no crew is skipped",
         {{"Sy1.xml",
           doc({rec("RecordCrew",
                    {"tblEquipment",
                     "EquipmentID",
                     "1001",
                     "",
                     "CrewID",
                     "",
                     QString::number(m_crew),
                     "7",
                     "North"}),
                rec("RecordCrew",
                    {"tblEquipment", "EquipmentID", "1001", "", "CrewID", "", "999", "9", "X"}),
                rec("RecordScanEquipment", {"OK", "06/14/2024 07:15:00", "1001"})})}},
         {{"SELECT CrewID FROM tblEquipment", QString::number(m_crew)},
          {"SELECT count(*) || '/' || max(CrewNumber) || '/' || max(CrewDescription) FROM "
           "tblEquipmentCrewHistory",
           "1/7/North"},
          {"SELECT EquipmentID || '/' || ScanTime || '/' || ScanStatus FROM tblEquipmentScan",
           "1001/2024-06-14 07:15:00/OK"},
          {"SELECT RowVersion FROM tblEquipment WHERE EquipmentID = 1001", "1"}}},
        {"generic updates of listed columns",
         {{"Sy1.xml",
           doc({rec("Record", {"tblPart", "PartID", "P1", "C", "Bar_Code", "T", "B'1"}),
                rec("Record", {"TBLEQUIPMENT", "equipmentid", "1001", "N", "crewid", "N", "4"}),
                rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"}),
                rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "0.5"})})}},
         {{"SELECT Bar_Code FROM tblPart", "B'1"},
          {"SELECT Quantity FROM tblPart", "8.5"},
          {"SELECT CrewID FROM tblEquipment", "4"},
          // Each change counts the row version up, so a screen's older copy is refused.
          {"SELECT RowVersion FROM tblPart WHERE PartID = 'P1'", "3"},
          {"SELECT RowVersion FROM tblEquipment WHERE EquipmentID = 1001", "1"}}},
        {"a part line found by a line of this run or by its number",
         {{"Sy1.xml",
           doc({rec("NewWorkOrder", {"A1", "", "06/14/2024", "1001", "06/01/2024"}),
                rec("NewService", service("L1", "A1")),
                rec("NewServicePart", {"L1", "P1", "2", "2.5", "False", "0"}),
                rec("RecordTwoID",
                    {"tblWoPartUsed",
                     "ServiceUsedID",
                     "L1",
                     "T",
                     "PartID",
                     "P1",
                     "C",
                     "QuantityUsed",
                     "N",
                     "1.5"}),
                rec("RecordTwoID",
                    {"tblWoPartUsed",
                     "ServiceUsedID",
                     "L9",
                     "T",
                     "PartID",
                     "P1",
                     "C",
                     "QuantityUsed",
                     "N",
                     "99"})})},
          {"Sy2.xml",
           doc({rec("RecordTwoID",
                    {"tblWoPartUsed",
                     "ServiceUsedID",
                     "L1",
                     "C",
                     "PartID",
                     "p1",
                     "T",
                     "Used",
                     "T",
                     "True"})})}},
         {{"SELECT QuantityUsed FROM tblWoPartUsed", "1.5"},
          {"SELECT Used FROM tblWoPartUsed", "1"},
          {"SELECT RowVersion FROM tblWoPartUsed", "2"}}},
        {"a count file's readings",
         {{"Count1.xml", doc({rec("CountReading", {"1001", "06/14/2024", "Hours", "250"})})}},
         {{"SELECT CountType || '/' || CountValue || '/' || ChangeDate FROM tblEquipmentCount",
           "Hours/250/2024-06-14"}}},
    };
    for (const Case &c : cases) {
        const qsizetype before = reset();
        if (c.arrange)
            c.arrange();
        for (const auto &[name, content] : c.files)
            put(name, content);
        ready();
        EXPECT_TRUE(Importdata()) << c.what << ": " << newErrors(before).toStdString();
        for (const auto &[sql, value] : c.expected)
            EXPECT_EQ(text(sql), value) << c.what << ": " << sql.toStdString();
        EXPECT_TRUE(files().isEmpty()) << c.what;
        EXPECT_EQ(rows("tblHandheldImport"), c.files.size()) << c.what;
    }
}

// A refused record or a value that does not convert is told in a plain message naming file,
// record, line and field; no error report is made.
TEST_F(HandheldImportTest, AProblemOrARefusedRecordUndoesTheWholeRunAndKeepsTheFiles)
{
    struct Case
    {
        QString record;
        QString problem; // the message, else a part of the plain message naming the record
        bool isProblem;
    };
    const Case cases[] = {
        {rec("NewService", service("L1", "12")) + rec("NewService", service("l1", "12")),
         kDuplicateServiceProblem,
         true},
        {rec("NewService", service("L1", "A12")), kWorkOrderNotFoundProblem, true},
        {rec("NewWorkOrder", {"ID-LONGER-THAN-15", "", "06/14/2024", "1001", "06/01/2024"}),
         kWorkOrderProblem,
         true},
        {rec("NewService", service("LINE-LONGER-THAN-15", "12")), kServiceProblem, true},
        {rec("Record", {"tblUser", "UserName", "ADMIN", "C", "Password", "T", "x"}),
         "may not be changed",
         false},
        {rec("Record", {"tblPart", "PartID", "P1", "C", "Price", "N", "1"}),
         "may not be changed",
         false},
        {rec("RecordPart", {"tblPart", "PartID", "P1", "", "Bar_Code", "", "1"}),
         "may not be changed",
         false},
        {rec("Record", {"tblPart", "PartID", "P1", "C", "Quantity", "X", "1"}),
         "unknown type letter",
         false},
        {rec("Record", {"tblPart", "PartID", "P1", "T", "Quantity", "N", "1"}), "key type", false},
        {rec("RecordTwoID",
             {"tblWoPartUsed", "ServiceUsedID", "1", "N", "PartID", "P1", "Z", "Used", "T", "1"}),
         "unknown type letter",
         false},
        {rec("Record",
             {"tblEquipment", "EquipmentID", "1001", "N", "CrewID", "N", "4; DROP TABLE tblPart"}),
         "is not a whole number",
         false},
        {rec("Record", {"tblEquipment", "EquipmentID", "1001", "N", "CrewID"}),
         "field 6 is missing",
         false},
        {rec("RecordCrew",
             {"tblEquipment", "EquipmentID", "1001", "", "CrewID", "", "x", "7", "N"}),
         "is not a whole number",
         false},
        {rec("NewWorkOrder", {"A1", "", "14.06.2024", "1001", "06/01/2024"}),
         "is not a date",
         false},
    };
    for (const Case &c : cases) {
        const qsizetype before = reset();
        // The open work order the lines name by its number.
        exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (12, 1001)");
        put("Sy0.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
        put("Sy1.xml", doc({c.record}));
        ready();
        EXPECT_FALSE(Importdata()) << c.problem.toStdString();
        if (c.isProblem) {
            EXPECT_TRUE(prompts().texts().contains(c.problem))
                << prompts().texts().join('|').toStdString();
        } else {
            ASSERT_EQ(prompts().messages().size(), 1) << c.problem.toStdString();
            EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::Warning);
            const QString told = prompts().texts().first();
            for (const QString &part : {QString("File Sy1.xml, "),
                                        QString(" (line "),
                                        c.problem,
                                        QString("Nothing was imported")})
                EXPECT_TRUE(told.contains(part))
                    << part.toStdString() << " in " << told.toStdString();
        }
        EXPECT_EQ(newErrors(before), "") << c.problem.toStdString();
        EXPECT_EQ(quantity(), "10") << c.problem.toStdString();
        EXPECT_EQ(rows("tblWorkorder"), 1) << "work order 12 alone";
        EXPECT_EQ(rows("tblWoServiceUsed") + rows("tblHandheldImport") +
                      rows("tblEquipmentCrewHistory") + rows("tblEquipmentScan"),
                  0);
        EXPECT_EQ(files(), (QStringList{"Sy0.xml", "Sy1.xml", "done.txt"}))
            << c.problem.toStdString();
        EXPECT_FALSE(gblnTransaction);
    }
}

// Content no office could mean: the user reads which file, record and field in a plain message
// (no error report), and nothing of the run is kept. Sy0.xml, a good file, is read first.
TEST_F(HandheldImportTest, WhatNoOfficeCouldMeanIsRefusedInAPlainMessage)
{
    struct Case
    {
        const char *file;
        QStringList records;
        QStringList named; // parts of the message
    };
    const QString tooBig = "too big";
    const Case cases[] = {
        {"Sy1.xml",
         {rec("NewWorkOrder", {"A1", "", "06/14/2024", "4294967297", "06/01/2024"})},
         {"NewWorkOrder record 1", "field 3", "from 0 to 2147483647"}},
        {"Sy1.xml",
         {rec("Record", {"tblEquipment", "EquipmentID", "4294968297", "N", "CrewID", "N", "4"})},
         {"Record record 1", "field 2", "from 0 to 2147483647"}},
        {"Count1.xml",
         {rec("CountReading", {"4294967297", "06/21/2024", "Hours", "250"})},
         {"CountReading record 1", "field 0", "from 0 to 2147483647"}},
        {"Count1.xml",
         {rec("CountReading", {"999", "06/21/2024", "Hours", "250"})},
         {"CountReading record 1", "field 0", "the unit 999 does not exist"}},
        {"Sy1.xml",
         {rec("NewWorkOrder", {"A1", "", "06/14/2024", "999", "06/01/2024"})},
         {"NewWorkOrder record 1", "field 3", "the unit 999 does not exist"}},
        {"Sy1.xml",
         {rec("NewService", service("L1", "12")).replace(">1001<", ">999<")},
         {"NewService record 1", "field 1", "the unit 999 does not exist"}},
        {"Sy1.xml",
         {rec("RecordCrew",
              {"tblEquipment",
               "EquipmentID",
               "999",
               "",
               "CrewID",
               "",
               QString::number(m_crew),
               "7",
               "North"})},
         {"RecordCrew record 1", "field 2", "the unit 999 does not exist"}},
        {"Sy1.xml",
         {rec("RecordScanEquipment", {"OK", "06/14/2024 07:15:00", "999"})},
         {"RecordScanEquipment record 1", "field 2", "the unit 999 does not exist"}},
        {"Count1.xml",
         {rec("CountReading", {"1001", "06/21/2024", "Hours", "-5"})},
         {"CountReading record 1", "field 3", "\"-5\" is not a whole number from 0 to 999999999"}},
        {"Count1.xml",
         {rec("CountReading", {"1001", "06/21/2024", "Hours", "1000000000"})},
         {"CountReading record 1", "field 3", "from 0 to 999999999"}},
        {"Count1.xml",
         {rec("CountReading", {"1001", "06/14/2024", "Hours", "150"})},
         {"CountReading record 1",
          "field 3",
          "150 on 06/14/2024",
          "100 on 06/20/2024",
          "never counts back"}},
        {"Count1.xml",
         {rec("CountReading", {"1001", "06/25/2024", "Hours", "300"}),
          rec("CountReading", {"1001", "06/22/2024", "Hours", "400"})},
         {"CountReading record 2", "field 3", "300 on 06/25/2024"}},
        {"Sy1.xml",
         {rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-9"})},
         {"RecordPart record 1", "field 6", "taking 9 away leaves the part P1 with a stock of -1"}},
        {"Sy1.xml",
         {rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "1e308"}),
          rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "1e308"})},
         {"RecordPart record 1", "field 6", "\"1e308\" is not a quantity"}},
        {"Sy1.xml",
         {rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "999999990"}),
          rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "999999990"})},
         {"RecordPart record 2", "field 6", "a stock of more than 999999999"}},
        {"Sy1.xml",
         {rec("Record", {"tblPart", "PartID", "P1", "C", "Quantity", "N", "-1"})},
         {"Record record 1", "field 6", "below 0"}},
        // A quantity used that posting would take from stock: bounded as received ones are.
        {"Sy1.xml",
         {rec("NewServicePart", {"1", "P1", "2", "2.5", "True", "1e308"})},
         {"NewServicePart record 1", "field 5", "\"1e308\" is not a quantity"}},
        {"Sy1.xml",
         {rec("RecordTwoID",
              {"tblWoPartUsed",
               "ServiceUsedID",
               "1",
               "N",
               "PartID",
               "P1",
               "C",
               "QuantityUsed",
               "N",
               "-1000000000"})},
         {"RecordTwoID record 1", "field 9", "from -999999999 to 999999999"}},
        {"Sy1.xml", {tooBig}, {"File Sy1.xml", "larger than 64 MB"}},
    };
    for (const Case &c : cases) {
        const qsizetype before = reset();
        reading(1001, "Hours", 100, "2024-06-20");
        put("Sy0.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
        put(c.file, doc(c.records));
        if (c.records.first() == tooBig)
            QFile(QDir(folder()).filePath(c.file)).resize(kMaxFileSize + 1);
        ready();
        const std::string what = c.named.join(" / ").toStdString();
        EXPECT_FALSE(Importdata()) << what;
        EXPECT_EQ(prompts().texts().size(), 1) << what << ": " << newErrors(before).toStdString();
        const QString told = prompts().texts().value(0);
        for (const QString &part : QStringList{"File " + QString(c.file)} + c.named)
            EXPECT_TRUE(told.contains(part)) << part.toStdString() << " in: " << told.toStdString();
        EXPECT_TRUE(told.contains("Nothing was imported")) << what;
        EXPECT_EQ(newErrors(before), "") << what;
        EXPECT_EQ(quantity(), "10") << what;
        EXPECT_EQ(rows("tblWorkorder") + rows("tblWoServiceUsed") + rows("tblHandheldImport") +
                      rows("tblEquipmentCrewHistory") + rows("tblEquipmentScan"),
                  0)
            << what;
        EXPECT_EQ(rows("tblEquipmentCount"), 1) << what;
        EXPECT_EQ(text("SELECT CrewID FROM tblEquipment"), "") << what;
        QStringList kept{c.file, "Sy0.xml", "done.txt"};
        kept.sort();
        EXPECT_EQ(files(), kept) << what;
        EXPECT_FALSE(gblnTransaction) << what;
    }
}

TEST_F(HandheldImportTest, ReturnFilesLargerThanTheBoundTogetherAreRefusedUnread)
{
    for (const char *name : {"Sy1.xml", "Sy2.xml"}) {
        put(name, doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
        QFile(QDir(folder()).filePath(name)).resize(kMaxFileSize / 2 + 1);
    }
    ready();
    EXPECT_FALSE(Importdata());
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().first().contains("larger than 64 MB together"));
    EXPECT_EQ(quantity(), "10");
    EXPECT_EQ(files().size(), 3);
}

// A file that holds the records of another (imported before under another name, or twice in one
// delivery) may be a copy or the handheld's second delivery of the same parts: the user is
// asked, naming the other file and when it was imported. No (the default) leaves that file in
// the folder and imports the others.
TEST_F(HandheldImportTest, AFileRepeatingAnotherIsImportedOnlyWhenTheUserSaysSo)
{
    const QString content =
        doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "2"})});
    enum class Before { Imported, InTheRun };
    const struct
    {
        const char *what;
        Before before;
        Prompter::Answer answer;
        const char *question;
        const char *stock;
    } cases[] = {
        {"imported before, No",
         Before::Imported,
         Prompter::Answer::No,
         "File Sy2.xml holds the same records as Sy1.xml, imported on 06/15/2024 10:00 AM.",
         "12"},
        {"imported before, Yes",
         Before::Imported,
         Prompter::Answer::Yes,
         "File Sy2.xml holds the same records as Sy1.xml, imported on 06/15/2024 10:00 AM.",
         "14"},
        {"in one delivery, No",
         Before::InTheRun,
         Prompter::Answer::No,
         "File Sy2.xml holds the same records as Sy1.xml, which this import reads too.",
         "12"},
        {"in one delivery, Yes",
         Before::InTheRun,
         Prompter::Answer::Yes,
         "File Sy2.xml holds the same records as Sy1.xml, which this import reads too.",
         "14"},
    };
    for (const auto &c : cases) {
        reset();
        put("Sy1.xml", content);
        if (c.before != Before::InTheRun) {
            ready();
            ASSERT_TRUE(Importdata()) << c.what;
            ASSERT_EQ(quantity(), "12") << c.what;
        }
        put("Sy2.xml", content);
        // A new file of the same delivery is imported whatever the answer.
        put("Sy3.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-1"})}));
        ready();
        prompts().clear();
        prompts().queueAnswer(c.answer);
        EXPECT_EQ(Importdata(), c.answer == Prompter::Answer::Yes) << c.what;
        ASSERT_FALSE(prompts().messages().isEmpty()) << c.what;
        const ScriptedPrompter::Message asked = prompts().messages().first();
        EXPECT_TRUE(asked.text.startsWith(QLatin1String(c.question)))
            << c.what << ": " << asked.text.toStdString();
        EXPECT_EQ(asked.buttons, Prompter::Buttons::YesNoDefaultNo) << c.what;
        EXPECT_EQ(asked.defaultAnswer, Prompter::Answer::No) << c.what;
        EXPECT_EQ(quantity().toInt(), QByteArray(c.stock).toInt() - 1) << c.what;
        EXPECT_EQ(rows("tblHandheldImport"), c.answer == Prompter::Answer::Yes ? 3 : 2) << c.what;
        if (c.answer == Prompter::Answer::Yes) {
            EXPECT_TRUE(files().isEmpty()) << c.what;
        } else {
            ASSERT_EQ(prompts().texts().size(), 2) << c.what;
            EXPECT_EQ(prompts().texts().at(1),
                      "File Sy2.xml: its records, the same as those of Sy1.xml, were not "
                      "imported again; the file stays in the import folder.")
                << c.what;
            EXPECT_EQ(files(), QStringList{"Sy2.xml"}) << c.what;
        }
    }

    // A file without records changes nothing, however often it comes, under any name.
    reset();
    for (const char *name : {"Sy1.xml", "Sy2.xml", "Sy1.xml"}) {
        put(name, doc({}));
        ready();
        EXPECT_TRUE(Importdata()) << name;
        EXPECT_TRUE(files().isEmpty()) << name;
    }
}

// Records, for every message, whether the import still held its transaction and whether another
// workstation could write and see the import's readings at that moment.
class LockWatchingPrompter final : public Prompter
{
public:
    struct Seen
    {
        QString text;
        bool inTransaction = false;
        bool otherCanWrite = false;
        qint64 readingsSeenByOther = -1;
    };

    Answer ask(const QString &text, Icon, Buttons, const QString &, Answer) override
    {
        Seen seen{text, gblnTransaction};
        const TestSql::OtherSession other(gcnMain);
        seen.otherCanWrite = other.connected();
        if (Sql::isServer(gcnMain.db()) && other.connected())
            seen.readingsSeenByOther =
                Sql::selectValue(other.db(), "SELECT count(*) FROM tblEquipmentCount")
                    .valueOr(-1)
                    .toLongLong();
        m_seen << seen;
        return Answer::Ok;
    }
    const QList<Seen> &seen() const { return m_seen; }

private:
    QList<Seen> m_seen;
};

TEST_F(HandheldImportTest, InProcessNoticesAreToldOnceAfterTheCommit)
{
    const qint64 meter = attached(1001, "H");
    line(workOrder(1001), 1001, "H", meter);
    put("Count1.xml",
        doc({rec("CountReading", {"1001", "06/12/2024", "Hours", "250"}),
             rec("CountReading", {"1001", "06/13/2024", "Hours", "260"}),
             rec("CountReading", {"1001", "06/14/2024", "Hours", "270"})}));
    ready();
    auto watching = std::make_unique<LockWatchingPrompter>();
    const LockWatchingPrompter *watched = watching.get();
    auto previous = installPrompter(std::move(watching));
    const bool imported = Importdata();
    const QList<LockWatchingPrompter::Seen> seen = watched->seen();
    installPrompter(std::move(previous));
    EXPECT_TRUE(imported);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().text,
              QString(kInProcessNotice) +
                  "\n\n"
                  "File Count1.xml, CountReading record 1 (line 3): unit U1, Hours 250\n"
                  "File Count1.xml, CountReading record 2 (line 4): unit U1, Hours 260\n"
                  "File Count1.xml, CountReading record 3 (line 5): unit U1, Hours 270");
    EXPECT_FALSE(seen.first().inTransaction);
    EXPECT_TRUE(seen.first().otherCanWrite);
    if (Sql::isServer(gcnMain.db())) {
        EXPECT_EQ(seen.first().readingsSeenByOther, 3);
    }
    EXPECT_EQ(rows("tblEquipmentCount"), 3);
}

// A file left in the folder after its import committed (its removal failed, or the program
// ended before it) is set aside into the imported files' folder without a question, whichever
// import comes next: it is never applied twice, and the other files of the delivery are
// imported. The same name with other content is a new file.
TEST_F(HandheldImportTest, AFileLeftAfterItsImportIsSetAsideUnasked)
{
    const QByteArray left =
        doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}).toUtf8();
    const QDir aside(QDir(folder()).filePath(kSetAsideFolder));
    const auto setAsideNote = [&aside](const QString &as) {
        return QStringLiteral("File Sy1.xml was imported on 06/15/2024 10:00 AM and left in the "
                              "import folder; it was moved to %1 and its records were not "
                              "imported again.")
            .arg(QDir::toNativeSeparators(aside.filePath(as)));
    };
    put("Sy1.xml", left);
    ready();
    const FileRemover stuck = [](const QString &path) {
        return path.endsWith("Sy1.xml") ? false : QFile::remove(path);
    };
    EXPECT_FALSE(Importdata(stuck));
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().first().contains("could not be removed"));
    EXPECT_TRUE(prompts().texts().first().contains("Sy1.xml"));
    EXPECT_EQ(quantity(), "8");
    EXPECT_EQ(files(), QStringList{"Sy1.xml"});
    // The companion delivers again: the file left is set aside, the new one imported.
    put("Sy2.xml", doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-1"})}));
    ready();
    prompts().clear();
    EXPECT_FALSE(Importdata()) << "not every file was imported";
    EXPECT_EQ(prompts().texts(), QStringList{setAsideNote("Sy1.xml")});
    EXPECT_EQ(quantity(), "7");
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(aside.entryList(QDir::Files), QStringList{"Sy1.xml"});
    // Left once more (a copy put back by hand): set aside beside the first.
    put("Sy1.xml", left);
    ready();
    prompts().clear();
    EXPECT_FALSE(Importdata());
    EXPECT_EQ(prompts().texts(), QStringList{setAsideNote("Sy1.xml.2")});
    EXPECT_EQ(quantity(), "7");
    EXPECT_EQ(aside.entryList(QDir::Files, QDir::Name), (QStringList{"Sy1.xml", "Sy1.xml.2"}));
    // The same name with other content is a new file.
    put("Sy1.xml", doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-3"})}));
    ready();
    EXPECT_TRUE(Importdata());
    EXPECT_EQ(quantity(), "4");
    EXPECT_TRUE(errorDescriptions().isEmpty());
}

// A return file is read only when it is a regular file of at most kMaxFileSize bytes: a pipe
// never blocks the import, a link to a device never feeds it endless bytes, and each is refused
// with what it is.
TEST_F(HandheldImportTest, WhatIsNoRegularFileIsRefusedWithAClearMessage)
{
    const struct
    {
        const char *what;
        std::function<void(const QString &path)> make;
        const char *told;
    } cases[] = {
        {"a pipe",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         "File Sy1.xml is not a regular file"},
        {"a link to /dev/zero",
         [](const QString &path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         "File Sy1.xml is a link, not a file"},
        {"a link to a return file",
         [](const QString &path) {
             put("elsewhere.txt",
                 doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
             ASSERT_TRUE(QFile::link(QDir(folder()).filePath("elsewhere.txt"), path));
         },
         "File Sy1.xml is a link, not a file"},
        {"a folder",
         [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); },
         "File Sy1.xml is not a regular file"},
        {"a file larger than the bound",
         [](const QString &path) {
             put("Sy1.xml", QByteArray("<d/>"));
             ASSERT_TRUE(QFile(path).resize(kMaxFileSize + 1));
         },
         "File Sy1.xml: it is larger than 64 MB"},
    };
    const QString path = QDir(folder()).filePath("Sy1.xml");
    for (const auto &c : cases) {
        const qsizetype before = reset();
        put("Sy0.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
        c.make(path);
        ready();
        EXPECT_FALSE(Importdata()) << c.what;
        ASSERT_EQ(prompts().texts().size(), 1) << c.what;
        const QString told = prompts().texts().first();
        EXPECT_TRUE(told.startsWith(QLatin1String(c.told)) &&
                    told.endsWith("Nothing was imported; the files stay in the import folder."))
            << c.what << ": " << told.toStdString();
        EXPECT_EQ(newErrors(before), "") << c.what;
        EXPECT_EQ(quantity(), "10") << c.what;
        EXPECT_EQ(rows("tblHandheldImport"), 0) << c.what;
        EXPECT_TRUE(QFileInfo(path).isSymLink() || QFileInfo::exists(path)) << c.what;
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

TEST_F(HandheldImportTest, LinesOfTheDatabaseAreFoundByTheirNumbers)
{
    const qint64 existing = line(workOrder(1001), 1001, "D");
    exec(gcnMain,
         "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed) VALUES (?, 'P1', 0)",
         {existing});
    const QString number = QString::number(existing);
    put("Sy1.xml",
        doc({rec("NewServicePart", {number, "P2", "1", "0", "0", "1"}),
             rec("RecordTwoID",
                 {"tblWoPartUsed",
                  "ServiceUsedID",
                  number,
                  "N",
                  "PartID",
                  "P1",
                  "C",
                  "QuantityUsed",
                  "N",
                  "3"}),
             rec("Record",
                 {"tblWoServiceUsed", "NServiceUsedID", number, "N", "Completed", "T", "-1"})}));
    ready();
    EXPECT_TRUE(Importdata()) << errorDescriptions().join(' ').toStdString();
    EXPECT_EQ(text("SELECT count(*) FROM tblWoPartUsed WHERE ServiceUsedID = ?", {existing}), "2");
    EXPECT_EQ(text("SELECT QuantityUsed FROM tblWoPartUsed WHERE PartID = 'P1'"), "3");
    EXPECT_EQ(text("SELECT Completed FROM tblWoServiceUsed"), "1");
}

// A return file's part line for a part its line plans is a part line of its own, and the line
// holds the part twice; the file names a part line by its line and part only, so each record that
// names them (a column of them) takes the next of those part lines, in the order the export lists
// them. A part the line holds once takes every record of it, the last one's value staying.
TEST_F(HandheldImportTest, EachRecordOfAPartHeldTwiceTakesItsOwnPartLine)
{
    const qint64 existing = line(workOrder(1001), 1001, "D");
    for (const char *part : {"P1", "P2"})
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed) "
             "VALUES (?, ?, 2, 0)",
             {existing, QLatin1String(part)});
    const QString number = QString::number(existing);
    const auto used = [&](const char *part, const char *quantity) {
        return rec("RecordTwoID",
                   {"tblWoPartUsed",
                    "ServiceUsedID",
                    number,
                    "N",
                    "PartID",
                    part,
                    "C",
                    "QuantityUsed",
                    "N",
                    quantity});
    };
    put("Sy1.xml",
        doc({rec("NewServicePart", {number, "P1", "1", "0", "True", "1"}),
             used("P1", "3"),
             used("P2", "5"),
             used("P1", "4"),
             used("P2", "6")}));
    ready();
    EXPECT_TRUE(Importdata()) << errorDescriptions().join(' ').toStdString();
    EXPECT_EQ(partLinesInKeyOrder().toStdString(), "P1 2 3, P2 2 6, P1 1 4");
}

// What a return file that completes work orders sends: a statement for each record it applies,
// and for its claims one a kind of row whatever the number of rows (on SQLite none: the write
// transaction holds the whole file). So a delivery of ten work orders sends the claims of one.
TEST_F(HandheldImportTest, AnImportsClaimsSendAStatementAKindOfRow)
{
    constexpr int kRecordsAWorkOrder = 5; // its two lines, a part line of each, itself
    const auto deliver = [this](int workOrders) {
        reset();
        QStringList records;
        for (int w = 0; w < workOrders; ++w) {
            const qint64 wo = workOrder(1001);
            for (int l = 0; l < 2; ++l) {
                const QString done = QString::number(line(wo, 1001, "D"));
                exec(gcnMain,
                     "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed) "
                     "VALUES (?, 'P1', 0)",
                     {done});
                records << rec("Record",
                               {"tblWoServiceUsed",
                                "NServiceUsedID",
                                done,
                                "N",
                                "Completed",
                                "T",
                                "-1"})
                        << rec("RecordTwoID",
                               {"tblWoPartUsed",
                                "ServiceUsedID",
                                done,
                                "N",
                                "PartID",
                                "P1",
                                "C",
                                "QuantityUsed",
                                "N",
                                "1"});
            }
            records << rec(
                "Record",
                {"tblWorkorder", "WorkorderNo", QString::number(wo), "N", "Complete", "T", "-1"});
        }
        records << rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-1"});
        put("Sy1.xml", doc(records));
        ready();
        int sent = 0;
        Sql::setStatementFault([&sent](const QString &, const QVariantList &) {
            ++sent;
            return std::optional<SqlError>();
        });
        EXPECT_TRUE(Importdata()) << errorDescriptions().join(' ').toStdString();
        Sql::setStatementFault({});
        EXPECT_EQ(rows("tblWorkorder"), workOrders);
        EXPECT_EQ(text("SELECT count(*) FROM tblWorkorder WHERE Complete = 1"),
                  QString::number(workOrders));
        EXPECT_EQ(text("SELECT count(*) FROM tblWoServiceUsed WHERE Completed = 1"),
                  QString::number(2 * workOrders));
        EXPECT_EQ(text("SELECT count(*) FROM tblWoPartUsed WHERE QuantityUsed = 1"),
                  QString::number(2 * workOrders));
        return sent;
    };
    // As after the office's first imports: the id map's table made, then found and known.
    deliver(1);
    deliver(1);
    const int forOne = deliver(1);
    const int forTen = deliver(10);
    EXPECT_EQ(forTen - forOne, 9 * kRecordsAWorkOrder);
    RecordProperty("statements", forOne);
}

// A return file's line or part line names a work order or a line of the database that another
// workstation has posted since the handheld took it: the run stops with those words and imports
// nothing, instead of leaving the record under a work order or line that no longer exists. The
// user, asked whether to set the file aside, says No: everything stays as it was.
TEST_F(HandheldImportTest, WorkUnderAWorkOrderPostedElsewhereStopsTheRunWithItsWords)
{
    const struct
    {
        const char *what;
        std::function<QString(const QString &workOrder, const QString &line)> record;
    } cases[] = {
        {"a line of the posted work order",
         [](const QString &workOrder, const QString &) {
             return rec("NewService", service("L1", workOrder));
         }},
        {"a part line of its posted line",
         [](const QString &, const QString &line) {
             return rec("NewServicePart", {line, "P1", "1", "0", "True", "1"});
         }},
    };
    for (const auto &c : cases) {
        reset();
        const auto [posted, postedLine] = postedElsewhere();
        put("Sy1.xml", doc({c.record(QString::number(posted), QString::number(postedLine))}));
        ready();
        prompts().queueAnswer(Prompter::Answer::No);
        EXPECT_FALSE(Importdata()) << c.what;
        const QString told = prompts().texts().join('\n');
        EXPECT_TRUE(told.contains(
            QStringLiteral("Work order %1 was posted on another workstation.").arg(posted)))
            << c.what << ": " << told.toStdString();
        EXPECT_TRUE(told.contains("Nothing was imported")) << c.what;
        EXPECT_EQ(rows("tblWoServiceUsed") + rows("tblWoPartUsed"), 0) << c.what;
        EXPECT_EQ(files(), (QStringList{"Sy1.xml", kReadyMarker})) << c.what;
    }
}

// A return file that names a work order another workstation posted can never be imported as it
// is, and the next delivery beside it would stop at it too. The user is told which file and why,
// and asked whether to set it aside: Yes moves it, whole, into a folder the message names, and the
// next file is imported at once. Nothing of the set-aside file is imported (its stock change
// included) and nothing of it is lost.
TEST_F(HandheldImportTest, AFileThatCanNeverBeImportedIsSetAsideWholeAndTheNextOneImported)
{
    const auto [posted, postedLine] = postedElsewhere();
    const QString stale =
        doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"}),
             rec("NewServicePart", {QString::number(postedLine), "P1", "1", "0", "True", "1"})});
    put("Sy1.xml", stale);
    put("Sy2.xml", doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-3"})}));
    ready();
    prompts().queueAnswer(Prompter::Answer::Yes);

    EXPECT_TRUE(Importdata()) << "Sy2.xml, the file left, was imported";
    const QString aside = QDir(folder()).filePath(QLatin1String(kNotImportedFolder));
    const QStringList told = prompts().texts();
    ASSERT_GE(told.size(), 2) << told.join('\n').toStdString();
    for (const QString &said :
         {QStringLiteral("File Sy1.xml, NewServicePart record 1"),
          QStringLiteral("Work order %1 was posted on another workstation.").arg(posted),
          QStringLiteral("can never be imported as it is"),
          QDir::toNativeSeparators(aside)})
        EXPECT_TRUE(told[0].contains(said))
            << said.toStdString() << " in " << told[0].toStdString();
    EXPECT_EQ(prompts().messages().at(0).buttons, Prompter::Buttons::YesNo);
    EXPECT_EQ(told[1],
              QStringLiteral("File Sy1.xml was moved to %1; none of its records was imported.")
                  .arg(QDir::toNativeSeparators(QDir(aside).filePath("Sy1.xml"))));
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();

    EXPECT_EQ(quantity(), "7") << "Sy2.xml's change, not Sy1.xml's";
    EXPECT_EQ(rows("tblWoPartUsed"), 0);
    EXPECT_EQ(files(), QStringList{}) << "Sy2.xml imported and the marker removed";
    QFile kept(QDir(aside).filePath("Sy1.xml"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), stale.toUtf8()) << "kept whole";
}

// File > Import as the clerk chooses it: the companion's import tool (here one that ran through),
// then the import of the folder.
void importFromTheMenu()
{
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    registry.CreateKey(QLatin1String(kMakerKey));
    registry.SetValue(QLatin1String(kMakerKey),
                      QLatin1String(kCompanionFolderValue),
                      QDir(DataRoot::root()).filePath("Companion"));
    WindowCommandEntries entries;
    entries.handheld.importData = [] {
        return Importdata();
    };
    entries.runProgram = [](const QString &, const QStringList &) -> Status {
        return success();
    };
    MainCommandTable commands;
    installWindowCommands(commands, entries);
    const MainCommand *command = commands.find(QStringLiteral("mnuImporttXml"));
    ASSERT_TRUE(command && command->handler);
    command->handler();
}

// Once the clerk has set aside a file that can never be imported as it is, the import of the
// other files ends as any import does: with its done message when they were imported. A second
// such file is asked about in turn; kept, nothing is imported and no success is told.
TEST_F(HandheldImportTest, TheImportAfterAFileIsSetAsideTellsWhatItImported)
{
    using A = Prompter::Answer;
    const struct
    {
        const char *what;
        QStringList stale;
        QList<A> answers; // one a message: the questions' answers, Ok to the notice between them
        bool done;
        const char *stock;
        QStringList left;
    } cases[] = {
        {"one set aside", {"Sy1.xml"}, {A::Yes}, true, "7", {}},
        {"two set aside in turn", {"Sy1.xml", "Sy2.xml"}, {A::Yes, A::Ok, A::Yes}, true, "7", {}},
        {"the second kept",
         {"Sy1.xml", "Sy2.xml"},
         {A::Yes, A::Ok, A::No},
         false,
         "10",
         {"Sy2.xml", "Sy3.xml", kReadyMarker}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = reset();
        prompts().clearAnswers();
        const qint64 postedLine = postedElsewhere().second;
        int quantityUsed = 0;
        for (const QString &name : c.stale)
            put(name,
                doc({rec("NewServicePart",
                         {QString::number(postedLine),
                          "P1",
                          "1",
                          "0",
                          "True",
                          QString::number(++quantityUsed)})}));
        put("Sy3.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-3"})}));
        ready();
        for (const A answer : c.answers)
            prompts().queueAnswer(answer);

        importFromTheMenu();

        const QStringList told = prompts().texts();
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.last() == QLatin1String(kImportDoneMessage), c.done)
            << told.join("\n---\n").toStdString();
        EXPECT_LE(told.count(QLatin1String(kImportDoneMessage)), 1);
        EXPECT_EQ(newErrors(before), "");
        EXPECT_EQ(quantity().toStdString(), c.stock);
        EXPECT_EQ(rows("tblWoPartUsed"), 0);
        EXPECT_EQ(files().join(' ').toStdString(), c.left.join(' ').toStdString());
    }
}

TEST_F(HandheldImportTest, FilesOfNoKindAreLeftAndNamed)
{
    put("sy-lower.xml",
        doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
    put("notes.txt", QByteArray("hello"));
    put("Count1.xml",
        doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
    ready();
    EXPECT_TRUE(Importdata());
    EXPECT_EQ(quantity(), "10"); // a count file reads only readings
    EXPECT_EQ(files(), (QStringList{"notes.txt", "sy-lower.xml"}));
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().first().contains("notes.txt\nsy-lower.xml"));
}

TEST_F(HandheldImportTest, AReadingWhileAMeterLineIsOpenIsStoredWithoutRedating)
{
    const qint64 meter = attached(1001, "H");
    attached(1001, "C");
    line(workOrder(1001), 1001, "H", meter);
    put("Count1.xml", doc({rec("CountReading", {"1001", "06/14/2024", "Hours", "250"})}));
    ready();
    EXPECT_TRUE(Importdata());
    EXPECT_EQ(prompts().texts(),
              QStringList{QString(kInProcessNotice) + "\n\nFile Count1.xml, CountReading "
                                                      "record 1 (line 3): unit U1, Hours 250"});
    EXPECT_EQ(text("SELECT count(*) FROM tblEquipmentCount"), "1");
    EXPECT_EQ(text("SELECT count(*) FROM tblServiceUsed WHERE NextScheduledDate IS NOT NULL"), "0");
    // A word that is none of the four fails the run.
    put("Count2.xml",
        doc({rec("CountReading", {"1001", "06/14/2024", "Hours", "260"}),
             rec("CountReading", {"1001", "06/15/2024", "hours", "270"})}));
    ready();
    prompts().clear();
    EXPECT_FALSE(Importdata());
    EXPECT_TRUE(prompts().texts().join(' ').contains("CountReading record 2"));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(text("SELECT count(*) FROM tblEquipmentCount"), "1");
}

// The id map of a run is never committed: on the server another workstation's import reads the
// map inside its own transaction, and would take this run's handheld ids for ids of its own.
TEST_F(HandheldImportTest, TheIdMapOfARunIsNeverLeftForAnotherImport)
{
    put("Sy1.xml",
        doc({rec("NewWorkOrder", {"A1", "", "06/14/2024", "1001", "06/01/2024"}),
             rec("NewService", service("L1", "A1"))}));
    ready();
    ASSERT_TRUE(Importdata()) << errorDescriptions().join(' ').toStdString();
    EXPECT_EQ(rows("tblWoServiceUsed"), 1);
    EXPECT_EQ(rows("tblWotemp"), 0);
}

// Two workstations import the same return file at the same moment, round after round: its
// records are applied once. The other workstation finds the file imported meanwhile (asked about,
// or told when it was noted first by the other), or the folder emptied, and applies nothing;
// either way it is told in a plain message, never in an error report. Found between the other's
// removal of the file and of its marker, the folder holds only the marker, which an import runs
// through as it does any folder without return files.
TEST_F(HandheldImportTest, TwoWorkstationsImportingOneFileAtOnceApplyItOnce)
{
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        reset();
        put("Sy1.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
        ready();
        const QList<Workstation> outcomes = atOneMoment(2, [](int) {
            static_cast<ScriptedPrompter &>(prompter()).queueAnswer(Prompter::Answer::No);
            return Importdata() ? QStringLiteral("imported") : QStringLiteral("not imported");
        });
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_TRUE(outcomes[0].outcome == QLatin1String("imported") ||
                    outcomes[1].outcome == QLatin1String("imported"));
        for (const Workstation &w : outcomes) {
            EXPECT_FALSE(w.failed);
            EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
            EXPECT_TRUE(w.outcome == QLatin1String("imported") || !w.told.isEmpty());
        }
        EXPECT_EQ(quantity(), "8");
        EXPECT_EQ(rows("tblHandheldImport"), 1);
    }
}

// A return file that changes two parts' stocks, the later part first, imported while another
// workstation books a delivery of both, round after round: the import takes its parts in one
// order with the booking (ascending part number) before it changes a stock, so neither waits for
// a part the other holds while holding one the other wants, and both are saved. On the server the
// import is held after its first stock change until the booking waits for a part: an import that
// took its parts in file order would then hold the later part and wait for the earlier one the
// booking holds, and the server would break the deadlock.
TEST_F(HandheldImportTest, AnImportAndAReceivingOverSharedPartsNeverDeadlock)
{
    part("P2", "Belt", 10, 2);
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        reset();
        put("Sy1.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P2", "", "Quantity", "", "-1"}),
                 rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-1"})}));
        ready();
        QTemporaryDir marks;
        const QString changed = marks.filePath("changed");
        const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
            if (n == 0) {
                if (testsOnServer()) {
                    auto changes = std::make_shared<int>(0);
                    Sql::setStatementFault([=](const QString &sql,
                                               const QVariantList &) -> std::optional<SqlError> {
                        if (sql.startsWith(QLatin1String("UPDATE tblPart")) && ++*changes == 2) {
                            touch(changed);
                            waitForAnotherSession(QStringLiteral("wait_event_type = 'Lock'"));
                        }
                        return std::nullopt;
                    });
                }
                return Importdata() ? QStringLiteral("imported") : QStringLiteral("not imported");
            }
            if (testsOnServer())
                waitFor(changed);
            const Status saved = saveReceipts({{"P1", 5}, {"P2", 5}});
            return saved ? QStringLiteral("saved") : saved.error().description;
        });
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_EQ(outcomes[0].outcome, QStringLiteral("imported"));
        EXPECT_EQ(outcomes[1].outcome, QStringLiteral("saved"));
        expectNothingToldOrReported(outcomes);
        EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "14");
        EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P2'"), "14");
    }
}

TEST_F(HandheldImportTest, InsideAnOpenTransactionTheFilesWaitForTheRealCommit)
{
    put("Sy1.xml", doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
    ready();
    {
        TransactionScope outer;
        ASSERT_TRUE(outer.started().ok());
        EXPECT_TRUE(Importdata());
        EXPECT_EQ(files(), (QStringList{"Sy1.xml", "done.txt"}));
        outer.rollback();
    }
    EXPECT_EQ(quantity(), "10");
    EXPECT_TRUE(Importdata());
    EXPECT_EQ(quantity(), "8");
}

// The reader as the import uses it, over the bytes of a file.
Result<ReturnRecords> readBytes(QByteArray bytes, qint64 maxBytes = kMaxFileSize)
{
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    return ReturnFile::read(file, ReturnFile::workKinds(), maxBytes);
}

TEST(HandheldReturnFile, FieldsAreTheRecordsChildNodesByPosition)
{
    const QByteArray xml =
        "<d><x><Record><!-- c -->  <a>x<b>y</b></a> text <c> </c><?pi d?></Record></x>"
        "<Record><a>1<b>2</b></a></Record><w><RecordPart><v>2</v></RecordPart></w>"
        "<Record><a>x&amp;<![CDATA[<y>]]> <b/>&#233;</a>\n <c>\u00e9\U0001F600</c></Record></d>";
    auto r = readBytes(xml);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().count("Record"), 3);
    EXPECT_EQ(r.value().record("Record", 0).fields, (QStringList{" c ", "xy", " text ", "", "d"}));
    EXPECT_EQ(r.value().record("Record", 1).fields, QStringList{"12"});
    EXPECT_EQ(r.value().record("Record", 1).ordinal, 2);
    // A field's text comes in pieces (entities, character data, text around a child element).
    EXPECT_EQ(
        r.value().record("Record", 2).fields,
        (QStringList{QString::fromUtf8("x&<y>\u00e9"), QString::fromUtf8("\u00e9\U0001F600")}));
    ASSERT_EQ(r.value().count("RecordPart"), 1);
    EXPECT_EQ(r.value().record("RecordPart", 0).fields, QStringList{"2"});
}

// A file of many reads' length is read to its end, and its hash is of every byte; a file that
// holds more bytes than the bound (it grew after it was looked at) is refused as too large.
TEST(HandheldReturnFile, AFileLongerThanOneReadIsReadWhole)
{
    QStringList records;
    for (int i = 1; i <= 3000; ++i)
        records << rec("RecordScanEquipment", {"OK", "06/14/2024 07:15:00", QString::number(i)});
    const QByteArray bytes = doc(records).toUtf8();
    const auto tooLarge = readBytes(bytes, bytes.size() - 1);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_EQ(tooLarge.error().number, SafeFiles::kFileTooLarge);
    auto r = readBytes(bytes, bytes.size());
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
    ASSERT_EQ(r.value().count("RecordScanEquipment"), 3000);
    EXPECT_EQ(r.value().record("RecordScanEquipment", 2999).fields,
              (QStringList{"OK", "06/14/2024 07:15:00", "3000"}));
    EXPECT_EQ(
        r.value().contentHash(),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

// Attributes of one element named "a0", "a1", ... of the given value, each after a blank.
QByteArray attributes(int count, const QByteArray &value = "\"v\"", const QByteArray &name = "a")
{
    QByteArray out;
    out.reserve(count * (10 + value.size()));
    for (int i = 0; i < count; ++i)
        out += ' ' + name + QByteArray::number(i) + '=' + value;
    return out;
}

// No element may hold more attributes than the bound: the reader would take time in their
// square (a million of them, hours). They are counted before the reader meets them, by their
// "=" outside quoted values, in the file's own units; what a value, a comment or a character
// data section holds never counts.
TEST(HandheldReturnFile, AnElementOfTooManyAttributesIsRefusedBeforeItIsRead)
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n<d>\n";
    const QByteArray record = "<Record><t>x</t></Record>";
    const auto utf16 = [](const QByteArray &bytes) {
        const QString text = QString::fromUtf8(bytes);
        return "\xff\xfe" +
               QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    const QByteArray many = head + "<w" + attributes(1000000) + ">" + record + "</w></d>";
    const QByteArray tricky = head + "<w" + attributes(200, "\"a='=>' b\"") +
                              attributes(56, "'\"=>\"'", "b") + "><!--" + attributes(300) +
                              "--><![CDATA[<x" + attributes(300) + ">]]><?pi" + attributes(300) +
                              "?>" + record + "</w></d>";
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"a million attributes", many, false},
        {"a million attributes in UTF-16", utf16(many), false},
        {"257 attributes", head + "<w" + attributes(257) + "/>" + record + "</d>", false},
        {"256 attributes", head + "<w" + attributes(256) + "/>" + record + "</d>", true},
        {"values, a comment, character data and an instruction holding = > and quotes",
         tricky,
         true},
        {"the same in UTF-16", utf16(tricky), true},
    };
    for (const auto &c : cases) {
        const auto r = readBytes(c.bytes);
        ASSERT_EQ(r.ok(), c.accepted)
            << c.what << ": " << (r ? "" : r.error().description.toStdString());
        if (c.accepted) {
            EXPECT_EQ(r.value().count("Record"), 1) << c.what;
            EXPECT_EQ(r.value().record("Record", 0).fields, QStringList{"x"}) << c.what;
        } else {
            EXPECT_EQ(r.error().description,
                      "line 3: an element has more than 256 attributes, more than any file of "
                      "the handheld holds")
                << c.what;
        }
    }
}

// A file whose bytes cannot be decoded is refused by either reader (a return file, a tables
// file) with the line its bad bytes stand on and why; one whose byte-order mark or first
// characters contradict the encoding its declaration names, with both named. The XML reader,
// meeting them, told "Encountered incorrectly encoded content." at the line it had reached
// (line 1 for a file read whole) or "Start tag expected.".
TEST(HandheldXmlReaders, BytesThatCannotBeDecodedAreToldWithTheirLine)
{
    const auto utf16 = [](const QByteArray &bytes, bool mark) {
        const QString text = QString::fromUtf8(bytes);
        return (mark ? QByteArray("\xff\xfe") : QByteArray()) +
               QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    const QByteArray declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QByteArray long300;
    for (int line = 2; line < 302; ++line)
        long300 += "<Record><a>line " + QByteArray::number(line) + "</a></Record>\n";
    const struct
    {
        const char *what;
        QByteArray bytes;
        qint64 line; // 0: read
        const char *reason;
    } cases[] = {
        {"a byte no UTF-8 character starts with",
         declared + "<tables>\n<a/>\n<a/>\n<a/>\n<a/>\n<b>\xff</b>\n</tables>",
         7,
         "the file is not valid UTF-8"},
        {"a character cut short by a line's end, no declaration",
         "<tables>\n<b>caf\xc3\n</b></tables>",
         2,
         "the file is not valid UTF-8"},
        {"an encoded surrogate",
         declared + "<tables>\n<b>\xed\xa0\x80</b></tables>",
         3,
         "the file is not valid UTF-8"},
        {"a bad byte past the XML reader's first buffer",
         declared + "<tables>" + long300 + "<b>\xfe</b>\n</tables>",
         302,
         "the file is not valid UTF-8"},
        {"a UTF-16 byte-order mark, UTF-8 declared",
         utf16(declared + "<tables/>", true),
         1,
         "the file starts with a UTF-16 byte-order mark but declares encoding UTF-8"},
        {"a UTF-8 byte-order mark, UTF-16 declared",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<tables/>",
         1,
         "the file starts with a UTF-8 byte-order mark but declares encoding UTF-16"},
        {"UTF-16 without a byte-order mark, UTF-8 declared",
         utf16(declared + "<tables/>", false),
         1,
         "the file declares encoding UTF-8 but its declaration is not written in it"},
        {"UTF-16 declared and written",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<tables>\n<b>\xc3\xa9</b></tables>",
               true),
         0,
         ""},
        {"Latin-1 declared and written",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<tables><b>\xe9</b></tables>",
         0,
         ""},
    };
    for (const auto &c : cases) {
        const auto returnFile = readBytes(c.bytes);
        const auto tablesFile = TablesImport::parse(c.bytes);
        const auto *refused = std::get_if<TablesImport::ParseError>(&tablesFile);
        if (c.line == 0) {
            EXPECT_TRUE(returnFile.ok())
                << c.what << ": " << returnFile.error().description.toStdString();
            EXPECT_EQ(refused, nullptr) << c.what << ": " << refused->message().toStdString();
            continue;
        }
        ASSERT_FALSE(returnFile.ok()) << c.what;
        EXPECT_EQ(returnFile.error().description.toStdString(),
                  QStringLiteral("line %1: %2").arg(c.line).arg(c.reason).toStdString())
            << c.what;
        ASSERT_NE(refused, nullptr) << c.what;
        EXPECT_EQ(refused->line, c.line) << c.what;
        EXPECT_EQ(refused->reason.toStdString(),
                  (QString(c.reason).first(1).toUpper() + QString(c.reason).sliced(1) + ".")
                      .toStdString())
            << c.what;
    }
}

// A record inside another is refused: a handheld writes its records one after another, each of
// their fields a text, and a record inside a record kept every character of the inner ones
// once for each record open around it (a 4 MiB file of 62 such records took 535 MB). What the
// reader keeps is in proportion to the file.
TEST(HandheldReturnFile, ARecordInsideAnotherIsRefusedAndWhatIsKeptFollowsTheFile)
{
    QByteArray nested = "<d>\n";
    for (int i = 0; i < 62; ++i)
        nested += "<Record>";
    nested += "<f>" + QByteArray(4 << 20, 'x') + "</f>";
    for (int i = 0; i < 62; ++i)
        nested += "</Record>";
    nested += "</d>";
    QStringList records;
    for (int i = 0; i < 20000; ++i)
        records << rec("Record",
                       {"tblPart", "PartID", "P1", "C", "Bar_Code", "T", QString(1000, 'q')});
    const QByteArray flat = doc(records).toUtf8();
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *refused; // empty: read
        qint64 mostMemory;
    } cases[] = {
        {"62 records, each in the one before",
         nested,
         "line 2: a Record record stands inside the Record record of line 2",
         150LL << 20},
        {"a record in a record",
         "<d><Record><Record/></Record></d>",
         "line 1: a Record record stands inside the Record record of line 1",
         0},
        {"a record in a record's field",
         "<d>\n<NewService><a><b>1</b></a>\n<f><RecordPart/></f></NewService></d>",
         "line 3: a RecordPart record stands inside the NewService record of line 2",
         0},
        {"records one after another", flat, "", 4 * flat.size()},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(resetPeakMemory());
        const qint64 before = peakMemory();
        const auto r = readBytes(c.bytes);
        const qint64 taken = peakMemory() - before;
        if (kPeakIsTheRuns && c.mostMemory > 0) {
            EXPECT_LT(taken, c.mostMemory) << c.what << ": bytes the reading took";
        }
        if (*c.refused) {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_TRUE(r.error().description.startsWith(QLatin1String(c.refused)))
                << c.what << ": " << r.error().description.toStdString();
        } else {
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().description.toStdString();
            EXPECT_EQ(r.value().count("Record"), 20000) << c.what;
        }
    }
}

// Seeded mutations of a valid file: the reader answers with records or a reason, never crashes.
TEST(HandheldReturnFileFuzz, MutatedFilesGiveRecordsOrAReason)
{
    const QByteArray valid =
        doc({rec("NewWorkOrder", {"A1", "", "06/14/2024", "1001", "06/01/2024"}),
             rec("NewService", service("L1", "A1")),
             rec("Record", {"tblPart", "PartID", "P1", "C", "Bar_Code", "T", "B&1"})})
            .toUtf8();
    QRandomGenerator random(20240615);
    for (int i = 0; i < 400; ++i) {
        QByteArray bytes = valid;
        const int at = int(random.bounded(bytes.size()));
        switch (i % 5) {
        case 0:
            bytes.truncate(at);
            break;
        case 1:
            bytes[at] = char(0x80 | random.bounded(0x40)); // a stray continuation byte
            break;
        case 2:
            bytes.insert(at, QByteArray("<x>").repeated(int(random.bounded(1, 200))));
            break;
        case 3:
            bytes.remove(at, int(random.bounded(1, 40)));
            break;
        case 4:
            bytes.insert(at, bytes.mid(int(random.bounded(bytes.size())), 30));
            break;
        }
        auto r = readBytes(bytes);
        if (!r.ok()) {
            EXPECT_TRUE(r.error().description.startsWith("line "))
                << r.error().description.toStdString();
        }
    }
}

TEST_F(HandheldImportTest, HostileFilesAreRefusedWithAReasonAndNothingIsCommitted)
{
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<d><Record><t>&c;</t></Record></d>";
    const QByteArray external =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<d><Record><t>&x;</t></Record></d>";
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"entity bomb", bomb, "document type declaration"},
        {"external entity", external, "document type declaration"},
        {"deep nesting", QByteArray("<a>").repeated(10000), "nested too deeply"},
        {"truncated",
         doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})})
             .toUtf8()
             .left(60),
         "line"},
        {"bad UTF-8", "<d><Record><t>\xff\xfe</t></Record></d>", "line"},
        {"huge attribute",
         "<d a=\"" + QByteArray(1 << 20, 'x') + "\"><RecordPart><t>tblPart</t></RecordPart>",
         "line"},
        {"undeclared entity", "<d><Record><t>&nope;</t></Record></d>", "line"},
        {"a million attributes",
         "<d>\n<w" + attributes(1000000) + "/></d>",
         "line 2: an element has more than 256 attributes"},
        {"a record in a record",
         "<d>\n<Record><t><RecordPart/></t></Record></d>",
         "line 2: a RecordPart record stands inside the Record record of line 2"},
    };
    for (const auto &c : cases) {
        const qsizetype before = reset();
        put("Sy0.xml",
            doc({rec("RecordPart", {"tblPart", "PartID", "P1", "", "Quantity", "", "-2"})}));
        put("Sy1.xml", c.bytes);
        ready();
        EXPECT_FALSE(Importdata()) << c.what;
        const QString told = prompts().texts().join(' ');
        EXPECT_TRUE(told.contains("File Sy1.xml: ") && told.contains(c.reason) &&
                    told.contains("Nothing was imported"))
            << c.what << ": " << told.toStdString();
        EXPECT_EQ(newErrors(before), "") << c.what;
        EXPECT_EQ(quantity(), "10") << c.what;
        EXPECT_EQ(files().size(), 3) << c.what;
    }
}

} // namespace
