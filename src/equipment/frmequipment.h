#pragma once

#include "equipment/equipmentlists.h"
#include "equipment/equipmentrecords.h"
#include "masterdata/recordscreen.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace Equipment {
struct LookupButton;
struct LookupCall;
} // namespace Equipment
class Kalendo;
class OptionalDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class WhatsThisHelp;

// What the lists that share the equipment screen may ask of it. A list's change turns a browsed
// unit into a modified one first (enterModify), so that it falls inside the screen's edit
// transaction, and Save or Revert of the screen decides whether it stays.
class EquipmentScreenHost
{
public:
    virtual ~EquipmentScreenHost() = default;
    // "B", "A" or "M".
    virtual QString mode() const = 0;
    // Browse turns into modify (the edit transaction opens); false, with nothing changed, while
    // no unit is shown or without the modify right. True while adding or modifying.
    virtual bool enterModify() = 0;
    virtual RecordOutcome save() = 0;
    virtual RecordOutcome revert() = 0;
    // The unit shown; 0 while adding and without units.
    virtual qint32 shownEquipmentID() const = 0;
    // The completion dates the service history shows.
    virtual EquipmentLists::Range historyRange() const = 0;
    // Reads one list of the unit shown again (one list's change may show in another).
    virtual void refreshList(EquipmentLists::Kind kind) = 0;
    // The text a control of the unit shows (a field, or the acquisition-year label
    // "txtPurchaseYear").
    virtual QString controlText(const QString &control) const = 0;
    // Brings a control of the unit into view and gives it the focus.
    virtual void focusControl(const QString &control) = 0;
    // Whether the lists may change anything: while adding, or with the right to modify units.
    virtual bool mayChange() const = 0;
};

// One page of a list held for the unit, as the screen drives it.
class EquipmentListPage
{
public:
    virtual ~EquipmentListPage() = default;
    virtual QWidget *widget() = 0;
    // Shows the unit's rows (none for the id 0).
    virtual void refresh(qint32 equipmentId) = 0;
    virtual int rowCount() const = 0;
    // Stores the column layout when the screen closes.
    virtual void storeLayout() = 0;
    // The list's Delete button, which stays disabled without the modify right; nullptr for none.
    virtual QPushButton *deleteButton() = 0;
    // The screen's edit has ended: `saved` after Save committed it, false after Revert. What the
    // page keeps outside the database (files) follows the rows.
    virtual void editEnded(bool saved) { Q_UNUSED(saved); }
};

// Builds the page of one list; without an installed factory each list is a read-only grid with
// its buttons disabled.
using EquipmentListPageFactory = std::function<std::unique_ptr<EquipmentListPage>(
    EquipmentLists::Kind kind, EquipmentScreenHost &host, QWidget *parent)>;
void installEquipmentListPages(EquipmentListPageFactory factory);

// Opens the screen a lookup button names, modally; without an installed one, the lookup-list
// editor and the site, location, crew and supplier screens.
void installEquipmentLookupScreens(std::function<void(const Equipment::LookupCall &)> open);
// Opens the Options dialog on a tab (1: the captions of the user-defined fields), modally; the
// program installs it. Without one, a double-click on a caption opens nothing.
void installEquipmentOptionsDialog(std::function<void(int tab)> show);

// The equipment screen: one unit of tblEquipment at a time over the record machine (form
// variant), its fields on seven pages laid out from the field table, and the lists held for
// the unit on the other six. Thirteen tab buttons (and Ctrl with a letter, on its release)
// show the pages; a button's caption is blue while its page holds data. In help mode (the Help
// button) a click on a field, its caption, a page or a tab button opens its help topic.
class frmEquipment : public RecordScreen, public EquipmentScreenHost
{
    Q_OBJECT

public:
    explicit frmEquipment(QWidget *parent = nullptr);
    ~frmEquipment() override;

    // Opens the screen modally: mode "A" adds a unit (a revert shows the unit shown when the
    // screen last closed), any other mode shows the unit of the id or the first one. Returns the
    // id of the unit shown when the screen closed, 0 without units.
    static qint32 ShowEquipmentDetail(const QString &strMode, qint32 lngEquipmentID = 0);

    // Whether another page may be shown: always, except while adding, when the unit must be
    // saved first (the user is asked; No, or a save that did not go through, keeps the
    // Equipment page in front).
    bool ChkEquipmentNameAndNo();

    // Reads every list's items again and reloads the list the name stands for ("TYPE", "Make",
    // ... in any case), selecting its item again; the mode stays.
    void RefreshCombo(const QString &strLookupName);

    QString mode() const override;
    bool enterModify() override;
    RecordOutcome save() override;
    RecordOutcome revert() override;
    qint32 shownEquipmentID() const override;
    EquipmentLists::Range historyRange() const override;
    void refreshList(EquipmentLists::Kind kind) override;
    QString controlText(const QString &control) const override;
    void focusControl(const QString &control) override;
    bool mayChange() const override;

    EquipmentListPage *listPage(EquipmentLists::Kind kind) const;

    // The tabs. FrameVisible shows a tab's page (and which Delete button, and the focus) with
    // its button selected; ChangeButtonState gives a button the selected look (pressed, bold)
    // alone, as a click does at once. ShortCutOfToolbar shows the page after the focused
    // field's leave check and ChkEquipmentNameAndNo.
    void FrameVisible(int index);
    bool ChkFrameVisible(int index) const;
    void ChangeButtonState(int index);
    void ShortCutOfToolbar(int index);
    int shownTab() const;
    QToolButton *tabButton(int index) const;
    // The caption label beside a field (the one of its row).
    QLabel *caption(const QString &control) const { return m_captions.value(control); }
    // Help mode is on from a press of the Help button until a help topic opens or a button
    // that only ends it is pressed.
    bool helpMode() const;

protected:
    void fieldsShown() override;
    void controlsShown(const RecordControls &controls) override;
    void focusField(QWidget *field) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPages();
    QWidget *createTabButtons();
    void createLookupButton(const Equipment::LookupButton &button, QHBoxLayout *row);
    void lookupClicked(const Equipment::LookupButton &button);
    void cmdToolBox_Click(int index);
    void SetToolBoxColor();
    void CheckUserDefinedfields();
    void colourAfterDisplay();
    QString shownTextOf(const QString &control) const;
    void installHelp();
    void previewKey(QObject *watched, QEvent *event);
    void captionDoubleClicked();
    QWidget *createControl(const Equipment::Field &field);
    void installKeys(const Equipment::Field &field, QLineEdit *edit);
    QString shownText(const QString &column) const;
    // The leave check of a text box: false keeps the focus in it.
    bool leaveCheck(const Equipment::Field &field, QLineEdit *edit);
    void pickDate(Kalendo *day);
    void loadLists();
    // Fills the list's combo with its items under the parent's item (a fixed list with its own
    // entries).
    LookupMap loadList(const QString &control, const QString &parentId = {});
    void createListPages();
    void refreshLists();
    void DisplayUserDefinedName();
    void loadHistoryRange();

    QStackedWidget *m_stack = nullptr;
    QList<QToolButton *> m_tabButtons;
    QHash<QString, QLabel *> m_captions; // the caption label beside each field
    WhatsThisHelp *m_help = nullptr;
    int m_keyUsedByField = 0; // a Ctrl key the focused field used when it went down
    QString m_colouredFor;    // the display the tab colours were last computed for
    QLabel *m_unitNoData = nullptr;
    QLabel *m_nameData = nullptr;
    QLabel *m_purchaseYear = nullptr;
    QString m_yearLabelDate; // the acquisition date the year label last followed
    OptionalDateEdit *m_dateFrom = nullptr;
    OptionalDateEdit *m_dateTo = nullptr;
    std::vector<std::pair<EquipmentLists::Kind, std::unique_ptr<EquipmentListPage>>> m_lists;
    qint32 m_listsShownFor = -1;
    int m_editsCommittedSeen = 0;
    int m_editsRefusedSeen = 0;
    bool m_listsShownWhileEditing = false;
    bool m_listsLocked = false;
    QList<QWidget *> m_lockedLists;
    Equipment::ListItems m_listItems; // the lists' items as last read
};
