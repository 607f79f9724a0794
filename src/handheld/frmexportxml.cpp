/*
 * Runs the handheld export behind a small progress dialog paced by a one-second timer. The
 * constructor sets a wait pointer and starts the timer; a tick at step 1 shows the first check
 * mark, one at step 2 shows the second, and the next runs the export and shows the last mark and
 * "Done". The tick after that closes the dialog. restorePointer undoes the wait pointer once,
 * whichever path ends first.
 */
#include "handheld/frmexportxml.h"

#include "core/errorhandler.h"
#include "core/prompter.h"
#include "handheld/handheldexport.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

namespace {

const QString kModule = QStringLiteral("frmExportXml");

} // namespace

frmExportXML::frmExportXML(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportXML"));
    setWindowTitle(QStringLiteral("Export to XML"));
    buildControls();
    PrepareForm(this);
    // m_pointerBusy records the override, so each call to restorePointer pops it at most once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pointerBusy = true;
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &frmExportXML::Timer1_Timer);
    m_timer->start();
}

frmExportXML::~frmExportXML()
{
    restorePointer();
}

void frmExportXML::ShowExportXmlDetails()
{
    // A modal dialog on the stack, owned by the active window; exec returns once the last tick
    // accepts.
    frmExportXML screen(QApplication::activeWindow());
    screen.exec();
}

void frmExportXML::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 24, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image4"));
    picture->setPixmap(programIcon().pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    // The picture spans rows 0 to 3 in column 0, the check marks take column 1 and the texts
    // column 2, which alone stretches.
    grid->addWidget(picture, 0, 0, 4, 1);
    const QPixmap check = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
    const struct
    {
        const char *name;
        QString text;
    } rows[] = {{"lblCheckData", QStringLiteral("Querying Harvenlode Data")},
                {"lblGenerating_XML", QStringLiteral("Generating XML")},
                {"lblExporting", QStringLiteral("Exporting Harvenlode Data")}};
    for (int i = 0; i < 3; ++i) {
        m_image[i] = new QLabel(this);
        // The check marks are named Image1 to Image3; the picture is Image4.
        m_image[i]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        m_image[i]->setPixmap(check);
        m_image[i]->setFixedSize(16, 16);
        // The mark's place is kept while it is hidden, so the rows do not move.
        QSizePolicy keep = m_image[i]->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_image[i]->setSizePolicy(keep);
        m_image[i]->hide();
        auto *label = new QLabel(rows[i].text, this);
        label->setObjectName(QLatin1String(rows[i].name));
        grid->addWidget(m_image[i], i, 1);
        grid->addWidget(label, i, 2);
    }
    m_lblDone = new QLabel(QStringLiteral("Done"), this);
    m_lblDone->setObjectName(QStringLiteral("lblDone"));
    QSizePolicy keep = m_lblDone->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_lblDone->setSizePolicy(keep);
    m_lblDone->hide();
    grid->addWidget(m_lblDone, 3, 2);
    grid->setColumnStretch(2, 1);
    setMinimumWidth(320);
}

void frmExportXML::Timer1_Timer()
{
    if (m_step == 1) {
        m_image[0]->show();
        m_step = 2;
    } else if (m_step == 2) {
        m_image[1]->show();
        m_step = 3;
    } else if (m_finished) {
        m_timer->stop();
        restorePointer();
        accept();
    } else {
        runExport();
    }
}

void frmExportXML::runExport()
{
    // The timer is stopped first, so no tick runs while the export or its messages are in
    // progress.
    m_timer->stop();
    ++m_exportRuns;
    const HandheldExport::Run run = HandheldExport::exportFile();
    // The pointer is restored before any message, so the message box shows the normal pointer.
    restorePointer();
    switch (run.outcome) {
    case HandheldExport::Outcome::Written:
        prompter().inform(HandheldExport::successMessage(), Prompter::Icon::Information);
        break;
    case HandheldExport::Outcome::NothingToExport:
        prompter().inform(QLatin1String(HandheldExport::kNothingToExportMessage),
                          Prompter::Icon::Information);
        break;
    case HandheldExport::Outcome::NotWritten:
        prompter().inform(run.error.description +
                              QStringLiteral("\n\nThe handheld data was not exported. Check that "
                                             "this file and its folder can be written (not "
                                             "read-only, not open in another program), then "
                                             "export again."),
                          Prompter::Icon::Warning);
        break;
    case HandheldExport::Outcome::Failed:
        HandleError(kModule, QStringLiteral("GenrateXML"), run.error);
        break;
    }
    // The last mark and "Done" are shown whatever the outcome, failures included.
    m_image[2]->show();
    m_lblDone->show();
    m_finished = true;
    // Restarted so that the next tick, with m_finished set, closes the dialog.
    m_timer->start();
}

void frmExportXML::restorePointer()
{
    // Called from runExport, from the final tick and from the destructor; the flag makes every
    // call after the first do nothing.
    if (m_pointerBusy) {
        QApplication::restoreOverrideCursor();
        m_pointerBusy = false;
    }
}
