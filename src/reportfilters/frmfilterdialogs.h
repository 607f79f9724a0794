#pragma once

#include "reportfilters/filterdialogs.h"
#include "reportfilters/filterwidgets.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class OptionalDateEdit;
class QGridLayout;
class QRadioButton;

// What the small filter dialogs share: the title, "&View List" and "R&eset" under the page,
// "&Return" at the top right; the window's size remembered on this machine when it closes.
class FilterDialog : public QDialog
{
    Q_OBJECT
public:
    void done(int result) override;

protected:
    FilterDialog(const char *name, const QString &title, const QString &caption, QWidget *parent);
    // Lays the dialog out around the page; called by the dialog once its page is filled.
    void finish();
    virtual bool view() = 0;
    virtual void reset() = 0;
    // What the dialog remembers besides its size.
    virtual void remember() {}

    QWidget *m_page = nullptr;
    QGridLayout *m_grid = nullptr;

private:
    QString m_title;
};

// Utilisation: hour-meter use of groups of units, or the readings of one unit.
class frmEquipmentUtilization : public FilterDialog
{
    Q_OBJECT
public:
    explicit frmEquipmentUtilization(QWidget *parent = nullptr);
    static void ShowEqUtilization();
    UtilizationValues values() const;
    void setIndividual(bool individual);

protected:
    bool view() override { return viewUtilization(values()); }
    void reset() override;

private:
    ValueBox m_type, m_crew, m_unit;
    QCheckBox *m_chkEquipment = nullptr;
    OptionalDateEdit *m_from = nullptr;
    OptionalDateEdit *m_to = nullptr;
};

// Posted service lines: by unit, grouped by site or grouped by crew.
class frmServiceHistory : public FilterDialog
{
    Q_OBJECT
public:
    explicit frmServiceHistory(QWidget *parent = nullptr);
    static void ShowServiceHistory();
    ServiceHistoryValues values() const;

protected:
    bool view() override { return viewServiceHistory(values()); }
    void reset() override;
    void remember() override;

private:
    void applyModes();
    ValueBox m_unit, m_site;
    QCheckBox *m_chkSite = nullptr;
    QCheckBox *m_chkCrew = nullptr;
    OptionalDateEdit *m_from = nullptr;
    OptionalDateEdit *m_to = nullptr;
};

// The equipment list in its six versions, or the landscape list alone.
class frmEquipmentListReport : public FilterDialog
{
    Q_OBJECT
public:
    explicit frmEquipmentListReport(bool landscape = false, QWidget *parent = nullptr);
    static void ShowEquipmentList(bool landscape = false);
    EquipmentListValues values() const;

protected:
    bool view() override { return viewEquipmentList(values()); }
    void reset() override;

private:
    void applyVersion();
    bool m_landscape;
    QComboBox *m_cmbVersion = nullptr;
    ValueBox m_type, m_crew, m_site;
    QCheckBox *m_chkInactive = nullptr;
    QCheckBox *m_chkGroupOnSite = nullptr;
};

// Scans of units: those scanned in a range, or those not scanned in the last days.
class frmScanHistory : public FilterDialog
{
    Q_OBJECT
public:
    explicit frmScanHistory(QWidget *parent = nullptr);
    static void ShowScanHistory();
    ScanHistoryValues values() const;

protected:
    bool view() override { return viewScanHistory(values()); }
    void reset() override;
    void remember() override;

private:
    void applyMode();
    QRadioButton *m_optByUnit = nullptr;
    QRadioButton *m_optScan = nullptr;
    ValueBox m_unit;
    QWidget *m_dates = nullptr;
    QLineEdit *m_days = nullptr;
    QList<QWidget *> m_dayLabels;
    OptionalDateEdit *m_from = nullptr;
    OptionalDateEdit *m_to = nullptr;
};

// Posted work orders by unit and work-order numbers, in detail or summed.
class frmWorkorderhistoryReport : public FilterDialog
{
    Q_OBJECT
public:
    explicit frmWorkorderhistoryReport(QWidget *parent = nullptr);
    static void ShowWorkOrderHistory();
    WorkOrderHistoryValues values() const;

protected:
    bool view() override { return viewWorkOrderHistory(values()); }
    void reset() override;

private:
    QRadioButton *m_optSummary = nullptr;
    ValueBox m_unit;
    QLineEdit *m_wo = nullptr;
};
