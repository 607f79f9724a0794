#pragma once

#include <QList>
#include <QString>

// The report files the report list offers. Each row keeps the file it was made from, so the
// choice is that file whatever its name holds.
struct ReportListRow
{
    QString display; // the name shown
    QString path;    // the file chosen with it
};

enum class ReportListFolder {
    Shipped,     // "Reports", a changed copy in "Custom Reports" taking its place
    UserDefined, // "User Defined Reports"
};

// The rows of one folder, sorted by the name shown. A folder that is not there gives no rows.
// Every file is listed, shown by its name without its extension wherever that stands; in the
// shipped list every "rpt" is taken out of the name shown as well, the rest shown in words
// ("Equipment List"), and the three layouts the program uses for itself (the error list and the
// two date layouts) are left out.
QList<ReportListRow> listReportFiles(ReportListFolder folder);

// The list's answers: the chosen file, "A" for a new report, "" for none.
inline constexpr const char *kAddNewReportAnswer = "A";
