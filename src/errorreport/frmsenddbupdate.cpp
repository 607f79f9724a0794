/*
 * Mails the database-update request. The constructor builds the controls, connects the Send and
 * Return buttons and the MailSender's success and failure signals, and then fills the address box
 * from defaultReportAddress. cmdSend_Click checks the address, shows the step labels, builds the
 * HTML body and hands the mail to the sender. The change script goes with it only if it still
 * exists. The answer comes back later through poSendMail_SendSuccesful or poSendMail_SendFailed.
 * done() marks the window as unloaded, cuts those signals and cancels a pending send, so no
 * handler touches a closing window.
 */
#include "errorreport/frmsenddbupdate.h"

#include "core/paths.h"
#include "core/prompter.h"
#include "errorreport/frmsendemail.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel *picture(const char *name, const QPixmap &pixmap, QWidget *parent)
{
    auto *image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setPixmap(pixmap);
    return image;
}

} // namespace

frmSendDBUpdate::frmSendDBUpdate(QWidget *parent)
    : QDialog(parent)
    , m_poSendMail(std::make_unique<MailSender>())
{
    setObjectName(QStringLiteral("frmSendDBUpdate"));
    setWindowTitle(QStringLiteral("Send Database Update Error Report"));
    setModal(true);
    buildControls();
    Form_Load();
}

frmSendDBUpdate::~frmSendDBUpdate()
{
    // Disconnecting before the reset means no signal raised while the sender is being destroyed
    // can reach this window, which is itself being torn down.
    m_poSendMail->disconnect(this);
    m_poSendMail.reset();
}

void frmSendDBUpdate::buildControls()
{
    // One tick pixmap is shared by the three mark labels.
    const QPixmap tick = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    heading->addWidget(picture("Image4", programIcon().pixmap(48, 48), this));
    auto *texts = new QVBoxLayout;
    texts->addWidget(
        namedLabel("lblErrorLable",
                   QStringLiteral("An error has occurred while updating the database."),
                   this));
    texts->addWidget(namedLabel("lblDescription2",
                                QStringLiteral("Please send us the Script Database and Report. "),
                                this));
    texts->addWidget(
        namedLabel("Label1", QStringLiteral("Simply by clicking on the Send button."), this));
    heading->addLayout(texts, 1);
    layout->addLayout(heading);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("lblLine1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *address = new QHBoxLayout;
    m_txtEmail = new QLineEdit(this);
    m_txtEmail->setObjectName(QStringLiteral("txtEmail"));
    address->addWidget(namedLabel("lblSenderEmail", QStringLiteral("Sender Email:"), this));
    address->addWidget(m_txtEmail, 1);
    layout->addLayout(address);

    // The steps shown while sending, in the order they appear, and the mark of a sent request.
    auto *steps = new QGridLayout;
    QLabel *lblCheckData =
        namedLabel("lblCheckData", QStringLiteral("Generating DBUpdate Report"), this);
    QLabel *image1 = picture("Image1", tick, this);
    QLabel *lblGenerating =
        namedLabel("lblGenerating_XML", QStringLiteral("Attaching Script Database"), this);
    QLabel *image2 = picture("Image2", tick, this);
    QLabel *lblExporting = namedLabel("lblExporting", QStringLiteral("Sending Report"), this);
    QLabel *image3 = picture("Image3", tick, this);
    QLabel *lblDone = namedLabel("lblDone", QStringLiteral("Done"), this);
    steps->addWidget(image1, 0, 0);
    steps->addWidget(lblCheckData, 0, 1);
    steps->addWidget(image2, 1, 0);
    steps->addWidget(lblGenerating, 1, 1);
    // The "Sending Report" row has no tick of its own; the tick in row 3 belongs to Done and
    // appears only after the mail has gone.
    steps->addWidget(lblExporting, 2, 1);
    steps->addWidget(image3, 3, 0);
    steps->addWidget(lblDone, 3, 1);
    steps->setColumnStretch(1, 1);
    layout->addLayout(steps);
    // The first list is shown all at once when Send is pressed; the second list only on success.
    // Both start hidden.
    m_sendingSteps = {lblCheckData, image1, lblGenerating, image2, lblExporting};
    m_doneMarks = {image3, lblDone};
    for (QWidget *w : m_sendingSteps + m_doneMarks)
        w->hide();
    layout->addStretch(1);

    m_cmdSend = defaultButton("cmdSend", QStringLiteral("&Send"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    layout->addLayout(rightAlignedRow({m_cmdSend, m_cmdExit}));

    connect(m_cmdSend, &QPushButton::clicked, this, &frmSendDBUpdate::cmdSend_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(m_poSendMail.get(),
            &MailSender::SendSuccesful,
            this,
            &frmSendDBUpdate::poSendMail_SendSuccesful);
    connect(
        m_poSendMail.get(), &MailSender::SendFailed, this, &frmSendDBUpdate::poSendMail_SendFailed);
}

void frmSendDBUpdate::ShowSendDBUpdateDetails()
{
    // A wait cursor the caller set with setOverrideCursor would otherwise cover the modal window.
    // One level is restored.
    QApplication::restoreOverrideCursor();
    // The window is modal and uses the active window as its parent; the call returns once the
    // window is closed.
    frmSendDBUpdate window(QApplication::activeWindow());
    window.exec();
}

bool frmSendDBUpdate::isSending() const
{
    return m_poSendMail->isSending();
}

void frmSendDBUpdate::Form_Load()
{
    resize(420, 300);
    PrepareForm(this);
    DisplayData();
}

void frmSendDBUpdate::DisplayData()
{
    m_txtEmail->setText(defaultReportAddress());
}

void frmSendDBUpdate::cmdSend_Click()
{
    // A second click while a mail is still on its way is ignored. A rejected address leaves Send
    // enabled so the user can correct it.
    if (isSending() || !VailidateFields(m_txtEmail))
        return;
    setCursor(Qt::BusyCursor);
    // Send stays disabled after a success, so the request goes out only once. Only a failure
    // enables it again.
    m_cmdSend->setEnabled(false);
    const ErrorReportContext context = currentErrorReportContext();
    // The script path is read again on every press, so the file check below sees its current
    // state.
    m_scriptPath = DataRoot::changeScriptPath();
    for (QWidget *step : m_sendingSteps)
        step->show();
    m_mailBody = dbUpdateReportHtml(m_txtEmail->text(), context);
    // The schema update removes the script once it has run; a request without it still tells
    // the maker which versions failed.
    const QString attachment = QFileInfo::exists(m_scriptPath) ? m_scriptPath : QString();
    // The same context that filled the body also supplies the mail's date, so both carry one
    // timestamp.
    m_poSendMail->send(
        reportMailServerSettings(),
        dbUpdateMail(
            m_txtEmail->text(), m_mailBody, attachment, reportMailboxSettings(), context.time));
}

void frmSendDBUpdate::poSendMail_SendSuccesful()
{
    // Answers that arrive after the window has started closing are dropped.
    if (m_unloaded)
        return;
    for (QWidget *mark : m_doneMarks)
        mark->show();
    prompter().inform(
        QStringLiteral("Thank You for reporting this error. This goes directly to our "
                       "programmers for diagnosis and repair."));
    unsetCursor();
}

// The request is not kept anywhere. Enabling Send again is the only way to retry, and the
// explanation from the sender is shown to the user.
void frmSendDBUpdate::poSendMail_SendFailed(const QString &explanation)
{
    if (m_unloaded)
        return;
    unsetCursor();
    m_cmdSend->setEnabled(true);
    prompter().inform(QStringLiteral("The report could not be sent. %1").arg(explanation),
                      Prompter::Icon::Warning);
}

void frmSendDBUpdate::done(int result)
{
    // Any way of closing ends up here. Only the first call cleans up. The signals are cut before
    // cancel, so any signal the cancel itself raises is not handled.
    if (!m_unloaded) {
        m_unloaded = true;
        m_poSendMail->disconnect(this);
        m_poSendMail->cancel();
        unsetCursor();
    }
    QDialog::done(result);
}
