#pragma once

#include "finders/quickfind.h"

#include <QDialog>
#include <QHash>
#include <functional>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What a caller asks of the quick find.
struct QuickFindRequest
{
    QString table;
    QString defaultFieldDesc;   // "Unit No", "Part Number", "Employee Number", "Supplier Name"
    QString defaultFieldName;   // the tblTableFields FieldName of the field searched first
    QVariantList excludedKeys;  // units the list leaves out (the work-order screen's)
    bool fromWorkOrder = false; // hides Add New and Show Inactive
    QString displayId;          // key of the row selected on opening; empty: the first row
};

// Add New opens the table's record screen in add mode through this entry, installed by the
// program; without one Add New is disabled.
void setQuickFindAddEntry(const QString &table, std::function<void()> entry);

// The search window through which every screen picks a unit, part, employee or supplier: the
// table's rows in a grid, a search that selects the first row matching what is typed, Select
// (the chosen row's key), Return and Add New.
class frmQuickFind : public QDialog
{
    Q_OBJECT
public:
    explicit frmQuickFind(QWidget *parent = nullptr);

    // A fresh window over the active one; returns the chosen key as text, empty for no choice
    // (Return, the close box, Add New, after the record screen it opened has closed).
    static QString ShowQuickFind(const QuickFindRequest &request);

    // Builds the window's content for the request.
    void ShowQuickFindMain(const QuickFindRequest &request);
    QString chosenKey() const { return m_chosenKey; }
    bool addRequested() const { return m_addRequested; }

    void done(int result) override;

protected:
    // The part quick find: its own name, no first-row drop, a category filter, Add New staying
    // open.
    struct Variant
    {
        const char *formName = "frmQuickFind";
        bool partFinder = false;
    };
    frmQuickFind(Variant variant, QWidget *parent);

    void build();
    void buildList();
    virtual BoundQuery listQuery() const;
    bool showInactive() const;

    QuickFindRequest m_request;
    const QuickFindProfile *m_profile = nullptr;
    Variant m_variant;
    QComboBox *m_cboCategory = nullptr;
    QCheckBox *m_chkInactive = nullptr;
    bool m_loading = false;

private:
    void createControls();
    void search();
    void selectDisplayedRow();
    void setMode(bool manual);
    void widenToShowEveryColumn();
    void setLength(const QString &fieldType);
    void select();
    void addNew();
    bool keyAccepted(QObject *box, int keyCode);
    bool eventFilter(QObject *watched, QEvent *event) override;
    SearchField fieldOf(const QString &desc) const;
    SearchField currentField() const;
    int gridColumn(const QString &caption) const;
    void selectGridRow(int row);

    QLabel *m_lblMainField = nullptr;
    QLineEdit *m_txtSearchText = nullptr;
    QLineEdit *m_txtSearchText2 = nullptr;
    QRadioButton *m_optAuto = nullptr;
    QRadioButton *m_optManual = nullptr;
    QComboBox *m_cboFieldNames = nullptr;
    DataGrid *m_grid = nullptr;
    QPushButton *m_cmdSelect = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QPushButton *m_cmdExit = nullptr;

    QList<SearchField> m_allFields; // every field row, the map from FieldName to FieldDesc
    QString m_defaultDesc;
    RowSet m_rows;
    // The searched columns of the grid as shown, by column; dropped when the grid changes.
    QHash<int, SearchColumn> m_searchColumns;
    bool m_found = false;
    bool m_empty = true;
    bool m_addRequested = false;
    QString m_chosenKey;
};
