#include "equipment/frmequipment.h"

#include "admin/userrights.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/prompter.h"
#include "equipment/equipmentrecords.h"
#include "kit/colorscheme.h"
#include "kit/datagrid.h"
#include "kit/frmcalender.h"
#include "kit/gridsetting.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "masterdata/moneytext.h"

#include <kalendo1/kalendo.h>

#include <QApplication>
#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using Equipment::Field;
using Equipment::Page;

namespace {

const QString kDeleteQuestion = QStringLiteral(
    "This will delete the entire piece of equipment and all its history. Are you sure you want "
    "to do this?");
const QString kLayoutForm = QStringLiteral("Equipment");

EquipmentListPageFactory &listPageFactory()
{
    static EquipmentListPageFactory factory;
    return factory;
}

// The unit shown when the screen last closed, where the next opening to add starts from.
qint32 &lastShownUnit()
{
    static qint32 id = 0;
    return id;
}

// A list held for the unit until its own page is built: its rows, and its buttons disabled.
class ReadOnlyListPage : public EquipmentListPage
{
public:
    ReadOnlyListPage(const EquipmentLists::ListInfo &info, EquipmentScreenHost &host, QWidget *parent)
        : m_info(info)
        , m_host(host)
        , m_page(new QWidget(parent))
        , m_grid(new DataGrid(m_page))
    {
        m_grid->setObjectName(QLatin1String(info.grid));
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Adding and deleting come with the list's own page.
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        if (info.addButton)
            buttons->addWidget(commandButton(info.addButton, QStringLiteral("&Add"), m_page));
        if (info.deleteButton) {
            m_delete = commandButton(info.deleteButton, QStringLiteral("&Delete"), m_page);
            buttons->addWidget(m_delete);
        }
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            b->setEnabled(false);
        auto *layout = new QVBoxLayout(m_page);
        layout->addWidget(m_grid, 1);
        layout->addLayout(buttons);
    }

    QWidget *widget() override { return m_page; }
    void refresh(qint32 equipmentId) override
    {
        m_grid->bind(EquipmentLists::read(m_info.kind, equipmentId, m_host.historyRange()));
        if (m_info.keepsLayout)
            SetGridSetting(QLatin1String(m_info.grid), kLayoutForm, m_grid);
    }
    int rowCount() const override { return m_grid->rowCount(); }
    void storeLayout() override
    {
        if (m_info.keepsLayout)
            SaveGridSetting(QLatin1String(m_info.grid), kLayoutForm, m_grid);
    }
    QPushButton *deleteButton() override { return m_delete; }

private:
    EquipmentLists::ListInfo m_info;
    EquipmentScreenHost &m_host;
    QWidget *m_page;
    DataGrid *m_grid;
    QPushButton *m_delete = nullptr;
};

struct PageInfo
{
    const char *frame;
    const char *caption;
    std::optional<Page> fields;                  // a page of the unit's own fields
    std::optional<EquipmentLists::Kind> list;   // a page of a list held for the unit
};

// The thirteen pages in the order of their tabs.
const PageInfo kPages[] = {
    {"fraEquipment", "Equipment", Page::Equipment, std::nullopt},
    {"fraService", "Services", std::nullopt, EquipmentLists::Kind::Services},
    {"fraHistory", "History", std::nullopt, EquipmentLists::Kind::ServiceHistory},
    {"fraNotes", "Notes", Page::Notes, std::nullopt},
    {"fraUserDefined", "Fields", Page::Fields, std::nullopt},
    {"fraEngineInfo", "Engine", Page::Engine, std::nullopt},
    {"fraVehicleInfo", "Vehicle", Page::Vehicle, std::nullopt},
    {"fraPartUsed", "Parts", std::nullopt, EquipmentLists::Kind::Parts},
    {"fraPurchase", "Purchase", Page::Purchase, std::nullopt},
    {"fraCounts", "Counts", std::nullopt, EquipmentLists::Kind::Counts},
    {"fraImages", "Pictures", std::nullopt, EquipmentLists::Kind::Pictures},
    {"fraDocuments", "Documents", std::nullopt, EquipmentLists::Kind::Documents},
    {"fraDepreciation", "Depreciation", Page::Depreciation, EquipmentLists::Kind::Depreciation},
};

QDate optionDate(const char *key)
{
    const QDate stored = QDate::fromString(GetOption(QLatin1String(key), true), Qt::ISODate);
    return stored.isValid() ? stored : Clock::today();
}

} // namespace

void installEquipmentListPages(EquipmentListPageFactory factory)
{
    listPageFactory() = std::move(factory);
}

frmEquipment::frmEquipment(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Form,
                   std::make_unique<EquipmentSource>(),
                   std::make_unique<EquipmentWriter>(),
                   parent)
{
    setObjectName(QStringLiteral("frmEquipment"));
    setWindowTitle(QStringLiteral("Equipment"));
    resize(1000, 640);
    machine().setRights({gUserRights.EqAdd, gUserRights.EqMod, gUserRights.EqDel});
    machine().setDeleteQuestion(kDeleteQuestion);
    machine().setHoldsEditTransaction(true);

    createPages();
    loadLists();
    DisplayUserDefinedName();
    PrepareForm(this);
    SizeLikeDashboard(this);
}

frmEquipment::~frmEquipment() = default;

QWidget *frmEquipment::createControl(const Field &f)
{
    const QString name = QLatin1String(f.control);
    QWidget *control = nullptr;
    switch (f.kind) {
    case Equipment::Control::TextBox:
    case Equipment::Control::NotesLine: {
        QLineEdit *edit = textField(f.control, f.maxLength > 0 ? f.maxLength : 32767);
        installKeys(f, edit);
        if (f.leave != Equipment::Leave::None)
            InstallLeaveCheck(edit, [this, &f, edit] { return leaveCheck(f, edit); });
        if (f.kind == Equipment::Control::NotesLine)
            InstallTimeStampKey(edit);
        return edit;
    }
    case Equipment::Control::NotesBox: {
        auto *notes = new QPlainTextEdit(this);
        notes->setTabChangesFocus(true);
        InstallTimeStampKey(notes);
        control = notes;
        break;
    }
    case Equipment::Control::List:
        control = new QComboBox(this);
        // Locked, a list keeps its look and refuses the user (see eventFilter).
        control->installEventFilter(this);
        m_lockedLists << control;
        break;
    case Equipment::Control::Check:
        control = new QCheckBox(QLatin1String(f.label), this);
        break;
    case Equipment::Control::DateField: {
        auto *day = new Kalendo(this);
        connect(day, &Kalendo::ButtonClick, this, [this, day] { pickDate(day); });
        connect(day, &Kalendo::Validate, this, [day](bool &cancel) { cancel = !dateAccepted(day); });
        control = day;
        break;
    }
    case Equipment::Control::MoneyBox: {
        auto *money = new QLineEdit(this);
        money->setProperty(kMoneyFieldProperty, true);
        money->setAlignment(Qt::AlignRight);
        money->setValidator(new QRegularExpressionValidator(QRegularExpression(moneyPattern()), money));
        control = money;
        break;
    }
    }
    control->setObjectName(name);
    bindField(name, control);
    return control;
}

void frmEquipment::installKeys(const Field &f, QLineEdit *edit)
{
    using Equipment::Keys;
    const QVariantList letters{QStringLiteral("STRING"), QStringLiteral("INT")};
    switch (f.keys) {
    case Keys::Any:
        break;
    case Keys::UnitNumber:
        InstallKeyFilter(edit, letters, true);
        break;
    case Keys::EngineSize:
        InstallKeyFilter(edit, QVariantList{QStringLiteral("STRING"), QStringLiteral("DOUBLE")});
        break;
    case Keys::Digits:
        InstallKeyFilter(edit, QStringLiteral("INT"), false, KeyRefusal::Beep);
        break;
    case Keys::DigitsSilent:
        InstallKeyFilter(edit, QStringLiteral("INT"));
        break;
    case Keys::Decimal:
        InstallKeyFilter(edit, QStringLiteral("DOUBLE"));
        break;
    }
}

// The value of a column as the unit was shown; empty while adding.
QString frmEquipment::shownText(const QString &column) const
{
    if (machine().mode() == RecordMode::Add || machine().currentRow() < 0)
        return {};
    return machine().rows().valueAt(machine().currentRow(), column).toString();
}

bool frmEquipment::leaveCheck(const Field &f, QLineEdit *edit)
{
    if (edit->isReadOnly())
        return true;
    const Equipment::LeaveResult result = Equipment::leaveField(
        f, edit->text(), shownText(QLatin1String(f.column)), machine().rows());
    if (!result.refusal.isEmpty())
        prompter().inform(result.refusal);
    if (result.text != edit->text())
        edit->setText(result.text);
    return result.refusal.isEmpty();
}

// The calendar opens at the field's lower-left corner and writes the day picked; closed
// without a pick it leaves the field as it was.
void frmEquipment::pickDate(Kalendo *day)
{
    const QPoint corner = day->mapToGlobal(QPoint(0, day->height()));
    const int top = int(std::lround(corner.y() * 1440.0 / day->logicalDpiY()));
    const int left = int(std::lround(corner.x() * 1440.0 / day->logicalDpiX()));
    const QDate picked = frmCalender::ShowCalender(top, left, day->text()).toDate();
    if (picked.isValid())
        day->setText(picked.toString(QStringLiteral("MM/dd/yyyy")));
}

// A date field may be left empty (the mask) or with a real date.
bool frmEquipment::dateAccepted(const Kalendo *day)
{
    if (day->text() == Kalendo::mask() || Kalendo::parseDate(day->text()).isValid())
        return true;
    prompter().inform(QStringLiteral("Please enter valid date."), Prompter::Icon::None);
    return false;
}

// Each page of the unit's own fields lists them from the field table, a label beside each; a
// field that shares the label of the one before sits beside it ("Lease is for" 3 "Months").
void frmEquipment::createPages()
{
    m_unitNoData = namedLabel("lblUnitNoData", {}, this);
    m_nameData = namedLabel("lblEquipmentNameData", {}, this);
    for (QLabel *header : {m_unitNoData, m_nameData}) {
        QFont font = header->font();
        font.setPointSize(11);
        header->setFont(font);
    }
    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(namedLabel("lblUnitNo1", QStringLiteral("Unit No:"), this));
    headerRow->addWidget(m_unitNoData);
    headerRow->addSpacing(24);
    headerRow->addWidget(namedLabel("lblEquipmentName1", QStringLiteral("Name:"), this));
    headerRow->addWidget(m_nameData, 1);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("tabPages"));
    for (const PageInfo &info : kPages) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QLatin1String(info.frame));
        auto *layout = new QVBoxLayout(page);
        if (info.fields) {
            auto *form = new QFormLayout;
            QHBoxLayout *row = nullptr;
            const char *rowLabel = nullptr;
            for (const Field &f : Equipment::fields()) {
                if (f.page != *info.fields)
                    continue;
                QWidget *control = createControl(f);
                if (f.kind == Equipment::Control::NotesBox) {
                    layout->addWidget(control, 1);
                    continue;
                }
                if (row && rowLabel && qstrcmp(rowLabel, f.label) == 0) {
                    row->addWidget(control);
                    continue;
                }
                row = new QHBoxLayout;
                row->addWidget(control, 1);
                rowLabel = f.label;
                const QByteArray labelName = "lbl" + QByteArray(f.control).mid(3);
                const QString caption =
                    f.kind == Equipment::Control::Check ? QString() : QLatin1String(f.label);
                form->addRow(namedLabel(labelName.constData(), caption, page), row);
            }
            if (*info.fields == Page::Depreciation) {
                m_purchaseYear = namedLabel("txtPurchaseYear", {}, page);
                form->addRow(namedLabel("lblpurchaseyear", QStringLiteral("Purchase Year:"), page),
                             m_purchaseYear);
            }
            layout->addLayout(form);
        }
        if (info.list) {
            std::unique_ptr<EquipmentListPage> list;
            if (listPageFactory())
                list = listPageFactory()(*info.list, *this, page);
            if (!list) {
                for (const EquipmentLists::ListInfo &li : EquipmentLists::lists()) {
                    if (li.kind == *info.list)
                        list = std::make_unique<ReadOnlyListPage>(li, *this, page);
                }
            }
            if (*info.list == EquipmentLists::Kind::ServiceHistory) {
                m_dateFrom = new QDateEdit(page);
                m_dateFrom->setObjectName(QStringLiteral("datDateFrom"));
                m_dateTo = new QDateEdit(page);
                m_dateTo->setObjectName(QStringLiteral("datDateTo"));
                auto *range = new QHBoxLayout;
                range->addWidget(namedLabel("lblDateFrom", QStringLiteral("From"), page));
                range->addWidget(m_dateFrom);
                range->addWidget(namedLabel("lblDateTo", QStringLiteral("To"), page));
                range->addWidget(m_dateTo);
                range->addStretch();
                layout->addLayout(range);
            }
            layout->addWidget(list->widget(), 1);
            m_lists.emplace_back(*info.list, std::move(list));
        } else {
            layout->addStretch();
        }
        m_pages->addTab(page, QLatin1String(info.caption));
    }
    loadHistoryRange();
    auto *year = findChild<QComboBox *>(QStringLiteral("cboYear"));
    connect(year, &QComboBox::currentIndexChanged, this,
            [this, year] { m_purchaseYear->setText(year->currentText()); });
    connect(m_pages, &QTabWidget::currentChanged, this, &frmEquipment::pageChosen);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navigationPanel());
    bottom->addWidget(deleteButton());
    bottom->addWidget(buttonGroups(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerRow);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);
}

LookupMap frmEquipment::loadList(const QString &control, const QString &parentId)
{
    const Field *f = Equipment::fieldOf(control);
    if (f->list == Equipment::List::Fixed) {
        auto *combo = findChild<QComboBox *>(control);
        const QSignalBlocker block(combo);
        combo->clear();
        LookupMap items;
        for (const auto &[id, text] : Equipment::fixedEntries(control)) {
            combo->addItem(text, id);
            items.insert(id, text);
        }
        return items;
    }
    const Equipment::ListRows rows = Equipment::listRows(*f, parentId);
    return loadLookup(control, rows.rows, rows.idColumn, rows.textColumn);
}

// Every list from its source; a list that depends on another one follows the item chosen there
// (type, make, model; site, location; engine make, engine model).
void frmEquipment::loadLists()
{
    for (const Field &f : Equipment::fields()) {
        if (f.list == Equipment::List::None)
            continue;
        const QString control = QLatin1String(f.control);
        if (!f.parent) {
            machine().setLookupItems(control, loadList(control));
            continue;
        }
        machine().setLookupItems(control, loadList(control, QStringLiteral("0")));
        machine().setDependentLookup(control, QLatin1String(f.parent),
                                     [this, control](const QString &parentId) {
                                         return loadList(control, parentId);
                                     });
    }
}

void frmEquipment::RefreshCombo(const QString &strLookupName)
{
    const QString name = strLookupName.toUpper();
    for (const Field &f : Equipment::fields()) {
        if (!f.refreshName || name != QLatin1String(f.refreshName))
            continue;
        const QString control = QLatin1String(f.control);
        const QString parent = f.parent ? machine().value(QLatin1String(f.parent)) : QString();
        machine().RefreshCombo(control, loadList(control, parent));
    }
    refresh();
}

void frmEquipment::DisplayUserDefinedName()
{
    for (int n = 1; n <= 10; ++n) {
        const QString label = QStringLiteral("lblUserDefined%1").arg(n);
        if (auto *caption = findChild<QLabel *>(label))
            caption->setText(GetOption(OptionKey::userDefinedField(n), false));
    }
}

void frmEquipment::loadHistoryRange()
{
    m_dateFrom->setDate(optionDate(OptionKey::EqDateFrom));
    m_dateTo->setDate(optionDate(OptionKey::EqDateTo));
    const auto reload = [this] {
        if (EquipmentListPage *history = listPage(EquipmentLists::Kind::ServiceHistory))
            history->refresh(shownEquipmentID());
    };
    connect(m_dateFrom, &QDateEdit::dateChanged, this, reload);
    connect(m_dateTo, &QDateEdit::dateChanged, this, reload);
}

// Without a size stored on this machine the screen takes the dashboard's area below its logo
// bar.

EquipmentListPage *frmEquipment::listPage(EquipmentLists::Kind kind) const
{
    for (const auto &[k, page] : m_lists) {
        if (k == kind)
            return page.get();
    }
    return nullptr;
}

QString frmEquipment::mode() const
{
    return modeLetter(machine().mode());
}

bool frmEquipment::enterModify()
{
    const bool modifying = machine().enterModify();
    refresh();
    return modifying;
}

RecordOutcome frmEquipment::save()
{
    RecordOutcome outcome = machine().Save();
    run(outcome);
    return outcome;
}

RecordOutcome frmEquipment::revert()
{
    RecordOutcome outcome = machine().Revert();
    run(outcome);
    return outcome;
}

qint32 frmEquipment::shownEquipmentID() const
{
    if (machine().mode() == RecordMode::Add)
        return 0;
    return machine().currentKey().toInt();
}

EquipmentLists::Range frmEquipment::historyRange() const
{
    return {m_dateFrom->date(), m_dateTo->date()};
}

// What follows the fields: the header, the lease captions of the status, the purchase year, a
// stored year outside the listed ones, and the lists of a unit newly shown.
void frmEquipment::fieldsShown()
{
    m_unitNoData->setText(machine().value(QStringLiteral("txtUnitNo")));
    m_nameData->setText(machine().value(QStringLiteral("txtName")));
    const bool loan = machine().value(QStringLiteral("cboOwnedLeased")) == QLatin1String("3");
    for (const auto &[label, caption] : Equipment::leaseCaptions(loan)) {
        if (auto *l = findChild<QLabel *>(label))
            l->setText(caption);
    }
    // The year label shows the acquisition year of a unit shown or of a date typed; a year
    // picked in the year list replaces it until then.
    const QString acquisition = machine().value(QStringLiteral("datAcquisitionDate"));
    if (!machine().isDirty() || acquisition != m_yearLabelDate) {
        const QDate acquired = QDate::fromString(acquisition, Qt::ISODate);
        m_purchaseYear->setText(acquired.isValid() ? QString::number(acquired.year()) : QString());
    }
    m_yearLabelDate = acquisition;

    auto *year = findChild<QComboBox *>(QStringLiteral("cboYear"));
    const QString shownYear = machine().value(QStringLiteral("cboYear"));
    const int listed = int(Equipment::fixedEntries(QStringLiteral("cboYear")).size());
    const QSignalBlocker block(year);
    while (year->count() > listed)
        year->removeItem(listed);
    if (year->findData(shownYear) < 0)
        year->addItem(shownYear, shownYear);
    year->setCurrentIndex(year->findData(shownYear));
}

void frmEquipment::controlsShown(const RecordControls &controls)
{
    m_listsLocked = !controls.fieldsEditable;
    for (QWidget *list : std::as_const(m_lockedLists))
        list->setEnabled(true);
    // The key is the program's; the tyre boxes look greyed whenever they are locked.
    findChild<QLineEdit *>(QStringLiteral("txtEquipmentID"))->setReadOnly(true);
    for (const char *tyre : {"txtTires", "txtRearTires"})
        findChild<QLineEdit *>(QLatin1String(tyre))->setEnabled(controls.fieldsEditable);
    const bool mayChange = machine().mode() == RecordMode::Add || gUserRights.EqMod;
    for (const auto &[kind, page] : m_lists) {
        if (!mayChange && page->deleteButton())
            page->deleteButton()->setEnabled(false);
    }
    refreshLists();
}

// The lists follow the unit shown; after a save or a revert they are read again, since the
// edit transaction has been committed or undone.
void frmEquipment::refreshLists()
{
    const bool editing = machine().mode() == RecordMode::Add || machine().mode() == RecordMode::Modify;
    const qint32 id = shownEquipmentID();
    const bool editEnded = m_listsShownWhileEditing && !editing;
    m_listsShownWhileEditing = editing;
    if (id == m_listsShownFor && !editEnded)
        return;
    m_listsShownFor = id;
    for (const auto &[kind, page] : m_lists)
        page->refresh(id);
}

// A locked list takes no click, key or wheel of the user; Tab still passes through it.
bool frmEquipment::eventFilter(QObject *watched, QEvent *event)
{
    if (m_listsLocked && m_lockedLists.contains(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            break;
        }
    }
    return RecordScreen::eventFilter(watched, event);
}

bool frmEquipment::ChkEquipmentNameAndNo()
{
    if (machine().mode() != RecordMode::Add)
        return true;
    const Prompter::Answer answer =
        prompter().ask(QStringLiteral("Record must be saved. Do you want to save it."),
                       Prompter::Icon::Information, Prompter::Buttons::YesNo, {},
                       Prompter::Answer::Yes);
    if (answer != Prompter::Answer::Yes)
        return false;
    run(machine().Save());
    return machine().mode() != RecordMode::Add;
}

void frmEquipment::pageChosen(int index)
{
    if (index == 0 || ChkEquipmentNameAndNo())
        return;
    const QSignalBlocker block(m_pages);
    m_pages->setCurrentIndex(0);
    findChild<QLineEdit *>(QStringLiteral("txtUnitNo"))->setFocus();
}

void frmEquipment::done(int result)
{
    if (!machine().closePermission())
        return;
    SetOption(QLatin1String(OptionKey::EqDateFrom), m_dateFrom->date().toString(Qt::ISODate), true);
    SetOption(QLatin1String(OptionKey::EqDateTo), m_dateTo->date().toString(Qt::ISODate), true);
    for (const auto &[kind, page] : m_lists)
        page->storeLayout();
    lastShownUnit() = shownEquipmentID();
    RecordScreen::done(result);
}

qint32 frmEquipment::ShowEquipmentDetail(const QString &strMode, qint32 lngEquipmentID)
{
    frmEquipment screen(QApplication::activeWindow());
    if (strMode == QLatin1String("A")) {
        screen.Load(QStringLiteral("B"), lastShownUnit());
        screen.run(screen.machine().Add());
    } else {
        screen.Load(strMode, lngEquipmentID);
    }
    screen.exec();
    return lastShownUnit();
}
