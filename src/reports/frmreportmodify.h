#pragma once

#include "reports/layoutediting.h"
#include "reports/reportdesign.h"

#include <QDialog>

class BandView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class ReportViewer;

// "Modify Report": the designer of one report. The "Design" tab shows the layout's bands with
// their objects (select, add, move, size), the selected object's or band's properties, the
// bands and groups, the page set-up and, for a user's own report, its data source over the
// report tables; "Preview" lays the report out on its sample rows. "&Save" and closing follow
// ReportDesign.
class frmReportModify : public QDialog
{
    Q_OBJECT
public:
    explicit frmReportModify(ReportDesign design, QWidget *parent = nullptr);

    // A new report, modally.
    static void CreateNewReport(QWidget *parent = nullptr);
    // The file `fileName` in `folder` (ending in its separator), modally; a file that cannot
    // be opened goes to the error report and nothing is shown.
    static void
    ShowReport(const QString &folder, const QString &fileName, QWidget *parent = nullptr);

    ReportDesign &design() { return m_design; }
    BandView *bandView() const { return CRDesignerCtrl1; }
    ReportViewer *viewer() const { return CRViewerReport; }
    QTabWidget *tabs() const { return SSTab1; }

    void cmdUpdate_Click();
    void cmdExit_Click();
    // Adds an object of that type to the selected band (the detail band when none is selected).
    void addObject(int type);
    void deleteSelected();
    // Lays the report out on the Preview tab.
    void showPreview();
    // Builds the data source from the ticked columns and reads its rows.
    void applyDataSource();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // Save and closing: the questions ReportDesign leaves to the window.
    bool saveDesign();
    QString askFileName();
    bool closeDesign();

    QWidget *makeDesignTab();
    QWidget *makeToolPanel();
    QWidget *makePropertyPanel();
    void loadProperties();
    void loadGeometry();
    void watchPlaceBox(QDoubleSpinBox *box, LayoutEditing::Measure measure);
    void storePlace(LayoutEditing::Measure measure, double value);
    void storeProperties();
    void storeBandHeight(double height);
    void showLayoutChange();
    void tellObjectsLeftOutside(const QList<LayoutEditing::ObjectAt> &before);
    void loadPageSetup();
    void storePageSetup();
    void refreshFieldLists();
    void edited();

    ReportDesign m_design;
    bool m_loading = false;
    bool m_closed = false;

    QTabWidget *SSTab1 = nullptr;
    BandView *CRDesignerCtrl1 = nullptr;
    ReportViewer *CRViewerReport = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cmdExit = nullptr;

    // Properties of the selection.
    QLabel *lblSelection = nullptr;
    QLineEdit *txtName = nullptr;
    QLineEdit *txtText = nullptr;
    QComboBox *cboField = nullptr;
    QComboBox *cboFormat = nullptr;
    QComboBox *cboAlign = nullptr;
    QDoubleSpinBox *spnX = nullptr, *spnY = nullptr, *spnWidth = nullptr, *spnHeight = nullptr;
    QFontComboBox *cboFont = nullptr;
    QDoubleSpinBox *spnFontSize = nullptr;
    QCheckBox *chkBold = nullptr, *chkItalic = nullptr, *chkGrow = nullptr;
    QDoubleSpinBox *spnBandHeight = nullptr;
    // The place box typed into since the boxes were filled.
    QDoubleSpinBox *m_typedPlace = nullptr;

    // Bands, groups, page.
    QComboBox *cboBandKind = nullptr;
    QComboBox *cboGroupField = nullptr;
    QCheckBox *chkGroupPage = nullptr;
    QComboBox *cboPageSize = nullptr;
    QComboBox *cboOrientation = nullptr;
    QDoubleSpinBox *spnMargin[4] = {};

    // Data source.
    QTreeWidget *treDataSource = nullptr;
    QLabel *lblQuery = nullptr;
};
