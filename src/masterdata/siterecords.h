#pragma once

#include "masterdata/recordmachine.h"
#include "records/clslocationmanager.h"
#include "records/clssitemanager.h"

// The states of every country (the items under the Country list's items), by name, through the
// connection that writes the lookup lists.
RowSet statesOfEveryCountry();

// The sites as the site screen shows them: every row of tblSite in key order, a site name
// (required), address, city, state and zip.
class SiteSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;
};

// Saves, deletes and use-tests sites through their manager (gcnIndicator).
class SiteWriter : public RecordWriter
{
public:
    QString renameField() const override;
    // "Location", "Equipment" or "Employee", tested in that order.
    std::optional<QString> CanDelete(const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // The record that a save writes: trimmed name, address and city; the zip as typed, and
    // empty when it holds only blanks.
    static clsSite SetObjectValues(const RecordValues &typed, const QVariant &key);

private:
    clsSiteManager m_manager;
};

// The locations as the location screen shows them: every row of tblLocation in key order, a
// location name and a site (both required) and a description.
class LocationSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;
};

// Saves, deletes and use-tests locations through their manager (gcnIndicator).
class LocationWriter : public RecordWriter
{
public:
    QString renameField() const override;
    std::optional<QString> CanDelete(const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

private:
    clsLocation_Manager m_manager;
};
