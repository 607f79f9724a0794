#pragma once

#include <QString>
#include <optional>

// One maintenance service as the services screen hands it to clsServicesManager: a library
// service (tblServices) or a unit's copy (tblServiceUsed). A copy's schedule state (next date and
// count, inactive flag) is not part of the record; the manager takes it separately. The manager
// may give a new library service another ServiceID and JobNo while saving it.
class clsServices
{
public:
    // The row's key: ServiceID of a library service, ServiceUsedID of a unit's copy.
    void setServiceID(qint32 lngServiceID) { m_ServiceID = lngServiceID; }
    qint32 ServiceID() const { return m_ServiceID; }
    // The job number users know the service by; unique among library services.
    void setJobNo(qint32 lngJobNo) { m_JobNo = lngJobNo; }
    qint32 JobNo() const { return m_JobNo; }
    // The service's description.
    void setName(const QString &strName) { m_Name = strName; }
    QString Name() const { return m_Name; }
    // CrewID of the crew that does the work; 0 for none.
    void setCrew(qint32 lngCrew) { m_Crew = lngCrew; }
    qint32 Crew() const { return m_Crew; }
    // CostCenterID; 0 for none.
    void setCostCenter(qint32 lngCostCenter) { m_CostCenter = lngCostCenter; }
    qint32 CostCenter() const { return m_CostCenter; }
    // "1": the service gets a work order of its own; "0": it joins its crew's.
    void setSeparateWorkOrder(const QString &strSeparateWorkOrder)
    {
        m_SeparateWorkOrder = strSeparateWorkOrder;
    }
    QString SeparateWorkOrder() const { return m_SeparateWorkOrder; }
    // Budgeted labour hours.
    void setBudgetedLabor(double dblBudgetedLabor) { m_BudgetedLabor = dblBudgetedLabor; }
    double BudgetedLabor() const { return m_BudgetedLabor; }
    // Budgeted labour cost.
    void setBudgetedCost(double dblBudgetedCost) { m_BudgetedCost = dblBudgetedCost; }
    double BudgetedCost() const { return m_BudgetedCost; }
    // Period letter: D W M Y (calendar), C H K I (meter).
    void setRenewalPeriod(const QString &strRenewalPeriod) { m_RenewalPeriod = strRenewalPeriod; }
    QString RenewalPeriod() const { return m_RenewalPeriod; }
    // Periods between services; for a meter rule the step added to the latest reading.
    void setRenewalInterval(qint32 lngRenewalInterval) { m_RenewalInterval = lngRenewalInterval; }
    qint32 RenewalInterval() const { return m_RenewalInterval; }
    // "W" from work-order completion, "S" from the original scheduled date, "D" don't schedule
    // again.
    void setRenewalBasedOn(const QString &strRenewalBasedOn)
    {
        m_RenewalBasedOn = strRenewalBasedOn;
    }
    QString RenewalBasedOn() const { return m_RenewalBasedOn; }
    // Weekday flags, 0 or 1: the service may fall on that weekday.
    void setSunday(qint16 intSunday) { m_Sunday = intSunday; }
    qint16 Sunday() const { return m_Sunday; }
    void setMonday(qint16 intMonday) { m_Monday = intMonday; }
    qint16 Monday() const { return m_Monday; }
    void setTuesday(qint16 intTuesday) { m_Tuesday = intTuesday; }
    qint16 Tuesday() const { return m_Tuesday; }
    void setWednesday(qint16 intWednesday) { m_Wednesday = intWednesday; }
    qint16 Wednesday() const { return m_Wednesday; }
    void setThursday(qint16 intThursday) { m_Thursday = intThursday; }
    qint16 Thursday() const { return m_Thursday; }
    void setFriday(qint16 intFriday) { m_Friday = intFriday; }
    qint16 Friday() const { return m_Friday; }
    void setSaturday(qint16 intSaturday) { m_Saturday = intSaturday; }
    qint16 Saturday() const { return m_Saturday; }
    // Week-of-the-month flags, 0 or 1 (days 1-7, 8-14, 15-21, 22-28, 29-31).
    void setFirstWeek(qint16 intFirstWeek) { m_FirstWeek = intFirstWeek; }
    qint16 FirstWeek() const { return m_FirstWeek; }
    void setSecondWeek(qint16 intSecondWeek) { m_SecondWeek = intSecondWeek; }
    qint16 SecondWeek() const { return m_SecondWeek; }
    void setThirdWeek(qint16 intThirdWeek) { m_ThirdWeek = intThirdWeek; }
    qint16 ThirdWeek() const { return m_ThirdWeek; }
    void setFourthWeek(qint16 intFourthWeek) { m_FourthWeek = intFourthWeek; }
    qint16 FourthWeek() const { return m_FourthWeek; }
    void setLastWeek(qint16 intLastWeek) { m_LastWeek = intLastWeek; }
    qint16 LastWeek() const { return m_LastWeek; }
    // 1: the rule uses the days DOM1 to DOM5 instead of the weekday, week and month flags.
    void setDayOfMonth(qint16 intDOM) { m_DayOfMonth = intDOM; }
    qint16 DayOfMonth() const { return m_DayOfMonth; }
    // Days of the month 1 to 31 of a day-of-month rule; 0 for an empty slot.
    void setDOM1(qint16 intDOM1) { m_DOM1 = intDOM1; }
    qint16 DOM1() const { return m_DOM1; }
    void setDOM2(qint16 intDOM2) { m_DOM2 = intDOM2; }
    qint16 DOM2() const { return m_DOM2; }
    void setDOM3(qint16 intDOM3) { m_DOM3 = intDOM3; }
    qint16 DOM3() const { return m_DOM3; }
    void setDOM4(qint16 intDOM4) { m_DOM4 = intDOM4; }
    qint16 DOM4() const { return m_DOM4; }
    void setDOM5(qint16 intDOM5) { m_DOM5 = intDOM5; }
    qint16 DOM5() const { return m_DOM5; }
    // Month flags, 0 or 1: the service may fall in that month.
    void setJanuary(qint16 intJanuary) { m_January = intJanuary; }
    qint16 January() const { return m_January; }
    void setFebruary(qint16 intFebruary) { m_February = intFebruary; }
    qint16 February() const { return m_February; }
    void setMarch(qint16 intMarch) { m_March = intMarch; }
    qint16 March() const { return m_March; }
    void setApril(qint16 intApril) { m_April = intApril; }
    qint16 April() const { return m_April; }
    void setMay(qint16 intMay) { m_May = intMay; }
    qint16 May() const { return m_May; }
    void setJune(qint16 intJune) { m_June = intJune; }
    qint16 June() const { return m_June; }
    void setJuly(qint16 intJuly) { m_July = intJuly; }
    qint16 July() const { return m_July; }
    void setAugust(qint16 intAugust) { m_August = intAugust; }
    qint16 August() const { return m_August; }
    void setSeptember(qint16 intSeptember) { m_September = intSeptember; }
    qint16 September() const { return m_September; }
    void setOctober(qint16 intOctober) { m_October = intOctober; }
    qint16 October() const { return m_October; }
    void setNovember(qint16 intNovember) { m_November = intNovember; }
    qint16 November() const { return m_November; }
    void setDecember(qint16 intDecember) { m_December = intDecember; }
    qint16 December() const { return m_December; }
    void setNotes(const QString &strNotes) { m_Notes = strNotes; }
    QString Notes() const { return m_Notes; }

    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a record not read from its row.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_ServiceID = 0;
    qint32 m_JobNo = 0;
    QString m_Name;
    qint32 m_Crew = 0;
    qint32 m_CostCenter = 0;
    QString m_SeparateWorkOrder;
    double m_BudgetedLabor = 0.0;
    double m_BudgetedCost = 0.0;
    QString m_RenewalPeriod;
    qint32 m_RenewalInterval = 0;
    QString m_RenewalBasedOn;
    qint16 m_Sunday = 0;
    qint16 m_Monday = 0;
    qint16 m_Tuesday = 0;
    qint16 m_Wednesday = 0;
    qint16 m_Thursday = 0;
    qint16 m_Friday = 0;
    qint16 m_Saturday = 0;
    qint16 m_FirstWeek = 0;
    qint16 m_SecondWeek = 0;
    qint16 m_ThirdWeek = 0;
    qint16 m_FourthWeek = 0;
    qint16 m_LastWeek = 0;
    qint16 m_DayOfMonth = 0;
    qint16 m_DOM1 = 0;
    qint16 m_DOM2 = 0;
    qint16 m_DOM3 = 0;
    qint16 m_DOM4 = 0;
    qint16 m_DOM5 = 0;
    qint16 m_January = 0;
    qint16 m_February = 0;
    qint16 m_March = 0;
    qint16 m_April = 0;
    qint16 m_May = 0;
    qint16 m_June = 0;
    qint16 m_July = 0;
    qint16 m_August = 0;
    qint16 m_September = 0;
    qint16 m_October = 0;
    qint16 m_November = 0;
    qint16 m_December = 0;
    QString m_Notes;
    std::optional<qint64> m_RowVersion;
};
