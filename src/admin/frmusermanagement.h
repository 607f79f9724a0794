#pragma once

#include "admin/usermanagement.h"
#include "kit/guardeddialog.h"

#include <functional>

class DataGrid;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

// The administrator's list of users: add a user (name, password, employee), give a listed user
// a new password or another employee, delete a user, open a user's roles. The administrator's
// own row is not listed. A stored password is never shown: the password box starts empty, and
// left empty it keeps the stored password.
class frmUserManageMent : public GuardedDialog
{
    Q_OBJECT
public:
    explicit frmUserManageMent(QWidget *parent = nullptr);

    // Shows the screen modally; only the administrator may.
    static void ShowUserDetail();

    // The employee screen, which the program installs: opens it in the mode ("B") on the
    // employee and returns the employee shown when it closes. Without it the ". . ." button
    // stays disabled.
    using EmployeeScreen = std::function<QString(const QString &mode, QString &employeeId)>;
    static void setEmployeeScreen(EmployeeScreen screen);

    void DisplayData();
    void RefreshRecordSet(const QString &userName = {});
    void EnableControls();
    void ClearData();
    void RefreshCombo();

    UserManagement::Mode mode() const { return m_mode; }

    void done(int result) override;

private:
    void buildControls();
    void fillEmployeeCombo();
    // Shows the employee in the combo; false when the combo does not hold it.
    bool showEmployee(const QString &employeeId);
    bool VailidateFields();
    void field_Change();
    void cmdAdd_Click();
    void cmdUpdate_Click();
    bool changedSinceShown(const QString &userName) const;
    void cmdCancel_Click();
    void cmdDelete_Click();
    void cmdRole_Click();
    void cmdEmployee_Click();
    void grdUser_RowChosen();

    UserManagement::Mode m_mode = UserManagement::Mode::Browse;
    bool m_listEmpty = true;
    bool m_dirty = false; // something was typed or chosen since the user was shown or Add began
    int m_shownRow = 0;   // the list's row of the user shown
    std::optional<qint64> m_loadedVersion; // the shown user's row version as read

    DataGrid *m_grdUser = nullptr;
    QLineEdit *m_txtUserName = nullptr;
    QLineEdit *m_txtPassword = nullptr;
    QComboBox *m_cboEmployee = nullptr;
    QPushButton *m_cmdEmployee = nullptr;
    QPushButton *m_cmdRole = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QFrame *m_fraInitialButton = nullptr;
    QFrame *m_fraSaveCancel = nullptr;
};
