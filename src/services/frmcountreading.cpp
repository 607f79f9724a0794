#include "services/frmcountreading.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "schedules/schedulerule.h"
#include "services/meterreading.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("Count Reading");

template<typename W>
W *named(W *widget, const char *name)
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
    , m_lblmsg(label("lblmsg",
                     QStringLiteral("Enter the last count that this service was performed.")))
    , m_lblServiceNameData(label("lblServiceNameData", {}))
    , m_cboCountType(named(new QComboBox, "cboCountType"))
    , m_datCountdate(named(new QDateEdit, "datCountdate"))
    , m_txtCountValue(named(new QLineEdit, "txtCountValue"))
    , m_cmdUpdate(named(new QPushButton(QStringLiteral("&Save")), "cmdUpdate"))
    , m_cmdExit(named(new QPushButton(QStringLiteral("&Return")), "cmdExit"))
{
    setObjectName(QStringLiteral("frmCountReading"));
    setWindowTitle(QStringLiteral("Count Reading"));

    m_lblmsg->setStyleSheet(QStringLiteral("color: black"));
    m_cboCountType->addItems({QStringLiteral("Counts"), QStringLiteral("Hours"),
                              QStringLiteral("Kilometers"), QStringLiteral("Miles")});
    m_datCountdate->setCalendarPopup(true);
    m_datCountdate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    m_datCountdate->setDate(Clock::today());
    // Readings are whole numbers of at most nine digits.
    m_txtCountValue->setMaxLength(9);
    m_txtCountValue->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d*")), m_txtCountValue));

    auto *fields = new QFormLayout;
    fields->addRow(label("lblServiceName", QStringLiteral("Service Name")), m_lblServiceNameData);
    fields->addRow(label("lblCountType", QStringLiteral("Count Type")), m_cboCountType);
    fields->addRow(label("lblCountDate", QStringLiteral("Count Date")), m_datCountdate);
    fields->addRow(label("lblCountValue", QStringLiteral("Count Value")), m_txtCountValue);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdUpdate);
    buttons->addWidget(m_cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblmsg);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_cboCountType, &QComboBox::activated, this, [this] { m_typeChanged = true; });
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmCountReading::cmdUpdate_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    m_txtCountValue->setFocus();
}

bool frmCountReading::ShowCountReadingForService(qint32 lngEquipmentID,
                                                 qint32 lngServiceID,
                                                 const QString &ServiceName,
                                                 QString &CountType)
{
    frmCountReading dialog(QApplication::activeWindow());
    dialog.prepareForService(lngEquipmentID, lngServiceID, ServiceName, CountType);
    dialog.exec();
    CountType = dialog.countType();
    return dialog.saved();
}

void frmCountReading::prepareForService(qint32 equipmentId,
                                        qint32 serviceUsedId,
                                        const QString &serviceName,
                                        const QString &countType)
{
    m_equipmentId = equipmentId;
    m_serviceUsedId = serviceUsedId;
    m_countType = countType;
    m_lblServiceNameData->setText(serviceName);
    m_cboCountType->setCurrentText(countType);
    m_saved = false;
    m_typeChanged = false;
}

void frmCountReading::cmdUpdate_Click()
{
    if (isBlank(m_txtCountValue->text())) {
        prompter().inform(QStringLiteral("New count value shouldn't be blank."),
                          Prompter::Icon::None);
        return;
    }
    const QString period = periodOfMeterWord(m_cboCountType->currentText());
    auto inWork = MeterServiceInWork(m_equipmentId, period);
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
    if (AddCount()) {
        m_saved = true;
        accept();
    }
}

bool frmCountReading::AddCount()
{
    const CountReading reading{m_equipmentId, m_datCountdate->date(),
                               m_cboCountType->currentText(),
                               m_txtCountValue->text().toLongLong()};
    const bool switchMeter = m_typeChanged && m_serviceUsedId != 0;
    Status s = StoreCountReading(reading, switchMeter ? m_serviceUsedId : 0);
    if (!s) {
        HandleError(kModule, QStringLiteral("AddCount"), s.error());
        return false;
    }
    if (switchMeter)
        m_countType = reading.countType;
    return true;
}
