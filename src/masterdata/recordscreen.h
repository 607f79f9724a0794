#pragma once

#include "core/rowset.h"
#include "kit/guardeddialog.h"
#include "kit/moneybox.h"
#include "masterdata/moneytext.h"
#include "masterdata/recordmachine.h"

#include <QMap>
#include <QStringList>
#include <functional>

class DataGrid;
class QComboBox;
class QFormLayout;
class QFrame;
class QLineEdit;
class QPushButton;

// The window of a record screen over its machine. It creates the buttons every record screen has
// (placed by the screen), binds the screen's field controls and, on the grid screens, the list
// of rows, shows the machine's messages and questions through the prompter, and keeps every
// control in step with the machine's state. The window refuses to close while adding or
// modifying, and stores its position and size when it closes.
//
// The controls are filled only by showFields(), which blocks their signals while it writes
// them: the change signals that reach the machine as edits are therefore always the user's, and
// the screen's own filling never turns browse into modify.
// The report of one row that a form screen's Print button shows, given the row's key as a value.
using RecordReport = std::function<void(const QVariant &key)>;
// Installs the report of the form screen with this object name ("frmSupplier"); an empty
// function removes it. Print stays disabled on a screen without a report.
void installRecordReport(const QString &screenName, RecordReport report);
// The quick find of a form screen's Q-Find button: given the key of the row shown (null without
// rows), the key the user chose as text, empty for no choice.
using RecordQuickFind = std::function<QString(const QVariant &shownKey)>;
// Installs the quick find of the form screen with this object name; an empty function removes
// it. Q-Find stays disabled on a screen without one.
void installRecordQuickFind(const QString &screenName, RecordQuickFind find);

class RecordScreen : public GuardedDialog
{
    Q_OBJECT

public:
    // What the entry procedures do before showing the window: mode "A" starts a new record;
    // every other mode shows the row of the key, or the first row when no row has it. The
    // common buttons then come last in the tab order.
    void Load(const QString &strMode, const QVariant &key);

    ~RecordScreen() override;

    RecordMachine &machine() { return m_machine; }
    const RecordMachine &machine() const { return m_machine; }

    // Escape (and the close box, which comes here) first throws away a slip that the focused
    // field refuses, the field taking back its value of before; then an edit nobody typed into
    // (Add, then nothing typed) is left as Revert would leave it and the window closes, and an
    // edit holding typing stays open and says why.
    void reject() override;

protected:
    RecordScreen(RecordMachine::Variant variant,
                 std::unique_ptr<RecordSource> source,
                 std::unique_ptr<RecordWriter> writer,
                 QWidget *parent);

    // The common buttons, for the screen to place. The navigation panel (picButtonPanel with
    // cmdFirst, cmdPrevious, cmdNext, cmdLast and the quick find cmdQFind, enabled in browse
    // when the screen's quick find is installed) exists on the form variant only, as does Print
    // (cmdPrint, in the browse group; enabled on a row when the screen's report is installed); Add
    // (cmdAdd), Delete (cmdDelete) and the edit group only on screens that write their table. Add
    // sits in the navigation panel of a form screen; a grid screen's layout below places Add and
    // Delete.
    QFrame *navigationPanel() const { return m_navigationPanel; }
    QPushButton *deleteButton() const { return m_delete; }
    // The browse group (fraInitialButton: Return, and on the grid variant an always disabled
    // Save) and the edit group (fraSaveCancel: Save, Revert), one shown at a time in one place.
    QWidget *buttonGroups() const { return m_buttonGroups; }
    // The layout of the grid screens: the list of rows (or a panel holding it) on the left; on
    // the right the fields, Add and Delete under them and the button groups at the bottom.
    void layOutGridScreen(QWidget *list, QFormLayout *fields);

    // A field's control (QLineEdit, QPlainTextEdit, QComboBox, QCheckBox, QDateEdit or, for an
    // OptionalDate field, OptionalDateEdit or the date field Kalendo, which shows "MM/dd/yyyy"
    // and the mask for no date) for the machine's field of the same name. A masked
    // QLineEdit (a phone box) gives its whole displayText(), blanks and literals included. A combo
    // box shows the item whose data is the field's id, and no item for an id its list lacks.
    void bindField(const QString &name, QWidget *control);
    // An amount box (the kit's MoneyBox), named and bound to the field `name`: the machine holds
    // the plain number typed, the box shows it as $#,##0.00 while nobody types in it. `form`
    // says what it takes (by default an optional minus sign, ten digits and two decimals).
    MoneyBox *moneyField(const char *name, const NumberForm &form = moneyForm());
    // A text box of at most `maxLength` characters (0: no limit), named and bound to the field
    // `name`; a text typed past the length is told beside the box and refused on leaving it
    // (kit/typedbox.h).
    QLineEdit *textField(const char *name, int maxLength);
    // A number box of the form (kit/typedbox.h), named and bound to the field
    // `name`: the machine holds the plain number ("3,600" typed is 3600).
    QLineEdit *numberField(const char *name, const NumberForm &form);
    // The list of every row; only the named columns are shown.
    void bindGrid(DataGrid *grid, const QStringList &shownColumns);
    // A button that opens the editor of a lookup list; available as the machine says.
    void bindLookupButton(QPushButton *button);
    // A ". . ." button (object name `name`) that opens the editor of a lookup list; available
    // as the machine says (bindLookupButton).
    QPushButton *lookupButton(const char *name);
    // A ". . ." button (object name `name`) beside the lookup field `field`: it opens the
    // lookup-list editor on the list `listId` at the field's item (`subParent` gives the parent
    // a cascaded list shows, as ShowIndicatorDetail takes it), then reloads the field's list
    // from `items` (ItemID, ItemName) and keeps the field's item while it exists.
    QPushButton *indicatorButton(const char *name,
                                 const QString &field,
                                 qint32 listId,
                                 std::function<RowSet()> items,
                                 std::function<QString()> subParent = {});
    // Fills a lookup combo box with the blank entry and the rows' texts and ids; returns the
    // ids to texts. The combo's signals are blocked while it fills.
    LookupMap loadLookup(const QString &field,
                         RowSet rows,
                         const QString &idColumn,
                         const QString &textColumn);

    // Shows an outcome: its messages, its questions (answers go back to the machine), then the
    // state; the focus goes to the outcome's field.
    void run(RecordOutcome outcome);
    // Controls, fields and the grid from the machine's state.
    void refresh();
    // Runs after the fields have been filled, for what a screen computes from them.
    virtual void fieldsShown() {}
    // Runs after the common controls follow the state, for the screen's own.
    virtual void controlsShown(const RecordControls &controls) { Q_UNUSED(controls); }
    // Gives an outcome's field the focus; a screen whose fields lie on pages shows its page first.
    virtual void focusField(QWidget *field) { field->setFocus(); }

    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createButtons();
    void cmdQFind_Click();
    void placeButtonsLastInTabOrder();
    QWidget *lastControlInFocusChain();
    void showFields(QWidget *except = nullptr);
    void userEdited(const QString &field, QWidget *control, const QString &value);
    void EnableControls();
    void SetBGColor(bool white);
    void syncGrid();
    void gridPick(int shownRow);
    int shownRowOfCurrent() const;
    // Throws away a slip (a text its own check refuses) from the field that has the focus.
    void dropFocusedSlip();
    void focusMoved(QWidget *from, QWidget *to);
    // The name of the bound field that is or holds the widget; empty for none.
    QString fieldHolding(const QWidget *widget) const;

    RecordMachine m_machine;
    QMap<QString, QWidget *> m_fields;
    QList<QPushButton *> m_lookupButtons;
    DataGrid *m_grid = nullptr;
    QStringList m_gridColumns;
    int m_boundVersion = -1;
    QMetaObject::Connection m_focusWatch;

    QFrame *m_navigationPanel = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_last = nullptr;
    QPushButton *m_quickFind = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QWidget *m_buttonGroups = nullptr;
    QFrame *m_browseGroup = nullptr;
    QFrame *m_editGroup = nullptr;
};
