/*
 * Builds the rows of the report list from one data folder. listReportFiles reads the folder's
 * files through filesIn in name order and names each row with withoutExtension. In the shipped
 * folder it also skips the internal layouts, takes a same-named copy in the custom folder in place
 * of the file, and passes the name through columnCaptionFor. Rows are then sorted
 * case-insensitively by the name shown.
 */
#include "reports/reportlist.h"

#include "core/paths.h"
#include "core/shownformats.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Compared against the whole file name, with case, so only these exact names are left out.
const char *const kInternalLayouts[] = {
    "rptErrorReport.rpt", "rptServiceHistoryTimesCDate.rpt", "rptInventoryPartHistoryCDate.rpt"};

bool isInternal(const QString &fileName)
{
    return std::any_of(std::begin(kInternalLayouts),
                       std::end(kInternalLayouts),
                       [&](const char *name) { return fileName == QLatin1String(name); });
}

// The name without "." and its extension, wherever they stand ("Fleet.rpt.rpt" -> "Fleet").
QString withoutExtension(const QFileInfo &file)
{
    const QString suffix = file.suffix();
    QString name = file.fileName();
    // A name with no dot has an empty suffix and comes back whole.
    if (!suffix.isEmpty())
        name.remove(QLatin1Char('.') + suffix);
    return name;
}

QFileInfoList filesIn(const char *folder)
{
    // Hidden and system files are included as well. A folder that does not exist gives an empty
    // list, and so no rows.
    return QDir(DataRoot::path(folder))
        .entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

QList<ReportListRow> listReportFiles(ReportListFolder folder)
{
    QList<ReportListRow> rows;
    if (folder == ReportListFolder::UserDefined) {
        for (const QFileInfo &file : filesIn(DataRoot::kUserDefinedReportsFolder))
            rows << ReportListRow{withoutExtension(file), file.absoluteFilePath()};
    } else {
        const QDir custom(DataRoot::path(DataRoot::kCustomReportsFolder));
        for (const QFileInfo &file : filesIn(DataRoot::kReportsFolder)) {
            if (isInternal(file.fileName()))
                continue;
            // A copy of the same name in the custom folder changes only the path chosen; the name
            // shown still comes from the shipped file.
            const QFileInfo copy(custom.filePath(file.fileName()));
            const QString path = copy.isFile() ? copy.absoluteFilePath() : file.absoluteFilePath();
            rows << ReportListRow{
                columnCaptionFor(withoutExtension(file).remove(QStringLiteral("rpt"))), path};
        }
    }
    // The stable sort keeps the folder's name order among names that differ only in case.
    std::stable_sort(rows.begin(), rows.end(), [](const ReportListRow &a, const ReportListRow &b) {
        return a.display.compare(b.display, Qt::CaseInsensitive) < 0;
    });
    return rows;
}
