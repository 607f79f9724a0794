#pragma once

#include "core/result.h"

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>

// A report layout: page set-up, fonts, groups and bands of placed objects, kept in one
// versioned JSON text (docs/reports.md). All positions and sizes are in points (1/72 inch);
// an object's position is relative to the top-left corner of its band.

struct ReportFont
{
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9;
    bool bold = false;
    bool italic = false;

    bool operator==(const ReportFont &) const = default;
};

struct ReportObject
{
    enum class Type {
        Text,       // fixed text, replaceable by name (setText)
        Field,      // a column of the rows, by name; a missing column prints empty
        Sum,        // sum of a column over the band's group (group footer) or the report
        Count,      // number of rows of the band's group or the report
        PageNumber, // `text` with {page} and {pages} replaced
        Formula,    // a named value set by the report's formula
        Line,       // from (x, y) to (x + width, y + height)
        Box,
    };
    Type type = Type::Text;
    QString name;
    double x = 0, y = 0, width = 0, height = 0;
    QString text;   // Text, PageNumber, Formula
    QString field;  // Field, Sum
    QString format; // "", "date:MM/dd/yyyy", "number:2", "money"
    Qt::Alignment align = Qt::AlignLeft;
    bool grow = false; // wraps and makes its band taller (Text and Field)
    ReportFont font;   // the layout's font unless the object names its own
    double lineWidth = 0.75;

    bool operator==(const ReportObject &) const = default;
};

struct ReportBand
{
    enum class Kind {
        ReportHeader,
        PageHeader,
        GroupHeader,
        Detail,
        GroupFooter,
        ReportFooter,
        PageFooter
    };
    Kind kind = Kind::Detail;
    int level = 0; // group bands: 1 for the outermost group
    double height = 0;
    QList<ReportObject> objects;

    bool operator==(const ReportBand &) const = default;
};

struct ReportGroup
{
    QString field;
    bool pageBreak = false; // each group starts on a new page

    bool operator==(const ReportGroup &) const = default;
};

// A sort key of the rows: a layout may order the rows itself (after its groups' order, which
// the statement gives).
struct ReportSort
{
    QString field;
    bool descending = false;

    bool operator==(const ReportSort &) const = default;
};

struct ReportLayout
{
    static constexpr int kVersion = 1;

    QString name;
    QPageSize::PageSizeId pageSize = QPageSize::Letter;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{36, 36, 36, 36}; // points: left, top, right, bottom
    ReportFont font;
    QString query; // the stored SELECT of a user-defined layout; empty for the shipped ones
    QList<ReportGroup> groups;
    QList<ReportSort>
        sort; // the layout's own order of the rows; empty: as the statement gives them
    QList<ReportBand> bands; // in the order of ReportBand::Kind; numbered from 1 as sections

    QPageLayout pageLayout() const;
    bool operator==(const ReportLayout &) const = default;
};

// Number of the error a layout file that cannot be used gives (missing, empty, truncated,
// foreign, or a version this program does not know).
inline constexpr int kReportFileError = 20525;
// The largest layout file that is read; the shipped ones hold some tens of kilobytes.
inline constexpr qint64 kLargestReportFile = 16 << 20;

// Reads a layout from its text; fails with a description of what is wrong.
Result<ReportLayout> parseReportLayout(const QByteArray &text);
QByteArray serializeReportLayout(const ReportLayout &layout);

// Reads the layout file at `path` (a link to a regular file is followed): anything but a regular
// file of at most kLargestReportFile bytes is refused before it is read. A layout built into the
// program (":/reports/...") is read as it is.
Result<ReportLayout> loadReportLayout(const QString &path);
// Writes the layout through QSaveFile: the old file stays whole until the new one is complete.
Status saveReportLayout(const ReportLayout &layout, const QString &path);
