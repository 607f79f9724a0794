/*
 * Builds the Options dialog: four tabs of settings, lookup buttons and the Save, Cancel and Return
 * buttons. Every setting box is stored in m_boxes under its option key; what the user types goes
 * to m_form, which holds loaded values and edits, and EnableControls then shows Save and Cancel,
 * or only Return, by whether the form counts as changed. fillControls copies the form back into
 * the boxes and the check box with m_loading set, so the copy records no edit. Lookup buttons run
 * a replaceable opener, or the built-in screens when none is set; done stores the dialog's size
 * each time it ends.
 */
#include "shell/frmsetup.h"

#include "core/options.h"
#include "core/prompter.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/phonebox.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "masterdata/masterdataentry.h"
#include "shell/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using Opens = frmSetup::LookupButton::Opens;

// One opener shared by every Options dialog; empty until setLookupOpener sets it.
frmSetup::LookupOpener &lookupOpener()
{
    static frmSetup::LookupOpener opener;
    return opener;
}

// The lookup-list editor with no item, no parent and no equipment type, or a master-data screen
// browsing from its first row.
void openLookupScreen(const frmSetup::LookupButton &b)
{
    // Every screen opens with no chosen item; only lookup lists pass their list number and the
    // engine-makes flag.
    switch (b.opens) {
    case Opens::List:
        ShowIndicatorDetail(b.listId, 0, {}, 0, b.engineMakes);
        break;
    case Opens::CostCenter:
        ShowCostCenterDetail({}, 0);
        break;
    case Opens::Crew:
        ShowCrewDetail({}, 0);
        break;
    case Opens::Location:
        ShowLocationDetail({}, 0);
        break;
    case Opens::Site:
        showSiteDetail({}, 0);
        break;
    }
}

} // namespace

const QList<frmSetup::LookupButton> &frmSetup::lookupButtons()
{
    // Built once and kept for the program's life; the button handlers hold references to these
    // elements, which stay valid because of that.
    static const QList<LookupButton> buttons = {
        {"cmdCountry", "Country", Opens::List, 1},
        {"cmdEmployeePosition", "Employee Position", Opens::List, 3},
        {"cmdEquipmentType", "Equipment Type", Opens::List, 4},
        {"cmdFuelType", "Fuel Type", Opens::List, 5},
        {"cmdLeaseCompany", "Lease Company", Opens::List, 6},
        {"cmdEquipmentMake", "Equipment Make", Opens::List, 7},
        {"cmdManufactureType", "Manufacture Type", Opens::List, 8},
        {"cmdEquipmentModel", "Equipment Model", Opens::List, 9},
        {"cmdEngineModel", "Engine Model", Opens::List, 9, true},
        {"cmdPartCategory", "Part Category", Opens::List, 10},
        {"cmdState", "State", Opens::List, 11},
        {"cmdTireType", "Tire Type", Opens::List, 12},
        {"cmdVehicleBodyType", "Vehicle Body Type", Opens::List, 13},
        {"cmdVehicleChassisType", "Vehicle Chassis Type", Opens::List, 14},
        {"cmdVehicleEngineType", "Vehicle Engine Type", Opens::List, 15},
        {"cmdVehicleTransType", "Vehicle Trans Type", Opens::List, 16},
        {"cmdEngineMake", "Engine Make", Opens::List, 17},
        {"cmdCostCenter", "Cost Center", Opens::CostCenter},
        {"cmdCrew", "Crew", Opens::Crew},
        {"cmdLocation", "Location", Opens::Location},
        {"cmdSite", "Site", Opens::Site},
    };
    return buttons;
}

void frmSetup::setLookupOpener(LookupOpener opener)
{
    // Replaces the opener for every later lookup click, including in dialogs already open.
    lookupOpener() = std::move(opener);
}

frmSetup::frmSetup(QWidget *parent)
    : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Options"));
    // The order matters: boxes must exist before PrepareForm and fillControls reach them, and the
    // form must be loaded before fillControls copies its values.
    buildControls();
    PrepareForm(this);
    m_form.load();
    fillControls();
    EnableControls();
}

void frmSetup::ShowSystemSettings(short TabNo)
{
    // Modal, over whichever window is active; the tab number is the page index, 0 for General to 3
    // for Settings.
    frmSetup dialog(QApplication::activeWindow());
    dialog.showTab(TabNo);
    dialog.exec();
}

void frmSetup::showTab(int tab)
{
    m_tabSystemOption->setCurrentIndex(tab);
    // Puts the focus on the first field of the page just shown.
    focusFirstField(m_tabSystemOption->currentWidget());
}

void frmSetup::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    m_tabSystemOption = new QTabWidget(this);
    m_tabSystemOption->setObjectName(QStringLiteral("tabSystemOption"));
    m_tabSystemOption->addTab(generalTab(), QStringLiteral("General"));
    m_tabSystemOption->addTab(userFieldsTab(), QStringLiteral("User Defined Fields"));
    m_tabSystemOption->addTab(lookupsTab(), QStringLiteral("Maintain Lookups"));
    m_tabSystemOption->addTab(settingsTab(), QStringLiteral("Settings"));
    layout->addWidget(m_tabSystemOption);

    m_cmdApply = defaultButton("cmdApply", QStringLiteral("&Save"), this);
    m_cmdCancel = commandButton("cmdCancel", QStringLiteral("&Cancel"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    layout->addLayout(rightAlignedRow({m_cmdApply, m_cmdCancel, m_cmdExit}));
    connect(m_cmdApply, &QPushButton::clicked, this, &frmSetup::cmdApply_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmSetup::cmdCancel_Click);
    // Return closes the dialog without saving; it is shown only while nothing is changed.
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::close);
}

QLineEdit *frmSetup::settingBox(const QString &key, const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    // Days settings accept only digits, up to the setting's maximum length; text settings are
    // limited to their length; keys not listed in the system settings get no limit here.
    box->setObjectName(QLatin1String(name));
    // A phone number's length is its mask's.
    for (const SystemSetting &s : systemSettings()) {
        if (s.key != key)
            continue;
        if (s.kind == SystemSetting::Kind::Days)
            takeNumbers(box, {.digits = s.maxLength});
        else if (s.kind == SystemSetting::Kind::Text)
            limitTyping(box, s.maxLength);
    }
    // Only what the user types marks the setting; filling the box is no change.
    connect(box, &QLineEdit::textEdited, this, [this, key, box] {
        userEdited(key, box->displayText());
    });
    // One box per key; a second box for the same key would replace the first here.
    m_boxes.insert(key, box);
    return box;
}

QLineEdit *frmSetup::addSettingRow(QGridLayout *grid, int row, const BoxPlace &place, QWidget *page)
{
    // The label is named after its box ("lblCompanyName" beside "txtCompanyName").
    if (place.caption)
        grid->addWidget(namedLabel(QByteArray("lbl").append(place.name + 3).constData(),
                                   QLatin1String(place.caption),
                                   page),
                        row,
                        0);
    QLineEdit *box = settingBox(QLatin1String(place.key), place.name, page);
    grid->addWidget(box, row, 1);
    return box;
}

QWidget *frmSetup::generalTab()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    const BoxPlace boxes[] = {
        {OptionKey::CompanyName, "txtCompanyName", "Company Name "},
        {OptionKey::CompanyAddress1, "txtCompanyAddress1", "Company Address"},
        {OptionKey::CompanyAddress2, "txtCompanyAddress2", nullptr},
        {OptionKey::CompanyPhone, "txtCompanyPhone", "Phone"},
        {OptionKey::CompanyEmail, "txtCompanyEmail", "Email"},
        {OptionKey::CompanyWebsite, "txtCompanyWebSite", "Web Site"},
    };
    int row = 0;
    for (const BoxPlace &place : boxes)
        addSettingRow(grid, row++, place, page);
    // Looks up the phone box by its key after the rows exist, so the phone input and its
    // invalid-number message are attached to it.
    installPhoneBox(m_boxes.value(QLatin1String(OptionKey::CompanyPhone)),
                    QLatin1String(kInvalidPhoneMessage));
    // The stretch below the last row keeps the boxes at the top of the page.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *frmSetup::userFieldsTab()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    auto *note =
        namedLabel("lblUserFields",
                   QStringLiteral("Enter desired labels for user definable fields in equipment "
                                  "screen. These labels can be changed any time."),
                   page);
    note->setWordWrap(true);
    grid->addWidget(note, 0, 0, 1, 2);
    // Rows 1 to 10 hold the ten field labels below the note in row 0; row 11 takes the spare
    // height.
    for (int n = 1; n <= 10; ++n) {
        const QByteArray name = "txtField" + QByteArray::number(n);
        grid->addWidget(namedLabel(("lblField" + QByteArray::number(n)).constData(),
                                   QStringLiteral("Field%1 Name").arg(n),
                                   page),
                        n,
                        0);
        const QString key = OptionKey::userDefinedField(n);
        QLineEdit *box = settingBox(key, name.constData(), page);
        // Leaving a field label box never blocks the move: the check always returns true after
        // filling an empty label.
        addLeaveCheck(box, [this, key] {
            labelLeft(key);
            return true;
        });
        grid->addWidget(box, n, 1);
    }
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *frmSetup::lookupsTab()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    grid->addWidget(
        namedLabel("lblAvailableLookups", QStringLiteral("Available Lookups"), page), 0, 0, 1, 4);
    const QList<LookupButton> &buttons = lookupButtons();
    // Splits the buttons into two columns: with 21 buttons rows is 11, so buttons 0 to 10 fill
    // column pair 0 and 1 and buttons 11 to 20 fill pair 2 and 3, button 11 landing in row 1,
    // column 2.
    const int rows = int(buttons.size() + 1) / 2;
    for (int i = 0; i < buttons.size(); ++i) {
        const LookupButton &b = buttons[i];
        const int row = 1 + i % rows;
        const int column = 2 * (i / rows);
        // The label name is the button name with its "cmd" prefix replaced: "cmdCountry" gives
        // "lblCountry".
        grid->addWidget(namedLabel(QByteArray("lbl").append(b.button + 3).constData(),
                                   QLatin1String(b.caption),
                                   page),
                        row,
                        column);
        auto *button = commandButton(b.button, QStringLiteral("..."), page);
        // The replaceable opener is checked at click time, so setting one later takes effect for
        // buttons already built.
        connect(button, &QPushButton::clicked, this, [&b] {
            if (lookupOpener())
                lookupOpener()(b);
            else
                openLookupScreen(b);
        });
        grid->addWidget(button, row, column + 1);
    }
    grid->setRowStretch(rows + 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget *frmSetup::settingsTab()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    m_chkSecurity = new QCheckBox(QStringLiteral("Security On/Off"), page);
    m_chkSecurity->setObjectName(QStringLiteral("chkSecurity"));
    // Switching log-in on or off for everyone is the administrator's (anyone's while it is off).
    m_chkSecurity->setEnabled(SystemSettingsForm::maySwitchSecurity());
    // clicked fires only for user clicks; the switch goes to the form, and the buttons are updated
    // as for any edit.
    connect(m_chkSecurity, &QCheckBox::clicked, this, [this](bool on) {
        if (m_loading)
            return;
        m_form.setSecurityOn(on);
        EnableControls();
    });
    grid->addWidget(m_chkSecurity, 0, 0, 1, 2);
    const BoxPlace days[] = {
        {OptionKey::ServiceLateRed,
         "txtServiceLateRed",
         "Number of days late to show service as Red Code"},
        {OptionKey::ServiceLateYellow,
         "txtServiceLateYellow",
         "Number of days late to show service as Yellow Code"},
        {OptionKey::CountReadingDelay, "txtCountReadingDelay", "Number of days between counts"},
    };
    int row = 1;
    for (const BoxPlace &place : days) {
        QLineEdit *box = addSettingRow(grid, row++, place, page);
        // Narrowed to four digits plus some margin, since these settings are day counts.
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    }
    grid->addWidget(namedLabel("lblScreenSize", QStringLiteral("Screen size "), page), row, 0);
    auto *cmdDefaultFormSize =
        commandButton("cmdDefaultFormSize", QStringLiteral("Set to &default"), page);
    connect(cmdDefaultFormSize, &QPushButton::clicked, this, &frmSetup::cmdDefaultFormSize_Click);
    grid->addWidget(cmdDefaultFormSize, row, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

void frmSetup::fillControls()
{
    // Set for the whole copy so that neither a box nor the check box records the loaded values as
    // edits.
    m_loading = true;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setText(m_form.value(it.key()));
    m_chkSecurity->setChecked(m_form.securityOn());
    m_loading = false;
}

void frmSetup::userEdited(const QString &key, const QString &value)
{
    // Edits made while the controls are being filled are ignored.
    if (m_loading)
        return;
    m_form.edit(key, value);
    EnableControls();
}

// A label box left empty (by Tab, Enter, a click elsewhere or on Save) shows the name it takes.
void frmSetup::labelLeft(const QString &key)
{
    // Does nothing unless the form gave the empty label a name; setText does not emit textEdited,
    // so writing the name back records no second edit.
    if (!m_form.fillEmptyLabel(key))
        return;
    m_boxes.value(key)->setText(m_form.value(key));
    EnableControls();
}

void frmSetup::EnableControls()
{
    // While anything is changed, Save is enabled, Cancel replaces Return, and the window's close
    // button is disabled, so the dialog cannot be closed with unsaved changes except through
    // Cancel first.
    const bool changed = m_form.isChanged();
    m_cmdApply->setEnabled(changed);
    m_cmdCancel->setVisible(changed);
    m_cmdExit->setVisible(!changed);
    EnableCloseButton(!changed);
}

void frmSetup::cmdApply_Click()
{
    // The restart notice appears only when saving changed the security setting.
    const SystemSettingsForm::Saved saved = m_form.save();
    if (saved.security)
        prompter().inform(QLatin1String(kRestartMessage));
    EnableControls();
}

void frmSetup::cmdCancel_Click()
{
    // Discards the edits in the form and refills every control from its values.
    m_form.cancel();
    fillControls();
    EnableControls();
}

void frmSetup::cmdDefaultFormSize_Click()
{
    // Only records the request in the form; EnableControls then shows whether the form now counts
    // as changed.
    m_form.requestDefaultGeometry();
    EnableControls();
}

void frmSetup::done(int result)
{
    // The dialog keeps its own size under global keys; PrepareForm opens it at the per-machine
    // size that "Set to default" writes.
    keepOwnSetting(
        WindowGeometryKey::height(objectName()), Twips::fromPixelsY(height(), this), false);
    keepOwnSetting(
        WindowGeometryKey::width(objectName()), Twips::fromPixelsX(width(), this), false);
    GuardedDialog::done(result);
}
