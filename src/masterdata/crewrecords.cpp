#include "masterdata/crewrecords.h"

#include "core/errorhandler.h"
#include "core/tableaccess.h"
#include "records/managersupport.h"

namespace {
const QString kCrewNumber = QStringLiteral("txtCrewNumber");
const QString kDescription = QStringLiteral("txtDescription");
const QString kTable = QStringLiteral("tblCrew");
} // namespace

QString CrewSource::keyColumn() const
{
    return QStringLiteral("CrewID");
}

QList<RecordField> CrewSource::fields() const
{
    return {{kCrewNumber,
             QStringLiteral("CrewNumber"),
             RecordField::Kind::Text,
             QStringLiteral("Crew Number ")},
            {kDescription,
             QStringLiteral("Description"),
             RecordField::Kind::Text,
             QStringLiteral("Description ")}};
}

RowSet CrewSource::readRows()
{
    return GetTableInfoWithIndicator(kTable, QStringLiteral("CrewID"));
}

QString CrewWriter::renameField() const
{
    return kCrewNumber;
}

std::optional<QString> CrewWriter::CanDelete(const QVariant &key)
{
    return m_manager.CanDeleteCrew(key.toInt());
}

namespace {

// The typed crew number when it is a number other than the one shown.
std::optional<qint64> changedNumber(const RecordValues &typed, const RecordValues &shown)
{
    const QString number = typed.value(kCrewNumber).trimmed();
    if (shown.value(kCrewNumber).trimmed().compare(number, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    bool isNumber = false;
    const qint64 value = number.toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt; // the manager refuses it as a type mismatch
    return value;
}

} // namespace

bool CrewWriter::holdUniqueValues(const RecordValues &typed,
                                  std::unique_ptr<TransactionScope> &held)
{
    // On SQLite the manager's statement holds the crews' file while it tests the number (a
    // transaction on the crews' connection would wait for the data file's edit as well).
    const std::optional<qint64> number = changedNumber(typed, shownValues());
    if (!number || !Sql::isServer(gcnIndicator.db()))
        return true;
    held = std::make_unique<TransactionScope>(gcnIndicator);
    Status s = held->started();
    if (s)
        s = ManagerSupport::holdNumber(
            gcnIndicator.db(), kTable, QStringLiteral("CrewNumber"), QString::number(*number));
    if (s)
        return true;
    held.reset();
    HandleError(QStringLiteral("clsCrewManager"), QStringLiteral("SaveRecord"), s.error());
    return false;
}

std::optional<RecordOutcome>
CrewWriter::duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &)
{
    const std::optional<qint64> value = changedNumber(typed, shown);
    if (!value)
        return std::nullopt;
    // Read through the connection the crews are written on: a transaction open on the data
    // connection may still see the crews as they were when it began.
    const RowSet taken =
        GetTableInfoWithIndicator(kTable, {}, QStringLiteral("CrewNumber = ?"), {*value});
    if (!taken.isOpen())
        return RecordOutcome{}; // reported; nothing is saved
    if (taken.isEmpty())
        return std::nullopt;
    RecordOutcome refusal;
    refusal.messages << RecordMessage{QStringLiteral(
        "Crew Number you specified already exists. Please enter a different Crew Number.")};
    refusal.focusField = kCrewNumber;
    return refusal;
}

clsCrew CrewWriter::SetObjectValues(const RecordValues &typed, const QVariant &key)
{
    clsCrew record;
    record.setCrewID(key.toInt());
    record.setCrewNumber(typed.value(kCrewNumber).trimmed());
    record.setDescription(typed.value(kDescription).trimmed());
    return record;
}

std::optional<QVariant>
CrewWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    clsCrew record = SetObjectValues(typed, key);
    record.setRowVersion(loadedVersion());
    if (!m_manager.SaveRecord(record, modeLetter(mode)))
        return std::nullopt;
    // After an insert the screen goes back to its first row; the new crew is listed last.
    return mode == RecordMode::Add ? QVariant() : key;
}

bool CrewWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}
