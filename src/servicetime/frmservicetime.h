#pragma once

#include "servicetime/servicetime.h"

#include <QDialog>
#include <QLineEdit>

class QPushButton;
class QSpinBox;

// A time of day as the user types it (ServiceTime::normalise says what it takes), letters in
// upper case. Every key typed is kept: the text is judged when the box is left, never a key at
// a time.
class TimeBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeBox(QWidget *parent = nullptr);
};

// Whole hours and minutes that the user cannot type into.
class HoursBox : public QWidget
{
    Q_OBJECT
public:
    explicit HoursBox(QWidget *parent = nullptr);
    ServiceTime::WorkHours hours() const;
    void setHours(const ServiceTime::WorkHours &hours);

private:
    QSpinBox *m_hours = nullptr;
    QSpinBox *m_minutes = nullptr;
};

// The service-time dialog: the start and end time of one service line, the work hours between
// them and, on Save, the labour cost at the rate of the line's crew, written into the line's
// row. A box is normalised when it is left (ServiceTime::leave); leaving it with no time is
// refused (ServiceTime::kNoTimeMessage), the text kept and selected. Save with both boxes
// showing what load() put in them (never changed, or changed back) closes without writing: the
// dialog's result is Accepted only when the row was written.
class frmServiceTime : public QDialog
{
    Q_OBJECT
public:
    explicit frmServiceTime(QWidget *parent = nullptr);

    // Fills the boxes from the row's "HH:mm" texts ("00:00" for an empty one), the focus in the
    // start box with its whole text selected, so that what is typed first replaces it; false
    // after a text that is no time (reported). `loaded` is the version the open line was read
    // at: Save writes only over it.
    bool load(qint64 key,
              const QString &start,
              const QString &end,
              const QString &hours,
              ServiceTime::Table table,
              std::optional<qint64> loaded = std::nullopt);
    ServiceTime::Times times() const;

    void done(int result) override;

private:
    bool boxLeft(ServiceTime::Box box);
    bool boxesChanged() const;
    void saveClicked();

    qint64 m_key = 0;
    ServiceTime::Table m_table = ServiceTime::Table::WorkOrderLine;
    std::optional<qint64> m_loaded;
    // The boxes as load() filled them.
    ServiceTime::Times m_read;
    TimeBox *m_timeStart = nullptr;
    TimeBox *m_timeEnd = nullptr;
    HoursBox *m_datWorkhrs = nullptr;
    QPushButton *m_cmdUpdate = nullptr;
    QPushButton *m_cmdExit = nullptr;
};

// Opens the dialog modally for a row of an open work order's lines (by NServiceUsedID, with the
// version the line was read at) or of the service history (by ServiceUsedID); the caller reads
// the row again afterwards.
void ShowServiceTimeForm(qint64 key,
                         const QString &start,
                         const QString &end,
                         const QString &hours,
                         ServiceTime::Table table = ServiceTime::Table::WorkOrderLine,
                         std::optional<qint64> loaded = std::nullopt);
