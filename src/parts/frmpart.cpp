/*
 * Builds the Part screen on a RecordScreen whose record machine reads through PartSource and
 * writes through PartWriter. The constructor creates each field in tab order, binds it to the
 * machine by name, and loads the category and supplier lookups. The fieldsShown override updates
 * the committed quantity and hides the stock rows for untracked parts. A function-static part
 * number carries across openings: done() stores the number shown, showPartDetail returns it, and
 * the next add starts browsing from it. RefreshCombo reloads a lookup after its list may have
 * changed.
 */
#include "parts/frmpart.h"

#include "admin/userrights.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "masterdata/masterdataentry.h"
#include "masterdata/moneytext.h"
#include "parts/partrecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PartFields;

namespace {

// The part number shown when the screen last closed: where the next opening starts.
QString &strCurrentPartID()
{
    // Function-local static: created on first use and kept for the life of the program.
    static QString id;
    return id;
}

// Shared by the constructor, the category button and RefreshCombo, so each of them reads the list
// the same way.
RowSet categories()
{
    return GetIndicatorInfo(kCategoryList, false, true);
}

RowSet suppliers()
{
    // A temporary manager, used only to read the supplier list.
    return clsPartManager().GetSupplierInfo();
}

QHBoxLayout *withButton(QWidget *field, QWidget *button)
{
    auto *row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(button);
    return row;
}

} // namespace

frmPart::frmPart(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Form,
                   std::make_unique<PartSource>(),
                   std::make_unique<PartWriter>(),
                   parent)
{
    setObjectName(QStringLiteral("frmPart"));
    setWindowTitle(QStringLiteral("Part"));
    resize(720, 480);
    machine().setRights({gUserRights.PaAdd, gUserRights.PaMod, gUserRights.PaDel});

    // Label names come from the field name by dropping its first three characters and prefixing
    // "lbl"; for example, a field named "txtBin" gets "lblBin".
    const auto label = [this](const QString &field, const char *caption) {
        return namedLabel(
            QByteArray("lbl" + field.mid(3).toLatin1()).constData(), QLatin1String(caption), this);
    };
    const auto combo = [this](const QString &name) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        bindField(name, box);
        return box;
    };
    const auto check = [this](const QString &name, const char *caption) {
        auto *box = new QCheckBox(QLatin1String(caption), this);
        box->setObjectName(name);
        bindField(name, box);
        return box;
    };
    // Quantities: no sign, up to two decimals (as they are written on leaving) in the box's
    // length.
    const auto number = [this](const QString &name, int maxLength) {
        // maxLength is used both as the digit count and as the box length.
        QLineEdit *edit = numberField(name.toLatin1().constData(),
                                      {.digits = maxLength, .decimals = 2, .length = maxLength});
        edit->setAlignment(Qt::AlignRight);
        // Reformats the number on leaving and always lets focus go; a read-only box is left
        // untouched.
        addLeaveCheck(edit, [edit] {
            if (edit->isReadOnly())
                return true;
            const QString shown = numberFieldOnLeave(edit->text());
            if (shown != edit->text())
                edit->setText(shown);
            return true;
        });
        return edit;
    };

    // Fields made in screen order, which is their tab order.
    m_fields = new QFormLayout;
    QLineEdit *partId = textField(kPartID.toLatin1().constData(), 30);
    installUpperCaseFilter(partId);
    // Unlike the number boxes, leaving the part number can keep focus, when partNumberLeft refuses
    // the typed number.
    installLeaveCheck(partId, [this, partId] { return partNumberLeft(partId); });
    m_fields->addRow(label(kPartID, "Part Number"), partId);
    m_fields->addRow(label(kDescription, "Description"),
                     textField(kDescription.toLatin1().constData(), 35));
    QComboBox *category = combo(kCategory);
    m_fields->addRow(
        label(kCategory, "Category"),
        withButton(category,
                   indicatorButton("cmdPartCategory", kCategory, kCategoryList, categories)));
    m_fields->addRow(label(kQuantity, "Qty on Hand"), number(kQuantity, 9));

    m_fields->addRow(label(kPrice, "Price"), moneyField(kPrice.toLatin1().constData()));

    QComboBox *supplier = combo(kSupplier);
    QPushButton *supplierButton = lookupButton("cmdSupplier");
    connect(supplierButton, &QPushButton::clicked, this, [this] {
        // Opens the supplier screen at the current supplier. The list is then reloaded so that
        // suppliers added or renamed there appear in the combo.
        ShowSupplierDetail(QStringLiteral("B"), machine().value(kSupplier).toInt());
        RefreshCombo(QStringLiteral("Supplier"));
    });
    m_fields->addRow(label(kSupplier, "Supplier"), withButton(supplier, supplierButton));
    m_fields->addRow(label(kBin, "Bin"), textField(kBin.toLatin1().constData(), 50));
    m_fields->addRow(label(kBarCode, "Bar Code"), textField(kBarCode.toLatin1().constData(), 30));

    // Starts at "0"; fieldsShown fills in the committed quantity of the part shown.
    m_committed = namedLabel("lblPartCommitedData", QStringLiteral("0"), this);
    m_fields->addRow(namedLabel("lblPartCommited", QStringLiteral("Part Committed"), this),
                     m_committed);
    auto *reorder = new QHBoxLayout;
    // kMax, then the label, then kMin, so the row reads as "<max> units when Quantity on Hand
    // drops below <min>".
    for (const QString &name : {kMax, kMin}) {
        QLineEdit *edit = number(name, 9);
        edit->setFixedWidth(80);
        reorder->addWidget(edit);
        if (name == kMax)
            reorder->addWidget(namedLabel(
                "lblMin", QStringLiteral("units when Quantity on Hand drops below"), this));
    }
    reorder->addStretch();
    m_fields->addRow(namedLabel("lblReorder", QStringLiteral("Reorder"), this), reorder);
    // The stock rows, by their labels.
    m_stockRows = {m_fields->labelForField(findChild<QWidget *>(kQuantity)),
                   findChild<QWidget *>(QStringLiteral("lblPartCommited")),
                   findChild<QWidget *>(QStringLiteral("lblReorder"))};

    auto *notes = new QPlainTextEdit(this);
    notes->setObjectName(kNotes);
    // Tab moves to the next field instead of being typed into the notes.
    notes->setTabChangesFocus(true);
    notes->setFixedHeight(90);
    bindField(kNotes, notes);
    m_fields->addRow(label(kNotes, "Notes"), notes);
    m_fields->addRow(QString(), check(kNotTracked, "Do Not Track for Inventory"));
    m_fields->addRow(QString(), check(kInactive, "Inactive"));

    // The base screen supplies a button named cmdPrint; on this screen it reads Reorder.
    findChild<QPushButton *>(QStringLiteral("cmdPrint"))->setText(QStringLiteral("Re&order"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navigationPanel());
    bottom->addWidget(deleteButton());
    bottom->addWidget(buttonGroups(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_fields);
    layout->addStretch();
    layout->addLayout(bottom);

    // Lookups are loaded after every field is bound.
    machine().setLookupItems(
        kCategory,
        loadLookup(kCategory, categories(), QStringLiteral("ItemID"), QStringLiteral("ItemName")));
    machine().setLookupItems(
        kSupplier,
        loadLookup(kSupplier, suppliers(), QStringLiteral("SupplierID"), QStringLiteral("Name")));
    PrepareForm(this);
}

void frmPart::RefreshCombo(const QString &strLookupName)
{
    // Letter case is ignored, so "supplier" takes the second branch. Any other name returns
    // without refreshing the screen.
    if (strLookupName.compare(QLatin1String("PartCategory"), Qt::CaseInsensitive) == 0)
        machine().RefreshCombo(
            kCategory,
            loadLookup(
                kCategory, categories(), QStringLiteral("ItemID"), QStringLiteral("ItemName")));
    else if (strLookupName.compare(QLatin1String("Supplier"), Qt::CaseInsensitive) == 0)
        machine().RefreshCombo(
            kSupplier,
            loadLookup(
                kSupplier, suppliers(), QStringLiteral("SupplierID"), QStringLiteral("Name")));
    else
        return;
    // The screen is refreshed only after one of the two lists was reloaded.
    refresh();
}

// The part number as stored of the part shown; empty while adding and without parts.
QString frmPart::shownPartId() const
{
    // Adding and an empty table both give "", which partNumberLeft and fieldsShown treat as "no
    // stored part".
    if (machine().mode() == RecordMode::Add || machine().isEmpty())
        return {};
    return machine().currentKey().toString();
}

bool frmPart::partNumberLeft(QLineEdit *edit)
{
    if (edit->isReadOnly())
        return true;
    const QString shown = shownPartId();
    // An empty refusal means the typed number is accepted.
    const QString refusal = partNumberRefusal(edit->text(), shown);
    if (refusal.isEmpty())
        return true;
    prompter().inform(refusal);
    // On refusal the box goes back to the stored number (empty while adding) and focus stays,
    // because this returns false.
    edit->setText(shown);
    return false;
}

// The committed quantity of the part shown (read once per part and reading of the rows) and
// the rows that a part whose stock is not tracked leaves out.
void frmPart::fieldsShown()
{
    const QString id = shownPartId();
    // Reads the committed quantity again only when the part shown or the machine's rows version
    // changes. Moving among fields of the same part costs no further reads.
    if (id != m_committedFor || machine().rowsVersion() != m_committedVersion) {
        m_committedFor = id;
        m_committedVersion = machine().rowsVersion();
        m_committed->setText(id.isEmpty() ? QStringLiteral("0")
                                          : partCommitedText(PartCommited(id)));
    }
    // A stored "1" means the part is not tracked, and its stock rows are hidden.
    ChangePosition(machine().value(kNotTracked) == QLatin1String("1"));
}

void frmPart::ChangePosition(bool notTracked)
{
    for (QWidget *row : {m_stockRows[0], m_stockRows[1], m_stockRows[2]})
        m_fields->setRowVisible(row, !notTracked);
}

void frmPart::done(int result)
{
    // When the machine refuses to close, the screen stays open and the remembered part number is
    // left unchanged.
    if (!machine().closePermission())
        return;
    // The part number field's value is what the next add, and the caller, will see.
    strCurrentPartID() = machine().value(kPartID);
    RecordScreen::done(result);
}

QString frmPart::showPartDetail(const QString &strMode, const QString &strPartId)
{
    frmPart screen(QApplication::activeWindow());
    if (strMode == QLatin1String("A")) {
        // Adding first browses the part last shown, then switches the machine to Add; the outcome
        // of Add is passed to run.
        screen.Load(QStringLiteral("B"), strCurrentPartID());
        screen.run(screen.machine().Add());
    } else {
        // The remembered number is updated before loading; done() overwrites it again on close.
        strCurrentPartID() = strPartId;
        screen.Load(strMode, strPartId);
    }
    screen.exec();
    return strCurrentPartID();
}
