#pragma once

#include "reportfilters/filterscreen.h"
#include "reportfilters/filterwidgets.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class OptionalDateEdit;
class QRadioButton;
class QStackedWidget;

// The report filter dialog: one page of boxes per report family; "&View List" shows the report
// and closes the dialog when it was shown, "R&eset" empties the page's boxes. Closing remembers
// the shown page's dates and the window's size on this machine.
class frmFilterScreen : public QDialog
{
    Q_OBJECT
public:
    explicit frmFilterScreen(FilterReport report, QWidget *parent = nullptr);

    // Opens the dialog for the report, modally.
    static void ShowFilterScreen(FilterReport report);

    FilterReport report() const { return m_entry.report; }
    FilterScreenValues values() const;
    void viewReport();
    void reset();

    void done(int result) override;

private:
    QWidget *equipmentPage();
    QWidget *datePage(const char *fromName, const char *toName, const QString &caption);
    QWidget *partPage();
    QWidget *reorderPage();
    QWidget *partUsagePage();
    QWidget *crewHistoryPage();
    QWidget *partHistoryPage();
    QWidget *serviceTimesPage();
    QWidget *upcomingPage();
    QWidget *rangeRow(QWidget *page, const char *fromName, const char *toName);

    const FilterEntry &m_entry;
    QStackedWidget *m_pages = nullptr;
    QHash<FilterPage, int> m_pageIndex;
    QHash<FilterPage, QPair<OptionalDateEdit *, OptionalDateEdit *>> m_ranges;
    QHash<QString, QLineEdit *> m_boxes;
    QCheckBox *m_chkInactive = nullptr;
    QComboBox *m_cboInactive = nullptr;
    QRadioButton *m_optPostedServices = nullptr;
    QRadioButton *m_optSummary = nullptr;
    QRadioButton *m_optPDate = nullptr;
    QRadioButton *m_optEquipment = nullptr;
};
