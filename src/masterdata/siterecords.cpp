/*
 * Supplies the data side of the site and location record screens. Each source gives the key
 * column, the list of fields that ties a screen control's name to a table column and a kind, and
 * reads the rows to show. Each writer builds the manager's object from the typed values, stamps it
 * with loadedVersion(), saves or deletes through its manager by the integer key, and reports what
 * blocks a delete. keyAfterSave turns the manager's result into the key of the row the screen
 * shows next.
 */
#include "masterdata/siterecords.h"

#include "core/tableaccess.h"

namespace {

constexpr int kCountryList = 1;
const QString kSiteName = QStringLiteral("txtSiteName");
const QString kLocationName = QStringLiteral("txtLocationName");

// Reads the typed text of the control named `field` and drops its leading and trailing blanks.
QString trimmed(const RecordValues &typed, const char *field)
{
    return typed.value(QLatin1String(field)).trimmed();
}

// After an insert the screens go back to their first row; the new row is listed last.
std::optional<QVariant> keyAfterSave(bool saved, RecordMode mode, const QVariant &key)
{
    // A failed save gives no key. A saved Add gives a null QVariant, so the screen goes back to
    // its first row. A saved modify of key 7 gives 7 again, so the same row stays shown.
    if (!saved)
        return std::nullopt;
    return mode == RecordMode::Add ? QVariant() : key;
}

} // namespace

// Rows of tblIndicator two levels under list kCountryList: items whose parent is any item that
// itself has kCountryList as its parent.
RowSet statesOfEveryCountry()
{
    return GetTableInfoWithIndicator(QStringLiteral("tblIndicator"),
                                     QStringLiteral("ItemName"),
                                     QStringLiteral("ParentID IN (SELECT ItemID FROM tblIndicator "
                                                    "WHERE ParentID = ?)"),
                                     {kCountryList});
}

QString SiteSource::keyColumn() const
{
    return QStringLiteral("SiteID");
}

QList<RecordField> SiteSource::fields() const
{
    using Kind = RecordField::Kind;
    return {{kSiteName, QStringLiteral("SiteName"), Kind::Text, QStringLiteral("Site Name "), {}},
            {QStringLiteral("txtAddress"), QStringLiteral("Address"), Kind::Text, {}, {}},
            {QStringLiteral("txtCity"), QStringLiteral("City"), Kind::Text, {}, {}},
            {QStringLiteral("cboState"), QStringLiteral("StateID"), Kind::Lookup, {}, {}},
            {QStringLiteral("txtZip"), QStringLiteral("Zip"), Kind::Text, {}, {}}};
}

RowSet SiteSource::readRows()
{
    return clsSiteManager().GetSiteInfo();
}

QString SiteWriter::renameField() const
{
    return kSiteName;
}

std::optional<QString> SiteWriter::CanDelete(const QVariant &key)
{
    // The manager names the table ("tblLocation"); the screens name the place.
    const std::optional<QString> used = m_manager.CanDeleteSite(key.toInt());
    if (!used)
        return std::nullopt;
    // The text is trimmed before the prefix test, so " tblLocation" also becomes "Location"; a
    // name without the "tbl" prefix is returned as it is.
    const QString table = used->trimmed();
    return table.startsWith(QLatin1String("tbl")) ? table.mid(3) : table;
}

clsSite SiteWriter::SetObjectValues(const RecordValues &typed, const QVariant &key)
{
    clsSite site;
    site.setSiteId(key.toInt());
    site.setSiteName(trimmed(typed, "txtSiteName"));
    site.setAddress(trimmed(typed, "txtAddress"));
    site.setCity(trimmed(typed, "txtCity"));
    // The state is kept as the combo's id text, with no number conversion, unlike the location's
    // site.
    site.setState(typed.value(QStringLiteral("cboState")));
    const QString zip = typed.value(QStringLiteral("txtZip"));
    // A zip made only of blanks is stored as a null string; any other zip keeps its blanks, unlike
    // the trimmed text fields.
    site.setZip(zip.trimmed().isEmpty() ? QString() : zip);
    return site;
}

std::optional<QVariant>
SiteWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    clsSite site = SetObjectValues(typed, key);
    site.setRowVersion(loadedVersion());
    return keyAfterSave(m_manager.SaveRecord(site, modeLetter(mode)), mode, key);
}

bool SiteWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}

QString LocationSource::keyColumn() const
{
    return QStringLiteral("LocationID");
}

QList<RecordField> LocationSource::fields() const
{
    using Kind = RecordField::Kind;
    return {{kLocationName,
             QStringLiteral("LocationName"),
             Kind::Text,
             QStringLiteral("Location Name "),
             {}},
            {QStringLiteral("txtDescription"), QStringLiteral("Description"), Kind::Text, {}, {}},
            {QStringLiteral("cboSite"),
             QStringLiteral("Site"),
             Kind::Lookup,
             QStringLiteral("Site Name "),
             {}}};
}

RowSet LocationSource::readRows()
{
    return GetTableInfoWithIndicator(QStringLiteral("tblLocation"), QStringLiteral("LocationID"));
}

QString LocationWriter::renameField() const
{
    return kLocationName;
}

std::optional<QString> LocationWriter::CanDelete(const QVariant &key)
{
    return m_manager.CanDeleteLocation(key.toInt());
}

std::optional<QVariant>
LocationWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    clsLocation location;
    location.setPrLocationID(key.toInt());
    location.setPrLocationName(trimmed(typed, "txtLocationName"));
    location.setPrDescription(trimmed(typed, "txtDescription"));
    // The site combo's id text becomes an int; an empty choice converts to 0.
    location.setPrSite(typed.value(QStringLiteral("cboSite")).toInt());
    location.setRowVersion(loadedVersion());
    return keyAfterSave(m_manager.SaveRecord(location, modeLetter(mode)), mode, key);
}

bool LocationWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}
