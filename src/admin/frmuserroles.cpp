/*
 * Shows one user's rights as check boxes, grouped onto tabs named in the rights catalogue, and
 * saves them all as one set. The constructor builds the boxes and tabs, reads the stored rights
 * into m_stored and shows them in browse mode 'B'. The first click on any box switches to modified
 * mode 'M', which swaps the initial button frame for Save and Cancel. Cancel shows m_stored again;
 * Save writes every box, then reads the rights back and shows them.
 */
#include "admin/frmuserroles.h"

#include "admin/login.h"
#include "admin/savecancelbuttons.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/groupswap.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("UserRole");

// The order in which a tab lists its boxes: the catalogue's, except that the report of crew
// history stands above the utilization report.
QList<int> displayOrder()
{
    QList<int> order;
    for (int i = 0; i < kUserRightCount; ++i)
        order << i;
    // Only the place on the grid changes: m_boxes and the rights keep their catalogue indices.
    // swapItemsAt needs both indices, so kUserRightCount must be above 14.
    order.swapItemsAt(13, 14);
    return order;
}

// A tab's boxes fill columns of this many from top to bottom.
constexpr int kBoxesPerColumn = 10;

} // namespace

frmUserRoles::frmUserRoles(const QString &userName, QWidget *parent)
    : GuardedDialog(parent)
    , m_userName(userName)
{
    setObjectName(QStringLiteral("frmUserRoles"));
    setWindowTitle(QStringLiteral("User Roles - %1").arg(userName));
    buildControls();
    PrepareForm(this);
    m_mode = QLatin1Char('B');
    RefreshRecordSet();
    focusFirstField(this);
}

void frmUserRoles::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabRoles"));
    for (int i = 0; i < kUserRightCount; ++i) {
        // Each box starts as a child of the dialog; the grid of its tab takes it over in buildTab.
        auto *box = new QCheckBox(QLatin1String(userRightCatalogue()[i].caption), this);
        box->setObjectName(QLatin1String(userRightCatalogue()[i].checkBox));
        connect(box, &QCheckBox::clicked, this, &frmUserRoles::box_Click);
        m_boxes << box;
    }
    QStringList tabs;
    // Tabs come in the order their first right appears in the catalogue; a repeated tab name adds
    // no second page.
    for (const UserRight &right : userRightCatalogue()) {
        if (!tabs.contains(QLatin1String(right.tab)))
            tabs << QLatin1String(right.tab);
    }
    for (const QString &tab : tabs)
        m_tabs->addTab(buildTab(tab), tab);
    layout->addWidget(m_tabs, 1);

    // Save and Return (or Save and Revert) at the bottom right, as on the other dialogs.
    const SaveCancelButtons saveCancel = makeSaveCancelButtons(this);
    m_fraInitialButton = saveCancel.fraInitialButton;
    m_fraSaveCancel = saveCancel.fraSaveCancel;
    layout->addLayout(rightAlignedRow({m_fraInitialButton, m_fraSaveCancel}));

    connect(saveCancel.cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(saveCancel.cmdUpdate, &QPushButton::clicked, this, &frmUserRoles::cmdUpdate_Click);
    connect(saveCancel.cmdCancel, &QPushButton::clicked, this, &frmUserRoles::DisplayData);
}

QWidget *frmUserRoles::buildTab(const QString &tab)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("fra") + tab);
    auto *grid = new QGridLayout(frame);
    int placed = 0;
    for (int index : displayOrder()) {
        if (QLatin1String(userRightCatalogue()[index].tab) != tab)
            continue;
        // Columns fill top to bottom: boxes 0 to 9 of a tab take column 0, and box 12 lands in row
        // 2 of column 1.
        grid->addWidget(m_boxes[index], placed % kBoxesPerColumn, placed / kBoxesPerColumn);
        ++placed;
    }
    // The stretch on the row below the last box keeps short columns at the top of the tab.
    grid->setRowStretch(kBoxesPerColumn, 1);
    return frame;
}

void frmUserRoles::ShowUserRolesDetail(const QString &strUserName)
{
    // The check comes before the window is built, so anyone else never sees the rights.
    if (!isAdministrator()) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    frmUserRoles window(strUserName, QApplication::activeWindow());
    window.exec();
}

void frmUserRoles::RefreshRecordSet()
{
    const auto rights = UserRoles::readRights(m_userName);
    // A failed read shows every box unchecked; the error is reported only after that display.
    m_stored = rights.ok() ? rights.value() : UserRoles::Rights{};
    DisplayData();
    if (!rights)
        HandleError(kModule, QStringLiteral("DisplayData"), rights.error());
}

void frmUserRoles::DisplayData()
{
    for (int i = 0; i < kUserRightCount; ++i)
        m_boxes[i]->setChecked(m_stored[i]);
    // Cancel also comes through here, so it returns the dialog to browse mode.
    m_mode = QLatin1Char('B');
    EnableControls();
}

void frmUserRoles::box_Click()
{
    // Only the first change swaps the frames; later clicks leave the mode alone.
    if (m_mode != QLatin1Char('M')) {
        m_mode = QLatin1Char('M');
        EnableControls();
    }
}

void frmUserRoles::EnableControls()
{
    const bool browsing = m_mode == QLatin1Char('B');
    if (browsing)
        swapShownGroup(m_fraInitialButton, m_fraSaveCancel);
    else
        swapShownGroup(m_fraSaveCancel, m_fraInitialButton);
    EnableCloseButton(browsing);
}

void frmUserRoles::cmdUpdate_Click()
{
    UserRoles::Rights rights{};
    for (int i = 0; i < kUserRightCount; ++i)
        rights[i] = m_boxes[i]->isChecked();
    const Status saved = UserRoles::saveRights(m_userName, rights);
    // After a failed save, the dialog stays in modified mode with the ticks as the user left them.
    if (!saved) {
        HandleError(kModule, QStringLiteral("cmdUpdate_Click"), saved.error());
        return;
    }
    // Reading back makes the boxes show what was actually stored, not what was typed.
    RefreshRecordSet();
}

void frmUserRoles::done(int result)
{
    storeFormGeometry(this);
    // A null QChar is neither 'B' nor 'M' once the dialog is closed.
    m_mode = QChar();
    GuardedDialog::done(result);
}
