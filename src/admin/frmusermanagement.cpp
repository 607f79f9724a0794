/*
 * An administrator screen that lists users in a grid and edits one of them in the boxes beside it.
 * Its state is m_mode (Browse, Modify or Add), m_dirty, m_listEmpty, m_shownRow and
 * m_loadedVersion. EnableControls turns the mode and the list's emptiness into enabled, editable
 * and visible controls through UserManagement::controlsFor. RefreshRecordSet loads the grid and
 * chooses a row, and DisplayData fills the boxes from that row and returns to Browse. Typing
 * switches to Modify, Add clears the boxes, and Save validates, writes through clsUser_Manager and
 * reloads. Leaving a row with unsaved edits asks first and can put the grid back on the row shown.
 */
#include "admin/frmusermanagement.h"

#include "admin/frmuserroles.h"
#include "admin/login.h"
#include "admin/savecancelbuttons.h"
#include "admin/userrights.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "core/usernames.h"
#include "kit/comboloaders.h"
#include "kit/datagrid.h"
#include "kit/groupswap.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "records/clsusermanager.h"
#include "records/managersupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using UserManagement::Mode;

namespace {

// This is the module name passed to HandleError by the load and uniqueness checks.
const QString kModule = QStringLiteral("UserManageMent");
// When a user's EmployeeID is null, DisplayData searches the combo for this text. If the combo
// lacks it, showEmployee falls back to the first item and reports false.
const QString kNoEmployee = QStringLiteral("  ");
// This length limits both the name and the password box, the same 35 that Change Password allows,
// so any password set here can be typed there.
constexpr int kNameLength = 35;

// A function-local static shared by every instance of the screen. It starts as an empty
// std::function until setEmployeeScreen installs one.
frmUserManageMent::EmployeeScreen &employeeScreen()
{
    static frmUserManageMent::EmployeeScreen screen;
    return screen;
}

// Setting both Base and Button lets one call colour a line edit, whose background is Base, or a
// combo, which also uses Button.
void setFieldColor(QWidget *field, const QColor &color)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    field->setPalette(p);
}

} // namespace

frmUserManageMent::frmUserManageMent(QWidget *parent)
    : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmUserManageMent"));
    setWindowTitle(QStringLiteral("User Management"));
    buildControls();
    PrepareForm(this);
    // The combo is filled before the first load so that DisplayData can find each user's employee
    // in it.
    fillEmployeeCombo();
    m_mode = Mode::Browse;
    RefreshRecordSet();
}

void frmUserManageMent::buildControls()
{
    auto *layout = new QHBoxLayout(this);
    m_grdUser = new DataGrid(this);
    m_grdUser->setObjectName(QStringLiteral("grdUser"));
    setFieldColor(m_grdUser, Qt::white);
    layout->addWidget(m_grdUser, 1);

    auto *side = new QVBoxLayout;
    auto *fields = new QFormLayout;
    m_txtUserName = new QLineEdit(this);
    m_txtUserName->setObjectName(QStringLiteral("txtUserName"));
    limitTyping(m_txtUserName, kNameLength);
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    limitTyping(m_txtPassword, kNameLength);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_cboEmployee = new QComboBox(this);
    m_cboEmployee->setObjectName(QStringLiteral("cboEmployee"));
    m_cmdEmployee = commandButton("cmdEmployee", QStringLiteral(". . ."), this);
    auto *employee = new QHBoxLayout;
    employee->addWidget(m_cboEmployee, 1);
    employee->addWidget(m_cmdEmployee);
    fields->addRow(QStringLiteral("User Name"), m_txtUserName);
    fields->addRow(QStringLiteral("Password"), m_txtPassword);
    fields->addRow(QStringLiteral("Employee No"), employee);
    side->addLayout(fields);

    m_cmdRole = commandButton("cmdRole", QStringLiteral("User Roles"), this);
    m_cmdAdd = commandButton("cmdAdd", QStringLiteral("&Add "), this);
    m_cmdDelete = commandButton("cmdDelete", QStringLiteral("&Delete"), this);
    auto *commands = new QHBoxLayout;
    for (QPushButton *b : {m_cmdRole, m_cmdAdd, m_cmdDelete})
        commands->addWidget(b);
    side->addLayout(commands);

    const SaveCancelButtons saveCancel = makeSaveCancelButtons(this);
    m_fraSaveCancel = saveCancel.fraSaveCancel;
    m_fraInitialButton = saveCancel.fraInitialButton;
    side->addStretch(1);
    side->addWidget(m_fraSaveCancel);
    side->addWidget(m_fraInitialButton);
    layout->addLayout(side);

    // textEdited and activated fire only on the user's own typing or choosing, not on setText or
    // setCurrentIndex. This way, filling the boxes in DisplayData never marks the record as dirty.
    connect(m_txtUserName, &QLineEdit::textEdited, this, &frmUserManageMent::field_Change);
    connect(m_txtPassword, &QLineEdit::textEdited, this, &frmUserManageMent::field_Change);
    connect(m_cboEmployee, &QComboBox::activated, this, &frmUserManageMent::field_Change);
    connect(m_cmdEmployee, &QPushButton::clicked, this, &frmUserManageMent::cmdEmployee_Click);
    connect(m_cmdRole, &QPushButton::clicked, this, &frmUserManageMent::cmdRole_Click);
    connect(m_cmdAdd, &QPushButton::clicked, this, &frmUserManageMent::cmdAdd_Click);
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmUserManageMent::cmdDelete_Click);
    connect(saveCancel.cmdUpdate, &QPushButton::clicked, this, &frmUserManageMent::cmdUpdate_Click);
    connect(saveCancel.cmdCancel, &QPushButton::clicked, this, &frmUserManageMent::cmdCancel_Click);
    connect(saveCancel.cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(m_grdUser, &DataGrid::focusedRowChanged, this, &frmUserManageMent::grdUser_RowChosen);
    // A click on the row already current shows it again; a click that moved the row has been
    // answered by the move (and, when the edit was kept, the row has moved back).
    connect(m_grdUser, &DataGrid::clicked, this, [this](const QModelIndex &index) {
        // The lambda compares the clicked row with the focused row. Only when they are equal,
        // meaning the click did not move the row, does it call the handler itself.
        if (index.row() == m_grdUser->focusedRow())
            grdUser_RowChosen();
    });
}

void frmUserManageMent::ShowUserDetail()
{
    // The rights check runs before the window is created, so a user without rights never sees it.
    if (!isAdministrator()) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    frmUserManageMent window(QApplication::activeWindow());
    window.exec();
}

void frmUserManageMent::setEmployeeScreen(EmployeeScreen screen)
{
    employeeScreen() = std::move(screen);
}

void frmUserManageMent::fillEmployeeCombo()
{
    RowSet employees =
        GetTableInfoWithIndicator(QStringLiteral("tblEmployee"), QStringLiteral("EmployeeID"));
    LoadItemOnlyIdToCombo(m_cboEmployee, employees, QStringLiteral("EmployeeID"), true);
}

bool frmUserManageMent::showEmployee(const QString &employeeId)
{
    const int index = m_cboEmployee->findText(employeeId, Qt::MatchExactly);
    // findText gives -1 when the text is missing, and qMax turns that into 0. For example, an id
    // not in the list shows the first item and returns false.
    m_cboEmployee->setCurrentIndex(qMax(index, 0));
    return index >= 0;
}

void frmUserManageMent::RefreshRecordSet(const QString &userName)
{
    auto users = UserManagement::GetUserInfo();
    // A failed read is reported and then treated as an empty list, so the screen shows blank
    // boxes.
    if (!users)
        HandleError(kModule, QStringLiteral("RefreshRecordSet"), users.error());
    RowSet list = users.ok() ? users.value() : RowSet();
    m_grdUser->bind(list);
    m_listEmpty = list.isEmpty();
    if (m_listEmpty) {
        ClearData();
        m_mode = Mode::Browse;
        EnableControls();
        return;
    }
    list.moveFirst();
    // With the default empty name, or a name no longer present, the search fails and the first
    // user is shown. After a save, the saved user's row is found.
    if (!list.find(QStringLiteral("UserName"), userName))
        list.moveFirst();
    {
        // The grid's signals are blocked while the row is set, so the row-change handler cannot
        // ask its discard question here; DisplayData below fills the boxes once.
        const QSignalBlocker quiet(m_grdUser);
        m_grdUser->setCurrentIndex(m_grdUser->model()->index(list.position(), 0));
    }
    DisplayData();
}

void frmUserManageMent::DisplayData()
{
    // focusedRow gives -1 when no row is current, which is read as row 0.
    const int row = qMax(m_grdUser->focusedRow(), 0);
    const int nameColumn = m_grdUser->columnIndex(QStringLiteral("UserName"));
    const int employeeColumn = m_grdUser->columnIndex(QStringLiteral("EmployeeID"));
    m_txtUserName->setText(ReplaceNull(m_grdUser->cellValue(row, nameColumn)).toString());
    // The password box is emptied for every user shown, so a stored password never appears.
    m_txtPassword->clear();
    const auto version = UserManagement::getUserVersion(m_txtUserName->text());
    // A version that cannot be read becomes nullopt, and changedSinceShown then always answers
    // false for this user.
    m_loadedVersion = version.ok() ? version.value() : std::nullopt;
    const QVariant employee = m_grdUser->cellValue(row, employeeColumn);
    if (!showEmployee(employee.isNull() ? kNoEmployee : employee.toString()))
        prompter().inform(
            QStringLiteral("One of the lookup items has been deleted\nmanually from the database"),
            Prompter::Icon::None);
    m_mode = Mode::Browse;
    m_dirty = false;
    m_shownRow = row;
    EnableControls();
    // Focus is set only when the window is visible; the constructor calls this before the dialog
    // is shown.
    if (isVisible())
        m_txtUserName->setFocus();
}

void frmUserManageMent::ClearData()
{
    m_txtUserName->clear();
    m_txtPassword->clear();
    showEmployee(kNoEmployee);
}

void frmUserManageMent::EnableControls()
{
    const UserManagement::Controls c = UserManagement::controlsFor(m_mode, m_listEmpty);
    m_txtUserName->setReadOnly(!c.userNameEditable);
    m_txtPassword->setReadOnly(!c.fieldsEditable);
    m_cboEmployee->setEnabled(c.fieldsEditable);
    // The employee button needs both the mode's permission and an installed employee screen; an
    // empty std::function converts to false.
    m_cmdEmployee->setEnabled(c.employeeButton && employeeScreen());
    m_cmdAdd->setEnabled(c.add);
    m_cmdDelete->setEnabled(c.remove);
    m_cmdRole->setEnabled(c.roles);
    if (c.saveCancelShown)
        swapShownGroup(m_fraSaveCancel, m_fraInitialButton);
    else
        swapShownGroup(m_fraInitialButton, m_fraSaveCancel);
    EnableCloseButton(c.mayClose);
    // Editable fields get a white background, and read-only ones take the dialog's button colour.
    const QColor back = c.whiteFields ? QColor(Qt::white) : palette().color(QPalette::Button);
    for (QWidget *field : {static_cast<QWidget *>(m_txtUserName),
                           static_cast<QWidget *>(m_txtPassword),
                           static_cast<QWidget *>(m_cboEmployee)})
        setFieldColor(field, back);
}

void frmUserManageMent::field_Change()
{
    m_dirty = true;
    // Only the first edit in Browse switches to Modify and recomputes the controls. Edits made
    // during Add leave the mode as Add.
    if (m_mode == Mode::Browse) {
        m_mode = Mode::Modify;
        EnableControls();
    }
}

void frmUserManageMent::cmdAdd_Click()
{
    m_mode = Mode::Add;
    // Starting an Add resets dirty, so no discard question is asked until something is typed.
    m_dirty = false;
    ClearData();
    EnableControls();
    m_txtUserName->setFocus();
}

bool frmUserManageMent::VailidateFields()
{
    if (isBlank(m_txtUserName->text())) {
        prompter().inform(QStringLiteral("User Name should not be blank."), Prompter::Icon::None);
        m_txtUserName->setFocus();
        return false;
    }
    // A Modify needs only a name. A blank password there keeps the stored one, and the user
    // already exists.
    if (m_mode != Mode::Add)
        return true;
    if (isBlank(m_txtPassword->text())) {
        prompter().inform(QStringLiteral("Password should not be blank."), Prompter::Icon::None);
        m_txtPassword->setFocus();
        return false;
    }
    // The name is trimmed before the uniqueness check; for example, " bob " is looked up as "bob".
    const auto exists = UserManagement::IsUserExist(m_txtUserName->text().trimmed());
    // If the existence check itself fails, the error is reported and the save stops, as if the
    // name were not valid.
    if (!exists) {
        HandleError(kModule, QStringLiteral("IsUserExist"), exists.error());
        return false;
    }
    if (exists.value()) {
        prompter().inform(QStringLiteral("User Name should be unique."), Prompter::Icon::None);
        m_txtUserName->setFocus();
        return false;
    }
    return true;
}

void frmUserManageMent::cmdUpdate_Click()
{
    if (!VailidateFields())
        return;
    clsUser user;
    user.setUserName(UserNames::stored(m_txtUserName->text()));
    // A password is taken exactly as typed, as log-in and Change Password take it; a box left
    // blank while modifying keeps the stored password.
    const QString password = m_txtPassword->text();
    user.setPassword(isBlank(password) ? QString() : password);
    user.setEmployeeID(m_cboEmployee->currentText());
    // Only a Modify carries the version read when the user was shown; an Add sends none.
    if (m_mode == Mode::Modify)
        user.setRowVersion(m_loadedVersion);
    // A manager is created for each save, so no state is kept between saves.
    clsUser_Manager manager;
    // A save that failed (and was reported) keeps what was typed, so it can be corrected; when
    // another user changed the row meanwhile, showing it as saved now is offered.
    if (manager.SaveRecord(user, m_mode == Mode::Add ? QStringLiteral("A") : QStringLiteral("M")))
        RefreshRecordSet(user.UserName());
    else if (m_mode == Mode::Modify && changedSinceShown(user.UserName()) &&
             prompter().ask(QLatin1String(ManagerSupport::kShowSavedRecordQuestion),
                            Prompter::Icon::Question,
                            Prompter::Buttons::YesNo,
                            {},
                            Prompter::Answer::No) == Prompter::Answer::Yes)
        RefreshRecordSet(user.UserName());
}

bool frmUserManageMent::changedSinceShown(const QString &userName) const
{
    const auto now = UserManagement::getUserVersion(userName);
    // The answer is true only when both versions are known and differ. For example, shown 7 and
    // now 8 gives true, while a version unknown at display time gives false.
    return m_loadedVersion && now.ok() && now.value() && now.value() != m_loadedVersion;
}

void frmUserManageMent::cmdCancel_Click()
{
    // With users listed, Cancel goes back to the row shown, in Browse. With none listed, it blanks
    // the boxes.
    if (!m_listEmpty) {
        DisplayData();
        return;
    }
    ClearData();
    m_mode = Mode::Browse;
    EnableControls();
}

void frmUserManageMent::cmdDelete_Click()
{
    if (prompter().ask(QStringLiteral("Are you sure you want to Delete this record?"),
                       Prompter::Icon::Question,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    // The user deleted is the one named in the name box, and the reload then shows the first row.
    clsUser_Manager manager;
    if (manager.DeleteRecord(m_txtUserName->text()))
        RefreshRecordSet();
}

void frmUserManageMent::cmdRole_Click()
{
    // Roles are opened only in Browse, so they always belong to a saved user name.
    if (m_mode != Mode::Browse) {
        prompter().inform(
            QStringLiteral("Please save this record first, then go to the next screen"));
        return;
    }
    frmUserRoles::ShowUserRolesDetail(m_txtUserName->text());
}

void frmUserManageMent::cmdEmployee_Click()
{
    QString employeeId = m_cboEmployee->currentText();
    // The button that calls this is enabled only when a screen is installed. Afterwards the combo
    // is reloaded so that employees added there appear, while its selection stays on the text
    // shown before.
    employeeScreen()(QStringLiteral("B"), employeeId);
    RefreshCombo();
}

void frmUserManageMent::RefreshCombo()
{
    // The shown text is kept across the reload; if it has disappeared, showEmployee falls back to
    // the first item.
    const QString shown = m_cboEmployee->currentText();
    fillEmployeeCombo();
    showEmployee(shown);
}

void frmUserManageMent::grdUser_RowChosen()
{
    // With no users listed there is no row to show, so the click is ignored.
    if (m_listEmpty)
        return;
    if (UserManagement::asksBeforeLeaving(m_mode, m_dirty) &&
        prompter().ask(QLatin1String(UserManagement::kDiscardQuestion),
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes) {
        // The edit stays; so does the row the list shows as current.
        const QSignalBlocker quiet(m_grdUser);
        // Signals stay blocked while the grid is put back on m_shownRow, so moving back does not
        // call this handler again.
        m_grdUser->setCurrentIndex(m_grdUser->model()->index(m_shownRow, 0));
        return;
    }
    // Leaving is allowed: the chosen row is shown and the mode returns to Browse.
    DisplayData();
}

void frmUserManageMent::done(int result)
{
    // Accept, reject and close all end in done, so the window's geometry is stored on every way
    // out.
    storeFormGeometry(this);
    GuardedDialog::done(result);
}
