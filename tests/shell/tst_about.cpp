/*
 * Tests the about box: its labels, the version read from the program's registry key, and the
 * licence link. The link hands a local file URL to the URL opener when the licence file exists,
 * and prompts when it does not. The fixture writes the version under HKEY_LOCAL_MACHINE and swaps
 * the URL opener for one that records each URL.
 */
#include "core/registry.h"
#include "kit/urlopener.h"
#include "shell/frmabout.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class AboutTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        clsRegistry registry;
        registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.CreateKey(kProgramKey));
        SetRegistryValue("VERSION", "2.1.0.4");
        // The recorder returns true, so every open counts as successful, and keeps the URLs in
        // order so repeated clicks can be compared.
        setUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // Clears the recorder, which captures this fixture, before the fixture goes away.
        setUrlOpener({});
        DataRootTest::TearDown();
    }

    // A missing label yields a placeholder naming it, so a failed comparison says which label was
    // absent instead of dereferencing null.
    static QString text(const frmAbout &box, const char *name)
    {
        const auto *label = box.findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }

    QList<QUrl> m_opened;
};

} // namespace

TEST_F(AboutTest, ShowsTheProductAndTheInstalledVersion)
{
    frmAbout box;
    EXPECT_EQ(box.windowTitle(), "About Harvenlode");
    EXPECT_EQ(text(box, "lblProductName"), "Harvenlode");
    EXPECT_EQ(text(box, "lblVersion"), GetVersionNo());
    EXPECT_EQ(GetVersionNo(), "2.1.0.4");
    EXPECT_TRUE(text(box, "lblCopyright").contains("Harvenlode"));
    EXPECT_EQ(text(box, "lblLicense"), "This product is licensed under the terms of the");
    EXPECT_EQ(text(box, "lblLink"), "End-User License Agreement");
    EXPECT_EQ(box.findChild<QLabel *>("lblLink")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box.cursor().shape(), Qt::ArrowCursor) << "the hand shows only over the link";

    box.show();
    EXPECT_FALSE(box.findChild<QLabel *>("imgTM")->isHidden());
    // Checked after show, once the layout has placed each control.
    for (const char *name :
         {"lblProductName", "lblVersion", "lblCopyright", "lblLicense", "lblLink", "cmdExit"}) {
        const QWidget *control = box.findChild<QWidget *>(name);
        EXPECT_TRUE(box.rect().contains(control->geometry())) << name << " lies inside the box";
    }

    // A picture of the box is saved only when the screenshot directory variable is set.
    const QString shots = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        box.grab().save(shots + "/about-box.png");
    }
}

TEST_F(AboutTest, TheLinkShowsTheLicenceAgreementEachTimeAndTheBoxStaysOpen)
{
    // An empty file at the licence path is enough for the link to open it.
    QFile license(frmAbout::licenseFilePath());
    ASSERT_TRUE(license.open(QIODevice::WriteOnly));
    license.close();

    frmAbout box;
    box.show();
    auto *link = box.findChild<QLabel *>("lblLink");
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::LeftButton);
    // The licence sits under the test's data root, so the recorded URL is built from root().
    const QUrl expected = QUrl::fromLocalFile(root() + "/home/License.txt");
    EXPECT_EQ(m_opened, QList<QUrl>({expected, expected}));
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(prompts().messages().isEmpty());
}

TEST_F(AboutTest, AMissingLicenceAgreementIsTold)
{
    frmAbout box;
    box.show();
    QTest::mouseClick(box.findChild<QLabel *>("lblLink"), Qt::LeftButton);
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().first().contains("License.txt"));
}

TEST_F(AboutTest, ReturnClosesTheBox)
{
    frmAbout box;
    box.show();
    QTest::mouseClick(box.findChild<QPushButton *>("cmdExit"), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
}
