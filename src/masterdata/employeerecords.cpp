/*
 * Turns the employee screen's values into employee records, writes them through the employee
 * manager, and describes the screen's columns. A save passes first through validate, which asks
 * once whether to recompute labour estimates when the crew or labour cost changed. SaveRecord then
 * builds the record and hands it to saveInOneTransaction, which saves, recomputes the services of
 * the new and old crew if asked, and commits, so a failing step leaves nothing written. The labour
 * question's text is also the key under which its answer is looked up.
 */
#include "masterdata/employeerecords.h"

#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "core/transaction.h"
#include "schedules/servicehelpers.h"

namespace {

// Binding names of the fields that the duplicate test and the labour comparison read.
const QString kNumber = QStringLiteral("txtEmployeeId");
const QString kCrew = QStringLiteral("cboCrew");
const QString kLaborCost = QStringLiteral("txtLaborCost");

// This text is both what is shown and the key that answeredYes and answeredNo look the answer up
// by, so validate and SaveRecord must use this same string.
const QString kLabourQuestion = QStringLiteral("Do you want to update all the labor costs in every "
                                               "service that this employee is assigned to?");
const QString kLabourFailed = QStringLiteral("Problem in changing Service Total Labor cost.");
const QString kTaken = QStringLiteral("Employee Number you specified already exists. Please "
                                      "enter a different Employee Number.");

// Reads a field by a plain literal name, so SetObjectValues can pass the binding names as written.
QString value(const RecordValues &typed, const char *field)
{
    return typed.value(QLatin1String(field));
}

} // namespace

QString EmployeeSource::keyColumn() const
{
    return QStringLiteral("EmployeeID");
}

// The list is built once, in a function-local static, and a copy is returned on each call. Each
// row gives the field, its column and its kind. A label text is given only for the employee number
// and the first name, and each of the three phone boxes gets the message shown for an incomplete
// number.
QList<RecordField> EmployeeSource::fields() const
{
    using Kind = RecordField::Kind;
    // The country comes before the state: showing a country fills the list of its states.
    static const QList<RecordField> fields = {
        {"txtEmployeeId", "EmployeeID", Kind::Text, "Employee Number ", {}},
        {"txtFirstName", "FirstName", Kind::Text, "Employee's first name ", {}},
        {"txtLastName", "LastName", Kind::Text, {}, {}},
        {"txtInitialName", "InitialName", Kind::Text, {}, {}},
        {"cboGender", "Gender", Kind::Lookup, {}, {}},
        {"datBirthDate", "BirthDate", Kind::OptionalDate, {}, {}},
        {"txtAddress", "Address", Kind::Text, {}, {}},
        {"cboCountry", "Country", Kind::Lookup, {}, {}},
        {"cboState", "State", Kind::Lookup, {}, {}},
        {"txtCity", "City", Kind::Text, {}, {}},
        {"txtZip", "Zip", Kind::Text, {}, {}},
        {"txtPhone", "Phone", Kind::Phone, {}, "Invalid phone No"},
        {"txtCellPhone", "CellPhone", Kind::Phone, {}, "Invalid cell phone No"},
        {"txtEmail", "Email", Kind::Text, {}, {}},
        {"txtPager", "Pager", Kind::Phone, {}, "Invalid pager no"},
        {"txtSS", "SS", Kind::Text, {}, {}},
        {"txtLicenseNo", "LicenseNo", Kind::Text, {}, {}},
        {"cboSite", "Site", Kind::Lookup, {}, {}},
        {"txtSkills", "Skills", Kind::Text, {}, {}},
        {"cboCrew", "Crew", Kind::Lookup, {}, {}},
        {"cboPosition", "EmpPosition", Kind::Lookup, {}, {}},
        {"txtLaborCost", "LaborCost", Kind::Money, {}, {}},
        {"txtLaborRate", "LaborRate", Kind::Money, {}, {}},
        {"chkInactive", "Inactive", Kind::Flag, {}, {}},
        {"chkIncludeWoList", "IncludeWoList", Kind::Flag, {}, {}},
    };
    return fields;
}

RowSet EmployeeSource::readRows()
{
    // Rows come from the manager's own query rather than from a direct table read.
    return clsEmployee_Manager().getEmployeeInfo();
}

// Every key gets the same answer, an engaged result holding an empty text; the key is never read.
std::optional<QString> EmployeeWriter::CanDelete(const QVariant &)
{
    return QString();
}

std::optional<RecordOutcome>
EmployeeWriter::duplicate(const RecordValues &typed, const RecordValues &, const QVariant &key)
{
    const KeyTest test = IsDuplicate(QStringLiteral("tblEmployee"),
                                     QStringLiteral("EmployeeID"),
                                     key,
                                     typed.value(kNumber),
                                     false);
    // Free lets the save go on. Any other result refuses it and puts the focus on the number box.
    if (test == KeyTest::Free)
        return std::nullopt;
    RecordOutcome refusal;
    // Only Taken adds a message; any other non-free result refuses with the focus alone.
    if (test == KeyTest::Taken)
        refusal.messages << RecordMessage{kTaken};
    refusal.focusField = kNumber;
    return refusal;
}

// The recomputation is asked before the save's transaction begins: the question waits for a
// person, and every other workstation's write would wait with it.
std::optional<RecordCheck>
EmployeeWriter::validate(RecordMode, const RecordValues &typed, const QStringList &)
{
    // Nothing is asked when crew and cost are as shown, or when the question already has an answer
    // either way, so the check comes up once and not again after it is answered.
    if (!labourChanged(typed, shownValues()) || answeredYes(kLabourQuestion) ||
        answeredNo(kLabourQuestion))
        return std::nullopt;
    RecordCheck check;
    check.message = RecordMessage{kLabourQuestion, Prompter::Icon::Question};
    check.question = true;
    // SaveRecord looks only for a Yes, so after a No the employee is saved without any
    // recomputation.
    check.noGoesOn = true;
    return check;
}

clsEmployee EmployeeWriter::SetObjectValues(const RecordValues &typed, const QString &oldNumber)
{
    clsEmployee e;
    e.setPrEmployeeOldID(oldNumber);
    e.setPrEmployeeID(value(typed, "txtEmployeeId"));
    e.setPrFirstName(value(typed, "txtFirstName"));
    e.setPrLastName(value(typed, "txtLastName"));
    e.setPrInitialName(value(typed, "txtInitialName"));
    e.setPrGender(value(typed, "cboGender"));
    // An empty or non-ISO text parses to an invalid QDate, which is how a missing birth date
    // reaches the record.
    e.setPrBirthDate(QDate::fromString(value(typed, "datBirthDate"), Qt::ISODate));
    e.setPrAddress(value(typed, "txtAddress"));
    e.setPrCity(value(typed, "txtCity"));
    e.setPrState(value(typed, "cboState"));
    e.setPrCountry(value(typed, "cboCountry"));
    e.setPrZip(value(typed, "txtZip"));
    e.setPrPhone(value(typed, "txtPhone"));
    e.setPrCellPhone(value(typed, "txtCellPhone"));
    e.setPrEmail(value(typed, "txtEmail"));
    e.setPrPager(value(typed, "txtPager"));
    e.setPrSS(value(typed, "txtSS"));
    e.setPrLicenseNo(value(typed, "txtLicenseNo"));
    // Lookup ids arrive as text; a blank or non-numeric value becomes 0.
    e.setPrSite(value(typed, "cboSite").toInt());
    e.setPrSkills(value(typed, "txtSkills"));
    e.setPrCrew(value(typed, "cboCrew").toInt());
    e.setPrPosition(value(typed, "cboPosition"));
    e.setPrLaborCost(value(typed, "txtLaborCost").toDouble());
    e.setPrLaborRate(value(typed, "txtLaborRate").toDouble());
    e.setPrInactive(value(typed, "chkInactive"));
    e.setPrIncludeWoList(value(typed, "chkIncludeWoList"));
    return e;
}

bool EmployeeWriter::labourChanged(const RecordValues &typed, const RecordValues &shown)
{
    // Crew ids compare as integers and labour costs in whole cents. 12.30 against 12.3 gives 1230
    // both times, so there is no change; 12.31 gives 1231 and counts as a change.
    return typed.value(kCrew).toInt() != shown.value(kCrew).toInt() ||
           qRound64(typed.value(kLaborCost).toDouble() * 100) !=
               qRound64(shown.value(kLaborCost).toDouble() * 100);
}

std::optional<QVariant>
EmployeeWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    // The screen's current key is the employee number before the edit, and it goes in as the old
    // number.
    clsEmployee e = SetObjectValues(typed, key.toString());
    e.setRowVersion(loadedVersion());
    // A recomputation needs both a real change and a Yes given during validate.
    const bool recompute = labourChanged(typed, shownValues()) && answeredYes(kLabourQuestion);
    switch (saveInOneTransaction(e, mode, recompute)) {
    case Saved::Yes:
        // The trimmed number is returned so the screen shows the employee under its number as
        // saved, which may be new.
        return QVariant(e.prEmployeeID().trimmed());
    case Saved::LabourFailed:
        // Only the recomputation failure is told here; saveInOneTransaction hands the other
        // failures to HandleError or leaves them to the manager.
        prompter().inform(kLabourFailed);
        break;
    case Saved::No:
        break;
    }
    return std::nullopt;
}

// Failures other than the recomputation have been reported; leaving the scope undoes them.
EmployeeWriter::Saved
EmployeeWriter::saveInOneTransaction(const clsEmployee &e, RecordMode mode, bool recompute)
{
    // The scope spans the employee write, the recomputation and the commit; any early return skips
    // the commit.
    TransactionScope scope;
    if (!scope.started()) {
        HandleError(
            QStringLiteral("Employee"), QStringLiteral("cmdUpdate_Click"), scope.started().error());
        return Saved::No;
    }
    if (!m_manager.SaveRecord(e, modeLetter(mode)))
        return Saved::No;
    // The new crew comes from the record and the crew left from the values shown before the edit.
    if (recompute && !recomputeLabourEstimates(e.prCrew(), shownValues().value(kCrew).toInt()))
        return Saved::LabourFailed;
    if (Status committed = scope.commit(); !committed) {
        HandleError(
            QStringLiteral("Employee"), QStringLiteral("cmdUpdate_Click"), committed.error());
        return Saved::No;
    }
    return Saved::Yes;
}

// The crew's services are costed with the average labour cost of its employees: the crew the
// employee is in now and the one it left both change, in one change.
bool EmployeeWriter::recomputeLabourEstimates(qint32 crew, qint32 leftCrew)
{
    // Crew 5 leaving crew 3 gives [5, 3]. Leaving none (0), or staying in crew 5, gives [5], so no
    // crew is recomputed twice.
    QList<qint32> crews{crew};
    if (leftCrew != 0 && leftCrew != crew)
        crews << leftCrew;
    return ChangeServiceLabourEstimate(crews);
}

bool EmployeeWriter::DeleteRecord(const QVariant &key)
{
    // The key is the employee number as text.
    return m_manager.DeleteRecord(key.toString());
}
