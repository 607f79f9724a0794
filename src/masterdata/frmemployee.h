#pragma once

#include "masterdata/recordscreen.h"

class QLineEdit;

// "Employee": the employees one at a time, moved through with the navigation buttons, each
// with its number, names, personal and contact data, site, crew, position, labour cost and rate
// and its two flags; added, changed and deleted here (EmployeeWriter). The ". . ." buttons open
// the lookup-list editor (country, state, position), the site screen and the crew screen, and
// reload their list when those close.
class frmEmployee : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmEmployee(QWidget *parent = nullptr);

    // Fills one lookup list again ("Site", "Crew", "Country", "State" or "Position", in any
    // case) after its items were edited: the list keeps its item while the item exists, else
    // shows the blank entry.
    void RefreshCombo(const QString &strLookupName);

protected:
    void fieldsShown() override;

private:
    void loadLookups();
    LookupMap loadStates(const QString &countryId);
    void cmdSite_Click();
    void cmdCrew_Click();

    QLineEdit *m_txtFullName;
};
