/*
 * Asks, while posting waits, for the next scheduled date of a completed service. prepare fills the
 * unit and service captions and sets the date box to the completion date, and dateChanged keeps
 * that box on or after the completion date. OK stores in m_chosen either the rule's date counted
 * from the completion date or the picked date. The static entry runs the dialog modally and
 * returns that result, and OK is the only way to end the dialog.
 */
#include "services/frmservicedateconfirmation.h"

#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "schedules/nextscheduleddate.h"
#include "services/serviceslist.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kModule = QStringLiteral("frmServiceDateConfirmation");
const QString kBeforeCompletionMessage =
    QStringLiteral("Next Scheduled Date can't be less than the Complete Date.");
} // namespace

frmServiceDateConfirmation::frmServiceDateConfirmation(QWidget *parent)
    : GuardedDialog(parent)
    , m_lblEquipmentNameData(namedLabel("lblEquipmentNameData", {}, this))
    , m_lblUnitNoData(namedLabel("lblUnitNoData", {}, this))
    , m_lblServiceNameData(namedLabel("lblServiceNameData", {}, this))
    , m_optServiceBased(new QRadioButton(QStringLiteral("Service Based on Work Order Completion")))
    , m_optNextScheduled(new QRadioButton(QStringLiteral("Next Scheduled Date")))
    , m_datNextScheduled(new OptionalDateEdit)
    , m_chosen(QDate())
{
    setObjectName(kModule);
    setWindowTitle(QStringLiteral("Service Date Confirmation"));
    m_optServiceBased->setObjectName(QStringLiteral("optServiceBased"));
    m_optNextScheduled->setObjectName(QStringLiteral("optNextScheduled"));
    m_datNextScheduled->setObjectName(QStringLiteral("datNextScheduled"));
    m_datNextScheduled->setCalendarPopup(true);

    auto *labels = new QFormLayout;
    labels->addRow(namedLabel("lblEquipmentName", QStringLiteral("Equipment Name :-"), this),
                   m_lblEquipmentNameData);
    labels->addRow(namedLabel("lblUnitNo", QStringLiteral("Unit No :-"), this), m_lblUnitNoData);
    labels->addRow(namedLabel("lblServiceName", QStringLiteral("Service Name :-"), this),
                   m_lblServiceNameData);
    auto *fraSchBasedOn = new QGroupBox(QStringLiteral("Scheduled Date Based On"), this);
    fraSchBasedOn->setObjectName(QStringLiteral("fraSchBasedOn"));
    auto *choices = new QFormLayout(fraSchBasedOn);
    choices->addRow(m_optServiceBased);
    choices->addRow(m_optNextScheduled, m_datNextScheduled);
    QPushButton *cmdOk = defaultButton("cmdOk", QStringLiteral("OK"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addWidget(fraSchBasedOn);
    layout->addLayout(rightAlignedRow({cmdOk}));

    m_optServiceBased->setChecked(true);
    // The date box works only while its option is chosen; the toggled signal keeps the two in
    // step.
    m_datNextScheduled->setEnabled(false);
    connect(m_optNextScheduled, &QRadioButton::toggled, m_datNextScheduled, &QWidget::setEnabled);
    connect(m_datNextScheduled,
            &OptionalDateEdit::optionalDateChanged,
            this,
            &frmServiceDateConfirmation::dateChanged);
    connect(cmdOk, &QPushButton::clicked, this, &frmServiceDateConfirmation::cmdOk_Click);
    PrepareForm(this);
    // Posting needs an answer: the close box, Alt+F4 and Escape leave the window open.
    EnableCloseButton(false);
    setStaysOpenMessage({});
}

void frmServiceDateConfirmation::prepare(const QDate &completeDate, qint32 serviceUsedId)
{
    m_completeDate = completeDate;
    m_serviceUsedId = serviceUsedId;
    auto caption = attachedServiceCaptionOf(serviceUsedId);
    // A failed caption read is reported and the captions stay blank; when no caption is found,
    // they stay blank without a message.
    if (!caption)
        HandleError(kModule, QStringLiteral("ShowServiceDateConfirmationForm"), caption.error());
    else if (caption.value()) {
        m_lblEquipmentNameData->setText(caption.value()->equipmentName);
        m_lblUnitNoData->setText(caption.value()->unitNo);
        m_lblServiceNameData->setText(caption.value()->serviceName);
    }
    // m_settling stops dateChanged from judging the value set here.
    m_settling = true;
    m_datNextScheduled->setOptionalDate(completeDate);
    m_settling = false;
}

void frmServiceDateConfirmation::dateChanged(const QDate &date)
{
    // A date on or after the completion date stands; an earlier or emptied date goes back to the
    // completion date.
    if (m_settling || (date.isValid() && date >= m_completeDate))
        return;
    // Setting the box again calls back into this method, and the flag makes that call return at
    // once. For example, picking a date two days before completion sets the box back to the
    // completion date and tells the user.
    m_settling = true;
    m_datNextScheduled->setOptionalDate(m_completeDate);
    m_settling = false;
    // An emptied box means the completion date itself.
    if (date.isValid())
        prompter().inform(kBeforeCompletionMessage, Prompter::Icon::None);
}

void frmServiceDateConfirmation::cmdOk_Click()
{
    // The first option asks the rule with true and the completion date and keeps its result,
    // failure included; the second takes the box, which dateChanged holds on or after the
    // completion date.
    if (m_optServiceBased->isChecked())
        m_chosen = GetNextScheduledDate(m_serviceUsedId, true, m_completeDate);
    else
        m_chosen = m_datNextScheduled->optionalDate();
    // Accepted is the only result that OK gives.
    done(QDialog::Accepted);
}

void frmServiceDateConfirmation::done(int result)
{
    // The geometry is stored before the dialog closes.
    storeFormGeometry(this);
    GuardedDialog::done(result);
}

Result<QDate>
frmServiceDateConfirmation::ShowServiceDateConfirmationForm(const QDate &dtmCompleteDate,
                                                            qint32 lngServiceUsedID)
{
    // The dialog is parented to the active window and runs modally; the result is read after exec
    // returns.
    frmServiceDateConfirmation window(QApplication::activeWindow());
    window.prepare(dtmCompleteDate, lngServiceUsedID);
    window.exec();
    // chosenDate still holds the invalid date it started with unless OK set it.
    return window.chosenDate();
}
