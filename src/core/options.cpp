/*
 * Keeps options as keyed text rows of tblSysOption in the indicator database. A per-machine key is
 * stored with the installation GUID from the settings file before it, so each workstation has its
 * own rows. A write updates the key's row and inserts one only when no row was changed. Reads
 * fetch one key, or several in one statement matched without regard to case. Window geometry keys
 * are the window's name with a suffix, and a table of defaults is stored per machine through
 * SetOption.
 */
#include "core/options.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/guid.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"

#include <QDate>
#include <QHash>

namespace {

// The installation GUID; a missing or damaged one is renewed before an option is written.
// Empty when the new one could not be stored in the settings file.
QString installationGuidForWrite()
{
    QString guid = GetRegistryValue(QStringLiteral("GUID"));
    // A GUID shorter than 30 characters counts as missing or damaged. A fresh one is written and
    // read back, and if that read is still short an empty text is returned.
    if (guid.size() < 30) {
        SetRegistryValue(QStringLiteral("GUID"), GetGUID());
        guid = GetRegistryValue(QStringLiteral("GUID"));
    }
    return guid.size() >= 30 ? guid : QString();
}

// Without a stored id every per-machine write would add a row under another id that no read
// finds, so none is written; the user is told once.
void tellMachineOptionsNotSaved()
{
    // The flag is static, so the message shows at most once while the program runs.
    static bool told = false;
    if (told)
        return;
    told = true;
    prompter().inform(
        QStringLiteral("The settings file \"%1\" cannot be written, so the settings of "
                       "this workstation (window positions and the like) are not saved.")
            .arg(DataRoot::settingsPath()));
}

QString storedKey(const QString &guid, const QString &key, bool perMachine)
{
    // For example, with GUID G the per-machine key "frmSiteLEFT" is stored as G followed by
    // "frmSiteLEFT"; a global key is stored as given.
    return perMachine ? guid + key : key;
}

QString optionText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans are stored as "1"/"0" and dates as ISO text, so readers get one fixed spelling
        // back.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

const QString kGeneralFunction = QStringLiteral("General Function");

// Writes one option; its failure. A per-machine one is not written without the installation
// id, which is told once.
Status writeOption(const QString &key, const QVariant &value, bool perMachine)
{
    // The GUID is checked, and renewed if needed, on every write, including writes of global
    // options, which don't use it.
    const QString guid = installationGuidForWrite();
    if (perMachine && guid.isEmpty()) {
        tellMachineOptionsNotSaved();
        // Skipping the write counts as success, so SetOption reports no error for it.
        return success();
    }
    const QString stored = storedKey(guid, key, perMachine);
    // One row per stored key; keys match without regard to case (the column's collation).
    const QSqlDatabase db = gcnIndicator.db();
    auto updated =
        Sql::execute(db,
                     QStringLiteral("UPDATE tblSysOption SET itemValue = ? WHERE SysOption = ?"),
                     {optionText(value), stored});
    // The insert runs only when the update succeeded and changed no row. A failed update goes
    // straight to the error below.
    if (updated && updated.value() == 0)
        updated = Sql::execute(
            db,
            QStringLiteral("INSERT INTO tblSysOption (itemValue, SysOption) VALUES (?, ?)"),
            {optionText(value), stored});
    if (!updated)
        return updated.error();
    return success();
}

} // namespace

void SetOption(const QString &key, const QVariant &value, bool perMachine)
{
    // The key is added to the procedure name so the report shows which option failed.
    if (const Status written = writeOption(key, value, perMachine); !written)
        HandleError(kGeneralFunction, QStringLiteral("SetOption - ") + key, written.error());
}

// Same write as SetOption, but a failure is dropped with no report.
void keepOwnSetting(const QString &key, const QVariant &value, bool perMachine)
{
    (void)writeOption(key, value, perMachine);
}

Result<QString> readOption(const QString &key, bool perMachine)
{
    // Machine-specific values need the installation id; global ones do not depend on it, so
    // they are read without the settings file (every report reads the company name).
    const QString guid = perMachine ? GetRegistryValue(QStringLiteral("GUID")) : QString();
    // Unlike a write, a read never renews a missing GUID; it just returns empty text without
    // querying.
    if (perMachine && guid.isEmpty())
        return QString();
    auto r =
        Sql::selectValue(gcnIndicator.db(),
                         QStringLiteral("SELECT itemValue FROM tblSysOption WHERE SysOption = ?"),
                         {storedKey(guid, key, perMachine)});
    if (!r)
        return r.error();
    // A NULL value reads as empty text, the same as an option never stored.
    return r.value().isNull() ? QString() : r.value().toString();
}

Result<QStringList> readOptions(const QStringList &keys, bool perMachine)
{
    const QString guid = perMachine ? GetRegistryValue(QStringLiteral("GUID")) : QString();
    // An empty key list, or a per-machine read with no GUID, gives one empty text per key without
    // running a query.
    if (keys.isEmpty() || (perMachine && guid.isEmpty()))
        return QStringList(keys.size(), QString());
    QVariantList stored;
    for (const QString &key : keys)
        stored << storedKey(guid, key, perMachine);
    auto r = Sql::select(
        gcnIndicator.db(),
        QStringLiteral("SELECT SysOption, itemValue FROM tblSysOption WHERE SysOption IN (%1)")
            .arg(Sql::placeholders(keys.size())),
        stored);
    if (!r)
        return r.error();
    // Keys match without regard to case, as the column's collation compares them.
    QHash<QString, QString> values;
    // Both sides are lowered, so "Name" finds a row stored as "NAME". If two rows lower to the
    // same key, the last one read wins.
    for (const QVariantList &row : r.value().rows())
        values.insert(row.value(0).toString().toLower(),
                      row.value(1).isNull() ? QString() : row.value(1).toString());
    QStringList texts;
    // The result has one text per requested key, in the same order; a duplicate key gets the same
    // value twice and a key with no row gets empty text.
    for (const QVariant &key : std::as_const(stored))
        texts << values.value(key.toString().toLower());
    return texts;
}

QString GetOption(const QString &key, bool perMachine)
{
    auto r = readOption(key, perMachine);
    if (!r) {
        HandleError(kGeneralFunction, QStringLiteral("GetOption"), r.error());
        return {};
    }
    return r.value();
}

namespace OptionKey {
QString userDefinedField(int number)
{
    // For example, 3 gives "UserDefinedField3".
    return QStringLiteral("UserDefinedField%1").arg(number);
}
} // namespace OptionKey

namespace WindowGeometryKey {
QString left(const QString &window)
{
    // For example, "frmSite" gives "frmSiteLEFT"; the top, height and width keys are built the
    // same way.
    return window + QStringLiteral("LEFT");
}
QString top(const QString &window)
{
    return window + QStringLiteral("TOP");
}
QString height(const QString &window)
{
    return window + QStringLiteral("HEIGHT");
}
QString width(const QString &window)
{
    return window + QStringLiteral("WIDTH");
}
} // namespace WindowGeometryKey

const QList<DefaultWindowGeometry> &defaultWindowGeometries()
{
    static const QList<DefaultWindowGeometry> table = {
        {"frmCostCenter", 4200, 3840, 6945, 3825},
        {"frmCountReading", 2180, 1450, 3825, 3345},
        {"frmCrew", 3960, 3855, 7425, 3810},
        {"frmEmployee", 2180, 1450, 9900, 6840},
        {"frmEquipment", 2180, 1450, 11430, 7425},
        {"frmEquipmentReading", 2180, 1450, 8055, 6720},
        {"frmEquipmentImage", 2180, 1450, 5265, 4875},
        {"frmFilterScreen", -1, -1, 5940, 4590},
        {"frmIndicator", 2180, 1450, 9090, 3720},
        {"frmInventryCheckIn", 2180, 1450, 8280, 5460},
        {"frmItemList", -1, -1, 8775, 5010},
        {"frmLocation", 4005, 3615, 7335, 4275},
        {"frmMainScreen", -1, -1, 15480, 11190},
        {"frmPartManager", 2180, 1450, 9270, 4965},
        {"frmQuickFind", 2180, 1450, 9060, 7050},
        {"frmServicesManager", 2180, 1450, 9720, 5055},
        {"frmSite", 4080, 3345, 7185, 4830},
        {"frmSupplier", 2180, 1450, 9990, 6270},
        {"frmPart", 4275, 3060, 6810, 6735},
        {"frmSendEmail", -1, -1, 6975, 8805},
        {"frmServices", 2180, 1450, 10680, 8175},
        {"frmWorkorder", 2180, 1450, 9735, 8400},
        {"frmServiceTime", 2180, 1450, 3015, 2940},
        {"frmServiceDateConfirmation", 2180, 1450, 4035, 3450},
        {"frmSetup", -1, -1, 7965, 6150},
    };
    return table;
}

void storeDefaultWindowGeometries()
{
    // Each value goes through SetOption per machine, so every failed key is reported on its own.
    // Without a GUID nothing is stored and the user is told once.
    for (const DefaultWindowGeometry &g : defaultWindowGeometries()) {
        const QString w = QLatin1String(g.window);
        SetOption(WindowGeometryKey::height(w), g.height, true);
        // A negative left or top in the table means that position key is not written; height and
        // width are always written.
        if (g.left >= 0)
            SetOption(WindowGeometryKey::left(w), g.left, true);
        if (g.top >= 0)
            SetOption(WindowGeometryKey::top(w), g.top, true);
        SetOption(WindowGeometryKey::width(w), g.width, true);
    }
}
