/*
 * Two grid record screens, one over sites and one over locations. Each builds its fields in tab
 * order, lays them beside a grid bound to the name column, and gives the record machine the items
 * of its combo. The site screen's state list holds the states of every country and has a button
 * for the lookup-list editor. The location screen's site list is read from tblSite. Its site
 * button opens the site screen modally and reloads that list once the screen closes.
 */
#include "masterdata/frmsite.h"

#include "core/tableaccess.h"
#include "kit/datagrid.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "masterdata/indicatorrecords.h"
#include "masterdata/masterdataentry.h"
#include "masterdata/siterecords.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Only creates and names the combo; each caller binds it to the record machine itself.
QComboBox *namedCombo(const char *name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    return combo;
}

// The label's name is the control's name with its three-letter prefix swapped for "lbl":
// "txtSiteName" gives "lblSiteName", and "cboState" gives "lblState".
QLabel *labelFor(const char *control, const char *caption, QWidget *parent)
{
    const QByteArray name = "lbl" + QByteArray(control).mid(3);
    return namedLabel(name.constData(), QLatin1String(caption), parent);
}

} // namespace

frmSite::frmSite(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Grid,
                   std::make_unique<SiteSource>(),
                   std::make_unique<SiteWriter>(),
                   parent)
{
    setObjectName(QStringLiteral("frmSite"));
    setWindowTitle(QStringLiteral("Site"));
    resize(640, 340);

    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grdSite"));
    // Fields made in screen order, which is their tab order.
    auto *fields = new QFormLayout;
    // The second argument of textField is the field's maximum length, here 35 characters.
    fields->addRow(labelFor("txtSiteName", "Site Name", this), textField("txtSiteName", 35));
    fields->addRow(labelFor("txtAddress", "Address", this), textField("txtAddress", 35));
    fields->addRow(labelFor("txtCity", "City", this), textField("txtCity", 25));
    QComboBox *state = namedCombo("cboState", this);
    // The combo is bound before it is laid out, so the machine reads and fills it like the text
    // fields.
    bindField(QStringLiteral("cboState"), state);
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(state, 1);
    // The button is given the state list's id and the statesOfEveryCountry function itself, not
    // its result.
    stateRow->addWidget(indicatorButton(
        "cmdState", QStringLiteral("cboState"), IndicatorLists::kState, statesOfEveryCountry));
    fields->addRow(labelFor("cboState", "State", this), stateRow);
    QLineEdit *zip = textField("txtZip", 9);
    // Letters, digits and blanks only, typed or pasted.
    installKeyFilter(zip, QVariantList{QStringLiteral("STRING"), QStringLiteral("INT")});
    fields->addRow(labelFor("txtZip", "Zip", this), zip);
    layOutGridScreen(grid, fields);
    // The grid shows only the SiteName column.
    bindGrid(grid, {QStringLiteral("SiteName")});

    // The state combo's items are every state of every country, with ItemID as the stored value
    // and ItemName as the text.
    machine().setLookupItems(QStringLiteral("cboState"),
                             loadLookup(QStringLiteral("cboState"),
                                        statesOfEveryCountry(),
                                        QStringLiteral("ItemID"),
                                        QStringLiteral("ItemName")));
    // Runs last, once every control and binding exists.
    PrepareForm(this);
}

frmLocation::frmLocation(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Grid,
                   std::make_unique<LocationSource>(),
                   std::make_unique<LocationWriter>(),
                   parent)
{
    setObjectName(QStringLiteral("frmLocation"));
    setWindowTitle(QStringLiteral("Location"));
    resize(640, 300);

    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grdLocation"));
    // Made in reading order, which is the order Tab takes: name, description, site.
    QLineEdit *name = textField("txtLocationName", 35);
    QLineEdit *description = textField("txtDescription", 35);
    QComboBox *site = namedCombo("cboSite", this);
    bindField(QStringLiteral("cboSite"), site);
    // The site button is a plain lookup button wired to cmdSite_Click, not an indicator button,
    // because sites are their own screen rather than a lookup list.
    QPushButton *siteButton = lookupButton("cmdSite");
    connect(siteButton, &QPushButton::clicked, this, &frmLocation::cmdSite_Click);

    auto *siteRow = new QHBoxLayout;
    siteRow->addWidget(site, 1);
    siteRow->addWidget(siteButton);
    auto *fields = new QFormLayout;
    fields->addRow(labelFor("txtLocationName", "Location Name", this), name);
    fields->addRow(labelFor("txtDescription", "Description", this), description);
    fields->addRow(labelFor("cboSite", "Site", this), siteRow);
    layOutGridScreen(grid, fields);
    bindGrid(grid, {QStringLiteral("LocationName")});

    // Built with the same loader that RefreshCombo uses, so the first fill and any reload list the
    // same rows.
    machine().setLookupItems(QStringLiteral("cboSite"), loadSites());
    PrepareForm(this);
}

LookupMap frmLocation::loadSites()
{
    // Sites come from tblSite, keyed by SiteID, with SiteID as each item's value and SiteName as
    // its text.
    return loadLookup(
        QStringLiteral("cboSite"),
        GetTableInfoWithIndicator(QStringLiteral("tblSite"), QStringLiteral("SiteID")),
        QStringLiteral("SiteID"),
        QStringLiteral("SiteName"));
}

void frmLocation::RefreshCombo(const QString &strLookupName)
{
    // Comparison is case-insensitive, so "site" and "SITE" both reload; every other name is
    // ignored.
    if (strLookupName.toUpper() != QLatin1String("SITE"))
        return;
    machine().RefreshCombo(QStringLiteral("cboSite"), loadSites());
    // After the machine has swapped the combo's items, the screen refreshes what it shows.
    refresh();
}

void frmLocation::cmdSite_Click()
{
    // Opens the site screen in mode "B" on the chosen site; a blank or non-numeric choice passes
    // 0. The site screen runs modally, so the reload below waits until it closes.
    showSiteDetail(QStringLiteral("B"), machine().value(QStringLiteral("cboSite")).toInt());
    RefreshCombo(QStringLiteral("Site"));
}
