/*
 * Edits one service, either a library service or a unit's copy of it (Target::unitsCopy), on a
 * RecordScreen whose record machine holds the field values by control name. createControls builds
 * the controls and binds each field to the machine, and loadLists fills the crew and cost-centre
 * lists. Handlers pass the user's changes, and the values the screen derives from them, through
 * userSets, so the machine sees them as edits. fieldsShown and controlsShown then bring captions,
 * labels, visibility and enabled state in line with the machine's values and mode. The source, the
 * writer, the parts grid and the screen share one Target, whose key LoadService sets before
 * loading.
 */
#include "services/frmservices.h"

#include "admin/userrights.h"
#include "core/clock.h"
#include "core/helpbook.h"
#include "core/prompter.h"
#include "core/shownformats.h"
#include "core/tableaccess.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "kit/whatsthishelp.h"
#include "masterdata/masterdataentry.h"
#include "masterdata/moneytext.h"
#include "records/clscostcentermanager.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"
#include "services/servicepartsgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

using Services::Group;

namespace {

// Shown when a unit's service that is on a work order is ticked inactive; the tick is then undone.
const QString kInWorkOrder =
    QStringLiteral("This service is already assigned to a work order. You can't set it inactive.");
// Captions of a pattern group's button: Select All until every box of the group is ticked, then
// UnSelect All.
const QString kSelectAll = QStringLiteral("Select All");
const QString kUnselectAll = QStringLiteral("UnSelect All");

struct GroupInfo
{
    Group group;
    const char *button;
    const char *label;
    const char *caption;
};
// createPatternArea fills m_groupButtons in this order, and SetCaption finds a button by the
// group's integer value, so the entries must follow the order of the Group values.
const GroupInfo kGroupInfo[] = {
    {Group::DaysOfWeek, "cmdMarkAllDays", "lblDOW", "DOW"},
    {Group::WeeksOfMonth, "cmdAllWeeks", "lblWeekoftheMonth", "Week of the Month"},
    {Group::MonthsOfYear, "cmdMOY", "lblMonthoftheYear", "Month of the Year"},
};

// The interval's up and down arrows (upper half up, lower half down). A press with the left
// button steps once and starts that arrow's 50 ms timer; a tick steps only once the clock's
// second has moved on from the second of the press, so a short click is one step and a held
// arrow runs until the release. Any press puts the focus into the interval field.
class IntervalArrows : public QWidget
{
public:
    IntervalArrows(QLineEdit *field, QWidget *parent)
        : QWidget(parent)
        , m_field(field)
        , m_up(timer("Uptimer", true))
        , m_down(timer("DownTimer", false))
    {
        setObjectName(QStringLiteral("UpDownRewnewal"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // 16 pixels wide and as tall as the field, with one arrow in each half.
    QSize sizeHint() const override { return {16, m_field->sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The upper half is for up; the lower half gets the extra pixel of an odd height.
        const int half = height() / 2;
        paintArrow(painter, QRect(0, 0, width(), half), QStyle::PE_IndicatorArrowUp);
        paintArrow(
            painter, QRect(0, half, width(), height() - half), QStyle::PE_IndicatorArrowDown);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_field->setFocus(Qt::MouseFocusReason);
        if (event->button() == Qt::LeftButton) {
            // A press exactly on the middle counts as up.
            const bool up = event->position().y() <= height() / 2.0;
            (up ? m_up : m_down)->start();
            step(up);
        }
        // Taken after the step, cut to whole seconds, for a press of any button. For example, a
        // press at 10:15:30.700 gives 10:15:30, so ticks do nothing until 10:15:31 and then step
        // about twenty times a second.
        m_pressSecond = second(Clock::now());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            // Any left release stops both timers, whichever arrow was pressed.
            m_up->stop();
            m_down->stop();
        }
    }

private:
    static QDateTime second(const QDateTime &moment)
    {
        // Drops the milliseconds, so two moments in the same second compare equal.
        return QDateTime(
            moment.date(),
            QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    }

    QTimer *timer(const char *name, bool up)
    {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        // Each 50 ms tick steps once the second has moved on from the press.
        t->setInterval(50);
        connect(t, &QTimer::timeout, this, [this, up] {
            if (second(Clock::now()) != m_pressSecond)
                step(up);
        });
        return t;
    }

    // Each step replaces the field's text with stepInterval's result for its current text.
    void step(bool up) { m_field->setText(Services::stepInterval(m_field->text(), up)); }

    void paintArrow(QPainter &painter, const QRect &rect, QStyle::PrimitiveElement arrow)
    {
        QStyleOption option;
        option.initFrom(this);
        option.rect = rect;
        // A tool-button panel is drawn under each arrow, and the arrow goes 3 pixels in at the
        // sides and 2 at the top and bottom.
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        option.rect = rect.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(arrow, &option, &painter, this);
    }

    QLineEdit *m_field;
    QTimer *m_up;
    QTimer *m_down;
    QDateTime m_pressSecond;
};

// The interval's keys: Down steps down, Up steps up. The key goes on to the field. A sign is
// typed, and refused by the field as every sign in a whole number is: a minus that stepped the
// interval would join the digits typed after it into a number nobody typed ("-5" over 7 was 65).
class IntervalKeys : public QObject
{
public:
    explicit IntervalKeys(QLineEdit *field)
        : QObject(field)
        , m_field(field)
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Read-only fields, and every event other than a key press, pass untouched.
        if (event->type() != QEvent::KeyPress || m_field->isReadOnly())
            return false;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down:
            // Steps from the typed text; returning false lets the key go on to the field as well.
            m_field->setText(Services::stepInterval(typedText(m_field), false));
            return false;
        case Qt::Key_Up:
            m_field->setText(Services::stepInterval(typedText(m_field), true));
            return false;
        default:
            return false;
        }
    }

private:
    QLineEdit *m_field;
};

// The help topics of the screen's controls: a control opens its topic when clicked (text
// boxes, labels, the parts list) or when it takes the focus (lists, boxes, buttons, the date);
// a label opens its field's topic. Controls not listed have no help.
struct HelpBinding
{
    const char *control;
    WhatsThisHelp::Trigger trigger;
    int contextId;
};
namespace T = HelpTopic;
// kClick opens the topic on a click, and kFocus opens it when the control takes the focus.
constexpr auto kClick = WhatsThisHelp::Trigger::Click;
constexpr auto kFocus = WhatsThisHelp::Trigger::Focus;
// clang-format off
const HelpBinding kHelp[] = {
    {"cmdAddPart", kFocus, T::ServiceAddPart},
    {"cmdRemove", kFocus, T::ServiceRemovePart},
    {"txtName", kClick, T::ServiceName}, {"lblName", kClick, T::ServiceName},
    {"txtJobNo", kClick, T::ServiceNo},
    {"cboCostCenter", kFocus, T::ServiceCostCenter},
    {"lblCostCenter", kClick, T::ServiceCostCenter},
    {"txtBudgetedlabor", kClick, T::ServiceBudgetedLabor},
    {"lblBudgetedlabor", kClick, T::ServiceBudgetedLabor},
    {"cboCrew", kFocus, T::ServiceCrew}, {"lblCrew", kClick, T::ServiceCrew},
    {"txtLaborCost", kClick, T::ServiceLaborCost}, {"lblLaborCost", kClick, T::ServiceLaborCost},
    {"txtCount", kClick, T::ServiceNextDue}, {"datNextScheduledDate", kFocus, T::ServiceNextDue},
    {"lblNextScheduledDate", kClick, T::ServiceNextDue},
    {"lblPartcost", kClick, T::ServicePartCost}, {"txtPartCost", kClick, T::ServicePartCost},
    {"lblLastDateScheduled", kClick, T::ServiceLastScheduled},
    {"lblLastDateScheduledValue", kClick, T::ServiceLastScheduled},
    {"txtTotalCost", kClick, T::ServiceTotalCost},
    {"lblLastDatePerformed", kClick, T::ServiceLastPerformed},
    {"lblLastdatePerformedvalue", kClick, T::ServiceLastPerformed},
    {"txtNotes", kClick, T::ServiceNotes},
    {"RRSpin1", kClick, T::ServiceInterval}, {"lblDaysEvery", kClick, T::ServiceInterval},
    {"cboRenewalPeriod", kFocus, T::ServiceIntervalUnit},
    {"optWorkordercompletion", kFocus, T::ServiceRenewBasedOn},
    {"optSVS", kFocus, T::ServiceRenewBasedOn},
    {"lblrenewbasedon", kClick, T::ServiceRenewBasedOn},
    {"ChkSeparateWO", kFocus, T::ServiceSeparateWorkOrder},
    {"chkSun", kFocus, T::ServiceDaysOfWeek}, {"chkMon", kFocus, T::ServiceDaysOfWeek},
    {"chkTue", kFocus, T::ServiceDaysOfWeek}, {"chkWed", kFocus, T::ServiceDaysOfWeek},
    {"chkThu", kFocus, T::ServiceDaysOfWeek}, {"chkFri", kFocus, T::ServiceDaysOfWeek},
    {"chkSat", kFocus, T::ServiceDaysOfWeek}, {"cmdMarkAllDays", kFocus, T::ServiceDaysOfWeek},
    {"lblDOW", kClick, T::ServiceDaysOfWeek},
    {"chkFirst", kFocus, T::ServiceWeeksOfMonth}, {"chkSecond", kFocus, T::ServiceWeeksOfMonth},
    {"chkThird", kFocus, T::ServiceWeeksOfMonth}, {"chkFourth", kFocus, T::ServiceWeeksOfMonth},
    {"chkLast", kFocus, T::ServiceWeeksOfMonth}, {"cmdAllWeeks", kFocus, T::ServiceWeeksOfMonth},
    {"lblWeekoftheMonth", kClick, T::ServiceWeeksOfMonth},
    {"chkJan", kFocus, T::ServiceMonths}, {"chkFeb", kFocus, T::ServiceMonths},
    {"chkMar", kFocus, T::ServiceMonths}, {"chkApr", kFocus, T::ServiceMonths},
    {"chkMay", kFocus, T::ServiceMonths}, {"chkJun", kFocus, T::ServiceMonths},
    {"chkJul", kFocus, T::ServiceMonths}, {"chkAug", kFocus, T::ServiceMonths},
    {"chkSep", kFocus, T::ServiceMonths}, {"chkOct", kFocus, T::ServiceMonths},
    {"chkNov", kFocus, T::ServiceMonths}, {"chkDec", kFocus, T::ServiceMonths},
    {"cmdMOY", kFocus, T::ServiceMonths}, {"lblMonthoftheYear", kClick, T::ServiceMonths},
    {"chkUseDayoftheMonth", kFocus, T::ServiceDaysOfMonth},
    {"cboDOM1", kFocus, T::ServiceDaysOfMonth}, {"cboDOM2", kFocus, T::ServiceDaysOfMonth},
    {"cboDOM3", kFocus, T::ServiceDaysOfMonth}, {"cboDOM4", kFocus, T::ServiceDaysOfMonth},
    {"cboDOM5", kFocus, T::ServiceDaysOfMonth}, {"cmdClearAll", kFocus, T::ServiceDaysOfMonth},
    {"lblDaysoftheMonth", kClick, T::ServiceDaysOfMonth},
    {"grdPartUsed", kClick, T::ServicePartsNeeded},
    {"lblPartneeded", kClick, T::ServicePartsNeeded},
};
// clang-format on

QString key(const char *control)
{
    // Control names are plain ASCII and are taken as Latin-1.
    return QLatin1String(control);
}

} // namespace

// Starts with the other two Target fields at zero; LoadService sets the key.
frmServices::frmServices(bool unitsCopy, QWidget *parent)
    : frmServices(std::make_shared<Services::Target>(Services::Target{unitsCopy, 0, 0}), parent)
{
}

// The source and the writer get the same Target as the screen, so the key set here is the one they
// read and write.
frmServices::frmServices(std::shared_ptr<Services::Target> target, QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Form,
                   std::make_unique<Services::ServiceSource>(target),
                   std::make_unique<Services::ServiceWriter>(target),
                   parent)
    , m_target(std::move(target))
{
    setObjectName(QStringLiteral("frmServices"));
    setWindowTitle(QStringLiteral("Service"));
    // Adding is the services list's to allow; a shown service is locked without the right.
    machine().setRights({true, gUserRights.SerMod, false});
    machine().setHoldsEditTransaction(true);
    // Controls come first, since bindHelp finds them by object name and loadLists is given their
    // names.
    createControls();
    bindHelp();
    loadLists();
    PrepareForm(this);
    sizeLikeDashboard(this);
}

frmServices::~frmServices() = default;

void frmServices::createControls()
{
    auto *fields = new QFormLayout;
    QLineEdit *name = textField("txtName", 35);
    fields->addRow(namedLabel("lblName", QStringLiteral("Service Name"), this), name);
    // Only a unit's copy asks about a changed name, and only a library service checks its job
    // number (jobNoLeft).
    if (m_target->unitsCopy)
        installLeaveCheck(name, [this, name] { return nameLeft(name); });
    QLineEdit *jobNo = textField("txtJobNo", 5);
    installKeyFilter(jobNo, QStringLiteral("INT"));
    if (!m_target->unitsCopy)
        installLeaveCheck(jobNo, [this, jobNo] { return jobNoLeft(jobNo); });
    // A unit's copy shows the job number in this label instead of the field (controlsShown).
    m_jobNoData = namedLabel("lblJobNoData", {}, this);
    auto *jobRow = new QHBoxLayout;
    jobRow->addWidget(jobNo);
    jobRow->addWidget(m_jobNoData, 1);
    fields->addRow(namedLabel("lblJobNo", QStringLiteral("Service No"), this), jobRow);

    // Builds a list with its lookup button. The combo is bound under its own name, and the button
    // opens the detail screen for the machine's current choice and then reloads that list by its
    // lookup name. For example, cmdCrew opens ShowCrewDetail with the chosen crew id and then
    // calls RefreshCombo with "CREW".
    const auto listRow = [this](const char *list,
                                const char *button,
                                void (*openItem)(qint32),
                                const char *refreshName) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(key(list));
        bindField(key(list), combo);
        QPushButton *b = lookupButton(button);
        connect(b, &QPushButton::clicked, this, [this, list, openItem, refreshName] {
            // An empty or non-numeric value gives 0 from toInt.
            openItem(machine().value(key(list)).toInt());
            RefreshCombo(QLatin1String(refreshName));
        });
        auto *row = new QHBoxLayout;
        row->addWidget(combo, 1);
        row->addWidget(b);
        return row;
    };
    fields->addRow(namedLabel("lblCrew", QStringLiteral("Service Crew"), this),
                   listRow(
                       "cboCrew",
                       "cmdCrew",
                       [](qint32 id) { ShowCrewDetail(QStringLiteral("B"), id); },
                       "CREW"));
    // After the machine took the choice (the binding came first).
    connect(findChild<QComboBox *>(QStringLiteral("cboCrew")),
            qOverload<int>(&QComboBox::activated),
            this,
            &frmServices::priceLabor);
    fields->addRow(namedLabel("lblCostCenter", QStringLiteral("Cost Center"), this),
                   listRow(
                       "cboCostCenter",
                       "cmdCostCenter",
                       [](qint32 id) { ShowCostCenterDetail(QStringLiteral("B"), id); },
                       "COSTCENTER"));

    auto *separate = new QCheckBox(QStringLiteral("Separate Work Order"), this);
    separate->setObjectName(QStringLiteral("ChkSeparateWO"));
    bindField(separate->objectName(), separate);
    auto *flags = new QHBoxLayout;
    flags->addWidget(separate);
    // The Inactive box exists only on a unit's copy.
    if (m_target->unitsCopy) {
        auto *inactive = new QCheckBox(QStringLiteral("Inactive"), this);
        inactive->setObjectName(key(Services::kInactive));
        bindField(inactive->objectName(), inactive);
        // Runs after the machine took the tick: a service on a work order stays active.
        connect(inactive, &QCheckBox::clicked, this, [this](bool ticked) {
            // ServiceInWorkOrder is asked with the shared Target's key.
            if (ticked && ServiceInWorkOrder(m_target->key)) {
                prompter().inform(kInWorkOrder, Prompter::Icon::None);
                userSets({{key(Services::kInactive), QStringLiteral("0")}});
            }
        });
        flags->addWidget(inactive);
    }
    flags->addStretch();
    fields->addRow(QString(), flags);

    // Up to 9 digits with 2 decimals.
    auto *hours = numberField("txtBudgetedlabor", {.digits = 9, .decimals = 2});
    // After the machine took the hours (the binding came first); filling the field is no edit.
    connect(hours, &QLineEdit::textChanged, this, &frmServices::priceLabor);
    fields->addRow(namedLabel("lblBudgetedlabor", QStringLiteral("Budgeted Labor (Hours)"), this),
                   hours);
    fields->addRow(namedLabel("lblLaborCost", QStringLiteral("Labor Cost"), this),
                   moneyField("txtLaborCost"));
    // A label named like a text box; showLaborRate writes it.
    m_laborRate = namedLabel("txtLaborRate", {}, this);
    fields->addRow(namedLabel("lblLaborRate", QStringLiteral("Avg. Labor Rate"), this),
                   m_laborRate);

    auto *notes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("txtNotes"));
    // Tab leaves the notes instead of typing a tab.
    notes->setTabChangesFocus(true);
    installTimeStampKey(notes);
    bindField(notes->objectName(), notes);
    fields->addRow(namedLabel("lblNotes", QStringLiteral("Notes"), this), notes);

    auto *left = new QVBoxLayout;
    left->addLayout(fields, 1);
    left->addWidget(createPartsArea(), 1);
    // The next date and count area belongs only to a unit's copy, so those controls do not exist
    // on a library service.
    if (m_target->unitsCopy)
        left->addWidget(createNextArea());

    auto *right = new QVBoxLayout;
    right->addWidget(createRuleArea());
    right->addWidget(createPatternArea(), 1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    // The right column stretches twice as much as the left one.
    body->addLayout(right, 2);

    // The screen is opened on one service and closed again: no navigation, Add or Delete.
    navigationPanel()->hide();
    deleteButton()->hide();
    // Starts help mode through the connection that bindHelp makes.
    QPushButton *help = commandButton("cmdHelp", QStringLiteral("&Help"), this);
    help->setToolTip(QStringLiteral("Click here, then on a field, to read about it"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addWidget(buttonGroups(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

// Help mode from the help button; the controls the screen has (the parts list's among them once
// it is there) open their topics.
void frmServices::bindHelp()
{
    auto *help = new WhatsThisHelp(this);
    // Finding cmdHelp by name relies on createControls having run.
    connect(findChild<QPushButton *>(QStringLiteral("cmdHelp")),
            &QPushButton::clicked,
            help,
            &WhatsThisHelp::start);
    for (const HelpBinding &binding : kHelp) {
        // Names not found on this screen are skipped, for example the next date and count controls
        // of a library service.
        if (QWidget *control = findChild<QWidget *>(QLatin1String(binding.control)))
            help->bind(control, binding.trigger, binding.contextId);
    }
}

// The parts grid writes inside the screen's edit transaction: it turns the screen to modify
// first, and a new service is saved before parts are added to it.
QWidget *frmServices::createPartsArea()
{
    ServicePartsGrid::Host host;
    host.adding = [this] {
        // In Add mode the service has no stored key yet.
        return machine().mode() == RecordMode::Add;
    };
    host.enterModify = [this] {
        // The refresh shows the modify state at once, and the result tells the grid whether it may
        // write.
        const bool modifying = machine().enterModify();
        refresh();
        return modifying;
    };
    host.saveNewRecord = [this] {
        // Yes is the default answer; No returns false and nothing is saved.
        if (prompter().ask(QStringLiteral("Record must be saved. Do you want to save it."),
                           Prompter::Icon::Information,
                           Prompter::Buttons::YesNo,
                           {},
                           Prompter::Answer::Yes) != Prompter::Answer::Yes)
            return false;
        // The grid goes on only when the save has taken the machine out of Add.
        run(machine().Save());
        return machine().mode() != RecordMode::Add;
    };
    m_parts = new ServicePartsGrid(m_target, host, this);
    return m_parts;
}

QWidget *frmServices::createRuleArea()
{
    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("fraframe"));
    // At least 1, with at most 5 digits.
    QLineEdit *interval = numberField(Services::kInterval, {.digits = 5, .minimum = 1});
    interval->installEventFilter(new IntervalKeys(interval));
    // Leaving never holds the focus; it only rewrites the text into leftInterval's form when the
    // two differ.
    addLeaveCheck(interval, [interval] {
        const QString left = Services::leftInterval(interval->text());
        if (left != interval->text())
            interval->setText(left);
        return true;
    });
    m_arrows = new IntervalArrows(interval, frame);
    auto *period = new QComboBox(frame);
    period->setObjectName(key(Services::kPeriod));
    // The combo shows each period's text with its letter as data, and the machine gets the same
    // letter-to-text map.
    LookupMap periods;
    for (const auto &[letter, text] : periodWords()) {
        period->addItem(text, letter);
        periods.insert(letter, text);
    }
    machine().setLookupItems(period->objectName(), periods);
    bindField(period->objectName(), period);
    // After the machine took the choice (the binding came first).
    connect(period, qOverload<int>(&QComboBox::activated), this, &frmServices::periodChosen);

    auto *row = new QHBoxLayout;
    row->addWidget(namedLabel("lblRenewalperiod", QStringLiteral("Reschedule "), frame));
    row->addWidget(namedLabel("lblDaysEvery", QStringLiteral("Every:"), frame));
    row->addWidget(interval);
    row->addWidget(m_arrows);
    row->addWidget(period, 1);

    auto *basisFrame = new QGroupBox(frame);
    basisFrame->setObjectName(QStringLiteral("fraReschBasedOn"));
    m_fromCompletion = new QRadioButton(QStringLiteral("Work Order Completion "), basisFrame);
    m_fromCompletion->setObjectName(QStringLiteral("optWorkordercompletion"));
    m_fromScheduled = new QRadioButton(QStringLiteral("Service Original Scheduled"), basisFrame);
    m_fromScheduled->setObjectName(QStringLiteral("optSVS"));
    m_dontScheduleAgain = new QRadioButton(QStringLiteral("Don't Schedule Again"), basisFrame);
    m_dontScheduleAgain->setObjectName(QStringLiteral("OptDSA"));
    auto *basis = new QVBoxLayout(basisFrame);
    // Each basis option writes its letter, W, S or D, as the user's change. clicked fires only for
    // the user, so fieldsShown checking a button writes nothing.
    for (auto [button, letter] : {std::pair{m_fromCompletion, "W"},
                                  std::pair{m_fromScheduled, "S"},
                                  std::pair{m_dontScheduleAgain, "D"}}) {
        basis->addWidget(button);
        const QString code = QLatin1String(letter);
        connect(button, &QRadioButton::clicked, this, [this, code] { basisChosen(code); });
    }

    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(row);
    layout->addWidget(namedLabel("lblrenewbasedon", QStringLiteral("Reschedule Based On"), frame));
    layout->addWidget(basisFrame);
    return frame;
}

QWidget *frmServices::createPatternArea()
{
    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("frmFrame"));
    auto *columns = new QHBoxLayout(frame);
    int g = 0;
    // One column per pattern group: its label, a bound check box for each pattern box, and the
    // select button.
    for (const GroupInfo &info : kGroupInfo) {
        auto *column = new QVBoxLayout;
        column->addWidget(namedLabel(info.label, QLatin1String(info.caption), frame));
        for (const Services::PatternBox &box : Services::patternBoxes(info.group)) {
            auto *check = new QCheckBox(QLatin1String(box.caption), frame);
            check->setObjectName(QLatin1String(box.control));
            bindField(check->objectName(), check);
            column->addWidget(check);
        }
        QPushButton *button = commandButton(info.button, kSelectAll, frame);
        const Group group = info.group;
        connect(
            button, &QPushButton::clicked, this, [this, group] { patternButtonClicked(group); });
        // g follows kGroupInfo's order, which SetCaption relies on.
        m_groupButtons[g++] = button;
        column->addWidget(button);
        column->addStretch();
        columns->addLayout(column);
    }

    auto *days = new QVBoxLayout;
    days->addWidget(namedLabel("lblDaysoftheMonth", QStringLiteral("Days of the Month"), frame));
    auto *useDays = new QCheckBox(QStringLiteral("Use Day of the Month"), frame);
    useDays->setObjectName(key(Services::kUseDayOfMonth));
    bindField(useDays->objectName(), useDays);
    connect(useDays, &QCheckBox::clicked, this, &frmServices::dayOfMonthTicked);
    days->addWidget(useDays);
    const QStringList lists = Services::dayLists();
    // The first day list offers every day; each later list depends on the one before it and offers
    // only the days after the day chosen there.
    for (int i = 0; i < lists.size(); ++i) {
        auto *combo = new QComboBox(frame);
        combo->setObjectName(lists.at(i));
        bindField(combo->objectName(), combo);
        days->addWidget(combo);
        const QString list = lists.at(i);
        if (i == 0) {
            machine().setLookupItems(list, fillDays(list, Services::allDays()));
        } else {
            // The machine is given a function that builds this list from the day of the list
            // before it.
            machine().setDependentLookup(list, lists.at(i - 1), [this, list](const QString &day) {
                return fillDays(list, Services::daysAfter(day));
            });
        }
    }
    m_clearAll = commandButton("cmdClearAll", QStringLiteral("Clear All"), frame);
    connect(m_clearAll, &QPushButton::clicked, this, &frmServices::clearDays);
    days->addWidget(m_clearAll);
    days->addStretch();
    columns->addLayout(days);
    return frame;
}

QWidget *frmServices::createNextArea()
{
    auto *area = new QWidget(this);
    auto *layout = new QFormLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    m_nextLabel = namedLabel("lblNextScheduledDate", QStringLiteral("Next Scheduled Date"), area);
    auto *date = new OptionalDateEdit(area);
    date->setObjectName(key(Services::kNextDate));
    bindField(date->objectName(), date);
    m_nextDate = date;
    m_countFrame = new QFrame(area);
    m_countFrame->setObjectName(QStringLiteral("fraNextScheduledCount"));
    auto *count = new QLineEdit(m_countFrame);
    count->setObjectName(key(Services::kNextCount));
    // Every count the column holds.
    takeNumbers(count, {.digits = 10, .maximum = std::numeric_limits<qint32>::max()});
    bindField(count->objectName(), count);
    // Never holds the focus. A message from leftNextCount is shown, and its text replaces the
    // typed count when they differ. The check uses the unit's current reading of the meter that
    // the chosen period names.
    addLeaveCheck(count, [this, count] {
        if (count->isReadOnly())
            return true;
        const Services::CountLeave left = Services::leftNextCount(
            count->text(),
            GetEquipmentCount(m_target->equipmentId,
                              meterWordOfPeriod(machine().value(key(Services::kPeriod)))));
        if (!left.message.isEmpty())
            prompter().inform(left.message, left.icon);
        if (left.text != count->text())
            count->setText(left.text);
        return true;
    });
    auto *countLayout = new QHBoxLayout(m_countFrame);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->addWidget(count);
    // The date and the count share one row; controlsShown shows only one of them.
    auto *next = new QHBoxLayout;
    next->addWidget(date, 1);
    next->addWidget(m_countFrame, 1);
    layout->addRow(m_nextLabel, next);
    m_lastScheduled = namedLabel("lblLastDateScheduledValue", {}, area);
    m_lastPerformed = namedLabel("lblLastdatePerformedvalue", {}, area);
    layout->addRow(namedLabel("lblLastDateScheduled", QStringLiteral("Last Date Scheduled"), area),
                   m_lastScheduled);
    layout->addRow(namedLabel("lblLastDatePerformed", QStringLiteral("Last Date Performed"), area),
                   m_lastPerformed);
    return area;
}

// A library service's job number is left only when it is given and no other service has it;
// otherwise the number last shown comes back and the focus stays.
bool frmServices::jobNoLeft(QLineEdit *jobNo)
{
    if (jobNo->isReadOnly())
        return true;
    // The job number as last shown, which fieldsShown keeps until the user changes a value.
    const QString shownJobNo = m_shownValues.value(QStringLiteral("txtJobNo"));
    const std::optional<RecordMessage> refusal = Services::jobNoRefusal(jobNo->text(), shownJobNo);
    if (!refusal)
        return true;
    prompter().inform(refusal->text, refusal->icon);
    jobNo->setText(shownJobNo);
    return false;
}

// A unit's copy keeps the library service's name unless the user insists; No puts the stored
// name back.
bool frmServices::nameLeft(QLineEdit *name)
{
    if (name->isReadOnly())
        return true;
    // The name stored in the current row, or empty when the machine holds no rows.
    const QString stored =
        machine().isEmpty()
            ? QString()
            : ReplaceNull(machine().rows().valueAt(machine().currentRow(), QStringLiteral("Name")),
                          QString())
                  .toString();
    // An empty question means nothing is asked. No, the default answer, sets the stored name back.
    // The method always returns true, so the focus moves on.
    const QString question = Services::renameQuestion(name->text(), stored);
    if (!question.isEmpty() && prompter().ask(question,
                                              Prompter::Icon::Information,
                                              Prompter::Buttons::YesNo,
                                              {},
                                              Prompter::Answer::No) != Prompter::Answer::Yes)
        name->setText(stored);
    return true;
}

// A day list holds the blank entry and its days in rising order.
LookupMap frmServices::fillDays(const QString &list, const LookupMap &days)
{
    auto *combo = findChild<QComboBox *>(list);
    // Signals are blocked so that refilling does not look like a choice.
    const QSignalBlocker block(combo);
    combo->clear();
    // Walking the ids 0 to 31 gives numeric order whatever the map's own order, and ids outside
    // that range are not listed. The same map goes back to the caller for the machine.
    for (int day = 0; day <= 31; ++day) {
        const QString id = QString::number(day);
        if (days.contains(id))
            combo->addItem(days.value(id), id);
    }
    return days;
}

// Crews through gcnIndicator; cost centres through their own manager, also on gcnIndicator, so
// that a cost centre just added is listed while the screen's transaction is open.
void frmServices::loadLists()
{
    machine().setLookupItems(QStringLiteral("cboCrew"),
                             loadLookup(QStringLiteral("cboCrew"),
                                        GetCrewInfo(),
                                        QStringLiteral("CrewID"),
                                        QStringLiteral("CrewNumber")));
    machine().setLookupItems(QStringLiteral("cboCostCenter"),
                             loadLookup(QStringLiteral("cboCostCenter"),
                                        clsCostCenterManager().GetCostCenterInfo(),
                                        QStringLiteral("CostCenterID"),
                                        QStringLiteral("Description")));
}

void frmServices::RefreshCombo(const QString &strLookupName)
{
    // Lookup names are matched without regard to case; any other name does nothing.
    const QString list =
        strLookupName.compare(QLatin1String("CREW"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("cboCrew")
        : strLookupName.compare(QLatin1String("COSTCENTER"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("cboCostCenter")
            : QString();
    if (list.isEmpty())
        return;
    const LookupMap items =
        list == QLatin1String("cboCrew")
            ? loadLookup(
                  list, GetCrewInfo(), QStringLiteral("CrewID"), QStringLiteral("CrewNumber"))
            : loadLookup(list,
                         clsCostCenterManager().GetCostCenterInfo(),
                         QStringLiteral("CostCenterID"),
                         QStringLiteral("Description"));
    // The machine takes the new items, and the refresh shows them.
    machine().RefreshCombo(list, items);
    refresh();
}

// Values the screen sets for the user (a forced rule, a pattern button, an untick refused):
// each as the user's own change, so browse turns into modify.
void frmServices::userSets(const RecordValues &values)
{
    // Every value goes through FieldEdited, with one refresh at the end.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        machine().FieldEdited(it.key(), it.value());
    refresh();
}

// A unit's copy changes between a next date and a next count with the period's kind: a meter
// rule proposes the unit's latest reading of that meter plus the interval, a calendar rule
// today. (Showing a row fills the period without this handler, so the stored next date and
// count stay as read.)
void frmServices::periodChosen()
{
    // A library service keeps its period choice without touching the next date or count.
    if (!m_target->unitsCopy)
        return;
    const QString period = machine().value(key(Services::kPeriod));
    if (isCalendarPeriod(period)) {
        // For a calendar rule, the next date becomes today in ISO form, and the next count is left
        // as it is.
        userSets({{key(Services::kNextDate), Clock::today().toString(Qt::ISODate)}});
        return;
    }
    const std::optional<qint32> next = Services::proposedNextCount(
        GetEquipmentCount(m_target->equipmentId, meterWordOfPeriod(period)),
        machine().value(key(Services::kInterval)));
    // Without a proposal, both the next date and the next count stay as they were.
    if (!next)
        return;
    // For a meter rule, the next date is cleared and the count is set, both in one edit.
    userSets({{key(Services::kNextDate), QString()},
              {key(Services::kNextCount), QString::number(*next)}});
}

// Hours the user types or a crew the user picks price the budgeted hours at once at the crew's
// average labour rate, so that no estimate of other hours or another crew is saved; a shown
// service keeps its stored labour cost, while the rate shown is always the crew's current one.
void frmServices::priceLabor()
{
    // Takes the chosen crew's rate, and laborCost turns the hours text and that rate into the text
    // for txtLaborCost.
    const double rate = SetLaborCost(machine().value(QStringLiteral("cboCrew")).toInt());
    userSets({{QStringLiteral("txtLaborCost"),
               Services::laborCost(machine().value(QStringLiteral("txtBudgetedlabor")), rate)}});
}

void frmServices::showLaborRate()
{
    const QString crew = machine().value(QStringLiteral("cboCrew"));
    // The rate is looked up again only when the crew differs from the one last shown.
    if (crew == m_rateCrew)
        return;
    m_rateCrew = crew;
    m_laborRate->setText(Services::laborRateText(SetLaborCost(crew.toInt())));
}

void frmServices::dayOfMonthTicked()
{
    // Only a tick applies dayOfMonthRule's values; an untick changes nothing else.
    if (machine().value(key(Services::kUseDayOfMonth)) == QLatin1String("1"))
        userSets(Services::dayOfMonthRule());
}

void frmServices::basisChosen(const QString &letter)
{
    userSets({{key(Services::kBasis), letter}});
}

void frmServices::patternButtonClicked(Group group)
{
    // A fully ticked group is unticked; any other group, even with a single box missing, is ticked
    // in full. For example, three days ticked out of seven become all seven.
    const QString value = AllCheck(group) ? QStringLiteral("0") : QStringLiteral("1");
    RecordValues values;
    for (const Services::PatternBox &box : Services::patternBoxes(group))
        values.insert(QLatin1String(box.control), value);
    userSets(values);
}

// Every day list loses its day and offers every day again, the later ones too (which a choice
// in the list before them would narrow).
void frmServices::clearDays()
{
    RecordValues values;
    const QStringList lists = Services::dayLists();
    for (const QString &list : lists)
        values.insert(list, QStringLiteral("0"));
    // The lists are set to "0" first, then each is offered all days again; the second refresh
    // shows the new items.
    userSets(values);
    for (const QString &list : lists)
        machine().setLookupItems(list, fillDays(list, Services::allDays()));
    refresh();
}

bool frmServices::AllCheck(Group group) const
{
    for (const Services::PatternBox &box : Services::patternBoxes(group)) {
        // Only "1" counts as ticked; a group without boxes counts as all ticked.
        if (machine().value(QLatin1String(box.control)) != QLatin1String("1"))
            return false;
    }
    return true;
}

void frmServices::SetCaption(Group group)
{
    // Indexed by the group's value, in kGroupInfo's order.
    QPushButton *button = m_groupButtons[int(group)];
    const bool all = AllCheck(group);
    // The discard icon goes with UnSelect All and the apply icon with Select All.
    button->setIcon(
        style()->standardIcon(all ? QStyle::SP_DialogDiscardButton : QStyle::SP_DialogApplyButton));
    button->setText(all ? kUnselectAll : kSelectAll);
}

void frmServices::fieldsShown()
{
    // The values as shown or as the new service began, until the user changes one.
    if (!machine().isDirty())
        m_shownValues = machine().values();
    // The parts grid is given the labour cost as shown.
    m_parts->setLaborCost(moneyValue(machine().value(QStringLiteral("txtLaborCost"))));
    const QString letter = machine().value(key(Services::kBasis));
    // Buttons are checked with signals blocked, and clicked never fires here, so showing a record
    // writes no basis.
    for (auto [button, code] : {std::pair{m_fromCompletion, "W"},
                                std::pair{m_fromScheduled, "S"},
                                std::pair{m_dontScheduleAgain, "D"}}) {
        // Any other letter leaves the options as they were.
        if (letter == QLatin1String(code)) {
            const QSignalBlocker block(button);
            button->setChecked(true);
        }
    }
    for (const GroupInfo &info : kGroupInfo)
        SetCaption(info.group);
    showLaborRate();
    // These labels belong only to a unit's copy. The last dates stay blank while adding or when
    // there is no row.
    if (m_target->unitsCopy) {
        m_jobNoData->setText(machine().value(QStringLiteral("txtJobNo")));
        const bool stored = !machine().isEmpty() && machine().mode() != RecordMode::Add;
        const auto date = [&](const char *column) {
            return stored ? shownDateText(machine().rows().value(QLatin1String(column)))
                          : QString();
        };
        m_lastScheduled->setText(date("LastDateScheduled"));
        m_lastPerformed->setText(date("LastDatePerformed"));
    }
}

void frmServices::controlsShown(const RecordControls &controls)
{
    EnableLogicControl(controls);
    const RecordMode mode = machine().mode();
    // editsRefused() is compared with the count last seen, so a change since the previous call
    // tells the parts grid that a commit was refused.
    const bool commitRefused = machine().editsRefused() != m_editsRefusedSeen;
    m_editsRefusedSeen = machine().editsRefused();
    m_parts->followScreen(mode == RecordMode::Add || mode == RecordMode::Modify,
                          controls.fieldsEditable,
                          commitRefused);
    // The day lists and Clear All show only while Use Day of the Month is ticked.
    const bool useDays = machine().value(key(Services::kUseDayOfMonth)) == QLatin1String("1");
    for (const QString &list : Services::dayLists())
        findChild<QWidget *>(list)->setVisible(useDays);
    m_clearAll->setVisible(useDays);
    findChild<QWidget *>(QStringLiteral("txtJobNo"))->setVisible(!m_target->unitsCopy);
    m_jobNoData->setVisible(m_target->unitsCopy);
    if (m_target->unitsCopy) {
        // A period that is not a calendar period is a meter period. The copy then shows the next
        // count instead of the date, with the label to match.
        const bool meter = !isCalendarPeriod(machine().value(key(Services::kPeriod)));
        m_countFrame->setVisible(meter);
        m_nextDate->setVisible(!meter);
        m_nextLabel->setText(meter ? QStringLiteral("Next Scheduled Count")
                                   : QStringLiteral("Next Scheduled Date"));
    }
}

// The rule's controls that its values leave live, within what the machine allows.
void frmServices::EnableLogicControl(const RecordControls &controls)
{
    const Services::LiveControls live = Services::liveControls(machine().values());
    const bool editable = controls.fieldsEditable;
    // A control is enabled only when the rule leaves it live and the machine allows editing; names
    // not on the screen are skipped.
    const auto set = [&](const QString &name, bool on) {
        if (QWidget *w = findChild<QWidget *>(name))
            w->setEnabled(on && editable);
    };
    for (const GroupInfo &info : kGroupInfo) {
        for (const Services::PatternBox &box : Services::patternBoxes(info.group))
            set(QLatin1String(box.control), live.pattern);
        set(QLatin1String(info.button), live.pattern);
    }
    set(key(Services::kUseDayOfMonth), live.dayOfMonth);
    for (const QString &list : Services::dayLists())
        set(list, live.dayOfMonth);
    set(QStringLiteral("cmdClearAll"), live.dayOfMonth);
    set(key(Services::kInterval), live.interval);
    // The arrows and the basis options are set directly rather than by name.
    m_arrows->setEnabled(live.interval && editable);
    set(key(Services::kPeriod), live.interval);
    for (QWidget *w : {static_cast<QWidget *>(m_fromCompletion),
                       static_cast<QWidget *>(m_fromScheduled),
                       static_cast<QWidget *>(m_dontScheduleAgain)})
        w->setEnabled(live.basis && editable);
    set(key(Services::kNextDate), live.basis);
    set(key(Services::kNextCount), live.basis);
}

void frmServices::LoadService(const QString &strMode, qint32 lngID)
{
    // "A" adds with key 0; any other mode shows the given id in browse mode "B".
    const bool add = strMode == QLatin1String("A");
    m_target->key = add ? 0 : lngID;
    Load(add ? QStringLiteral("A") : QStringLiteral("B"), m_target->key);
}

void frmServices::ShowServicesDetail(const QString &strMode, qint32 &lngID)
{
    // A library service, shown modally; lngID receives the key the screen shows when it closes.
    frmServices screen(false, QApplication::activeWindow());
    screen.LoadService(strMode, lngID);
    screen.exec();
    lngID = screen.shownKey();
}

void frmServices::ShowServicesDetail(const QString &strMode)
{
    // Starts from key 0, and the returned key is dropped.
    qint32 id = 0;
    ShowServicesDetail(strMode, id);
}

void frmServices::ShowServiceUsedDetail(qint32 &lngID)
{
    // A unit's copy, always in browse mode; lngID is only read.
    frmServices screen(true, QApplication::activeWindow());
    screen.LoadService(QStringLiteral("B"), lngID);
    screen.exec();
}
