#include "masterdata/supplierrecords.h"

#include "core/tableaccess.h"
#include "masterdata/moneytext.h"

namespace {

const QString kTable = QStringLiteral("tblSupplier");
const QString kKey = QStringLiteral("SupplierID");

// The screen's fields in its order: control, column, and what the control is.
struct SupplierField
{
    const char *control;
    const char *column;
    RecordField::Kind kind = RecordField::Kind::Text;
};

const SupplierField kFields[] = {
    {"txtName", "Name"},
    {"txtTax", "Tax"},
    {"txtTerms", "Terms"},
    {"txtCreditLimit", "CreditLimit", RecordField::Kind::Money},
    {"txtLicenseNo", "LicenseNo"},
    {"txtContactName", "ContactName"},
    {"txtWebSite", "WebSite"},
    {"txtEmail", "Email"},
    {"txtAddress", "Address"},
    {"txtAddress2", "Address2"},
    {"txtCity", "City"},
    {"cboState", "State", RecordField::Kind::Lookup},
    {"txtZip", "Zip"},
    {"txtPhone", "Phone", RecordField::Kind::Phone},
    {"txtFax", "Fax", RecordField::Kind::Phone},
    {"txtAtten", "Atten"},
    {"txtNotes", "Notes"},
};

QString typedText(const RecordValues &typed, const char *control)
{
    return typed.value(QLatin1String(control));
}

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
    out[0].requiredLabel = QStringLiteral("Supplier Name ");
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

QString SupplierWriter::CanDelete(const QVariant &key)
{
    return m_manager.CanDeleteSupplier(key.toInt());
}

clsSupplier SupplierWriter::SetObjectValues(const RecordValues &typed, qint32 id)
{
    clsSupplier s;
    s.setPrSupplierID(id);
    s.setPrName(typedText(typed, "txtName"));
    s.setPrTax(typedText(typed, "txtTax"));
    s.setPrTerms(typedText(typed, "txtTerms"));
    s.setPrCreditLimit(moneyValue(typedText(typed, "txtCreditLimit")));
    s.setPrLicenseNo(typedText(typed, "txtLicenseNo"));
    s.setPrContactName(typedText(typed, "txtContactName"));
    s.setPrWebSite(typedText(typed, "txtWebSite"));
    s.setPrEmail(typedText(typed, "txtEmail"));
    s.setPrAddress(typedText(typed, "txtAddress"));
    s.setPrAddress2(typedText(typed, "txtAddress2"));
    s.setPrCity(typedText(typed, "txtCity"));
    s.setPrState(typedText(typed, "cboState"));
    s.setPrZip(typedText(typed, "txtZip"));
    s.setPrPhone(typedText(typed, "txtPhone"));
    s.setPrFax(typedText(typed, "txtFax"));
    s.setPrAtten(typedText(typed, "txtAtten"));
    s.setPrNotes(typedText(typed, "txtNotes"));
    return s;
}

std::optional<QVariant>
SupplierWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    // Numbered as it is written, so that two programs adding at once do not take one number.
    const qint32 id = mode == RecordMode::Add ? GenerateID(kTable, kKey) : key.toInt();
    clsSupplier record = SetObjectValues(typed, id);
    record.setRowVersion(loadedVersion());
    if (!m_manager.SaveRecord(record, modeLetter(mode)))
        return std::nullopt;
    return id;
}

bool SupplierWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}
