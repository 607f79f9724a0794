/*
 * Checks the help pages installed into a data root against the program's topic list. Each topic's
 * page must exist, and its anchored section must have a title and enough text. The contents page
 * must link exactly the sections of the other topics' pages. Search must return the sections
 * holding every typed word. A fixture installs the documents before each test and keeps the help
 * folder, which all page reads and section listings go through.
 */
#include "admin/setup.h"
#include "core/helpbook.h"
#include "core/paths.h"
#include "support/testdataroot.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The help pages as the set-up installs them into the data root.
class HelpPages : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        // An empty string means the install worked; any other text is its failure, and the assert
        // stops before pages that may be absent are read.
        ASSERT_EQ(installDocuments(), "");
        m_folder = DataRoot::path(DataRoot::kHelpFolder);
    }
    QList<HelpBook::Section> sectionsOf(const QString &page) const
    {
        return HelpBook::sections(page, HelpBook::readPage(m_folder, page));
    }
    QString m_folder;
};

QString where(const HelpBook::Section &s)
{
    // Builds a key like "equipment.html#salvage-value", the same form the contents links are
    // rebuilt into and the search cases expect.
    return s.page + QLatin1Char('#') + s.anchor;
}

} // namespace

// Every topic id a screen opens has its page, and its section there with a title and some text;
// no two ids share a section.
TEST_F(HelpPages, EveryTopicIdHasItsSection)
{
    QSet<int> ids;
    QSet<QString> places;
    for (const HelpBook::Topic &topic : HelpBook::topics()) {
        SCOPED_TRACE(QStringLiteral("topic %1").arg(topic.id).toStdString());
        EXPECT_FALSE(ids.contains(topic.id)) << "listed twice";
        ids << topic.id;
        const QString page = QLatin1String(topic.page);
        const QString html = HelpBook::readPage(m_folder, page);
        ASSERT_FALSE(html.isEmpty()) << "no page " << topic.page;
        // A topic with an empty anchor opens its page as a whole, so only the page itself has to
        // exist.
        if (!*topic.anchor)
            continue;
        const QList<HelpBook::Section> sections = sectionsOf(page);
        const auto section =
            std::find_if(sections.cbegin(), sections.cend(), [&topic](const HelpBook::Section &s) {
                return s.anchor == QLatin1String(topic.anchor);
            });
        ASSERT_NE(section, sections.cend()) << "no section " << topic.page << "#" << topic.anchor;
        EXPECT_FALSE(section->title.isEmpty());
        EXPECT_GE(section->text.size(), 30) << section->text.toStdString();
        // Two topics landing on one page and anchor would fail here even if each section is sound.
        EXPECT_FALSE(places.contains(where(*section))) << "shared with another id";
        places << where(*section);
    }
}

// The contents page links every section of every screen's page, and no link leads nowhere.
TEST_F(HelpPages, TheContentsPageLinksEverySection)
{
    // Captures page and anchor from links such as href="services.html#notes"; a link without '#'
    // does not match, so plain page links are not counted.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)#([^\"]+)\""));
    QSet<QString> linked;
    for (auto m = link.globalMatch(HelpBook::readPage(m_folder, HelpBook::kContentsPage));
         m.hasNext();) {
        const auto match = m.next();
        linked << match.captured(1) + QLatin1Char('#') + match.captured(2);
    }
    QSet<QString> sections;
    for (const HelpBook::Topic &topic : HelpBook::topics()) {
        // The contents page is skipped, so its own sections need no link from itself.
        if (QLatin1String(topic.page) == QLatin1String(HelpBook::kContentsPage))
            continue;
        for (const HelpBook::Section &s : sectionsOf(QLatin1String(topic.page)))
            sections << where(s);
    }
    // Both set differences are checked: sections nobody links, and links to anchors no page has.
    EXPECT_TRUE((sections - linked).isEmpty())
        << "not linked: " << QStringList((sections - linked).values()).join(' ').toStdString();
    EXPECT_TRUE((linked - sections).isEmpty())
        << "leading nowhere: " << QStringList((linked - sections).values()).join(' ').toStdString();
}

// Find lists the sections holding every word typed, in any case, the contents page first.
TEST_F(HelpPages, FindListsTheSectionsHoldingEveryWord)
{
    struct Case
    {
        const char *words;
        QStringList expected;
    };
    const Case cases[] = {
        {"salvage RECALCULATE total",
         {"equipment.html#depreciation-page", "equipment.html#salvage-value"}},
        {"ctrl+d", {"equipment.html#notes-page", "services.html#notes"}},
        {"backup", {"contents.html#getting-around"}},
        {"skip reason", {"workorders.html#record-tab"}},
        {"  crew   ARRANGED  ", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        QStringList found;
        for (const HelpBook::Section &s : HelpBook::search(m_folder, QLatin1String(c.words)))
            found << where(s);
        // The lists are compared in order, so the order search returns is part of what is checked.
        EXPECT_EQ(found, c.expected);
    }
}
