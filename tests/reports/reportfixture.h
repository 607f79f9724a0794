/*
 * Sets up a database-backed fixture for the report tests. SetUp installs the shipped layouts, sets
 * the company name and hooks the report window so every shown report is captured. It then builds
 * the fleet through small insert helpers, each binding its values to one SQL statement and
 * recording a non-fatal failure if that fails. Rows must be written in dependency order, since
 * later helpers take the ids earlier ones returned (crews, sites, work orders, lines). Tests then
 * call report procedures and inspect the captured reports, often through texts().
 */
#pragma once

#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "reports/pagemodel.h"
#include "reports/reportprocedure.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

// A small fleet for the reports: three units on two crews, two sites, one with nothing but its
// name; three open work orders (lines with and without parts, a long note, a skipped and a
// completed line) and one without lines. The shipped layouts are installed, the company name
// set, and every report shown is laid out and kept.
class ReportTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // An installation problem comes back as non-empty text; comparing it as std::string prints
        // that text in the failure.
        ASSERT_EQ(installReportLayouts().toStdString(), "");
        SetOption(
            QLatin1String(OptionKey::CompanyName), QStringLiteral("Harvenlode Test Fleet"), false);
        // The callback captures this fixture; it records whether an override cursor was set at the
        // moment of showing and appends the report to shown, in call order.
        setReportWindow([this](Report &report) {
            pointerWhenShown = QGuiApplication::overrideCursor() != nullptr;
            shown << report;
        });
        const qint64 type = indicator(4, "Truck");
        const qint64 make = indicator(7, "Kenmore");
        const qint64 model = indicator(9, "T800");
        east = crew(10, "East yard");
        west = crew(20, "West yard");
        const qint64 north = site("North depot");
        const qint64 dock = location("Dock 3", north);
        unit(1, "101", "Dump truck", east, north, dock, type, make, model, "Red");
        // Unit 102 has no location, make or model (0 ids), and unit 103 carries 0 for every link
        // and a null colour, so the reports meet both filled and missing references.
        unit(2, "102", "Loader 'B'", west, north, 0, type, 0, 0, "Yellow");
        unit(3, "103", "Bare unit", 0, 0, 0, 0, 0, 0, QString());
        partRow("F-100", "Oil filter", 12.5);
        partRow("B-220", "Brake pads", 80);

        woOil = workOrder(1);
        const qint64 oil = line(woOil, 1, "Oil change", "2026-12-01", east, "Use 15W-40.", 0, 0);
        partLine(oil, "F-100", 2, 12.5);
        line(woOil, 1, "Skipped check", "2026-12-01", east, QString(), 1, 0);
        line(woOil, 1, "Completed wash", "2026-12-01", east, QString(), 0, 1);
        woBrakes = workOrder(2);
        const qint64 brakes =
            line(woBrakes, 2, "Brake service", "2026-12-05", west, QString(), 0, 0);
        partLine(brakes, "B-220", 1, 80);
        partLine(brakes, "F-100", 1, 12.5);
        woBare = workOrder(3);
        line(woBare, 3, "Inspection", QString(), 0, QString(), 0, 0);
        // A fourth work order on unit 101 gets no lines at all.
        woEmpty = workOrder(1);
    }
    void TearDown() override
    {
        // Cleared first, because the callback holds this fixture's pointer and must not outlive
        // it.
        setReportWindow({});
        DatabaseTest::TearDown();
    }

    qint64 indicator(int list, const char *name)
    {
        return insert(gcnIndicator,
                      "INSERT INTO tblIndicator (ParentID, ItemName, Show) VALUES (?, ?, 1)",
                      {list, QLatin1String(name)});
    }
    qint64 crew(int number, const char *description)
    {
        return insert(gcnIndicator,
                      "INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                      {number, QLatin1String(description)});
    }
    qint64 site(const char *name)
    {
        return insert(
            gcnIndicator, "INSERT INTO tblSite (SiteName) VALUES (?)", {QLatin1String(name)});
    }
    qint64 location(const char *name, qint64 siteId)
    {
        return insert(gcnIndicator,
                      "INSERT INTO tblLocation (LocationName, Site) VALUES (?, ?)",
                      {QLatin1String(name), siteId});
    }
    void unit(qint64 id,
              const char *unitNo,
              const char *name,
              qint64 crewId,
              qint64 siteId,
              qint64 locationId,
              qint64 type,
              qint64 make,
              qint64 model,
              const QString &color)
    {
        // A null QString is bound as an invalid QVariant, so the colour is SQL NULL rather than an
        // empty string.
        exec("INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, CrewID, SiteID, "
             "LocationID, "
             "EquipmentType, EquipmentMake, EquipmentModel, VehicleColor, Inactive) VALUES "
             "(?,?,?,?,?,?,?,?,?,?,'0')",
             {id,
              QLatin1String(unitNo),
              QString::fromUtf8(name),
              crewId,
              siteId,
              locationId,
              type,
              make,
              model,
              color.isNull() ? QVariant() : QVariant(color)});
    }
    void partRow(const char *id, const char *description, double price)
    {
        exec("INSERT INTO tblPart (PartID, Description, Price) VALUES (?, ?, ?)",
             {QLatin1String(id), QLatin1String(description), price});
    }
    qint64 workOrder(qint64 unitId)
    {
        return insert(gcnMain,
                      "INSERT INTO tblWorkorder (EquipmentID, WoDate) VALUES (?, '2026-11-30')",
                      {unitId});
    }
    qint64 line(qint64 wo,
                qint64 unitId,
                const char *name,
                const QString &due,
                qint64 crewId,
                const QString &note,
                int skip,
                int completed)
    {
        // Every line is written with labour estimate 1.5 and cost estimate 45; a null due date or
        // note binds as NULL.
        return insert(
            gcnMain,
            "INSERT INTO tblWoServiceUsed (WorkOrderNo, EquipmentID, Name, NextScheduledDate, "
            "CrewID, "
            "Note, Skip, Completed, LaborEstimate, CostEstimate) VALUES (?,?,?,?,?,?,?,?,1.5,45)",
            {wo,
             unitId,
             QLatin1String(name),
             due.isNull() ? QVariant() : QVariant(due),
             crewId,
             note.isNull() ? QVariant() : QVariant(note),
             skip,
             completed});
    }
    void partLine(qint64 lineId, const char *part, double quantity, double price)
    {
        exec("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, Price) VALUES "
             "(?,?,?,?)",
             {lineId, QLatin1String(part), quantity, price});
    }

    qint64 insert(const Connection &c, const char *sql, const QVariantList &binds)
    {
        // EXPECT rather than ASSERT lets SetUp carry on after a failed row; the returned id is
        // then 0.
        auto id = Sql::insert(c.db(), QLatin1String(sql), binds);
        EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().description.toStdString());
        return id.valueOr(0);
    }
    void exec(const char *sql, const QVariantList &binds)
    {
        // Unlike insert, exec always runs on the main connection.
        auto done = Sql::execute(gcnMain.db(), QLatin1String(sql), binds);
        EXPECT_TRUE(done.ok()) << (done.ok() ? "" : done.error().description.toStdString());
    }

    // Writes a layout into "Custom Reports".
    void customLayout(const QString &fileName, const ReportLayout &layout)
    {
        // The folder is created on demand; failing to create it or to save the layout stops the
        // calling test.
        const QString folder = DataRoot::path(DataRoot::kCustomReportsFolder);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(saveReportLayout(layout, QDir(folder).filePath(fileName)).ok());
    }
    ReportLayout shippedLayout(const QString &fileName)
    {
        // Loads from the built-in resources, not the installed copy; a failed load gives a default
        // layout and a non-fatal failure.
        auto layout = loadReportLayout(QStringLiteral(":/reports/") + fileName);
        EXPECT_TRUE(layout.ok());
        return layout.valueOr({});
    }

    QStringList texts(const Report &report)
    {
        QStringList out;
        // Lays the report out again on each call and keeps only text items, page after page, in
        // the order the page model holds them.
        for (const auto &page : layOutReport(report).pages)
            for (const PageItem &item : page)
                if (item.kind == PageItem::Kind::Text)
                    out << item.text;
        return out;
    }

    // Crew and work-order ids stored by SetUp, for the tests to filter and print by.
    qint64 east = 0, west = 0;
    qint64 woOil = 0, woBrakes = 0, woBare = 0, woEmpty = 0;
    // Reports the window received, oldest first; tests clear it before each call they check.
    QList<Report> shown;
    bool pointerWhenShown = false;
};
