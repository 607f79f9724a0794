/*
 * Builds the employee form: two columns of bound boxes, combos and check boxes, a read-only full
 * name, and the navigation and command buttons below. The employee source and writer stand behind
 * it in the form variant of the record machine. The site, crew, country and position lists load
 * from the database through the kLookups table. RefreshCombo uses the same table to reload one
 * list by name after a detail screen has been used. The state list hangs on the chosen country and
 * is reloaded through loadStates when the country changes, and fieldsShown rebuilds the full name
 * each time a record is shown.
 */
#include "masterdata/frmemployee.h"

#include "core/tableaccess.h"
#include "core/typingrules.h"
#include "kit/keyevents.h"
#include "kit/optionaldateedit.h"
#include "kit/phonebox.h"
#include "kit/prepareform.h"
#include "masterdata/employeerecords.h"
#include "masterdata/indicatorrecords.h"
#include "masterdata/masterdataentry.h"
#include "masterdata/moneytext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indicator list numbers passed to GetIndicatorInfo for the country and position lists.
constexpr int kCountryList = 1;
constexpr int kPositionList = 3;
// The lookup query of "no parent" returns no items.
constexpr int kNoParent = -1;

// The lists the screen fills from the database, by the names RefreshCombo takes.
struct Lookup
{
    // name is the upper-case word RefreshCombo matches, field the bound combo and rows the query;
    // the two columns give each item's id and its shown text.
    const char *name;
    const char *field;
    // A plain function pointer, so the lambda in each row must capture nothing.
    RowSet (*rows)();
    const char *idColumn;
    const char *textColumn;
};

// Gender and state are left out: gender's items are fixed in loadLookups, and the states depend on
// the country.
const Lookup kLookups[] = {
    {"SITE",
     "cboSite",
     [] { return GetTableInfoWithIndicator("tblSite", "SiteName"); },
     "SiteID",
     "SiteName"},
    {"CREW", "cboCrew", [] { return GetCrewInfo(); }, "CrewID", "CrewNumber"},
    {"COUNTRY",
     "cboCountry",
     [] { return GetIndicatorInfo(kCountryList, false, true); },
     "ItemID",
     "ItemName"},
    {"POSITION",
     "cboPosition",
     [] { return GetIndicatorInfo(kPositionList, false, true); },
     "ItemID",
     "ItemName"},
};

// The label's object name swaps the field's three-letter prefix for lbl: txtEmployeeId gives
// lblEmployeeId, cboState gives lblState.
QLabel *label(QWidget *parent, const char *field, const char *text)
{
    auto *l = new QLabel(QLatin1String(text), parent);
    l->setObjectName(QStringLiteral("lbl") + QLatin1String(field).mid(3));
    return l;
}

} // namespace

frmEmployee::frmEmployee(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Form,
                   std::make_unique<EmployeeSource>(),
                   std::make_unique<EmployeeWriter>(),
                   parent)
    , m_txtFullName(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmEmployee"));
    setWindowTitle(QStringLiteral("Employee"));
    resize(720, 470);

    const auto text = [this](const char *name, int maxLength) {
        return textField(name, maxLength);
    };
    // Combos, phone boxes and check boxes are each named and bound under the same name, which is
    // the name the writer reads their values by.
    const auto combo = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        bindField(QLatin1String(name), box);
        return box;
    };
    // Each phone box gets the message it shows for an incomplete number, the same text as in the
    // employee fields.
    const auto phone = [this](const char *name, const char *invalid) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        installPhoneBox(edit, QLatin1String(invalid));
        bindField(QLatin1String(name), edit);
        return edit;
    };
    // A lookup combo with its ". . ." button beside it.
    const auto withButton = [this](QComboBox *box, QPushButton *button) {
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(button);
        return row;
    };
    const auto check = [this](const char *name, const char *caption) {
        auto *box = new QCheckBox(QLatin1String(caption), this);
        box->setObjectName(QLatin1String(name));
        bindField(QLatin1String(name), box);
        return box;
    };

    m_txtFullName->setObjectName(QStringLiteral("txtFullName"));
    // Read-only and out of the tab order. fieldsShown fills it, and nothing here binds it, so it
    // is never part of a save.
    m_txtFullName->setReadOnly(true);
    m_txtFullName->setFocusPolicy(Qt::NoFocus);

    // Many employees have no birth date on file: the control that can be empty.
    auto *birthDate = new OptionalDateEdit(this);
    birthDate->setObjectName(QStringLiteral("datBirthDate"));
    bindField(QStringLiteral("datBirthDate"), birthDate);

    QComboBox *gender = combo("cboGender");
    // The ids 0, 1 and 2 must match the gender items that loadLookups gives the machine.
    gender->addItem(QStringLiteral("  "), 0);
    gender->addItem(QStringLiteral("Male"), 1);
    gender->addItem(QStringLiteral("Female"), 2);

    QLineEdit *number = text("txtEmployeeId", 30);
    // Letters, digits and blanks, typed or pasted; letters held as capitals.
    installKeyFilter(number, QVariantList{QStringLiteral("STRING"), QStringLiteral("INT")}, true);

    const auto countries = [] {
        return GetIndicatorInfo(IndicatorLists::kCountry, false, true);
    };
    const auto positions = [] {
        return GetIndicatorInfo(kPositionList, false, true);
    };
    // Reads the country the machine holds when the list is wanted. A country of 0 asks for the
    // no-parent list, which is empty.
    const auto states = [this] {
        const QString country = machine().value(QStringLiteral("cboCountry"));
        return GetIndicatorInfo(
            country == QLatin1String("0") ? kNoParent : country.toInt(), false, true);
    };

    // Fields made in screen order, which is their tab order.
    auto *left = new QFormLayout;
    left->addRow(label(this, "txtEmployeeId", "Employee Number"), number);
    left->addRow(label(this, "txtFirstName", "First Name"), text("txtFirstName", 20));
    left->addRow(label(this, "txtInitialName", "Initial"), text("txtInitialName", 1));
    left->addRow(label(this, "txtLastName", "Last Name"), text("txtLastName", 20));
    left->addRow(label(this, "txtFullName", "Full Name"), m_txtFullName);
    left->addRow(label(this, "datBirthDate", "Birth Date"), birthDate);
    left->addRow(label(this, "cboGender", "Gender"), gender);
    left->addRow(label(this, "txtAddress", "Address"), text("txtAddress", 60));
    left->addRow(label(this, "txtCity", "City"), text("txtCity", 25));
    QComboBox *state = combo("cboState");
    // The state button's lambdas run only when the button is used. By then the country combo, made
    // two rows below, exists, so findChild finds it.
    left->addRow(
        label(this, "cboState", "State"),
        withButton(
            state,
            indicatorButton(
                "cmdState", QStringLiteral("cboState"), IndicatorLists::kState, states, [this] {
                    // the states of the country chosen
                    return findChild<QComboBox *>(QStringLiteral("cboCountry"))->currentText();
                })));
    left->addRow(label(this, "txtZip", "Zip"), text("txtZip", 9));
    QComboBox *country = combo("cboCountry");
    left->addRow(label(this, "cboCountry", "Country"),
                 withButton(country,
                            indicatorButton("cmdCountry",
                                            QStringLiteral("cboCountry"),
                                            IndicatorLists::kCountry,
                                            countries)));
    // The birth date and gender were made first: Tab reaches them in their rows, after the names
    // (the full name takes no focus).
    setTabOrder(findChild<QLineEdit *>(QStringLiteral("txtLastName")), birthDate);
    setTabOrder(birthDate, gender);

    auto *right = new QFormLayout;
    right->addRow(label(this, "txtPhone", "Phone"), phone("txtPhone", "Invalid phone No"));
    right->addRow(label(this, "txtCellPhone", "Cell Phone"),
                  phone("txtCellPhone", "Invalid cell phone No"));
    right->addRow(label(this, "txtEmail", "Email"), text("txtEmail", 60));
    right->addRow(label(this, "txtPager", "Pager"), phone("txtPager", "Invalid pager no"));
    QLineEdit *ss = text("txtSS", 11);
    // Only digit and dash keys are taken; any other key is refused with the takesOnly message.
    installKeyRule(
        ss,
        [](const QString &, int key) { return (key >= '0' && key <= '9') || key == '-'; },
        Typing::takesOnly(QStringLiteral("digits and dashes")));
    right->addRow(label(this, "txtSS", "S.S #"), ss);
    right->addRow(label(this, "txtLicenseNo", "License No"), text("txtLicenseNo", 50));
    QComboBox *site = combo("cboSite");
    QPushButton *siteButton = lookupButton("cmdSite");
    // Site and crew open their detail screens through their own slots, not through an indicator
    // button.
    connect(siteButton, &QPushButton::clicked, this, &frmEmployee::cmdSite_Click);
    right->addRow(label(this, "cboSite", "Site"), withButton(site, siteButton));
    right->addRow(label(this, "txtSkills", "Skills"), text("txtSkills", 50));
    QComboBox *crew = combo("cboCrew");
    QPushButton *crewButton = lookupButton("cmdCrew");
    connect(crewButton, &QPushButton::clicked, this, &frmEmployee::cmdCrew_Click);
    right->addRow(label(this, "cboCrew", "Crew"), withButton(crew, crewButton));
    QComboBox *position = combo("cboPosition");
    right->addRow(
        label(this, "cboPosition", "Position"),
        withButton(position,
                   indicatorButton(
                       "cmdPosition", QStringLiteral("cboPosition"), kPositionList, positions)));
    right->addRow(label(this, "txtLaborCost", "Labor Cost"), moneyField("txtLaborCost"));
    right->addRow(label(this, "txtLaborRate", "Labor Rate"), moneyField("txtLaborRate"));
    right->addRow(check("chkInactive", "Inactive"));
    right->addRow(check("chkIncludeWoList", "Include in WO List"));

    auto *fields = new QHBoxLayout;
    fields->addLayout(left, 1);
    fields->addSpacing(16);
    fields->addLayout(right, 1);
    // The navigation panel and the delete button keep their size; the button groups take the rest
    // of the row.
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navigationPanel());
    bottom->addWidget(deleteButton());
    bottom->addWidget(buttonGroups(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(bottom);

    // Lists are loaded after every combo is bound and before PrepareForm.
    loadLookups();
    PrepareForm(this);
}

void frmEmployee::loadLookups()
{
    // Gender uses the same fixed ids as the combo's own items.
    machine().setLookupItems(QStringLiteral("cboGender"),
                             {{"0", "  "}, {"1", "Male"}, {"2", "Female"}});
    for (const Lookup &lookup : kLookups) {
        const QString field = QLatin1String(lookup.field);
        // Each list is loaded once here from its row query and handed to the machine.
        const LookupMap items = loadLookup(
            field, lookup.rows(), QLatin1String(lookup.idColumn), QLatin1String(lookup.textColumn));
        machine().setLookupItems(field, items);
        // A new employee lives in the United States, where that country is listed.
        if (field == QLatin1String("cboCountry"))
            machine().setEmptyValue(
                field, items.key(QStringLiteral("United States"), QStringLiteral("0")));
    }
    // Each time the country changes, the machine reloads the states through loadStates, passing
    // the country's id.
    machine().setDependentLookup(QStringLiteral("cboState"),
                                 QStringLiteral("cboCountry"),
                                 [this](const QString &country) { return loadStates(country); });
    // A new employee counts in the work-order lists.
    machine().setEmptyValue(QStringLiteral("chkIncludeWoList"), QStringLiteral("1"));
}

LookupMap frmEmployee::loadStates(const QString &countryId)
{
    // Country id 0, the empty choice, maps to the no-parent list, so no states are offered; any
    // other id is the list the states hang under.
    const int country = countryId == QLatin1String("0") ? kNoParent : countryId.toInt();
    return loadLookup(QStringLiteral("cboState"),
                      GetIndicatorInfo(country, false, true),
                      QStringLiteral("ItemID"),
                      QStringLiteral("ItemName"));
}

void frmEmployee::RefreshCombo(const QString &strLookupName)
{
    // Names match without regard to case, so Site and SITE both reload the site list. A name that
    // matches nothing reloads no list, but refresh still runs.
    const QString name = strLookupName.toUpper();
    if (name == QLatin1String("STATE")) {
        // States are reloaded for the country the machine holds now.
        machine().RefreshCombo(QStringLiteral("cboState"),
                               loadStates(machine().value(QStringLiteral("cboCountry"))));
    } else {
        for (const Lookup &lookup : kLookups) {
            if (name != QLatin1String(lookup.name))
                continue;
            machine().RefreshCombo(QLatin1String(lookup.field),
                                   loadLookup(QLatin1String(lookup.field),
                                              lookup.rows(),
                                              QLatin1String(lookup.idColumn),
                                              QLatin1String(lookup.textColumn)));
        }
    }
    refresh();
}

// The full name is the three names with a blank after each one that is not blank.
void frmEmployee::fieldsShown()
{
    // Ann, B and Cole give "Ann B Cole"; with no initial, "Ann Cole"; with no last name, "Ann"
    // followed by a blank.
    QString full;
    for (const char *part : {"txtFirstName", "txtInitialName"}) {
        const QString value = machine().value(QLatin1String(part));
        if (!isBlank(value))
            full += value + QLatin1Char(' ');
    }
    const QString last = machine().value(QStringLiteral("txtLastName"));
    if (!isBlank(last))
        full += last;
    m_txtFullName->setText(full);
}

void frmEmployee::cmdSite_Click()
{
    // The detail screen opens on the chosen site, and the site list is reloaded once the call
    // returns.
    showSiteDetail(QStringLiteral("B"), machine().value(QStringLiteral("cboSite")).toInt());
    RefreshCombo(QStringLiteral("Site"));
}

void frmEmployee::cmdCrew_Click()
{
    // The detail screen opens on the chosen crew, and the crew list is reloaded once the call
    // returns.
    ShowCrewDetail(QStringLiteral("B"), machine().value(QStringLiteral("cboCrew")).toInt());
    RefreshCombo(QStringLiteral("Crew"));
}
