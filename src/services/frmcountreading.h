#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "Count Reading": asks for the reading at which a unit's meter service was last performed, when
// the unit has no reading of that meter yet. The user may correct the service's meter here.
class frmCountReading : public QDialog
{
    Q_OBJECT

public:
    explicit frmCountReading(QWidget *parent = nullptr);

    // Shows the dialog modally for the service (its ServiceUsedID) of the unit and its meter
    // word. True when a reading was saved; CountType then holds the meter it was saved under.
    static bool ShowCountReadingForService(qint32 lngEquipmentID,
                                           qint32 lngServiceID,
                                           const QString &ServiceName,
                                           QString &CountType);

    // Sets the dialog up for one service, as the entry above does before showing it.
    void prepareForService(qint32 equipmentId,
                           qint32 serviceUsedId,
                           const QString &serviceName,
                           const QString &countType);
    bool saved() const { return m_saved; }
    QString countType() const { return m_countType; }

private:
    void cmdUpdate_Click();
    // Stores the reading; false after a reported failure, the dialog then stays open.
    bool AddCount();

    QLabel *m_lblmsg;
    QLabel *m_lblServiceNameData;
    QComboBox *m_cboCountType;
    QDateEdit *m_datCountdate;
    QLineEdit *m_txtCountValue;
    QPushButton *m_cmdUpdate;
    QPushButton *m_cmdExit;

    qint32 m_equipmentId = 0;
    qint32 m_serviceUsedId = 0;
    QString m_countType;
    bool m_saved = false;
    bool m_typeChanged = false;
};
