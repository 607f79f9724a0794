#pragma once

#include <QDate>
#include <QDialog>

class OptionalDateEdit;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// "Count Reading": one meter reading of a unit. The ordinary entry shows the latest reading of
// the chosen meter and refuses a reading that goes back in date or value; the service entry asks
// for the reading at which a unit's meter service was last performed, when the unit has no
// reading of that meter yet, and lets the user correct the service's meter.
class frmCountReading : public QDialog
{
    Q_OBJECT

public:
    explicit frmCountReading(QWidget *parent = nullptr);

    // Shows the dialog modally for a reading of the unit's meter (empty: "Counts").
    static void ShowCountReadingForm(qint32 lngEquipmentID, const QString &CountType);

    // Shows the dialog modally for the service (its ServiceUsedID) of the unit and its meter
    // word. True when a reading was saved; CountType then holds the meter it was saved under.
    static bool ShowCountReadingForService(qint32 lngEquipmentID,
                                           qint32 lngServiceID,
                                           const QString &ServiceName,
                                           QString &CountType);

    // Sets the dialog up as the entries above do before showing it.
    void prepareForReading(qint32 equipmentId, const QString &countType);
    void prepareForService(qint32 equipmentId,
                           qint32 serviceUsedId,
                           const QString &serviceName,
                           const QString &countType);
    bool saved() const { return m_saved; }
    QString countType() const { return m_countType; }

    // Shows the latest reading of the chosen meter and sets the date to today.
    void RefreshCountForm();

    void done(int result) override;

private:
    void showLatest(bool shown);
    void dateChanged(const QDate &date);
    void cmdUpdate_Click();
    void refuseCount(const QString &message);
    // Stores the reading; false after a reported failure, the dialog then stays open.
    bool AddCount();

    QLabel *m_lblmsg;
    QLabel *m_lblServiceNameData;
    QComboBox *m_cboCountType;
    OptionalDateEdit *m_datCountdate;
    QLineEdit *m_txtCountValue;
    QLabel *m_lblLastCountDateData;
    QLabel *m_lblLastCountValueData;
    QPushButton *m_cmdUpdate;
    QPushButton *m_cmdExit;
    QFormLayout *m_fields;

    qint32 m_equipmentId = 0;
    qint32 m_serviceUsedId = 0;
    QString m_countType;
    // The latest reading while it is shown (the ordinary entry); its checks apply then.
    bool m_latestShown = false;
    QDate m_latestDate;
    qint32 m_latestValue = 0;
    bool m_settling = false;
    bool m_saved = false;
    bool m_typeChanged = false;
};
