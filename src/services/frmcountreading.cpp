/*
 * A dialog for entering one meter reading of a unit, opened modally by the two static Show
 * functions. The ordinary entry shows the meter's latest reading, holds a new count to at least
 * that value and settles the date against it. The service entry hides those rows and shows the
 * service name instead. Changing the meter reloads the latest reading and resets the date to
 * today. Saving checks the count, refuses a meter whose service is on an open work-order line,
 * then stores the reading through storeCountReading.
 */
#include "services/frmcountreading.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "kit/leavecheck.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"
#include "services/meterreading.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Errors of this dialog are reported under this label.
const QString kModule = QStringLiteral("Count Reading");

// Sets the object name and hands the widget back, so each member can be built and named in its
// initializer.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *label(const char *name, const QString &text)
{
    return named(new QLabel(text), name);
}

} // namespace

frmCountReading::frmCountReading(QWidget *parent)
    : QDialog(parent)
    , m_lblmsg(
          label("lblmsg", QStringLiteral("Enter the last count that this service was performed.")))
    , m_lblServiceNameData(label("lblServiceNameData", {}))
    , m_cboCountType(named(new QComboBox, "cboCountType"))
    , m_datCountdate(named(new OptionalDateEdit, "datCountdate"))
    , m_txtCountValue(named(new QLineEdit, "txtCountValue"))
    , m_lblLastCountDateData(label("lblLastCountDateData", {}))
    , m_lblLastCountValueData(label("lblLastCountValueData", {}))
    , m_cmdUpdate(named(new QPushButton(QStringLiteral("&Save")), "cmdUpdate"))
    , m_cmdExit(named(new QPushButton(QStringLiteral("&Return")), "cmdExit"))
    , m_fields(new QFormLayout)
{
    setObjectName(QStringLiteral("frmCountReading"));
    setWindowTitle(QStringLiteral("Count Reading"));

    m_lblmsg->setStyleSheet(QStringLiteral("color: black"));
    m_lblLastCountDateData->setStyleSheet(QStringLiteral("color: black"));
    m_lblLastCountValueData->setStyleSheet(QStringLiteral("color: black"));
    m_cboCountType->addItems({QStringLiteral("Counts"),
                              QStringLiteral("Hours"),
                              QStringLiteral("Kilometers"),
                              QStringLiteral("Miles")});
    m_datCountdate->setCalendarPopup(true);
    m_datCountdate->setOptionalDate(Clock::today());
    takeNumbers(m_txtCountValue, kReadingForm);

    // The row order fixes the indexes showLatest uses: row 0 is the service name, rows 4 and 5 are
    // the latest date and value.
    m_fields->addRow(label("lblServiceName", QStringLiteral("Service Name")), m_lblServiceNameData);
    m_fields->addRow(label("lblCountType", QStringLiteral("Count Type")), m_cboCountType);
    m_fields->addRow(label("lblCountDate", QStringLiteral("Count Date")), m_datCountdate);
    m_fields->addRow(label("lblCountValue", QStringLiteral("Count Value")), m_txtCountValue);
    m_fields->addRow(label("lblLastCountDate", QStringLiteral("Last Count Date")),
                     m_lblLastCountDateData);
    m_fields->addRow(label("lblLastCountValue", QStringLiteral("Last Count Value")),
                     m_lblLastCountValueData);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdUpdate);
    buttons->addWidget(m_cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblmsg);
    layout->addLayout(m_fields);
    layout->addLayout(buttons);

    // activated comes only from the user's choice, while currentIndexChanged also follows changes
    // made in code. So m_typeChanged marks a meter the user switched, and every change reloads the
    // latest reading.
    connect(m_cboCountType, &QComboBox::activated, this, [this] { m_typeChanged = true; });
    connect(m_cboCountType, &QComboBox::currentIndexChanged, this, [this] { RefreshCountForm(); });
    connect(m_datCountdate,
            &OptionalDateEdit::optionalDateChanged,
            this,
            &frmCountReading::dateChanged);
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmCountReading::cmdUpdate_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    PrepareForm(this);
    // m_latestShown is set before the first refresh, so that refresh settles the date against the
    // latest reading.
    showLatest(true);
    RefreshCountForm();
    m_txtCountValue->setFocus();
}

void frmCountReading::ShowCountReadingForm(qint32 lngEquipmentID, const QString &CountType)
{
    // The dialog is modal on the active window, and nothing comes back to the caller.
    frmCountReading dialog(QApplication::activeWindow());
    dialog.prepareForReading(lngEquipmentID, CountType);
    dialog.exec();
}

bool frmCountReading::ShowCountReadingForService(qint32 lngEquipmentID,
                                                 qint32 lngServiceID,
                                                 const QString &ServiceName,
                                                 QString &CountType)
{
    frmCountReading dialog(QApplication::activeWindow());
    dialog.prepareForService(lngEquipmentID, lngServiceID, ServiceName, CountType);
    dialog.exec();
    // The caller's count type takes whatever the dialog holds after it closes, and the result
    // tells whether a reading was stored.
    CountType = dialog.countType();
    return dialog.saved();
}

void frmCountReading::prepareForReading(qint32 equipmentId, const QString &countType)
{
    m_equipmentId = equipmentId;
    m_serviceUsedId = 0;
    showLatest(true);
    // An empty type means Counts. A word not in the box gives -1, which std::max turns into the
    // first item.
    const int index =
        m_cboCountType->findText(countType.isEmpty() ? QStringLiteral("Counts") : countType);
    // Selecting the same item again still shows its latest reading.
    if (index == m_cboCountType->currentIndex())
        RefreshCountForm();
    else
        m_cboCountType->setCurrentIndex(std::max(index, 0));
}

void frmCountReading::prepareForService(qint32 equipmentId,
                                        qint32 serviceUsedId,
                                        const QString &serviceName,
                                        const QString &countType)
{
    m_equipmentId = equipmentId;
    m_serviceUsedId = serviceUsedId;
    // setCurrentText reloads the latest reading only when the index actually changes.
    // m_typeChanged is cleared afterwards, and activated never fires from code anyway.
    m_countType = countType;
    showLatest(false);
    m_lblServiceNameData->setText(serviceName);
    m_cboCountType->setCurrentText(countType);
    m_saved = false;
    m_typeChanged = false;
}

// The ordinary entry shows the latest reading; the service entry names the service instead.
void frmCountReading::showLatest(bool shown)
{
    m_latestShown = shown;
    m_lblmsg->setVisible(!shown);
    m_fields->setRowVisible(0, !shown);
    m_fields->setRowVisible(4, shown);
    m_fields->setRowVisible(5, shown);
}

void frmCountReading::RefreshCountForm()
{
    // Cleared first, so that a failed read or a meter without readings shows "None" and 0 rather
    // than the previous meter's values.
    m_latestDate = {};
    m_latestValue = 0;
    auto latest = latestMeterReading(m_equipmentId, m_cboCountType->currentText());
    if (!latest)
        HandleError(kModule, QStringLiteral("RefreshCountForm"), latest.error());
    else if (latest.value()) {
        m_latestDate = latest.value()->date;
        m_latestValue = latest.value()->value;
    }
    m_lblLastCountDateData->setText(m_latestDate.isValid()
                                        ? m_latestDate.toString(QStringLiteral("MM/dd/yyyy"))
                                        : QStringLiteral("None"));
    m_lblLastCountValueData->setText(QString::number(m_latestValue));
    // Every reload puts the date back to today and settles it as if the user had picked that date.
    m_datCountdate->setOptionalDate(Clock::today());
    dateChanged(m_datCountdate->optionalDate());
}

void frmCountReading::dateChanged(const QDate &date)
{
    if (m_settling)
        return;
    // In the service entry an invalid date stands in for the latest date, so only today's date
    // takes part in settling.
    const ReadingDate settled =
        settleReadingDate(date, m_latestShown ? m_latestDate : QDate(), Clock::today());
    if (settled.date != date) {
        // Setting the box can signal optionalDateChanged again. The flag makes that nested call
        // return, so the date is settled once.
        m_settling = true;
        m_datCountdate->setOptionalDate(settled.date);
        m_settling = false;
    }
    if (!settled.message.isEmpty())
        prompter().inform(settled.message, Prompter::Icon::None);
}

void frmCountReading::cmdUpdate_Click()
{
    // The checks run in order: blank, not a number, below the latest count, then the meter in
    // work. The first one that fails is the only one reported.
    if (isBlank(m_txtCountValue->text())) {
        refuseCount(QStringLiteral("New count value shouldn't be blank."));
        return;
    }
    const std::optional<qint32> value = countValueOf(typedText(m_txtCountValue));
    if (!value) {
        refuseCount(
            QStringLiteral("The count value must be a whole number of at most nine digits."));
        return;
    }
    // Only the ordinary entry compares. The service entry asks for the count at which the service
    // was last performed, which may lie below the latest reading.
    if (m_latestShown && *value < m_latestValue) {
        refuseCount(
            QStringLiteral("New count value should be greater than or equal to last count value."));
        return;
    }
    const QString period = periodOfMeterWord(m_cboCountType->currentText());
    // The period letter of the chosen word, for example H for Hours.
    auto inWork = meterServiceInWork(m_equipmentId, period);
    if (!inWork) {
        HandleError(kModule, QStringLiteral("cmdUpdate_Click"), inWork.error());
        return;
    }
    if (inWork.value()) {
        prompter().inform(QStringLiteral("Service is in process for this equipment: counts can't "
                                         "be added till the service is over."),
                          Prompter::Icon::None);
        return;
    }
    // m_saved is set only after a stored reading, so leaving with Return reports false.
    if (AddCount()) {
        m_saved = true;
        accept();
    }
}

// The count box gets the focus back with the refused value selected, so that the next typing
// replaces it.
void frmCountReading::refuseCount(const QString &message)
{
    prompter().inform(message, Prompter::Icon::None);
    m_txtCountValue->setFocus(Qt::OtherFocusReason);
    selectRefusedText(m_txtCountValue);
}

bool frmCountReading::AddCount()
{
    const CountReading reading{m_equipmentId,
                               m_datCountdate->optionalDate(),
                               m_cboCountType->currentText(),
                               typedText(m_txtCountValue).toLongLong()};
    // A meter switch counts only in the service entry after the user picked another word. Example:
    // a service on Hours where the user picks Miles passes the service's id, and m_countType
    // becomes "Miles" once the reading is stored.
    const bool switchMeter = m_typeChanged && m_serviceUsedId != 0;
    Status s = storeCountReading(reading, switchMeter ? m_serviceUsedId : 0);
    if (!s) {
        HandleError(kModule, QStringLiteral("AddCount"), s.error());
        return false;
    }
    if (switchMeter)
        m_countType = reading.countType;
    return true;
}

void frmCountReading::done(int result)
{
    // Save and Return both close through done, so the geometry is stored whichever way the dialog
    // closes.
    storeFormGeometry(this);
    QDialog::done(result);
}
