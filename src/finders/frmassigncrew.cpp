/*
 * The crew re-assignment dialog: it shows a unit's number, name and current crew, and offers every
 * crew in a combo box. ShowAssignCrewForm builds the window, has Load read the unit, and runs the
 * window modally only when that worked. save writes through assignUnitCrew with the row version
 * Load kept, and every close stores the window's geometry.
 */
#include "finders/frmassigncrew.h"

#include "core/errorhandler.h"
#include "finders/crewassignment.h"
#include "kit/comboloaders.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("Assign Crew");

} // namespace

frmAssignCrew::frmAssignCrew(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAssignCrew"));
    setWindowTitle(QStringLiteral("Assign Crew"));
    QPushButton *cmdUpdate = defaultButton("cmdUpdate", QStringLiteral("&Save"), this);
    QPushButton *cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    m_lblUnitNoData = namedLabel("lblUnitNoData", {}, this);
    m_lblEquipmentNameData = namedLabel("lblEquipmentNameData", {}, this);
    m_lblOldCrewData = namedLabel("lblOldCrewData", {}, this);
    m_cboCrew = new QComboBox(this);
    m_cboCrew->setObjectName(QStringLiteral("cboCrew"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdUpdate);
    buttons->addWidget(cmdExit);
    auto *fields = new QGridLayout;
    fields->addWidget(namedLabel("lblUnitNo", QStringLiteral("Unit No"), this), 0, 0);
    fields->addWidget(m_lblUnitNoData, 0, 1);
    fields->addWidget(namedLabel("lblEquipmentName", QStringLiteral("Name"), this), 1, 0);
    fields->addWidget(m_lblEquipmentNameData, 1, 1);
    fields->addWidget(namedLabel("lblOldCrew", QStringLiteral("Assigned Crew"), this), 2, 0);
    fields->addWidget(m_lblOldCrewData, 2, 1);
    fields->addWidget(namedLabel("lblNewCrew", QStringLiteral("New assigned crew"), this), 3, 0);
    fields->addWidget(m_cboCrew, 3, 1);
    fields->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(fields);
    layout->addStretch();
    resize(320, 200);

    // The crew list is read once, when the window is built. On failure the error is reported and
    // the window still opens, with an empty combo box.
    auto crews = crewChoices();
    if (crews) {
        LoadItemWithIdToCombo(
            m_cboCrew, crews.value(), QStringLiteral("CrewID"), QStringLiteral("CrewText"), true);
    } else {
        HandleError(kModule, QStringLiteral("Form_Load"), crews.error());
    }
    // No crew is preselected, so Save does nothing until the user picks one.
    m_cboCrew->setCurrentIndex(-1);
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { reject(); });
    PrepareForm(this);
    focusFirstField(this);
}

bool frmAssignCrew::Load(qint32 equipmentId)
{
    auto unit = loadUnitCrew(equipmentId);
    if (!unit) {
        HandleError(kModule, QStringLiteral("ShowAssignCrewForm"), unit.error());
        return false;
    }
    // The id, the crew and the row version are kept only after a successful read, so a failed Load
    // leaves the earlier values in place.
    m_equipmentId = equipmentId;
    m_lblUnitNoData->setText(unit.value().unitNo);
    m_lblEquipmentNameData->setText(unit.value().name);
    m_lblOldCrewData->setText(unit.value().crewText);
    m_crewId = unit.value().crewId;
    m_loadedVersion = unit.value().rowVersion;
    return true;
}

void frmAssignCrew::save()
{
    if (m_cboCrew->currentIndex() < 0)
        return; // nothing chosen: nothing to write
    const qint64 chosen = m_cboCrew->currentData().toLongLong();
    // Picking the crew the unit already has closes the window without a write, so no history entry
    // is made for a non-change.
    if (chosen == m_crewId) {
        accept(); // the unit keeps its crew
        return;
    }
    // On failure, already reported by assignUnitCrew, the window stays open for another choice or
    // for Return.
    if (assignUnitCrew(m_equipmentId, chosen, m_loadedVersion))
        accept();
}

void frmAssignCrew::done(int result)
{
    // done runs for accept and reject alike, so the geometry is stored however the window closes.
    storeFormGeometry(this);
    QDialog::done(result);
}

void frmAssignCrew::ShowAssignCrewForm(qint32 equipmentId)
{
    // The window lives on the stack, parented to the active window, and is shown only when the
    // unit could be read.
    frmAssignCrew window(QApplication::activeWindow());
    if (window.Load(equipmentId))
        window.exec();
}
