/*
 * A modal dialog for editing one service line's start and end times. load converts the row's
 * stored "HH:mm" texts into box texts and records the key, table, version and a snapshot of the
 * boxes. Each time box, when left, goes through boxLeft, which delegates to ServiceTime::leave and
 * writes the normalised times and hours back into all three boxes. Save compares the boxes with
 * the snapshot and calls ServiceTime::saveServiceTime only when they differ. done stores the
 * window geometry on every close. ShowServiceTimeForm is the entry point and runs the dialog only
 * after load succeeds.
 */
#include "servicetime/frmservicetime.h"

#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "records/managersupport.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The module name reported with the method name on every error from this dialog.
const QString kModule = QStringLiteral("Service Time");

SqlError notATime(const QString &text)
{
    // Carries the offending text, so the report shows which value could not be read.
    return {13, QStringLiteral("Type mismatch: \"%1\" is no time").arg(text), {}};
}

} // namespace

TimeBox::TimeBox(QWidget *parent)
    : QLineEdit(parent)
{
    installUpperCaseFilter(this);
    // Wide enough for the widest box text plus a fixed 16-pixel allowance for the frame.
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00AM")) + 16);
}

HoursBox::HoursBox(QWidget *parent)
    : QWidget(parent)
    , m_hours(new QSpinBox(this))
    , m_minutes(new QSpinBox(this))
{
    m_hours->setObjectName(QStringLiteral("hours"));
    m_minutes->setObjectName(QStringLiteral("minutes"));
    m_hours->setSuffix(QStringLiteral(" h"));
    m_minutes->setSuffix(QStringLiteral(" min"));
    for (QSpinBox *box : {m_hours, m_minutes}) {
        // Hours read from a time of day or from between() never exceed 23, so 255 leaves room.
        box->setRange(0, 255);
        // The user cannot change the hours: they change only through setHours, called from load
        // and boxLeft.
        box->setReadOnly(true);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_hours);
    layout->addWidget(m_minutes);
}

ServiceTime::WorkHours HoursBox::hours() const
{
    return {m_hours->value(), m_minutes->value()};
}

void HoursBox::setHours(const ServiceTime::WorkHours &hours)
{
    m_hours->setValue(hours.hours);
    m_minutes->setValue(hours.minutes);
}

frmServiceTime::frmServiceTime(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmServiceTime"));
    setWindowTitle(QStringLiteral("Service Time"));
    m_timeStart = new TimeBox(this);
    m_timeStart->setObjectName(QStringLiteral("timeStart"));
    m_timeEnd = new TimeBox(this);
    m_timeEnd->setObjectName(QStringLiteral("timeEnd"));
    m_datWorkhrs = new HoursBox(this);
    m_datWorkhrs->setObjectName(QStringLiteral("datWorkhrs"));
    m_cmdUpdate = defaultButton("cmdUpdate", QStringLiteral("&Save"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(namedLabel("lblStartTime", QStringLiteral("Start Time"), this), 0, 0);
    fields->addWidget(m_timeStart, 0, 1);
    fields->addWidget(namedLabel("lblEndTime", QStringLiteral("End Time"), this), 1, 0);
    fields->addWidget(m_timeEnd, 1, 1);
    fields->addWidget(namedLabel("lblWorkhrs", QStringLiteral("Work Hrs"), this), 2, 0);
    fields->addWidget(m_datWorkhrs, 2, 1);
    fields->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(rightAlignedRow({m_cmdUpdate, m_cmdExit}));
    setMinimumWidth(260);

    // A false return from boxLeft refuses the leave.
    installLeaveCheck(m_timeStart, [this] { return boxLeft(ServiceTime::Box::Start); });
    installLeaveCheck(m_timeEnd, [this] { return boxLeft(ServiceTime::Box::End); });
    connect(m_cmdUpdate, &QPushButton::clicked, this, [this] { saveClicked(); });
    // Return rejects, so the result is Accepted only after a write.
    connect(m_cmdExit, &QPushButton::clicked, this, [this] { reject(); });
    PrepareForm(this);
}

bool frmServiceTime::load(qint64 key,
                          const QString &start,
                          const QString &end,
                          const QString &hours,
                          ServiceTime::Table table,
                          std::optional<qint64> loaded)
{
    // All three texts are checked before any box is filled, so a bad row leaves the dialog
    // untouched and it is never shown.
    const std::optional<QString> startText = ServiceTime::boxText(start);
    const std::optional<QString> endText = ServiceTime::boxText(end);
    const std::optional<ServiceTime::WorkHours> workHours = ServiceTime::workHoursOf(hours);
    if (!startText || !endText || !workHours) {
        // The first bad text, in the order start, end, hours, is reported; a start of "25:00" is
        // reported even if the end is also bad.
        const QString bad = !startText ? start : !endText ? end : hours;
        HandleError(kModule, QStringLiteral("ShowServiceTimeForm"), notATime(bad));
        return false;
    }
    m_timeStart->setText(*startText);
    m_timeEnd->setText(*endText);
    m_datWorkhrs->setHours(*workHours);
    m_key = key;
    m_table = table;
    m_loaded = loaded;
    // The snapshot is taken after the boxes are set, so it holds box texts such as "02:30P", the
    // same form that boxesChanged compares.
    m_read = times();
    m_timeStart->setFocus();
    m_timeStart->selectAll();
    return true;
}

ServiceTime::Times frmServiceTime::times() const
{
    return {m_timeStart->text(), m_timeEnd->text(), m_datWorkhrs->hours()};
}

bool frmServiceTime::boxLeft(ServiceTime::Box box)
{
    // leave works on a copy, so when it fails nothing is written back and the typed text stays in
    // the box.
    const std::optional<ServiceTime::Times> left = ServiceTime::leave(times(), box);
    if (!left) {
        prompter().inform(QString::fromLatin1(ServiceTime::kNoTimeMessage));
        return false;
    }
    // All three boxes are rewritten because leave may also move the other box's text and recompute
    // the hours.
    m_timeStart->setText(left->start);
    m_timeEnd->setText(left->end);
    m_datWorkhrs->setHours(left->hours);
    return true;
}

// Whether a box shows another time than load() put in it; the hours follow the boxes.
bool frmServiceTime::boxesChanged() const
{
    return m_timeStart->text() != m_read.start || m_timeEnd->text() != m_read.end;
}

void frmServiceTime::saveClicked()
{
    // A box changed and then changed back counts as unchanged, so nothing is written.
    if (!boxesChanged()) {
        reject();
        return;
    }
    if (Status s = ServiceTime::saveServiceTime(m_table, m_key, times(), m_loaded); !s) {
        // A row that is gone has nothing left to save: the dialog closes and its caller reads
        // the rows again.
        if (ManagerSupport::toldAsGone(kModule, QStringLiteral("cmdUpdate_Click"), s.error()))
            reject();
        // Any other failure keeps the dialog open with the typed times, so the user can try again
        // or return.
        return;
    }
    accept();
}

void frmServiceTime::done(int result)
{
    // Runs for accept, reject and a window close alike, so the geometry is stored on every exit.
    storeFormGeometry(this);
    QDialog::done(result);
}

void ShowServiceTimeForm(qint64 key,
                         const QString &start,
                         const QString &end,
                         const QString &hours,
                         ServiceTime::Table table,
                         std::optional<qint64> loaded)
{
    // A stack object parented to the active window; it is destroyed when this function returns.
    frmServiceTime dialog(QApplication::activeWindow());
    // A failed load has already been reported, so the dialog is simply not shown.
    if (dialog.load(key, start, end, hours, table, loaded))
        dialog.exec();
}
