#include "core/paths.h"
#include "core/registry.h"
#include "support/testdataroot.h"

#include <QFile>
#include <functional>
#include <sys/stat.h>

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
    struct Case
    {
        const char *name;
        QString stored;
    };
    const Case cases[] = {{"Plain", "C:/fleet/"},
                          {"Empty", ""},
                          {"Blanks", "  padded  "},
                          {"LooksTyped", "dword:12"},
                          {"Unicode", QStringLiteral("Größe ✓")}};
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

// The file holds only the values written: a key keeps an empty marker only while it has
// nothing else, so set-up's first value leaves no stray empty entry behind.
TEST_F(RegistryTest, AKeyMarkerStandsOnlyWhileTheKeyIsEmpty)
{
    const auto fileText = [] {
        QFile f(DataRoot::settingsPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_TRUE(reg.SetValue(kKey, "VERSION", "1.0"));
    EXPECT_FALSE(fileText().contains("%40")) << qPrintable(fileText());
    ASSERT_TRUE(reg.DeleteValue(kKey, "VERSION"));
    EXPECT_TRUE(reg.ExistKey(kKey)) << "removing the last value keeps the key";
    ASSERT_TRUE(reg.SetValue(kKey, "VERSION", "1.1"));
    EXPECT_FALSE(fileText().contains("%40")) << qPrintable(fileText());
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
    const QByteArray damaged(
        "[HKEY_LOCAL_MACHINE]\nSoftware\\Harvenlode\\VERSION=1.0\n\x01\x02garbage\xff\xfe\n");
    f.write(damaged);
    f.close();

    EXPECT_EQ(GetVersionNo(), "");
    SetRegistryValue("GUID", "NEW");
    EXPECT_FALSE(reg.SetValue(kKey, "X", "1"));

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_LE(errors().size(), 1);
}

namespace {
void writeSettings(const QByteArray &text)
{
    QFile f(DataRoot::settingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}
} // namespace

// Values typed into the file by hand are read exactly as they stand after "=": a comma, a
// backslash or a quote inside is part of the value (a mail password "abc,def" stays that).
TEST_F(RegistryTest, HandTypedValuesReadAsExactText)
{
    writeSettings("; typed by hand\n"
                  "[HKEY_LOCAL_MACHINE]\n"
                  "Software\\Harvenlode\\%40=\n"
                  "Software\\Harvenlode\\PATH = C:\\Updates\\\n"
                  "Software\\Harvenlode\\Mail\\Password=abc,def\n"
                  "Software\\Harvenlode\\Mail\\User=o'neil \"the\" admin; ok\n"
                  "Software\\Harvenlode\\VERSION=\"  1.6.0.9 \"\n");
    EXPECT_EQ(reg.GetValueDirect(kKey + "\\Mail", "Password"), "abc,def");
    EXPECT_EQ(reg.GetValueDirect(kKey + "\\Mail", "User"), "o'neil \"the\" admin; ok");
    EXPECT_EQ(GetRegistryValue("Path"), "C:\\Updates\\");
    EXPECT_EQ(GetVersionNo(), "  1.6.0.9 ") << "quotes keep the blanks around a value";
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(RegistryTest, EveryTextWrittenReadsBackExactly)
{
    const QStringList texts = {"abc,def",
                               "a\\b\\",
                               "\"quoted\"",
                               "say \"hi\"",
                               " lead",
                               "trail ",
                               "line\nbreak\ttab",
                               "semi;colon # hash",
                               "=equals=",
                               "@at",
                               "%41",
                               QStringLiteral("Größe ✓"),
                               ""};
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(reg.SetValue(kKey, QStringLiteral("V%1").arg(i), texts[i]));
    ASSERT_TRUE(reg.CreateKey(kKey + "\\Odd=Key;[x]"));
    ASSERT_TRUE(reg.SetValue(kKey + "\\Odd=Key;[x]", "Name With%", "kept"));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reg.GetValueDirect(kKey, QStringLiteral("v%1").arg(i)), texts[i]) << i;
    EXPECT_EQ(reg.GetValueDirect(kKey + "\\Odd=Key;[x]", "name with%"), "kept");
}

// Whatever a value or name holds, the file written is one the program reads again whole: a
// replacement character or half of a surrogate pair in a value (written as an escape; as it
// stood, the file was refused as damaged from then on), blanks around a key or value name.
TEST_F(RegistryTest, WhatIsWrittenIsReadBackAndTheFileStaysUsable)
{
    const QChar replacement = QChar::ReplacementCharacter;
    const struct
    {
        const char *what;
        QString key;
        QString name;
        QString value;
    } cases[] = {
        {"a replacement character", kKey, "Path", QString("C:/fleet") + replacement + "/"},
        {"only a replacement character", kKey, "Only", QString(replacement)},
        {"a lone high surrogate", kKey, "High", QString("a") + QChar(0xd83d) + "b"},
        {"a lone low surrogate", kKey, "Low", QString(QChar(0xde00)) + "b"},
        {"a whole surrogate pair", kKey, "Pair", QStringLiteral("a\U0001F600b")},
        {"an escape-like text in quotes", kKey, "Escape", " \\u0041 and \\x41"},
        {"a value name with blanks around it", kKey, "  Spaced Name  ", "1"},
        {"a key with blanks around it", " Software\\Spaced ", "Name", "2"},
    };
    for (const auto &c : cases) {
        if (!reg.ExistKey(c.key)) {
            ASSERT_TRUE(reg.CreateKey(c.key)) << c.what;
        }
        ASSERT_TRUE(reg.SetValue(c.key, c.name, c.value)) << c.what;
        QString why;
        EXPECT_TRUE(clsRegistry::fileIsUsable(&why)) << c.what << ": " << why.toStdString();
        EXPECT_EQ(reg.GetValueDirect(c.key, c.name), c.value) << c.what;
        // A second write keeps them too.
        ASSERT_TRUE(reg.SetValue(kKey, "Touched", c.what)) << c.what;
        QStringList names;
        ASSERT_TRUE(reg.ListValues(c.key, names)) << c.what;
        EXPECT_TRUE(names.contains(c.name)) << c.what << ": " << names.join('|').toStdString();
        EXPECT_EQ(reg.GetValueDirect(c.key, c.name), c.value) << c.what;
    }
    EXPECT_TRUE(errors().isEmpty());
}

// Every name and value of the table is written, then the file is read anew: each value reads
// back as written, under the name and key it was written with, and each name is listed as it
// is. A "/" is part of a name (it separated names of the path in memory, so a value name holding
// one was taken for a key and a key name holding one for two keys), and so are blanks at a
// name's ends.
TEST_F(RegistryTest, NamesAndValuesReadBackFromTheFileAsWritten)
{
    const struct
    {
        const char *what;
        QString key; // below the program's key
        QString name;
        QString value;
    } cases[] = {
        {"a value with blanks around it", "Texts", "Padded", "  padded  "},
        {"a value name with blanks around it", "Texts", "  Spaced  ", "1"},
        {"a value name holding a slash", "Texts", "a/b", "2"},
        {"a value name that is a slash", "Texts", "/", "3"},
        {"a value name holding a backslash", "Texts", "c\\d", "4"},
        {"a value name holding an escape", "Texts", "e%2Ff", "5"},
        {"a key holding a slash", "A/B", "Name", "6"},
        {"a key with blanks around it", "  Spaced Key  ", "Name", "7"},
        {"blanks and slashes everywhere", " x / y ", " / ", " / "},
    };
    for (const auto &c : cases) {
        const QString key = kKey + "\\" + c.key;
        if (!reg.ExistKey(key)) {
            ASSERT_TRUE(reg.CreateKey(key)) << c.what;
        }
        ASSERT_TRUE(reg.SetValue(key, c.name, c.value)) << c.what;
    }
    const clsRegistry anew = machine();
    QStringList keys;
    ASSERT_TRUE(anew.ListSubKeys(kKey, keys));
    for (const auto &c : cases) {
        const QString key = kKey + "\\" + c.key;
        EXPECT_EQ(anew.GetValueDirect(key, c.name), c.value) << c.what;
        QStringList names;
        EXPECT_TRUE(anew.ListValues(key, names)) << c.what;
        EXPECT_TRUE(names.contains(c.name)) << c.what << ": " << names.join('|').toStdString();
        EXPECT_TRUE(keys.contains(c.key)) << c.what << ": " << keys.join('|').toStdString();
    }
    EXPECT_EQ(keys.size(), 4) << keys.join('|').toStdString();

    // The module procedures trim the name they read with (and the value read), so the name they
    // write with is trimmed too: what one writes, the other finds.
    for (const QString name : {"  Spaced Setting  ", "a/b", "/"}) {
        SetRegistryValue(name, "set");
        EXPECT_EQ(GetRegistryValue(name), "set") << name.toStdString();
    }
    EXPECT_TRUE(errors().isEmpty());
}

// A settings file that is no regular file of sensible size is refused with a clear message and
// never followed, opened for long or rewritten.
TEST_F(RegistryTest, ASettingsFileThatIsNoRegularFileIsRefused)
{
    const QString path = DataRoot::settingsPath();
    const QString target = root() + "/elsewhere.ini";
    QFile::copy(path, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QByteArray targetText = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case
    {
        const char *what;
        std::function<void()> make;
        const char *why;
    };
    const Case cases[] = {
        {"a link to a file", [&] { QFile::link(target, path); }, "is a link"},
        {"a link to a device", [&] { QFile::link("/dev/zero", path); }, "is a link"},
        {"a pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "is not a regular file"},
        {"a huge file", [&] { writeSettings(QByteArray(2 << 20, '\n')); }, "is too large"},
    };
    for (const Case &c : cases) {
        QFile::remove(path);
        c.make();
        QString why;
        EXPECT_FALSE(clsRegistry::fileIsUsable(&why)) << c.what;
        EXPECT_TRUE(why.contains(c.why)) << c.what << ": " << why.toStdString();
        EXPECT_EQ(GetVersionNo(), "") << c.what;
        EXPECT_FALSE(reg.SetValue(kKey, "GUID", "NEW")) << c.what;
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), targetText) << "the link's target is never rewritten";
    EXPECT_TRUE(QFile::permissions(target) & QFile::ReadOther) << "nor its permissions changed";
}
