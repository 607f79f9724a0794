#include "reports/reportengine.h"

#include <QRegularExpression>

Report::Report(ReportLayout layout)
    : m_layout(std::move(layout))
{
}

void Report::setRows(PackedRows rows)
{
    m_rows = std::move(rows);
    m_rowSet.reset();
}

const RowSet &Report::data() const
{
    if (!m_rowSet)
        m_rowSet = std::make_shared<const RowSet>(m_rows.toRowSet());
    return *m_rowSet;
}

bool Report::setText(int section, const QString &name, const QString &text)
{
    if (section < 1 || section > sectionCount())
        return false;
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
    static const QRegularExpression form(
        QStringLiteral(R"re(^\s*formula\s*=\s*"((?:[^"]|"")*)"\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(formula);
    if (!match.hasMatch())
        return false;
    for (ReportBand &band : m_layout.bands) {
        for (ReportObject &o : band.objects) {
            if (o.type == ReportObject::Type::Formula) {
                o.text = match.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
                return true;
            }
        }
    }
    return false;
}

Result<std::shared_ptr<Report>> ReportEngine::openReport(const QString &path) const
{
    auto layout = loadReportLayout(path);
    if (!layout)
        return layout.error();
    return std::make_shared<Report>(std::move(layout.value()));
}

std::shared_ptr<Report> ReportEngine::newReport() const
{
    ReportLayout layout;
    layout.bands.append(ReportBand{ReportBand::Kind::Detail, 0, 14, {}});
    return std::make_shared<Report>(std::move(layout));
}

ReportEngine &gcrxApp()
{
    static ReportEngine engine;
    return engine;
}
