/*
 * Holds one report as a layout, rows packed for printing and a RowSet built from those rows on
 * first request and dropped when the rows change. ReportEngine opens report files through
 * loadReportLayout and keeps each parsed layout under the file's absolute path. It reuses a kept
 * layout while the file's size and modification time still match. Each open or new report gets its
 * own Report object holding its own ReportLayout value, so changes made to one report's layout do
 * not reach the kept layout or other reports.
 */
#include "reports/reportengine.h"

#include <QFileInfo>
#include <QRegularExpression>

Report::Report(ReportLayout layout)
    : m_layout(std::move(layout))
{
}

void Report::setRows(PackedRows rows)
{
    m_rows = std::move(rows);
    // Dropping the cached RowSet makes the next data() build it from these rows; without this,
    // data() would keep returning the previous rows.
    m_rowSet.reset();
}

const RowSet &Report::data() const
{
    // Built on the first call and kept until setRows; the member is mutable so this const method
    // can fill it.
    if (!m_rowSet)
        m_rowSet = std::make_shared<const RowSet>(m_rows.toRowSet());
    return *m_rowSet;
}

bool Report::setText(int section, const QString &name, const QString &text)
{
    // Sections count from 1: with 3 bands, section 3 maps to bands[2], and 0 or 4 are refused.
    if (section < 1 || section > sectionCount())
        return false;
    // Only the first Text object of that band whose name matches ignoring case is changed, so
    // "Title" also matches "TITLE".
    for (ReportObject &o : m_layout.bands[section - 1].objects) {
        if (o.type == ReportObject::Type::Text && o.name.compare(name, Qt::CaseInsensitive) == 0) {
            o.text = text;
            return true;
        }
    }
    return false;
}

bool Report::setFormula(const QString &formula)
{
    // The whole input must be formula="..." with optional spaces around the parts, and a doubled
    // quote inside stands for one quote: formula = "say ""hi""" captures say ""hi"", which becomes
    // say "hi".
    static const QRegularExpression form(
        QStringLiteral(R"re(^\s*formula\s*=\s*"((?:[^"]|"")*)"\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(formula);
    if (!match.hasMatch())
        return false;
    for (ReportBand &band : m_layout.bands) {
        // Bands and objects are searched in layout order, and only the first Formula object found
        // receives the value.
        for (ReportObject &o : band.objects) {
            if (o.type == ReportObject::Type::Formula) {
                o.text = match.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
                return true;
            }
        }
    }
    return false;
}

namespace {

// How long ago a layout file must have been changed for its layout to be kept.
constexpr qint64 kSettledMSecs = 1000;

} // namespace

Result<std::shared_ptr<Report>> ReportEngine::openReport(const QString &path) const
{
    const QFileInfo file(path);
    // Keying by the absolute path lets a relative and an absolute spelling of one file share an
    // entry.
    const QString key = file.absoluteFilePath();
    if (file.isFile()) {
        const auto kept = m_kept.constFind(key);
        // Reuse needs both the recorded size and modification time to match; the new Report gets
        // its own copy of the kept layout.
        if (kept != m_kept.cend() && kept->size == file.size() &&
            kept->modified == file.lastModified())
            return std::make_shared<Report>(kept->layout);
    }
    auto layout = loadReportLayout(path);
    if (!layout) {
        // A failed read drops any kept layout for the path, so an old entry cannot outlive a
        // broken file.
        m_kept.remove(key);
        return layout.error();
    }
    // A file changed within the last second may change again within the same tick of the file
    // system's clock with its size unchanged: such a layout is read again until it is older.
    const QDateTime modified = file.lastModified();
    // Example: a file changed 300 ms ago is not kept and is read again on the next open; one
    // changed 2 s ago is kept.
    if (modified.toMSecsSinceEpoch() < QDateTime::currentMSecsSinceEpoch() - kSettledMSecs)
        m_kept.insert(key, KeptLayout{file.size(), modified, layout.value()});
    else
        m_kept.remove(key);
    return std::make_shared<Report>(std::move(layout.value()));
}

void ReportEngine::forget(const QString &path)
{
    m_kept.remove(QFileInfo(path).absoluteFilePath());
}

std::shared_ptr<Report> ReportEngine::newReport() const
{
    ReportLayout layout;
    // A new report has one detail band at level 0, 14 points high, with no objects.
    layout.bands.append(ReportBand{ReportBand::Kind::Detail, 0, 14, {}});
    return std::make_shared<Report>(std::move(layout));
}

ReportEngine &gcrxApp()
{
    // A function-local static is constructed on the first call and shared by every later call.
    static ReportEngine engine;
    return engine;
}
