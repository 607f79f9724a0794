#include "support/testdataroot.h"

#include "admin/setup.h"
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/transaction.h"
#include "startup/startup.h"

#include <QDir>

void DataRootTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    const QString base = m_dir.path();
    qputenv("HARVENLODE_HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/user")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/user/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/user/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/run")));
    qputenv("TMPDIR", QFile::encodeName(base + QStringLiteral("/tmp")));
    QDir().mkpath(base + QStringLiteral("/tmp"));
    QDir().mkpath(base + QStringLiteral("/home"));

    auto prompter = std::make_unique<ScriptedPrompter>();
    m_prompter = prompter.get();
    installPrompter(std::move(prompter));
    setErrorReportWindow([this](const ErrorReport &r) { m_errors << r; });
}

void DataRootTest::TearDown()
{
    setErrorReportWindow({});
    installPrompter(nullptr);
    Clock::set({});
    gblnTransaction = false;
    gblnDBUpdateFailed = false;
    gstrUserName.clear();
    gUserRights = UserRights();
}

QStringList DataRootTest::errorDescriptions() const
{
    QStringList result;
    for (const ErrorReport &r : m_errors)
        result << r.description;
    return result;
}

void DatabaseTest::SetUp()
{
    DataRootTest::SetUp();
    const QString error = SetUpInstallation(QLatin1String(kInstalledVersion));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    reopenConnections();
}

void DatabaseTest::reopenConnections()
{
    auto main = gcnMain.open(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    ASSERT_TRUE(main.ok()) << main.error().description.toStdString();
    auto indicator = gcnIndicator.open(DataRoot::indicatorDbPath(), DataRoot::mainDbPath());
    ASSERT_TRUE(indicator.ok()) << indicator.error().description.toStdString();
}

void DatabaseTest::TearDown()
{
    gcnMain.close();
    gcnIndicator.close();
    DataRootTest::TearDown();
}

void damageDatabaseFile(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(18);
    ASSERT_EQ(header.size(), 18);
    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    ASSERT_GT(f.size(), 2 * pageSize);
    ASSERT_TRUE(f.seek(pageSize));
    ASSERT_EQ(f.write(QByteArray(16, '\xFF')), 16);
}
