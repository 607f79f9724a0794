#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "reports/reportlayout.h"

#include <QDateTime>
#include <QHash>

#include <memory>

// A report: its layout, the rows it prints and the texts set into it.
class Report
{
public:
    explicit Report(ReportLayout layout = {});

    const ReportLayout &layout() const { return m_layout; }
    ReportLayout &layout() { return m_layout; }

    // Replaces the report's rows; fields read them by column name.
    void setRows(PackedRows rows);
    void setData(const RowSet &rows) { setRows(PackedRows(rows)); }
    const PackedRows &rows() const { return m_rows; }
    // The rows one QVariant per value, made when first asked for (reading them back in tests).
    const RowSet &data() const;

    // Sections are the bands, numbered from 1 in their order.
    int sectionCount() const { return int(m_layout.bands.size()); }
    // Replaces the text of the text object `name` of section `section`. False when the layout
    // has no such section or no such object in it (the caller decides what that means).
    bool setText(int section, const QString &name, const QString &text);
    // Sets the first formula field: `formula="value"` makes it show value. False when the layout
    // has no formula field or the formula is not of that form.
    bool setFormula(const QString &formula);

    Status save(const QString &path) const { return saveReportLayout(m_layout, path); }

private:
    ReportLayout m_layout;
    PackedRows m_rows;
    mutable std::shared_ptr<const RowSet> m_rowSet;
};

// The report engine: opens report files and makes new reports. One per run (gcrxApp()), made on
// first use.
class ReportEngine
{
public:
    // Fails with kReportFileError for a file that is missing, empty, truncated or not a layout.
    // A layout read is kept and read again only when its file's size or modification time
    // changed: reading it was most of the time of a report of a few hundred rows.
    Result<std::shared_ptr<Report>> openReport(const QString &path) const;
    std::shared_ptr<Report> newReport() const;
    // Drops the layout kept for `path`, after the file was written or replaced.
    void forget(const QString &path);

private:
    struct KeptLayout
    {
        qint64 size = 0;
        QDateTime modified;
        ReportLayout layout;
    };
    mutable QHash<QString, KeptLayout> m_kept; // by absolute path
};

ReportEngine &gcrxApp();
