// The About dialog template, the maker's address setting and the version
// record, and how they agree with each other.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "platform/qt/dialog_resources.h"
#include "platform/qt/version_resources.h"
#include "platform/resource_ids.h"
#include "shapery_version.h"
#include "test_support.h"

namespace {

using Kind = DialogItemTemplate::Kind;

// One expected control of the dialog. Its text is compared only when it is not nullptr.
struct ControlRow {
    Kind kind;
    int id;
    const char* text;  // nullptr: the implementer's wording, checked elsewhere
    int x, y, cx, cy;
    DWORD style;
};

constexpr ControlRow kControls[] = {
    {Kind::Static, IDC_STATIC, "Kestrovan Shapery Demo version 1.2", 40, 7, 119, 10,
     SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {Kind::Static, IDC_STATIC, nullptr, 39, 22, 108, 17, SS_LEFT | WS_GROUP},
    {Kind::Button, IDOK, "OK", 185, 7, 32, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {Kind::Icon, IDC_STATIC, "128", 7, 7, 21, 20, SS_ICON},
    {Kind::Static, IDC_LINK, nullptr, 87, 53, 86, 12, SS_LEFT | WS_GROUP},
    {Kind::Static, IDC_STATIC, "Download the latest Kestrovan software and", 40, 44, 142, 8,
     SS_LEFT | WS_GROUP},
    {Kind::Static, IDC_STATIC, "demos from:", 40, 53, 39, 12, SS_LEFT | WS_GROUP},
};

class AboutTemplate : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs with an empty template.
    void SetUp() override { ASSERT_TRUE(LoadDialogTemplate(IDD_ABOUTBOX, &dlg)); }
    DialogTemplate dlg;
};

TEST_F(AboutTemplate, FrameMatches)
{
    EXPECT_EQ(dlg.caption, "About Kestrovan Shapery");
    EXPECT_EQ(dlg.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(dlg.fontFace, "MS Sans Serif");
    EXPECT_EQ(dlg.pointSize, 8);
    EXPECT_EQ(dlg.x, 0);
    EXPECT_EQ(dlg.y, 0);
    EXPECT_EQ(dlg.cx, 224);
    EXPECT_EQ(dlg.cy, 73);
}

TEST_F(AboutTemplate, SevenControlsInOrder)
{
    // The counts are checked first so that the loop below stays inside kControls.
    ASSERT_EQ(dlg.items.size(), std::size(kControls));
    for (std::size_t i = 0; i < dlg.items.size(); ++i) {
        const DialogItemTemplate& item = dlg.items[i];
        const ControlRow& row = kControls[i];
        // The trace numbers the controls from 1 in failure messages.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(item.kind, row.kind);
        EXPECT_EQ(item.id, row.id);
        if (row.text) {
            EXPECT_EQ(item.text, row.text);
        }
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
        EXPECT_EQ(item.style, row.style);
    }
}

TEST_F(AboutTemplate, CopyrightIsTwoLinesEndingInALineBreak)
{
    ASSERT_GE(dlg.items.size(), 2u);
    const QString notice = QString::fromStdString(dlg.items[1].text);
    // Two line breaks and a final break mean two lines, each ending in a break.
    EXPECT_TRUE(notice.endsWith(u'\n'));
    EXPECT_EQ(notice.count(u'\n'), 2);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Copyright")));
}

TEST_F(AboutTemplate, LinkShowsTheMakersAddressWithoutScheme)
{
    ASSERT_GE(dlg.items.size(), 5u);
    const QString shown = QString::fromStdString(dlg.items[4].text);
    // The link shows the makerSiteText setting, and that text carries no scheme.
    EXPECT_EQ(shown, LoadResSetting(QStringLiteral("makerSiteText")));
    EXPECT_FALSE(shown.contains(QStringLiteral("://")));

    const QString target = LoadResSetting(QStringLiteral("makerSiteUrl"));
    EXPECT_EQ(target, QStringLiteral("http://") + shown + QStringLiteral("/"));
    const QUrl url(target, QUrl::StrictMode);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("http"));
    EXPECT_EQ(url.host(), shown);
}

TEST(AboutTemplateLoad, UnknownDialogFailsAndLeavesTheOutputAlone)
{
    DialogTemplate dlg;
    dlg.caption = "untouched";
    // A failed load must leave the output as it was. A null output is refused rather than written
    // through.
    EXPECT_FALSE(LoadDialogTemplate(IDD_ABOUTBOX + 1, &dlg));
    EXPECT_EQ(dlg.caption, "untouched");
    EXPECT_FALSE(LoadDialogTemplate(IDD_ABOUTBOX, nullptr));
}

TEST(Settings, UnknownKeyIsEmpty)
{
    // Both an unknown key and an empty key give an empty string, not an error.
    EXPECT_TRUE(LoadResSetting(QStringLiteral("noSuchSetting")).isEmpty());
    EXPECT_TRUE(LoadResSetting(QString()).isEmpty());
}

class VersionRecord : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadVersionInfo(&info)); }
    VersionInfo info;
};

TEST_F(VersionRecord, FixedPartMatches)
{
    const std::array<WORD, 4> v1200 = {1, 2, 0, 0};
    EXPECT_EQ(info.fileVersion, v1200);
    EXPECT_EQ(info.productVersion, v1200);
    EXPECT_EQ(info.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(info.fileFlags, 0u);
    EXPECT_EQ(info.fileOS, VOS__WINDOWS32);
    // The constant is compared against its raw value as well, so the two must agree.
    EXPECT_EQ(info.fileOS, 0x00040004u);
    EXPECT_EQ(info.fileType, VFT_APP);
    EXPECT_EQ(info.fileSubtype, 0u);
}

struct VersionStringRow {
    const char* key;
    const char* value;  // nullptr: the implementer's, only required to be set
};

TEST_F(VersionRecord, OneUsEnglishUnicodeBlockWithTwelveKeys)
{
    constexpr VersionStringRow kRows[] = {
        {"Comments", ""},
        {"CompanyName", ""},
        {"FileDescription", "Kestrovan Shapery Demo"},
        {"FileVersion", "1.2"},
        {"InternalName", "Kestrovan Shapery Demo"},
        {"LegalCopyright", nullptr},
        {"LegalTrademarks", ""},
        {"OriginalFilename", nullptr},
        {"PrivateBuild", ""},
        {"ProductName", "Kestrovan Shapery Demo"},
        {"ProductVersion", "1.2"},
        {"SpecialBuild", ""},
    };
    // The record holds exactly one string block, which the later tests reach without checking
    // again.
    ASSERT_EQ(info.stringBlocks.size(), 1u);
    const VersionInfo::StringBlock& block = info.stringBlocks[0];
    EXPECT_EQ(block.name, QStringLiteral("040904b0"));
    QStringList keys;
    for (const VersionStringRow& row : kRows) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromUtf8(row.key);
        keys.append(key);
        ASSERT_TRUE(block.values.contains(key));
        if (row.value) {
            EXPECT_EQ(block.values.value(key), QString::fromUtf8(row.value));
        } else {
            EXPECT_FALSE(block.values.value(key).isEmpty());
        }
    }
    // QMap::keys() comes back in ascending order. Equality with the listed order therefore both
    // rules out extra keys and requires kRows to stay sorted.
    EXPECT_EQ(block.values.keys(), keys);

    ASSERT_EQ(info.translations.size(), 1u);
    EXPECT_EQ(info.translations[0].language, 0x0409);
    EXPECT_EQ(info.translations[0].codePage, 1200);
}

TEST_F(VersionRecord, AgreesWithTheAboutBox)
{
    DialogTemplate dlg;
    ASSERT_TRUE(LoadDialogTemplate(IDD_ABOUTBOX, &dlg));
    ASSERT_GE(dlg.items.size(), 2u);
    // With fileVersion {1, 2, 0, 0}, "%1.%2" gives "1.2". This must match both the About title and
    // the FileVersion string.
    const QString versionText =
        QStringLiteral("%1.%2").arg(info.fileVersion[0]).arg(info.fileVersion[1]);
    EXPECT_EQ(QString::fromStdString(dlg.items[0].text),
              QStringLiteral("Kestrovan Shapery Demo version ") + versionText);
    const QMap<QString, QString>& values = info.stringBlocks.at(0).values;
    EXPECT_EQ(values.value(QStringLiteral("FileVersion")), versionText);
    // The About box breaks the notice over two lines; the record keeps it on one.
    EXPECT_EQ(QString::fromStdString(dlg.items[1].text).simplified(),
              values.value(QStringLiteral("LegalCopyright")));
}

}  // namespace

namespace {

QString SourceText(const char* relativePath)
{
    QFile file(QStringLiteral(SHAPERY_SOURCE_DIR "/") + QString::fromUtf8(relativePath));
    // A file that cannot be opened gives an empty string, so the checks that follow fail rather
    // than crash.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The project() version in CMakeLists.txt is the one place the version is
// set; every copy the program or its packaging carries must agree with it.
TEST_F(VersionRecord, EveryCopyOfTheVersionIsTheProjectVersion)
{
    // The fourth part of the version is always 0, since the project version has only three.
    const std::array<WORD, 4> project = {SHAPERY_VERSION_MAJOR, SHAPERY_VERSION_MINOR,
                                         SHAPERY_VERSION_PATCH, 0};
    EXPECT_EQ(info.fileVersion, project);
    EXPECT_EQ(info.productVersion, project);
    const QString text = QStringLiteral(SHAPERY_VERSION_TEXT);
    ASSERT_EQ(info.stringBlocks.size(), 1u);
    EXPECT_EQ(info.stringBlocks[0].values.value(QStringLiteral("FileVersion")), text);
    EXPECT_EQ(info.stringBlocks[0].values.value(QStringLiteral("ProductVersion")), text);

    DialogTemplate dlg;
    ASSERT_TRUE(LoadDialogTemplate(IDD_ABOUTBOX, &dlg));
    bool bNamed = false;
    for (const DialogItemTemplate& item : dlg.items) {
        // At least one About control must end with " version " followed by the version text.
        bNamed = bNamed || QString::fromStdString(item.text).endsWith(" version " + text);
    }
    EXPECT_TRUE(bNamed) << "no control of the About box ends with \"version " << text.toStdString()
                        << "\"";

    const QString metainfo = SourceText("packaging/org.shapery.Demo.metainfo.xml");
    const QRegularExpression release(QStringLiteral("<release version=\"([^\"]+)\""));
    // Only the first release element is matched, so the newest release must be listed first in the
    // metainfo file.
    const QRegularExpressionMatch newest = release.match(metainfo);
    ASSERT_TRUE(newest.hasMatch());
    EXPECT_EQ(newest.captured(1), text);

    const QString manual = SourceText("packaging/shapery-demo.1");
    EXPECT_TRUE(manual.startsWith(QStringLiteral(".TH ")));
    // The manual's first line, a .TH line, must carry the quoted name and version.
    EXPECT_TRUE(manual.section(u'\n', 0, 0).contains("\"Shapery " + text + "\""));
}

}  // namespace
