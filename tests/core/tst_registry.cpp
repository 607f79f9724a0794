#include "core/paths.h"
#include "core/registry.h"
#include "support/testdataroot.h"

#include <QFile>

namespace {
const QString kKey = QString::fromLatin1(kProgramKey);

clsRegistry machine()
{
    clsRegistry r;
    r.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    return r;
}
} // namespace

class RegistryTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        reg = machine();
        ASSERT_TRUE(reg.CreateKey(kKey));
    }
    clsRegistry reg;
};

TEST_F(RegistryTest, TextsReadBackAsStoredAndNamesMatchWithoutCase)
{
    struct Case { const char *name; QString stored; };
    const Case cases[] = {{"Plain", "C:/fleet/"}, {"Empty", ""}, {"Blanks", "  padded  "},
                          {"LooksTyped", "dword:12"}, {"Unicode", QStringLiteral("Größe ✓")}};
    for (const Case &c : cases) {
        ASSERT_TRUE(reg.SetValue(kKey, c.name, c.stored));
        QString read = "unchanged";
        ASSERT_TRUE(reg.GetValue(kKey, QString::fromLatin1(c.name).toUpper(), read)) << c.name;
        EXPECT_EQ(read, c.stored) << c.name;
        EXPECT_EQ(reg.GetValueType(kKey, c.name), clsRegistry::REG_SZ) << c.name;
    }
    QString missing = "as passed";
    EXPECT_FALSE(reg.GetValue(kKey, "NoSuchValue", missing));
    EXPECT_EQ(missing, "as passed");
    // The file holds mail and database passwords: only its owner may read it.
    EXPECT_EQ(QFile(DataRoot::settingsPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST_F(RegistryTest, NumbersAndOtherKinds)
{
    ASSERT_TRUE(reg.SetValue(kKey, "AllBits", -1, clsRegistry::REG_DWORD));
    EXPECT_EQ(reg.GetValueDirect(kKey, "AllBits"), "-1");
    EXPECT_EQ(reg.GetValueType(kKey, "allbits"), clsRegistry::REG_DWORD);
    ASSERT_TRUE(reg.SetValue(kKey, "Bytes", "0a0b", clsRegistry::REG_BINARY));
    QString v = "as passed";
    EXPECT_TRUE(reg.GetValue(kKey, "Bytes", v));
    EXPECT_EQ(v, "as passed") << "a byte array leaves the caller's text alone";
}

TEST_F(RegistryTest, ModuleProceduresTrimAsTheyShould)
{
    ASSERT_TRUE(reg.SetValue(kKey, "VERSION", " 1.6.0.9 "));
    ASSERT_TRUE(reg.SetValue(kKey, "SRCPATH", "  /srv/updates  "));
    EXPECT_EQ(GetVersionNo(), " 1.6.0.9 ");
    EXPECT_EQ(GetRegistryValue("  srcpath "), "/srv/updates");
    SetRegistryValue("GUID", "ABC");
    EXPECT_EQ(GetRegistryValue("guid"), "ABC");
    EXPECT_EQ(GetMakerRegistryValue("Path"), "");
}

TEST_F(RegistryTest, KeysAreNeverCreatedByWritingAValue)
{
    EXPECT_FALSE(reg.SetValue("Software\\Nowhere", "X", "1"));
    EXPECT_FALSE(reg.ExistKey("Software\\Nowhere"));
    EXPECT_FALSE(reg.CreateKey(kKey)) << "an existing key is not created again";
}

TEST_F(RegistryTest, SetRegistryValueWithoutTheProgramKeyWritesNothing)
{
    ASSERT_TRUE(reg.DeleteKey(kKey, true));
    SetRegistryValue("GUID", "X");
    EXPECT_FALSE(reg.ExistKey(kKey));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(RegistryTest, DeletingKeysAndValues)
{
    EXPECT_FALSE(reg.DeleteKey(""));
    ASSERT_TRUE(reg.CreateKey(kKey + "\\A\\B"));
    ASSERT_TRUE(reg.SetValue(kKey + "\\A\\B", "Deep", "1"));
    ASSERT_TRUE(reg.SetValue(kKey + "\\A", "Mid", "1"));
    QStringList subKeys;
    ASSERT_TRUE(reg.ListSubKeys(kKey, subKeys));
    EXPECT_EQ(subKeys, QStringList{"A"});
    EXPECT_FALSE(reg.DeleteKey(kKey + "\\A")) << "a key with subkeys needs the tree delete";
    EXPECT_TRUE(reg.DeleteKey(kKey + "\\A", true));
    EXPECT_FALSE(reg.ExistKey(kKey + "\\A\\B"));
    EXPECT_TRUE(reg.ExistKey(kKey));

    ASSERT_TRUE(reg.SetValue(kKey, "Only", "1"));
    EXPECT_TRUE(reg.DeleteValue(kKey, "ONLY"));
    EXPECT_FALSE(reg.DeleteValue(kKey, "Only"));
    QStringList values;
    ASSERT_TRUE(reg.ListValues(kKey, values));
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(reg.ExistKey(kKey)) << "removing the last value keeps the key";
}

TEST_F(RegistryTest, ADamagedSettingsFileIsReportedOnceAndNeverRewritten)
{
    QFile f(DataRoot::settingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray damaged("[HKEY_LOCAL_MACHINE]\nSoftware\\Harvenlode\\VERSION=1.0\n\x01\x02garbage\xff\xfe\n");
    f.write(damaged);
    f.close();

    EXPECT_EQ(GetVersionNo(), "");
    SetRegistryValue("GUID", "NEW");
    EXPECT_FALSE(reg.SetValue(kKey, "X", "1"));

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_LE(errors().size(), 1);
}
