#include "workorders/frmwocompleteddate.h"

#include "core/clock.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmWOCompletedDate::frmWOCompletedDate(QWidget *parent)
    : QDialog(parent)
    , m_dtpCompledDate(new QDateEdit(this))
    , m_cmdOk(commandButton("cmdOk", QStringLiteral("Ok"), this))
{
    setObjectName(QStringLiteral("frmWOCompletedDate"));
    setWindowTitle(QStringLiteral("Completed Date"));
    m_dtpCompledDate->setObjectName(QStringLiteral("dtpCompledDate"));
    m_dtpCompledDate->setCalendarPopup(true);
    m_dtpCompledDate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    QPushButton *cmdCancel = commandButton("cmdCancel", QStringLiteral("Cancel"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(namedLabel("lblCompletedDate", QStringLiteral("Change the WO completed date to:"), this));
    layout->addWidget(m_dtpCompledDate);
    layout->addWidget(namedLabel("lblCancel", QStringLiteral("Press Cancel to stop posting of Work Orders."), this));
    layout->addLayout(rightAlignedRow({m_cmdOk, cmdCancel}));

    m_cmdOk->setDefault(true);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmWOCompletedDate::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK waits for a whole date: a box being typed into holds none.
    connect(m_dtpCompledDate, &QDateEdit::editingFinished, this, &frmWOCompletedDate::enableOk);
    connect(m_dtpCompledDate, &QDateEdit::dateChanged, this, &frmWOCompletedDate::enableOk);
    connect(m_dtpCompledDate->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, &frmWOCompletedDate::enableOk);
    PrepareForm(this);
}

void frmWOCompletedDate::prepare()
{
    m_completedDate = QDate();
    m_dtpCompledDate->setDate(Clock::today());
    enableOk();
}

void frmWOCompletedDate::enableOk()
{
    m_cmdOk->setEnabled(m_dtpCompledDate->hasAcceptableInput());
}

void frmWOCompletedDate::cmdOk_Click()
{
    if (!m_dtpCompledDate->hasAcceptableInput())
        return;
    m_completedDate = m_dtpCompledDate->date();
    accept();
}

void frmWOCompletedDate::done(int result)
{
    StoreFormGeometry(this);
    QDialog::done(result);
}

QDate frmWOCompletedDate::GetCompletedDate()
{
    frmWOCompletedDate window(QApplication::activeWindow());
    window.prepare();
    window.exec();
    return window.completedDate();
}
