/*
 * Asks for one completed date in a modal dialog. GetCompletedDate builds the window, prepare
 * clears the kept date and puts today in the box, and exec runs until OK or Cancel. OK keeps the
 * box's date only once acceptDateField passes it, so completedDate stays invalid after Cancel or
 * the close box. Every way of closing goes through done, which stores the window's geometry first.
 */
#include "workorders/frmwocompleteddate.h"

#include "core/clock.h"
#include "kit/dateentry.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmWOCompletedDate::frmWOCompletedDate(QWidget *parent)
    : QDialog(parent)
    , m_dtpCompledDate(new OptionalDateEdit(this))
    , m_cmdOk(commandButton("cmdOk", QStringLiteral("Ok"), this))
{
    setObjectName(QStringLiteral("frmWOCompletedDate"));
    setWindowTitle(QStringLiteral("Completed Date"));
    m_dtpCompledDate->setObjectName(QStringLiteral("dtpCompledDate"));
    // A required box cannot be left empty, so OK can only keep a real date.
    m_dtpCompledDate->setRequired(true);
    QPushButton *cmdCancel = commandButton("cmdCancel", QStringLiteral("Cancel"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        namedLabel("lblCompletedDate", QStringLiteral("Change the WO completed date to:"), this));
    layout->addWidget(m_dtpCompledDate);
    layout->addWidget(namedLabel(
        "lblCancel", QStringLiteral("Press Cancel to stop posting of Work Orders."), this));
    layout->addLayout(rightAlignedRow({m_cmdOk, cmdCancel}));

    m_cmdOk->setDefault(true);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmWOCompletedDate::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    PrepareForm(this);
}

void frmWOCompletedDate::prepare()
{
    // Cleared on each showing, so a date kept by an earlier OK is never handed back after a
    // Cancel.
    m_completedDate = QDate();
    m_dtpCompledDate->setOptionalDate(Clock::today());
}

// A click on OK or Enter with no date in the box is refused by the box's own leave check; this
// says it too where OK acts without the box being left.
void frmWOCompletedDate::cmdOk_Click()
{
    // On a refusal the window stays open and m_completedDate stays invalid.
    if (!acceptDateField(*m_dtpCompledDate, false))
        return;
    m_completedDate = m_dtpCompledDate->optionalDate();
    accept();
}

void frmWOCompletedDate::done(int result)
{
    storeFormGeometry(this);
    QDialog::done(result);
}

QDate frmWOCompletedDate::GetCompletedDate()
{
    // The window lives on the stack and goes when this returns, so the date is read out of it
    // before then.
    frmWOCompletedDate window(QApplication::activeWindow());
    window.prepare();
    window.exec();
    return window.completedDate();
}
