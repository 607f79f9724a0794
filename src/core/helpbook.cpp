/*
 * Maps the screens' topic ids to help pages and anchors, cuts a page's HTML into sections at its
 * h2 headings, and searches those sections. kTopics is the one table behind topics(), topicOf()
 * and pages(). Search reads each page in pages() order through readPage and splits it with
 * sections. It keeps each section whose title and text hold every word. Nothing is cached, so
 * every search reads and parses every page again.
 */
#include "core/helpbook.h"

#include "core/safefiles.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace HelpBook {
namespace {

// Page file names shared by the lines of many topics; kContentsPage comes from the header.
constexpr const char *kEquipment = "equipment.html";
constexpr const char *kServices = "services.html";
constexpr const char *kWorkOrders = "workorders.html";

// A help page is a few pages of text; anything larger is not one of ours.
constexpr qint64 kLargestPage = 1024 * 1024;

using namespace HelpTopic;

// clang-format off
const QList<Topic> kTopics = {
    {Contents, kContentsPage, ""},
    {AcquisitionDate, kEquipment, "acquisition-date"},
    {AcquisitionCost, kEquipment, "acquisition-cost"},
    {OwnedLeased, kEquipment, "owned-leased"},
    {LeaseInterval, kEquipment, "lease-interval"},
    {LeasePeriod, kEquipment, "lease-period"},
    {LeaseStartDate, kEquipment, "lease-start-date"},
    {LeaseEndDate, kEquipment, "lease-end-date"},
    {WarrantyInterval, kEquipment, "warranty-interval"},
    {WarrantyPeriod, kEquipment, "warranty-period"},
    {WarrantyStartDate, kEquipment, "warranty-start-date"},
    {WarrantyEndDate, kEquipment, "warranty-end-date"},
    {Supplier, kEquipment, "supplier"},
    {SupplierPartNo, kEquipment, "supplier-part-no"},
    {Manufacturer, kEquipment, "manufacturer"},
    {ManufacturerPartNo, kEquipment, "manufacturer-part-no"},
    {LeaseCompany, kEquipment, "lease-company"},
    {ServiceAddPart, kServices, "add-part"},
    {ServiceRemovePart, kServices, "remove-part"},
    {ServiceName, kServices, "service-name"},
    {ServiceNo, kServices, "service-no"},
    {ServiceCostCenter, kServices, "cost-center"},
    {ServiceBudgetedLabor, kServices, "budgeted-labor"},
    {ServiceCrew, kServices, "service-crew"},
    {ServiceLaborCost, kServices, "labor-cost"},
    {ServiceNextDue, kServices, "next-due"},
    {ServicePartCost, kServices, "part-cost"},
    {ServiceLastScheduled, kServices, "last-scheduled"},
    {ServiceTotalCost, kServices, "total-cost"},
    {ServiceLastPerformed, kServices, "last-performed"},
    {ServiceNotes, kServices, "notes"},
    {ServiceInterval, kServices, "interval"},
    {ServiceIntervalUnit, kServices, "interval-unit"},
    {ServiceRenewBasedOn, kServices, "renew-based-on"},
    {ServiceSeparateWorkOrder, kServices, "separate-work-order"},
    {ServiceDaysOfWeek, kServices, "days-of-week"},
    {ServiceWeeksOfMonth, kServices, "weeks-of-month"},
    {ServiceMonths, kServices, "months"},
    {ServiceDaysOfMonth, kServices, "days-of-month"},
    {ServicePartsNeeded, kServices, "parts-needed"},
    {UnitNo, kEquipment, "unit-no"},
    {UnitName, kEquipment, "unit-name"},
    {UnitType, kEquipment, "type"},
    {UnitMake, kEquipment, "make"},
    {UnitModel, kEquipment, "model"},
    {UnitSize, kEquipment, "size"},
    {UnitYear, kEquipment, "year"},
    {UnitSerialNo, kEquipment, "serial-no"},
    {AttachedTo, kEquipment, "attached-to"},
    {UnitSite, kEquipment, "site"},
    {UnitLocation, kEquipment, "location"},
    {UnitCrew, kEquipment, "assigned-to"},
    {UnitInactive, kEquipment, "inactive"},
    {EquipmentPage, kEquipment, "equipment-page"},
    {ServicesPage, kEquipment, "services-page"},
    {HistoryPage, kEquipment, "history-page"},
    {NotesPage, kEquipment, "notes-page"},
    {FieldsPage, kEquipment, "fields-page"},
    {EnginePage, kEquipment, "engine-page"},
    {VehiclePage, kEquipment, "vehicle-page"},
    {PartsPage, kEquipment, "parts-page"},
    {PurchasePage, kEquipment, "purchase-page"},
    {CountsPage, kEquipment, "counts-page"},
    {PicturesPage, kEquipment, "pictures-page"},
    {DocumentsPage, kEquipment, "documents-page"},
    {EngineSize, kEquipment, "engine-size"},
    {EngineMake, kEquipment, "engine-make"},
    {EngineModel, kEquipment, "engine-model"},
    {EngineSerialNo, kEquipment, "engine-serial-no"},
    {EngineCycle, kEquipment, "engine-cycle"},
    {EngineFuelType, kEquipment, "engine-fuel-type"},
    {DepreciationTotalCost, kEquipment, "depreciation-total-cost"},
    {SalvageValue, kEquipment, "salvage-value"},
    {AssetYears, kEquipment, "asset-years"},
    {DepreciationPage, kEquipment, "depreciation-page"},
    {AcquisitionYear, kEquipment, "acquisition-year"},
    {GenerateWorkOrder, kWorkOrders, "generate"},
    {PostWorkOrder, kWorkOrders, "post"},
    {PrintWorkOrder, kWorkOrders, "print"},
    {PrintTab, kWorkOrders, "print-tab"},
    {RecordTab, kWorkOrders, "record-tab"},
    {RefreshWorkOrders, kWorkOrders, "refresh"},
    {UnscheduledWork, kWorkOrders, "unscheduled"},
};
// clang-format on

// The pages in the order of the contents: the contents page, then each screen's page.
QStringList pages()
{
    // Names are kept in the order of their first appearance in kTopics. Because Contents is the
    // first line, contents.html comes first, then equipment.html, services.html and
    // workorders.html.
    QStringList names;
    for (const Topic &topic : kTopics) {
        if (!names.contains(QLatin1String(topic.page)))
            names << QLatin1String(topic.page);
    }
    return names;
}

// Each tag becomes a space rather than nothing, so "a<br>b" gives "a b" and not "ab". simplified()
// then collapses the runs of spaces this leaves.
QString plainText(QString html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    html.replace(tag, QStringLiteral(" "));
    html.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // &amp; is decoded last, so "&amp;lt;" ends as "&lt;" and not "<". Only these five entities
    // are decoded; any other, such as a numeric one, stays as written.
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html.simplified();
}

} // namespace

// A reference to the static table, valid for the program's whole run.
const QList<Topic> &topics()
{
    return kTopics;
}

// A linear scan that returns the first line with the id. The pointer refers into kTopics and stays
// valid.
const Topic *topicOf(int id)
{
    for (const Topic &topic : kTopics) {
        if (topic.id == id)
            return &topic;
    }
    return nullptr;
}

// The lazy (.*?) together with DotMatchesEverything lets a heading span lines while stopping at
// its first </h2>. The id is captured only when it is the first attribute and double-quoted. An h2
// with any other first attribute therefore counts as having no id: it still ends the section
// before it but starts none.
QList<Section> sections(const QString &page, const QString &html)
{
    // Every second-level heading ends the section before it; those with an id start one.
    static const QRegularExpression heading(
        QStringLiteral("<h2(?:\\s+id=\"([^\"]*)\")?[^>]*>(.*?)</h2>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    QList<QRegularExpressionMatch> headings;
    QRegularExpressionMatchIterator matches = heading.globalMatch(html);
    while (matches.hasNext())
        headings << matches.next();
    // When there is no </body>, bodyEnd is -1 and the last section runs to the end of the text.
    const qsizetype bodyEnd = html.indexOf(QLatin1String("</body>"));
    QList<Section> found;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // An empty capture skips both a heading without an id and one with id="".
        if (headings[i].captured(1).isEmpty())
            continue;
        // The section's text starts after the heading's closing tag and ends where the next h2 of
        // any kind starts. For example, h2 id="a", then a plain h2, then h2 id="b": section a ends
        // at the plain heading.
        const qsizetype start = headings[i].capturedEnd();
        const qsizetype end = i + 1 < headings.size() ? headings[i + 1].capturedStart()
                              : bodyEnd < 0           ? html.size()
                                                      : bodyEnd;
        found.append({page,
                      headings[i].captured(1),
                      plainText(headings[i].captured(2)),
                      plainText(html.mid(start, end - start))});
    }
    return found;
}

// The page name is joined to the folder and read with kLargestPage as the limit. A failed read
// gives an empty string, from which sections() finds no section, so an unreadable page adds
// nothing to a search.
QString readPage(const QString &folder, const QString &page)
{
    const auto bytes = SafeFiles::readRegularFile(
        QDir(folder).filePath(page), kLargestPage, SafeFiles::Links::Followed);
    return bytes ? QString::fromUtf8(bytes.value()) : QString();
}

QList<Section> search(const QString &folder, const QString &words)
{
    // "  lease   date " becomes the two words "lease" and "date". Input made only of spaces gives
    // no words and so no results.
    const QStringList wanted = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Section> found;
    if (wanted.isEmpty())
        return found;
    for (const QString &page : pages()) {
        for (const Section &section : sections(page, readPage(folder, page))) {
            // A space joins title and text so that the last word of the title and the first of the
            // text do not run together into one word.
            const QString text = section.title + QLatin1Char(' ') + section.text;
            const bool all = std::all_of(wanted.cbegin(), wanted.cend(), [&text](const QString &w) {
                // The match is on a substring, ignoring case, so "date" also matches "Dates" and
                // "update". The words may appear in any order and anywhere in the section.
                return text.contains(w, Qt::CaseInsensitive);
            });
            if (all)
                found << section;
        }
    }
    return found;
}

} // namespace HelpBook
