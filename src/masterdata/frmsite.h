#pragma once

#include "masterdata/recordscreen.h"

// "Site": the sites that locations, units and employees belong to, each with a name, an address,
// a city, a state of any country and a zip; listed by name in the grid on the left in the order
// they were created.
class frmSite : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmSite(QWidget *parent = nullptr);
};

// "Location": the locations of units, each with a name, a description and its site; listed by
// name in the grid. Its site button opens the site screen on the chosen site and reloads the
// site list when that closes.
class frmLocation : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmLocation(QWidget *parent = nullptr);

    // Fills the site list again ("Site", any case) after the sites were edited: the list keeps
    // its site while the site exists, else shows the blank entry; the mode stays.
    void RefreshCombo(const QString &strLookupName);

private:
    LookupMap loadSites();
    void cmdSite_Click();
};
