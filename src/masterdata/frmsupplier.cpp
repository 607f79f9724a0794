/*
 * Form-style record screen over one supplier at a time. Fields sit in two columns of labelled
 * rows, with the notes underneath and the navigation, delete and button groups along the bottom.
 * Local lambdas name each label after its control and make bound text fields. The two phone fields
 * are made by hand, given a phone box with their own error text, and then bound. The state combo
 * lists every country's states and has a lookup-list button. PrepareForm runs after all of it is
 * built.
 */
#include "masterdata/frmsupplier.h"

#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/phonebox.h"
#include "kit/prepareform.h"
#include "masterdata/indicatorrecords.h"
#include "masterdata/moneytext.h"
#include "masterdata/siterecords.h"
#include "masterdata/supplierrecords.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSupplier::frmSupplier(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Form,
                   std::make_unique<SupplierSource>(),
                   std::make_unique<SupplierWriter>(),
                   parent)
{
    setObjectName(QStringLiteral("frmSupplier"));
    setWindowTitle(QStringLiteral("Supplier"));
    resize(760, 480);

    // The label's name comes from the control's name with its three-letter prefix replaced:
    // "txtTax" gives "lblTax", and "cboState" gives "lblState".
    const auto labelFor = [this](const char *control, const char *caption) {
        const QByteArray name = "lbl" + QByteArray(control).mid(3);
        return namedLabel(name.constData(), QLatin1String(caption), this);
    };
    const auto text = [this](const char *name, int maxLength) {
        return textField(name, maxLength);
    };
    // Phone fields skip textField, so no maximum length is set here. Each gets a phone box with
    // its own invalid-number message before it is bound.
    const auto phone = [this](const char *name, const char *invalid) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        installPhoneBox(edit, QLatin1String(invalid));
        bindField(QLatin1String(name), edit);
        return edit;
    };

    // Fields made in screen order, which is their tab order.
    auto *left = new QFormLayout;
    left->addRow(labelFor("txtName", "Name"), text("txtName", 50));
    QLineEdit *tax = text("txtTax", 20);
    // Only the INT key filter is installed on the tax number, with no STRING filter.
    installKeyFilter(tax, QStringLiteral("INT"));
    left->addRow(labelFor("txtTax", "Tax ID #"), tax);
    left->addRow(labelFor("txtTerms", "Terms"), text("txtTerms", 20));
    // The credit limit uses the money field, not a plain text field.
    left->addRow(labelFor("txtCreditLimit", "Credit Limit"), moneyField("txtCreditLimit"));
    left->addRow(labelFor("txtLicenseNo", "License No"), text("txtLicenseNo", 15));
    left->addRow(labelFor("txtContactName", "Contact Name"), text("txtContactName", 50));
    left->addRow(labelFor("txtWebSite", "WebSite"), text("txtWebSite", 50));
    left->addRow(labelFor("txtEmail", "Email"), text("txtEmail", 50));

    auto *right = new QFormLayout;
    right->addRow(labelFor("txtAddress", "Address"), text("txtAddress", 35));
    right->addRow(labelFor("txtAddress2", "Address2"), text("txtAddress2", 35));
    right->addRow(labelFor("txtCity", "City"), text("txtCity", 25));
    auto *state = new QComboBox(this);
    state->setObjectName(QStringLiteral("cboState"));
    bindField(QStringLiteral("cboState"), state);
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(state, 1);
    // The button gets the state list's id and the statesOfEveryCountry function, as on the site
    // screen.
    stateRow->addWidget(indicatorButton(
        "cmdState", QStringLiteral("cboState"), IndicatorLists::kState, statesOfEveryCountry));
    right->addRow(labelFor("cboState", "State"), stateRow);
    right->addRow(labelFor("txtZip", "Zip"), text("txtZip", 10));
    right->addRow(labelFor("txtPhone", "Phone"), phone("txtPhone", "Invalid phone No"));
    right->addRow(labelFor("txtFax", "Fax"), phone("txtFax", "Invalid fax No"));
    right->addRow(labelFor("txtAtten", "Atten"), text("txtAtten", 50));

    // Both columns stretch equally, with a 16-pixel gap between them.
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(16);
    columns->addLayout(right, 1);
    auto *notes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("txtNotes"));
    // Tab moves to the next control instead of typing a tab character into the notes.
    notes->setTabChangesFocus(true);
    installTimeStampKey(notes);
    bindField(QStringLiteral("txtNotes"), notes);
    auto *notesRow = new QFormLayout;
    notesRow->addRow(labelFor("txtNotes", "Notes"), notes);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navigationPanel());
    bottom->addWidget(deleteButton());
    // The button groups take up whatever width the navigation panel and delete button leave.
    bottom->addWidget(buttonGroups(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    // Only the notes row stretches, so extra height goes to the notes.
    layout->addLayout(notesRow, 1);
    layout->addLayout(bottom);

    // The state combo gets every country's states, with ItemID as the value and ItemName as the
    // text.
    machine().setLookupItems(QStringLiteral("cboState"),
                             loadLookup(QStringLiteral("cboState"),
                                        statesOfEveryCountry(),
                                        QStringLiteral("ItemID"),
                                        QStringLiteral("ItemName")));
    PrepareForm(this);
}
