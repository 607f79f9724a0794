#pragma once

#include "admin/userroles.h"
#include "kit/guardeddialog.h"

#include <QList>

class QCheckBox;
class QFrame;
class QPushButton;
class QTabWidget;

// The roles screen: the 28 rights of one user as check boxes on four tabs, saved all together.
// Rights saved here take effect at that user's next log-in.
class frmUserRoles : public GuardedDialog
{
    Q_OBJECT
public:
    explicit frmUserRoles(const QString &userName, QWidget *parent = nullptr);

    // Shows the screen modally for the user; only the administrator may.
    static void ShowUserRolesDetail(const QString &strUserName);

    void DisplayData();
    void RefreshRecordSet();
    void EnableControls();

    // "B" browse, "M" modified.
    QChar mode() const { return m_mode; }

    void done(int result) override;

private:
    void buildControls();
    QWidget *buildTab(const QString &tab);
    void box_Click();
    void cmdUpdate_Click();

    QString m_userName;
    UserRoles::Rights m_stored{};
    QChar m_mode = QLatin1Char('B');
    QList<QCheckBox *> m_boxes; // in catalogue order
    QTabWidget *m_tabs = nullptr;
    QFrame *m_fraInitialButton = nullptr;
    QFrame *m_fraSaveCancel = nullptr;
};
