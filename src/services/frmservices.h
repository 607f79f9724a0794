#pragma once

#include "masterdata/recordscreen.h"
#include "services/servicerecords.h"

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ServicePartsGrid;

// The service screen: one library service or one unit's copy of a service over the record
// machine (form variant, without navigation, Add or Delete), its schedule rule with the
// controls that the rule leaves live, and for a unit's copy the next date or count.
class frmServices : public RecordScreen
{
    Q_OBJECT

public:
    // A library service (tblServices) or a unit's copy (tblServiceUsed).
    frmServices(bool unitsCopy, QWidget *parent = nullptr);
    ~frmServices() override;

    // A library service: mode "A" adds one, any other mode shows the service of the id. The id
    // comes back as the service shown when the window closed (the key a new service got).
    static void ShowServicesDetail(const QString &strMode, qint32 &lngID);
    static void ShowServicesDetail(const QString &strMode);
    // A unit's copy of the id.
    static void ShowServiceUsedDetail(qint32 &lngID);

    // What the entries do before showing the window: mode "A" starts a new library service,
    // any other mode shows the row of the id.
    void LoadService(const QString &strMode, qint32 lngID);

    // Reloads the crew list ("CREW") or the cost-centre list ("COSTCENTER"), any letter case,
    // keeping the item shown while the list has it; the mode stays.
    void RefreshCombo(const QString &strLookupName);

    // The key of the row shown (0 before one is saved or shown).
    qint32 shownKey() const { return m_target->key; }

protected:
    void fieldsShown() override;
    void controlsShown(const RecordControls &controls) override;

private:
    frmServices(std::shared_ptr<Services::Target> target, QWidget *parent);
    void createControls();
    void bindHelp();
    QWidget *createRuleArea();
    QWidget *createPartsArea();
    QWidget *createPatternArea();
    QWidget *createNextArea();
    void loadLists();
    bool jobNoLeft(QLineEdit *jobNo);
    bool nameLeft(QLineEdit *name);
    LookupMap fillDays(const QString &list, const LookupMap &days);
    void userSets(const RecordValues &values);
    void periodChosen();
    void priceLabor();
    void showLaborRate();
    void dayOfMonthTicked();
    void basisChosen(const QString &letter);
    void patternButtonClicked(Services::Group group);
    void clearDays();
    void EnableLogicControl(const RecordControls &controls);
    void SetCaption(Services::Group group);
    bool AllCheck(Services::Group group) const;

    std::shared_ptr<Services::Target> m_target;
    RecordValues m_shownValues;
    QLabel *m_jobNoData = nullptr;
    QWidget *m_arrows = nullptr;
    QRadioButton *m_fromCompletion = nullptr;
    QRadioButton *m_fromScheduled = nullptr;
    QRadioButton *m_dontScheduleAgain = nullptr;
    QPushButton *m_groupButtons[3] = {};
    QPushButton *m_clearAll = nullptr;
    QLabel *m_nextLabel = nullptr;
    QFrame *m_countFrame = nullptr;
    QWidget *m_nextDate = nullptr;
    QLabel *m_lastScheduled = nullptr;
    QLabel *m_lastPerformed = nullptr;
    QLabel *m_laborRate = nullptr;
    QString m_rateCrew; // the crew whose rate m_laborRate shows
    ServicePartsGrid *m_parts = nullptr;
    int m_editsRefusedSeen = 0; // the machine's refused commits the parts were read again after
};
