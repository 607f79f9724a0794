/*
 * Shows the text of TablesImport::logFilePath() in a read-only, unwrapped text box, with a Return
 * button that accepts the dialog. The text is loaded once, in the constructor, so a viewer that
 * stays open does not pick up a log written later.
 */
#include "handheld/frmtmlog.h"

#include "handheld/tablesimport.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmTM_Log::frmTM_Log(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTM_Log"));
    setWindowTitle(QStringLiteral("Log File"));
    auto *layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setReadOnly(true);
    // With no wrapping and both scroll bars always shown, each log line stays on one screen line.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Verdana"), 9);
    font.setStyleHint(QFont::SansSerif);
    m_text->setFont(font);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, QColor(224, 224, 224));
    m_text->setPalette(palette);
    m_text->setMinimumSize(470, 287);
    layout->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *exit = new QPushButton(QStringLiteral("&Return"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    exit->setMinimumSize(60, 41);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    PrepareForm(this);
    ShowData();
}

void frmTM_Log::ShowTM_LogDetails()
{
    frmTM_Log viewer(QApplication::activeWindow());
    viewer.exec();
}

QString frmTM_Log::shownText() const
{
    return m_text->toPlainText();
}

void frmTM_Log::ShowData()
{
    QFile file(TablesImport::logFilePath());
    // A log that does not exist or cannot be opened leaves the box empty; at most the first 16 MiB
    // are read and decoded as UTF-8.
    if (file.open(QIODevice::ReadOnly))
        m_text->setPlainText(QString::fromUtf8(file.read(16 * 1024 * 1024)));
}
