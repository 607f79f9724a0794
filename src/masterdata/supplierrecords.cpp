/*
 * Describes the supplier screen to the record machine and turns its typed values into a supplier
 * record. One table, kFields, drives both directions: fields() builds the screen's field list from
 * it in order, and SetObjectValues() walks it again to call each entry's text setter. A new text
 * field therefore needs only a new entry. SaveRecord builds the record, attaches the row version
 * the screen loaded, and passes it to the manager with the mode's letter. CanDelete and
 * DeleteRecord pass the key on as an integer.
 */
#include "masterdata/supplierrecords.h"

#include "core/tableaccess.h"
#include "masterdata/moneytext.h"

namespace {

const QString kTable = QStringLiteral("tblSupplier");
const QString kKey = QStringLiteral("SupplierID");

// The screen's fields in its order: control, column, what the control is, and the record's
// setter of a text (the credit limit, a number, is set apart).
struct SupplierField
{
    const char *control;
    const char *column;
    RecordField::Kind kind;
    void (clsSupplier::*set)(const QString &);
};

using Kind = RecordField::Kind;
// Order matters: fields() marks entry 0 as the required name, so txtName must stay first. The
// credit limit has no setter because SetObjectValues sets it separately as a number.
const SupplierField kFields[] = {
    {"txtName", "Name", Kind::Text, &clsSupplier::setPrName},
    {"txtTax", "Tax", Kind::Text, &clsSupplier::setPrTax},
    {"txtTerms", "Terms", Kind::Text, &clsSupplier::setPrTerms},
    {"txtCreditLimit", "CreditLimit", Kind::Money, nullptr},
    {"txtLicenseNo", "LicenseNo", Kind::Text, &clsSupplier::setPrLicenseNo},
    {"txtContactName", "ContactName", Kind::Text, &clsSupplier::setPrContactName},
    {"txtWebSite", "WebSite", Kind::Text, &clsSupplier::setPrWebSite},
    {"txtEmail", "Email", Kind::Text, &clsSupplier::setPrEmail},
    {"txtAddress", "Address", Kind::Text, &clsSupplier::setPrAddress},
    {"txtAddress2", "Address2", Kind::Text, &clsSupplier::setPrAddress2},
    {"txtCity", "City", Kind::Text, &clsSupplier::setPrCity},
    {"cboState", "State", Kind::Lookup, &clsSupplier::setPrState},
    {"txtZip", "Zip", Kind::Text, &clsSupplier::setPrZip},
    {"txtPhone", "Phone", Kind::Phone, &clsSupplier::setPrPhone},
    {"txtFax", "Fax", Kind::Phone, &clsSupplier::setPrFax},
    {"txtAtten", "Atten", Kind::Text, &clsSupplier::setPrAtten},
    {"txtNotes", "Notes", Kind::Text, &clsSupplier::setPrNotes},
};

} // namespace

QString SupplierSource::keyColumn() const
{
    return kKey;
}

QList<RecordField> SupplierSource::fields() const
{
    QList<RecordField> out;
    for (const SupplierField &f : kFields)
        out << RecordField{QLatin1String(f.control), QLatin1String(f.column), f.kind, {}, {}};
    // Relies on txtName being the first entry of kFields.
    out[0].requiredLabel = QStringLiteral("Supplier Name ");
    // Phone and fax are found by control name, so reordering kFields does not move their messages
    // to other fields.
    for (RecordField &f : out) {
        if (f.name == QLatin1String("txtPhone"))
            f.invalidMessage = QStringLiteral("Invalid phone No");
        else if (f.name == QLatin1String("txtFax"))
            f.invalidMessage = QStringLiteral("Invalid fax No");
    }
    return out;
}

RowSet SupplierSource::readRows()
{
    return GetTableInfo(kTable, kKey);
}

std::optional<QString> SupplierWriter::CanDelete(const QVariant &key)
{
    // The manager's answer is passed through unchanged. QVariant::toInt() gives 0 for a key that
    // holds no integer.
    return m_manager.CanDeleteSupplier(key.toInt());
}

clsSupplier SupplierWriter::SetObjectValues(const RecordValues &typed, qint32 id)
{
    clsSupplier s;
    s.setPrSupplierID(id);
    // Entries with a null setter are skipped, which here is only the credit limit.
    for (const SupplierField &f : kFields) {
        if (f.set)
            (s.*f.set)(typed.value(QLatin1String(f.control)));
    }
    // Goes through moneyValue so that the record holds a number rather than the typed text.
    s.setPrCreditLimit(moneyValue(typed.value(QStringLiteral("txtCreditLimit"))));
    return s;
}

std::optional<QVariant>
SupplierWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    // Numbered as it is written, so that two programs adding at once do not take one number.
    const qint32 id = mode == RecordMode::Add ? GenerateID(kTable, kKey) : key.toInt();
    clsSupplier record = SetObjectValues(typed, id);
    // The version read when the row was loaded travels with the record into the manager's save.
    record.setRowVersion(loadedVersion());
    // A failed save yields no key. A successful one yields the id the record was built with: for
    // an add with a largest SupplierID of 41, that is the new 42.
    if (!m_manager.SaveRecord(record, modeLetter(mode)))
        return std::nullopt;
    return record.prSupplierID();
}

bool SupplierWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}
