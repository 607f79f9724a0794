#include "schedules/servicehelpers.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/rowclaims.h"
#include "core/transaction.h"
#include "schedules/schedulerule.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

const QString kGeneralFunction = QStringLiteral("General Function");

// The words of all eight period letters; readings only ever carry the four meter words.
QString periodWordOf(const QString &period)
{
    static const std::pair<const char *, const char *> words[] = {
        {"D", "Days"}, {"W", "Weeks"}, {"M", "Months"}, {"Y", "Years"}};
    for (const auto &[letter, word] : words) {
        if (period == QLatin1String(letter))
            return QLatin1String(word);
    }
    const QString meterWord = meterWordOfPeriod(period);
    return meterWord.isEmpty() ? period : meterWord;
}

// Labour costs are money: a crew's average is kept to the cent, and an exact half cent rounds
// away from zero. The half is judged on the value's decimals read to nine places, which drops
// the binary noise of the average (10.00 and 10.01 average to 10.004999999999999 in binary, a
// half cent that rounds up to 10.01).
double roundToCents(double value)
{
    if (!std::isfinite(value) || std::abs(value) >= 1e6)
        return std::round(value * 100) / 100;
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, std::abs(value), std::chars_format::fixed, 9);
    const std::string_view digits(text, written.ptr - text);
    const size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    long long cents = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), cents);
    for (size_t i = 0; i < 2; ++i)
        cents = cents * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 2 && fraction[2] >= '5')
        ++cents;
    return std::copysign(double(cents) / 100.0, value);
}

Result<double> crewLaborCost(qint32 crewId)
{
    auto r = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT CAST(Sum(tblEmployee.LaborCost) AS REAL) / "
                       "Count(tblEmployee.EmployeeID) AS Expr1 "
                       "FROM tblEmployee LEFT JOIN tblCrew ON tblEmployee.Crew = tblCrew.CrewID "
                       "WHERE tblCrew.CrewID = ? AND (Inactive = '0' AND IncludeWoList = '1')"),
        {crewId});
    if (!r)
        return r.error();
    return r.value().isNull() ? 0.0 : roundToCents(r.value().toDouble());
}

} // namespace

Result<std::optional<MeterReading>> latestMeterReading(qint32 equipmentId, const QString &meterWord)
{
    auto r = Sql::select(gcnMain.db(),
                         QStringLiteral("SELECT CountValue, ChangeDate FROM tblEquipmentCount "
                                        "WHERE EquipmentID = ? AND CountType = ? "
                                        "ORDER BY ChangeDate DESC, CountValue DESC LIMIT 1"),
                         {equipmentId, meterWord});
    if (!r)
        return r.error();
    const RowSet &rows = r.value();
    if (rows.isEmpty())
        return std::optional<MeterReading>();
    // A reading stamped with a time of day counts by its date.
    return std::optional<MeterReading>(
        MeterReading{qint32(rows.value(0).toLongLong()),
                     QDate::fromString(rows.value(1).toString().left(10), Qt::ISODate)});
}

bool ServiceInWorkOrder(qint32 serviceUsedId)
{
    // Every line of the table counts; posted lines have left it for the history.
    auto r = Sql::selectValue(gcnMain.db(),
                              QStringLiteral("SELECT 1 FROM tblWoServiceUsed "
                                             "WHERE ServiceUsedID = ? LIMIT 1"),
                              {serviceUsedId});
    if (!r) {
        HandleError(QStringLiteral("Services"), QStringLiteral("ServiceInWorkOrder"), r.error());
        return false;
    }
    return !r.value().isNull();
}

qint32 GetEquipmentCount(qint32 equipmentId, const QString &meterWord)
{
    auto latest = latestMeterReading(equipmentId, meterWord);
    if (!latest) {
        HandleError(kGeneralFunction, QStringLiteral("GetEquipmentCount"), latest.error());
        return 0;
    }
    return latest.value() ? latest.value()->value : 0;
}

qint32 GetEquipmentCountByPeriod(qint32 equipmentId, const QString &period)
{
    return GetEquipmentCount(equipmentId, periodWordOf(period));
}

double SetLaborCost(qint32 crewId)
{
    auto cost = crewLaborCost(crewId);
    if (!cost) {
        HandleError(kGeneralFunction, QStringLiteral("SetLaborCost"), cost.error());
        return 0;
    }
    return cost.value();
}

bool ChangeCrew(qint32 equipmentId, const QString &crewNumber, const QString &crewDescription)
{
    // A removed crew (null texts) is recorded with empty texts: Sql binds a null text as "".
    auto r = Sql::execute(gcnMain.db(),
                          QStringLiteral("INSERT INTO tblEquipmentCrewHistory "
                                         "(EquipmentID, CrewNumber, CrewDescription) "
                                         "VALUES (?, ?, ?)"),
                          {equipmentId, crewNumber, crewDescription});
    if (!r) {
        HandleError(kGeneralFunction, QStringLiteral("ChangeCrew"), r.error());
        return false;
    }
    return true;
}

bool ChangeServiceLabourEstimate(const QList<qint32> &crewIds)
{
    const QString procedure = QStringLiteral("ChangeServiceLabourEstimate");
    // Each crew's lines and services at its own rate, all in one change: the rows of every crew
    // are taken together, kind by kind, in the one order of every writer. None is a copy a person
    // saw: the versions are counted up, not tested.
    QString rateOfCrew = QStringLiteral("CASE CrewID");
    QVariantList rates;
    QList<qint64> crews;
    for (const qint32 crewId : crewIds) {
        // A rate that cannot be read must not turn every estimate of the crew into 0.
        auto rate = crewLaborCost(crewId);
        if (!rate) {
            HandleError(kGeneralFunction, procedure, rate.error());
            return false;
        }
        rateOfCrew += QStringLiteral(" WHEN ? THEN ?");
        rates << crewId << rate.value();
        crews << crewId;
    }
    TransactionScope scope;
    Status s = scope.started();
    if (s.ok())
        s = Claims::changeLinesAndServices(
            QStringLiteral("CostEstimate = (LaborEstimate * %1 END), RowVersion = RowVersion + 1")
                .arg(rateOfCrew),
            rates,
            Sql::inList(gcnMain.db(), QStringLiteral("CrewID"), crews));
    if (s.ok())
        s = scope.commit();
    if (!s.ok()) {
        HandleError(kGeneralFunction, procedure, s.error());
        return false;
    }
    return true;
}
