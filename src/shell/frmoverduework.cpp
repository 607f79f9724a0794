#include "shell/frmoverduework.h"

#include "kit/colorscheme.h"
#include "shell/twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QLabel *headerLabel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    return label;
}

QWidget *listPanel(QLabel *header, const QString &gridName, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    auto *grid = new QTableWidget(panel);
    grid->setObjectName(gridName);
    layout->addWidget(grid);
    return panel;
}
} // namespace

frmOverDueWork::frmOverDueWork(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmOverDueWork"));
    m_picLogoBar = new QWidget(this);
    m_picLogoBar->setObjectName(QStringLiteral("picLogoBar"));
    m_picLogoBar->setFixedHeight(48);

    m_lblOverDueHeader = headerLabel(QStringLiteral(" Equipment with Services Due"), this);
    m_lblOverDueHeader->setObjectName(QStringLiteral("lblOverDueHeader"));
    m_lblReport = headerLabel(QStringLiteral(" Memorized Report"), this);
    m_lblReport->setObjectName(QStringLiteral("lblReport"));

    auto *picWorkorder = listPanel(m_lblOverDueHeader, QStringLiteral("grdWorkorder"), this);
    picWorkorder->setObjectName(QStringLiteral("picWorkorder"));
    auto *picReports = listPanel(m_lblReport, QStringLiteral("grdReport"), this);
    picReports->setObjectName(QStringLiteral("picReports"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(picWorkorder, 3);
    lists->addWidget(picReports, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picLogoBar);
    layout->addLayout(lists, 1);
    ColorOverdueWork(this);
}

int frmOverDueWork::logoBarHeightTwips() const
{
    return Twips::fromPixelsY(m_picLogoBar->height(), this);
}

void frmOverDueWork::LoadData()
{
    // The panes' lists are filled here as the work-order and report screens join the program;
    // listeners learn that the dashboard now shows the database as it is.
    emit dataLoaded();
}
