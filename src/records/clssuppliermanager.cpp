/*
 * Saves, deletes and use-tests suppliers on the gcnMain connection, with each write inside
 * inTransaction. SaveRecord parses the mode, then either inserts through
 * insertWithNewNumberWhenTaken, which may retry once under a new SupplierID, or runs the
 * version-tested update. Both paths build their bound values in saveSupplier. On failure the
 * record's number is put back and the error is reported.
 */
#include "records/clssuppliermanager.h"

#include "records/managersupport.h"

#include "core/tableaccess.h"

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("Class Supplier manager");

Status saveSupplier(const clsSupplier &s, Mode mode)
{
    auto state = wholeNumber(s.prState());
    if (!state)
        return state.error();
    // The key goes last so that the insert binds it to SupplierID, its final column; the update
    // drops it again, leaving seventeen values for seventeen assignments.
    const QVariantList values{s.prName(),
                              s.prTax(),
                              s.prTerms(),
                              s.prCreditLimit(),
                              s.prEmail(),
                              s.prWebSite(),
                              s.prAddress(),
                              s.prAddress2(),
                              s.prCity(),
                              state.value(),
                              s.prZip(),
                              s.prPhone(),
                              s.prFax(),
                              s.prAtten(),
                              s.prLicenseNo(),
                              s.prContactName(),
                              s.prNotes(),
                              s.prSupplierID()};
    if (mode == Mode::Add)
        return changeExactlyOneRow(
            gcnMain.db(),
            QStringLiteral("INSERT INTO tblSupplier (Name, Tax, Terms, CreditLimit, Email, "
                           "WebSite, Address, Address2, City, State, Zip, Phone, Fax, Atten, "
                           "LicenseNo, ContactName, Notes, SupplierID) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
    QVariantList assigned = values;
    assigned.removeLast(); // the key
    return updateLoaded(gcnMain.db(),
                        QStringLiteral("tblSupplier"),
                        QStringLiteral("SupplierID"),
                        s.prSupplierID(),
                        QStringLiteral("Name = ?, Tax = ?, Terms = ?, CreditLimit = ?, Email = ?, "
                                       "WebSite = ?, Address = ?, Address2 = ?, City = ?, "
                                       "State = ?, Zip = ?, Phone = ?, Fax = ?, Atten = ?, "
                                       "LicenseNo = ?, ContactName = ?, Notes = ?"),
                        assigned,
                        s.RowVersion());
}

// A new supplier's number is the largest plus one, taken as the screen saves: another
// workstation saving a supplier at the same moment may take it first, and the supplier then
// takes the next free number, once.
Status insertWithNewNumberWhenTaken(clsSupplier &s)
{
    // Only the first attempt runs with Sql::Survivable on the connection, for the length of this
    // lambda; the retry below runs without it.
    Status first = [&] {
        const Sql::Survivable conflictRetried(gcnMain.db());
        return saveSupplier(s, Mode::Add);
    }();
    // Any other error, a unique conflict on another column included, is returned as it is; only a
    // taken SupplierID is retried.
    if (first || !first.error().isPrimaryKeyConflict())
        return first;
    const qint32 next = GenerateID(QStringLiteral("tblSupplier"), QStringLiteral("SupplierID"));
    // GenerateID giving 0 ends the retry, and the caller then sees the first conflict.
    if (next == 0)
        return first;
    s.setPrSupplierID(next);
    return saveSupplier(s, Mode::Add);
}

} // namespace

bool clsSupplier_Manager::SaveRecord(clsSupplier &objSupplier, const QString &strMode)
{
    // The retry may move the record to a new number, say from 41 to 42; when the save fails the
    // record gets back the number it came with, 41.
    const qint32 originalNumber = objSupplier.prSupplierID();
    Status s = [&]() -> Status {
        auto mode = parseMode(strMode);
        if (!mode)
            return mode.error();
        return inTransaction([&] {
            return mode.value() == Mode::Add ? insertWithNewNumberWhenTaken(objSupplier)
                                             : saveSupplier(objSupplier, mode.value());
        });
    }();
    if (!s)
        objSupplier.setPrSupplierID(originalNumber);
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsSupplier_Manager::DeleteRecord(qint32 lngSupplierId)
{
    Status s = inTransaction([&] {
        return changeExactlyOneRow(gcnMain.db(),
                                   QStringLiteral("DELETE FROM tblSupplier WHERE SupplierID = ?"),
                                   {lngSupplierId});
    });
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord"), s.error());
    return s.ok();
}

// Equipment and parts are the two tables tested, in that order, on their SupplierID column; the
// first one that names the supplier gives the text returned.
std::optional<QString> clsSupplier_Manager::CanDeleteSupplier(qint32 lngValue)
{
    static constexpr UseTest kUses[] = {{"tblEquipment", "SupplierID", "Equipment"},
                                        {"tblPart", "SupplierID", "Part"}};
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}
