#include "equipment/frmequipment.h"

#include "admin/userrights.h"
#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/prompter.h"
#include "equipment/equipmentfilepages.h"
#include "equipment/equipmentrecords.h"
#include "equipment/equipmentscreendata.h"
#include "kit/datagrid.h"
#include "kit/dateentry.h"
#include "kit/frmcalender.h"
#include "kit/gridsetting.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "kit/whatsthishelp.h"
#include "masterdata/masterdataentry.h"
#include "masterdata/moneytext.h"

#include <kalendo1/kalendo.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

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

std::function<void(const Equipment::LookupCall &)> &lookupScreens()
{
    static std::function<void(const Equipment::LookupCall &)> open;
    return open;
}

std::function<void(int)> &optionsDialog()
{
    static std::function<void(int)> show;
    return show;
}

void openLookupScreen(const Equipment::LookupCall &call)
{
    if (lookupScreens()) {
        lookupScreens()(call);
        return;
    }
    const QString browse = QStringLiteral("B");
    switch (call.screen) {
    case Equipment::LookupScreen::Indicator:
        ShowIndicatorDetail(
            call.listId, call.itemId, call.subParent, call.mainParent, call.engineMakes);
        break;
    case Equipment::LookupScreen::Site:
        showSiteDetail(browse, call.itemId);
        break;
    case Equipment::LookupScreen::Location:
        ShowLocationDetail(browse, call.itemId);
        break;
    case Equipment::LookupScreen::Crew:
        ShowCrewDetail(browse, call.itemId);
        break;
    case Equipment::LookupScreen::Supplier:
        ShowSupplierDetail(browse, call.itemId);
        break;
    }
}

// Hands every key going down or up anywhere in the program to the screen before its receiver.
class KeyPreview : public QObject
{
public:
    KeyPreview(std::function<void(QObject *, QEvent *)> preview, QObject *parent)
        : QObject(parent)
        , m_preview(std::move(preview))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            m_preview(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_preview;
};

// The buttons that, in help mode, only end it.
const char *const kHelpEndingButtons[] = {"cmdAdd",
                                          "cmdQFind",
                                          "cmdPrint",
                                          "cmdFirst",
                                          "cmdPrevious",
                                          "cmdNext",
                                          "cmdLast",
                                          "cmdAddImage",
                                          "cmdAddCount",
                                          "cmdAddNewPart",
                                          "cmdDeleteCount"};
const QColor kHoldsDataColour(0, 0, 255);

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
    ReadOnlyListPage(const EquipmentLists::ListInfo &info,
                     EquipmentScreenHost &host,
                     QWidget *parent)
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

// The history range this workstation keeps, read together; a day not stored is today.
std::pair<QDate, QDate> storedHistoryRange()
{
    const QStringList keys{QLatin1String(OptionKey::EqDateFrom),
                           QLatin1String(OptionKey::EqDateTo)};
    const Result<QStringList> stored = readOptions(keys, true);
    if (!stored)
        HandleError(QStringLiteral("Equipment"), QStringLiteral("GetOption"), stored.error());
    const QStringList texts = stored.valueOr(QStringList(keys.size(), QString()));
    const auto day = [](const QString &text) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? date : Clock::today();
    };
    return {day(texts.value(0)), day(texts.value(1))};
}

} // namespace

void installEquipmentListPages(EquipmentListPageFactory factory)
{
    listPageFactory() = std::move(factory);
}

void installEquipmentLookupScreens(std::function<void(const Equipment::LookupCall &)> open)
{
    lookupScreens() = std::move(open);
}

void installEquipmentOptionsDialog(std::function<void(int tab)> show)
{
    optionsDialog() = std::move(show);
}

frmEquipment::frmEquipment(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Form,
                   std::make_unique<EquipmentSource>(),
                   std::make_unique<EquipmentWriter>(),
                   parent)
{
    setObjectName(QStringLiteral("frmEquipment"));
    setWindowTitle(QStringLiteral("Equipment"));
    resize(1100, 640);
    machine().setRights({gUserRights.EqAdd, gUserRights.EqMod, gUserRights.EqDel});
    machine().setDeleteQuestion(kDeleteQuestion);
    machine().setHoldsEditTransaction(true);

    createPages();
    loadLists();
    DisplayUserDefinedName();
    PrepareForm(this);
    SetToolBoxColor();
    installHelp();
    // The screen sees every key of its controls before they do (see previewKey).
    qApp->installEventFilter(new KeyPreview(
        [this](QObject *watched, QEvent *event) { previewKey(watched, event); }, this));
    sizeLikeDashboard(this);
}

frmEquipment::~frmEquipment() = default;

QWidget *frmEquipment::createControl(const Field &f)
{
    const QString name = QLatin1String(f.control);
    QWidget *control = nullptr;
    switch (f.kind) {
    case Equipment::Control::TextBox:
    case Equipment::Control::NotesLine: {
        QLineEdit *edit = f.keys == Equipment::Keys::WholeNumber
                              ? numberField(f.control, {.digits = f.maxLength})
                              : textField(f.control, f.maxLength);
        installKeys(f, edit);
        if (f.leave != Equipment::Leave::None)
            addLeaveCheck(edit, [this, &f, edit] { return leaveCheck(f, edit); });
        if (f.kind == Equipment::Control::NotesLine)
            installTimeStampKey(edit);
        return edit;
    }
    case Equipment::Control::NotesBox: {
        auto *notes = new QPlainTextEdit(this);
        notes->setTabChangesFocus(true);
        installTimeStampKey(notes);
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
        // Left empty or with an enterable date, else the date refusal (kit/dateentry) keeps the
        // focus and swallows the click that would have left (Save acts on no refused date): the
        // date field asks its Validate through the kit's one leave check, which Enter and
        // Save's mnemonic pass as well.
        connect(day, &Kalendo::Validate, this, [day](bool &cancel) {
            cancel = !acceptDateField(*day);
        });
        control = day;
        break;
    }
    case Equipment::Control::MoneyBox: {
        // The depreciation's amounts take digits and one point, no sign, in the box's length;
        // the others money's form.
        const NumberForm form = f.keys == Equipment::Keys::Decimal
                                    ? NumberForm{.digits = f.maxLength,
                                                 .decimals = f.maxLength - 1,
                                                 .length = f.maxLength}
                                    : moneyForm();
        MoneyBox *money = moneyField(f.control, form);
        if (f.leave != Equipment::Leave::None)
            addLeaveCheck(money, [this, &f, money] { return leaveCheck(f, money); });
        return money;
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
        installKeyFilter(edit, letters, true);
        break;
    case Keys::EngineSize:
        installKeyFilter(edit, QVariantList{QStringLiteral("STRING"), QStringLiteral("DOUBLE")});
        break;
    case Keys::Digits:
        installKeyFilter(edit, QStringLiteral("INT"));
        break;
    case Keys::WholeNumber: // a number box already
    case Keys::Decimal:     // an amount box's
        break;
    }
}

// The value of a column as the unit was shown; empty while adding.
QString frmEquipment::shownText(const QString &column) const
{
    if (machine().mode() == RecordMode::Add || machine().currentRow() < 0)
        return {};
    return machine().storedValue(column).toString();
}

bool frmEquipment::leaveCheck(const Field &f, QLineEdit *edit)
{
    if (edit->isReadOnly())
        return true;
    const auto *money = qobject_cast<MoneyBox *>(edit);
    const QString typed = money ? money->amount() : typedText(edit);
    const Equipment::LeaveResult result =
        Equipment::leaveField(f, typed, shownText(QLatin1String(f.column)));
    if (!result.refusal.isEmpty())
        prompter().inform(result.refusal);
    if (result.text != typed)
        edit->setText(result.text);
    return result.refusal.isEmpty();
}

// The calendar opens at the field's lower-left corner and writes the day picked; closed
// without a pick it leaves the field as it was. In help mode a date field with a help topic
// opens it instead.
void frmEquipment::pickDate(Kalendo *day)
{
    if (m_help->isOn()) {
        if (const Equipment::HelpElement *help = Equipment::helpElementOf(day->objectName())) {
            m_help->open(help->topic);
            return;
        }
    }
    const QPoint corner = day->mapToGlobal(QPoint(0, day->height()));
    const int top = int(std::lround(corner.y() * 1440.0 / day->logicalDpiY()));
    const int left = int(std::lround(corner.x() * 1440.0 / day->logicalDpiX()));
    const QDate picked = frmCalender::ShowCalender(top, left, day->text()).toDate();
    if (picked.isValid())
        day->setText(picked.toString(QStringLiteral("MM/dd/yyyy")));
}

// Each page of the unit's own fields lists them from the field table, a label beside each; a
// field that shares the label of the one before sits beside it ("Lease is for" 3 "Months"). A
// list with a lookup button has it at its right.
void frmEquipment::createPages()
{
    m_unitNoData = namedLabel("lblUnitNoData", {}, this);
    m_nameData = namedLabel("lblEquipmentNameData", {}, this);
    for (QLabel *header : {m_unitNoData, m_nameData}) {
        QFont font = header->font();
        font.setPointSize(11);
        header->setFont(font);
    }
    auto *help = new QToolButton(this);
    help->setObjectName(QStringLiteral("cmdHelp"));
    help->setIcon(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton));
    help->setToolTip(QStringLiteral("Help: then click a field, a caption or a page"));
    m_help = new WhatsThisHelp(this);
    connect(help, &QToolButton::clicked, m_help, &WhatsThisHelp::start);
    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(namedLabel("lblUnitNo1", QStringLiteral("Unit No:"), this));
    headerRow->addWidget(m_unitNoData);
    headerRow->addSpacing(24);
    headerRow->addWidget(namedLabel("lblEquipmentName1", QStringLiteral("Name:"), this));
    headerRow->addWidget(m_nameData, 1);
    headerRow->addWidget(help);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stkPages"));
    for (const Equipment::Tab &tab : Equipment::tabs()) {
        auto *page = new QFrame(m_stack);
        page->setObjectName(QLatin1String(tab.frame));
        page->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(page);
        if (tab.fields) {
            auto *form = new QFormLayout;
            QHBoxLayout *row = nullptr;
            const char *rowLabel = nullptr;
            QLabel *caption = nullptr;
            for (const Field &f : Equipment::fields()) {
                if (f.page != *tab.fields)
                    continue;
                QWidget *control = createControl(f);
                if (f.kind == Equipment::Control::NotesBox) {
                    layout->addWidget(control, 1);
                    continue;
                }
                if (!row || !rowLabel || qstrcmp(rowLabel, f.label) != 0) {
                    row = new QHBoxLayout;
                    rowLabel = f.label;
                    const QByteArray labelName = "lbl" + QByteArray(f.control).mid(3);
                    caption = namedLabel(
                        labelName.constData(),
                        f.kind == Equipment::Control::Check ? QString() : QLatin1String(f.label),
                        page);
                    form->addRow(caption, row);
                }
                row->addWidget(control, 1);
                m_captions.insert(QLatin1String(f.control), caption);
                if (const Equipment::LookupButton *b =
                        Equipment::lookupButtonOf(QLatin1String(f.control)))
                    createLookupButton(*b, row);
            }
            if (*tab.fields == Page::Depreciation) {
                m_purchaseYear = namedLabel("txtPurchaseYear", {}, page);
                QLabel *yearCaption =
                    namedLabel("lblpurchaseyear", QStringLiteral("Acquisition Year:"), page);
                form->addRow(yearCaption, m_purchaseYear);
                m_captions.insert(QStringLiteral("txtPurchaseYear"), yearCaption);
            }
            layout->addLayout(form);
        }
        if (tab.list) {
            // The history's range boxes are made before its list, so that Tab reaches them first.
            if (*tab.list == EquipmentLists::Kind::ServiceHistory) {
                m_dateFrom = newRequiredDate(QStringLiteral("datDateFrom"), page);
                m_dateTo = newRequiredDate(QStringLiteral("datDateTo"), page);
                auto *range = new QHBoxLayout;
                range->addWidget(namedLabel("lblDateFrom", QStringLiteral("From"), page));
                range->addWidget(m_dateFrom);
                range->addWidget(namedLabel("lblDateTo", QStringLiteral("To"), page));
                range->addWidget(m_dateTo);
                range->addStretch();
                layout->addLayout(range);
            }
            std::unique_ptr<EquipmentListPage> list;
            if (listPageFactory())
                list = listPageFactory()(*tab.list, *this, page);
            if (!list)
                list = createEquipmentFilePage(*tab.list, *this, page);
            if (!list) {
                for (const EquipmentLists::ListInfo &li : EquipmentLists::lists()) {
                    if (li.kind == *tab.list)
                        list = std::make_unique<ReadOnlyListPage>(li, *this, page);
                }
            }
            layout->addWidget(list->widget(), 1);
            m_lists.emplace_back(*tab.list, std::move(list));
        } else {
            layout->addStretch();
        }
        m_stack->addWidget(page);
    }
    loadHistoryRange();
    auto *year = findChild<QComboBox *>(QStringLiteral("cboYear"));
    connect(year, &QComboBox::currentIndexChanged, this, [this, year] {
        m_purchaseYear->setText(year->currentText());
    });

    // The unit's Delete button keeps its place while a list's own one shows.
    QSizePolicy keepPlace = deleteButton()->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    deleteButton()->setSizePolicy(keepPlace);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navigationPanel());
    bottom->addWidget(deleteButton());
    bottom->addWidget(buttonGroups(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerRow);
    layout->addWidget(createTabButtons());
    layout->addWidget(m_stack, 1);
    layout->addLayout(bottom);
}

// Two rows of tab buttons, 0 to 6 and 7 to 12, of equal width from the left.
QWidget *frmEquipment::createTabButtons()
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const QList<Equipment::Tab> &tabs = Equipment::tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        auto *b = new QToolButton(frame);
        b->setObjectName(QStringLiteral("cmdToolBox_%1").arg(i));
        b->setText(QLatin1String(tabs[i].caption));
        b->setToolTip(QLatin1String(tabs[i].toolTip));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setAutoFillBackground(true);
        connect(b, &QToolButton::clicked, this, [this, i] { cmdToolBox_Click(i); });
        grid->addWidget(b, i / 7, i % 7);
        m_tabButtons << b;
    }
    for (int column = 0; column < 7; ++column)
        grid->setColumnStretch(column, 1);
    ChangeButtonState(0);
    return frame;
}

void frmEquipment::createLookupButton(const Equipment::LookupButton &button, QHBoxLayout *row)
{
    QPushButton *b = lookupButton(button.button);
    b->setToolTip(QStringLiteral("Maintain the list"));
    connect(b, &QPushButton::clicked, this, [this, &button] { lookupClicked(button); });
    row->addWidget(b);
}

// A lookup button opens the screen of its list's source on the chosen item, then reloads the
// list (the item chosen stays while it exists); the mode stays.
void frmEquipment::lookupClicked(const Equipment::LookupButton &button)
{
    if (button.endsHelpMode && m_help->isOn()) {
        m_help->end();
        return;
    }
    if (qstrcmp(button.button, "cmdModel") == 0 &&
        findChild<QComboBox *>(QStringLiteral("cboMake"))->currentText().trimmed().isEmpty()) {
        prompter().inform(
            QStringLiteral("You must first add a new Make before adding a new Model"));
        return;
    }
    const auto id = [this](const QString &list) {
        return machine().value(list);
    };
    const auto text = [this](const QString &list) {
        return findChild<QComboBox *>(list)->currentText();
    };
    openLookupScreen(Equipment::lookupCall(button, id, text));
    RefreshCombo(QLatin1String(button.reload));
    if (button.reloadAlso)
        RefreshCombo(QLatin1String(button.reloadAlso));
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
    const Equipment::ListRows rows = m_listItems.rowsOf(*f, parentId);
    return loadLookup(control, rows.rows, rows.idColumn, rows.textColumn);
}

// Every list from the items read together; a list that depends on another one follows the item
// chosen there (type, make, model; site, location; engine make, engine model) from the same
// items, so that showing a unit reads no list.
void frmEquipment::loadLists()
{
    m_listItems = Equipment::ListItems::read();
    for (const Field &f : Equipment::fields()) {
        if (f.list == Equipment::List::None)
            continue;
        const QString control = QLatin1String(f.control);
        machine().setLookupItems(control, loadList(control));
        if (!f.parent)
            continue;
        machine().setDependentLookup(
            control, QLatin1String(f.parent), [this, control](const QString &parentId) {
                return loadList(control, parentId);
            });
    }
}

// The items are read again, so that what a lookup screen changed shows in the list and in the
// lists that depend on it as their parent changes.
void frmEquipment::RefreshCombo(const QString &strLookupName)
{
    m_listItems = Equipment::ListItems::read();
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
    const QStringList captions = Equipment::userDefinedCaptions();
    for (int n = 1; n <= captions.size(); ++n) {
        const QString label = QStringLiteral("lblUserDefined%1").arg(n);
        if (auto *caption = findChild<QLabel *>(label))
            caption->setText(captions.at(n - 1));
    }
}

void frmEquipment::loadHistoryRange()
{
    const auto [from, to] = storedHistoryRange();
    m_dateFrom->setOptionalDate(from);
    m_dateTo->setOptionalDate(to);
    // A range that ends before it begins ends on its first day.
    const auto checkRange = [this] {
        if (m_dateFrom->optionalDate() > m_dateTo->optionalDate()) {
            prompter().inform(QStringLiteral("Date To should not be less than Date From"),
                              Prompter::Icon::None,
                              QApplication::applicationName());
            m_dateTo->setOptionalDate(m_dateFrom->optionalDate());
        }
    };
    connect(m_dateFrom, &OptionalDateEdit::optionalDateChanged, this, checkRange);
    connect(m_dateTo, &OptionalDateEdit::optionalDateChanged, this, checkRange);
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
    return {m_dateFrom->optionalDate(), m_dateTo->optionalDate()};
}

void frmEquipment::refreshList(EquipmentLists::Kind kind)
{
    if (EquipmentListPage *page = listPage(kind))
        page->refresh(shownEquipmentID());
}

QString frmEquipment::controlText(const QString &control) const
{
    return shownTextOf(control);
}

void frmEquipment::focusControl(const QString &control)
{
    if (QWidget *w = findChild<QWidget *>(control))
        focusField(w);
}

bool frmEquipment::mayChange() const
{
    return machine().mode() == RecordMode::Add || gUserRights.EqMod;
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
    for (const auto &[kind, page] : m_lists) {
        if (!mayChange() && page->deleteButton())
            page->deleteButton()->setEnabled(false);
    }
    // The supplier screen writes on the connection of the unit's edit, whose Revert would undo
    // it: while adding or modifying it stays closed.
    findChild<QPushButton *>(QStringLiteral("cmdSupplier"))
        ->setEnabled(controls.lookupButtons && machine().mode() == RecordMode::Browse);
    refreshLists();
    colourAfterDisplay();
}

// The lists follow the unit shown; after a save or a revert they are read again, since the
// edit transaction has been committed or undone, and so after a refused commit, which undid what
// the edit had written while the typed fields stay.
void frmEquipment::refreshLists()
{
    const bool editing =
        machine().mode() == RecordMode::Add || machine().mode() == RecordMode::Modify;
    const qint32 id = shownEquipmentID();
    const bool commitRefused = machine().editsRefused() != m_editsRefusedSeen;
    m_editsRefusedSeen = machine().editsRefused();
    const bool editEnded = (m_listsShownWhileEditing && !editing) || commitRefused;
    m_listsShownWhileEditing = editing;
    if (editEnded) {
        const bool saved = machine().editsCommitted() != m_editsCommittedSeen;
        for (const auto &[kind, page] : m_lists)
            page->editEnded(saved);
    }
    m_editsCommittedSeen = machine().editsCommitted();
    if (id == m_listsShownFor && !editEnded)
        return;
    m_listsShownFor = id;
    const EquipmentLists::ReadTogether together(id);
    for (const auto &[kind, page] : m_lists)
        page->refresh(id);
}

// A locked list takes no click, key or wheel of the user; Tab still passes through it.
bool frmEquipment::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int n = 1; n <= 10; ++n) {
            if (watched == m_captions.value(QStringLiteral("txtUserDefined%1").arg(n))) {
                captionDoubleClicked();
                return true;
            }
        }
    }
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
                       Prompter::Icon::Information,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::Yes);
    if (answer == Prompter::Answer::Yes) {
        run(machine().Save());
        if (machine().mode() != RecordMode::Add)
            return true;
    }
    FrameVisible(0);
    findChild<QLineEdit *>(QStringLiteral("txtUnitNo"))->setFocus();
    return false;
}

// A click on a tab button: in help mode the tab's topic (the button keeps its look); else the
// button looks selected at once, and the page follows unless it shows already or a new unit
// must first be saved.
void frmEquipment::cmdToolBox_Click(int index)
{
    if (m_help->isOn()) {
        m_help->open(Equipment::FindHelpContextId(index));
        m_tabButtons[index]->setChecked(m_tabButtons[index]->font().bold());
        return;
    }
    ChangeButtonState(index);
    if (ChkFrameVisible(index) || !ChkEquipmentNameAndNo())
        return;
    FrameVisible(index);
}

// Ctrl with a tab's letter: the page with its button, and only when the page changes.
void frmEquipment::ShortCutOfToolbar(int index)
{
    // The key takes no focus: the focused field's leave check is made first, as a click would.
    if (ChkFrameVisible(index) || !focusedFieldMayLeave(this) || !ChkEquipmentNameAndNo())
        return;
    FrameVisible(index);
}

// Shows the tab's page with its button pressed: whoever shows a page (a click, a shortcut, a
// refused save, the focus after a save) leaves the page and the pressed tab alike.
void frmEquipment::FrameVisible(int index)
{
    if (index < 0 || index >= m_stack->count())
        return;
    const Equipment::Tab &tab = Equipment::tabs()[index];
    m_stack->setCurrentIndex(index);
    ChangeButtonState(index);
    deleteButton()->setVisible(tab.deleteButton != Equipment::DeleteOnTab::ListButton);
    switch (tab.deleteButton) {
    case Equipment::DeleteOnTab::EnableUnlessAdding:
        // As the unit's state allows: while browsing a unit, with the right to delete. (Enabled
        // while modifying, Delete would join the open edit.)
        if (machine().mode() != RecordMode::Add)
            deleteButton()->setEnabled(machine().controls().remove);
        break;
    case Equipment::DeleteOnTab::Disable:
        deleteButton()->setEnabled(false);
        break;
    case Equipment::DeleteOnTab::Keep:
    case Equipment::DeleteOnTab::ListButton:
        break;
    }
    if (tab.focus && !(index == 0 && machine().mode() == RecordMode::Add)) {
        if (auto *focus = findChild<QWidget *>(QLatin1String(tab.focus)))
            focus->setFocus(Qt::OtherFocusReason);
    }
}

bool frmEquipment::ChkFrameVisible(int index) const
{
    return index >= 0 && index < m_stack->count() && m_stack->currentIndex() == index;
}

void frmEquipment::ChangeButtonState(int index)
{
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        QToolButton *b = m_tabButtons[i];
        b->setChecked(i == index);
        QFont font = b->font();
        font.setBold(i == index);
        b->setFont(font);
    }
}

int frmEquipment::shownTab() const
{
    return m_stack->currentIndex();
}

QToolButton *frmEquipment::tabButton(int index) const
{
    return m_tabButtons.value(index);
}

// The buttons take the screen's own background.
void frmEquipment::SetToolBoxColor()
{
    const QColor back = palette().color(QPalette::Window);
    for (QToolButton *b : std::as_const(m_tabButtons)) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, back);
        p.setColor(QPalette::Window, back);
        b->setPalette(p);
    }
}

// The text a control shows, as the tab colours read it.
QString frmEquipment::shownTextOf(const QString &control) const
{
    QWidget *w = findChild<QWidget *>(control);
    if (auto *money = qobject_cast<MoneyBox *>(w))
        return money->amount();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *notes = qobject_cast<QPlainTextEdit *>(w))
        return notes->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *day = qobject_cast<Kalendo *>(w))
        return day->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return {};
}

// Each tab button's caption is blue while its tab holds data, black otherwise.
void frmEquipment::CheckUserDefinedfields()
{
    const auto text = [this](const QString &control) {
        return shownTextOf(control);
    };
    const auto rows = [this](EquipmentLists::Kind kind) {
        EquipmentListPage *page = listPage(kind);
        return page ? page->rowCount() : 0;
    };
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        const QColor colour =
            Equipment::tabHoldsData(i, text, rows) ? kHoldsDataColour : QColor(Qt::black);
        QPalette p = m_tabButtons[i]->palette();
        p.setColor(QPalette::ButtonText, colour);
        p.setColor(QPalette::WindowText, colour);
        p.setColor(QPalette::Text, colour);
        m_tabButtons[i]->setPalette(p);
    }
}

// The colours follow a unit shown (and its lists read) and the start of an add; typing changes
// none.
void frmEquipment::colourAfterDisplay()
{
    const RecordMode mode = machine().mode();
    if (mode == RecordMode::Modify) {
        m_colouredFor = QStringLiteral("M"); // the unit as shown; a save or revert shows it anew
        return;
    }
    const QString display = mode == RecordMode::Add ? QStringLiteral("A")
                                                    : QStringLiteral("B%1/%2")
                                                          .arg(machine().currentKey().toString())
                                                          .arg(machine().rowsVersion());
    if (display == m_colouredFor)
        return;
    m_colouredFor = display;
    if (mode == RecordMode::Add)
        FrameVisible(0);
    CheckUserDefinedfields();
}

void frmEquipment::focusField(QWidget *field)
{
    for (int i = 0; i < m_stack->count(); ++i) {
        if (m_stack->widget(i)->isAncestorOf(field) && !ChkFrameVisible(i))
            FrameVisible(i);
    }
    field->setFocus();
}

bool frmEquipment::helpMode() const
{
    return m_help->isOn();
}

// Each element of the help table, and its caption label, opens its topic in help mode; the
// buttons that only end help mode do nothing else then.
void frmEquipment::installHelp()
{
    const auto triggerOf = [](Equipment::HelpEvent e) {
        switch (e) {
        case Equipment::HelpEvent::Focus:
            return WhatsThisHelp::Trigger::Focus;
        case Equipment::HelpEvent::DoubleClick:
            return WhatsThisHelp::Trigger::DoubleClick;
        case Equipment::HelpEvent::BackgroundClick:
            return WhatsThisHelp::Trigger::BackgroundClick;
        case Equipment::HelpEvent::Click:
            break;
        }
        return WhatsThisHelp::Trigger::Click;
    };
    for (const Equipment::HelpElement &e : Equipment::helpElements()) {
        const QString name = QLatin1String(e.control);
        QWidget *w = name == objectName() ? this : findChild<QWidget *>(name);
        if (!w)
            continue;
        // A date field's text part; its calendar button answers help mode itself (pickDate).
        if (qobject_cast<Kalendo *>(w))
            w = w->findChild<QLineEdit *>();
        m_help->bind(w, triggerOf(e.event), e.topic);
        if (QLabel *caption = e.caption ? m_captions.value(name) : nullptr)
            m_help->bind(caption, WhatsThisHelp::Trigger::Click, e.topic);
    }
    for (const char *name : kHelpEndingButtons) {
        if (QWidget *b = findChild<QWidget *>(QLatin1String(name)))
            m_help->bindEndOnly(b);
    }
    // A double-click on a user-defined field's caption opens the Options dialog on its captions.
    for (int n = 1; n <= 10; ++n) {
        if (QLabel *caption = m_captions.value(QStringLiteral("txtUserDefined%1").arg(n)))
            caption->installEventFilter(this);
    }
}

// The screen sees each key of its controls first. Ctrl alone with a tab's letter shows the tab
// when the key is released, unless the focused text field used the key when it went down
// (copy, paste, the time stamp).
void frmEquipment::previewKey(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return;
    QWidget *receiver = focusWidget() ? focusWidget() : this;
    if (w != receiver)
        return; // the same key passed on to a parent
    const auto *key = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyPress) {
        m_keyUsedByField = textFieldUsesKey(w, key) ? key->key() : 0;
        return;
    }
    if (key->isAutoRepeat())
        return;
    const bool used = m_keyUsedByField == key->key();
    m_keyUsedByField = 0;
    if (used || key->modifiers() != Qt::ControlModifier)
        return;
    const int tab = Equipment::tabOfShortcut(key->key());
    if (tab >= 0)
        ShortCutOfToolbar(tab);
}

// A user-defined field's caption: the Options dialog on its captions, then the captions anew.
void frmEquipment::captionDoubleClicked()
{
    if (optionsDialog())
        optionsDialog()(1);
    DisplayUserDefinedName();
}

void frmEquipment::done(int result)
{
    if (!machine().closePermission())
        return;
    SetOption(QLatin1String(OptionKey::EqDateFrom),
              m_dateFrom->optionalDate().toString(Qt::ISODate),
              true);
    SetOption(
        QLatin1String(OptionKey::EqDateTo), m_dateTo->optionalDate().toString(Qt::ISODate), true);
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
