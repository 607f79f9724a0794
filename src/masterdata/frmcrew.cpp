/*
 * Builds the crew screen: a grid of crews beside a crew number box and a description box. The crew
 * source and writer stand behind it in the grid variant of the record machine, and the number box
 * admits only digits.
 */
#include "masterdata/frmcrew.h"

#include "kit/datagrid.h"
#include "kit/keyevents.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "masterdata/crewrecords.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

frmCrew::frmCrew(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Grid,
                   std::make_unique<CrewSource>(),
                   std::make_unique<CrewWriter>(),
                   parent)
    , m_grdcrew(new DataGrid(this))
    , m_txtCrewNumber(new QLineEdit(this))
    , m_txtDescription(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmCrew"));
    setWindowTitle(QStringLiteral("Crew"));
    resize(620, 320);

    m_grdcrew->setObjectName(QStringLiteral("grdcrew"));
    m_txtCrewNumber->setObjectName(QStringLiteral("txtCrewNumber"));
    // Digits, typed or pasted; what else is typed is refused with a word.
    installKeyFilter(m_txtCrewNumber, QStringLiteral("INT"));
    // Nine digits allow at most 999,999,999, which stays within a 32-bit int.
    limitTyping(m_txtCrewNumber, 9);
    m_txtDescription->setObjectName(QStringLiteral("txtDescription"));
    limitTyping(m_txtDescription, 35);

    auto *number = new QLabel(QStringLiteral("Crew Number"), this);
    number->setObjectName(QStringLiteral("lblCrewNumber"));
    auto *description = new QLabel(QStringLiteral("Description"), this);
    description->setObjectName(QStringLiteral("lblDescription"));

    auto *fields = new QFormLayout;
    fields->addRow(number, m_txtCrewNumber);
    fields->addRow(description, m_txtDescription);
    layOutGridScreen(m_grdcrew, fields);

    // The grid shows the number and the description. The boxes are bound under the names the crew
    // records read, txtCrewNumber and txtDescription.
    bindGrid(m_grdcrew, {QStringLiteral("CrewNumber"), QStringLiteral("Description")});
    bindField(QStringLiteral("txtCrewNumber"), m_txtCrewNumber);
    bindField(QStringLiteral("txtDescription"), m_txtDescription);
    // Runs last, once every child widget and binding exists.
    PrepareForm(this);
}
