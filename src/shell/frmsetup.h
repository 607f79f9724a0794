#pragma once

#include "admin/systemsettings.h"
#include "kit/guardeddialog.h"

#include <QHash>
#include <functional>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The Options dialog: the company's data, the labels of the equipment screen's own fields, the
// lateness colours, the days between counts and the log-in switch, all global options; "Set to
// default" for the windows' stored geometry; and the buttons that open the lookup lists and the
// small master-data screens. While something is changed it cannot be closed: Save or Cancel
// first. Only a user with administrator rights may change the log-in switch.
class frmSetup : public GuardedDialog
{
    Q_OBJECT
public:
    explicit frmSetup(QWidget *parent = nullptr);

    // Shows the dialog modally on tab `TabNo` (0 General, 1 User Defined Fields, 2 Maintain
    // Lookups, 3 Settings) and returns when it has closed.
    static void ShowSystemSettings(short TabNo = 0);
    void showTab(int tab);

    // The buttons of the Maintain Lookups tab, in their order, and what each opens.
    struct LookupButton
    {
        enum class Opens { List, CostCenter, Crew, Location, Site };
        const char *button;
        const char *caption;
        Opens opens;
        int listId = 0;           // the lookup list, for Opens::List
        bool engineMakes = false; // models under the engine makes
    };
    static const QList<LookupButton> &lookupButtons();
    // Opens what a lookup button names; tests install a recorder (an empty one: the screens).
    using LookupOpener = std::function<void(const LookupButton &)>;
    static void setLookupOpener(LookupOpener opener);

    static constexpr const char *kRestartMessage =
        "To enable/disable passwords please close and restart the program";
    static constexpr const char *kInvalidPhoneMessage = "Invalid phone No.";

    void done(int result) override;

private:
    // A setting's box, named `name`, with its caption beside it (none: the box alone).
    struct BoxPlace
    {
        const char *key;
        const char *name;
        const char *caption;
    };
    QLineEdit *addSettingRow(QGridLayout *grid, int row, const BoxPlace &place, QWidget *page);
    void buildControls();
    QWidget *generalTab();
    QWidget *userFieldsTab();
    QWidget *lookupsTab();
    QWidget *settingsTab();
    QLineEdit *settingBox(const QString &key, const char *name, QWidget *parent);
    void fillControls();
    void userEdited(const QString &key, const QString &value);
    void labelLeft(const QString &key);
    void EnableControls();
    void cmdApply_Click();
    void cmdCancel_Click();
    void cmdDefaultFormSize_Click();

    SystemSettingsForm m_form;
    bool m_loading = false;
    QTabWidget *m_tabSystemOption = nullptr;
    QHash<QString, QLineEdit *> m_boxes;
    QCheckBox *m_chkSecurity = nullptr;
    QPushButton *m_cmdApply = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdExit = nullptr;
};
