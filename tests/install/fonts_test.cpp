// Fonts of the pages installed while the program runs. This executable narrows fontconfig to
// the DejaVu folder, so the Liberation families are unknown until a test installs them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include "html/html_test_util.h"
#include "install/NavFont.h"
#include "platform/fake/fake_fonts.h"
#include "platform/fonts.h"

// googletest finds this by the argument's type, so it has to stand in the global namespace, where
// QString lives, and not in eb.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace eb {
namespace {

// Fontconfig is not told of this folder, so copying from it does not make the families known.
const QString kLiberation = QStringLiteral("/usr/share/fonts/truetype/liberation/");

// The font database belongs to the whole process and fonts installed by one test may stay known in
// the next. Each test that uses the real service therefore checks a family of its own: Mono in
// one, Serif in the other.
class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        pages_ = dir_.filePath("pages");
        fontsFolder_ = dir_.filePath("userfonts");
        QDir().mkpath(pages_);
    }
    // QFile::copy fails when the target exists, so a font can be shipped once per test. The
    // assertion leaves this helper, not the test that called it.
    void Ship(const QString& font) { ASSERT_TRUE(QFile::copy(kLiberation + font, pages_ + "/" + font)); }

    QTemporaryDir dir_;
    QString pages_, fontsFolder_;
};

// Keeps every text it is asked to show, so a test can tell that nothing was said.
class RecordingDialog : public ISkinnedDialog {
public:
    void ShowDialog(int kind, const std::string& text) override { shown.push_back({kind, text}); }
    bool IsDialogVisible() const override { return false; }
    void CloseDialog() override {}
    TSkinSurface* Surface() override { return nullptr; }
    std::vector<std::pair<int, std::string>> shown;
};

// The families are asked for anew on each call, so a font added in between is seen.
bool Known(const QString& family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); }

TEST_F(FontsTest, InstallfontsCopiesThePageFoldersFontsAndKeepsOnesAlreadyThere) {
    ASSERT_FALSE(Known("Liberation Mono"));
    Ship("LiberationMono-Regular.ttf");
    Ship("LiberationSans-Regular.ttf");
    // A real font under a .txt name: the extension decides what is copied, not the contents.
    QFile::copy(pages_ + "/LiberationSans-Regular.ttf", pages_ + "/notes.txt");
    // A file of that name is already in the fonts folder: it stays as it is.
    QDir().mkpath(fontsFolder_);
    // DejaVu bytes under the Liberation name differ from the page's font, so overwriting would
    // show in the comparison below.
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fontsFolder_ + "/LiberationSans-Regular.ttf"));
    const QByteArray kept = [&] { QFile f(fontsFolder_ + "/LiberationSans-Regular.ttf"); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    QtFontService service(fontsFolder_);
    TNavFont fonts(&service);
    // The constructor has entered the object in Owners() as the font installer.
    EXPECT_EQ(Owners().fontInstaller, &fonts);
    // A page's path is handed in; the file name is cut off and the slash kept.
    fonts.SetFontFolder((pages_ + "/chapter.htm").toStdString());
    EXPECT_EQ(fonts.FontFolder(), (pages_ + "/").toStdString());
    fonts.InstallFonts();
    EXPECT_TRUE(QFileInfo::exists(fontsFolder_ + "/LiberationMono-Regular.ttf"));
    EXPECT_FALSE(QFileInfo::exists(fontsFolder_ + "/notes.txt"));
    QFile f(fontsFolder_ + "/LiberationSans-Regular.ttf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
    EXPECT_TRUE(Known("Liberation Mono"));  // usable at once
}

TEST_F(FontsTest, AFontInstalledAfterAPageIsUsedByTheNextPage) {
    const std::string page = "<p style=\"font-family: 'Liberation Serif'\">Orbit</p>";
    const auto before = html::test::Render(page);
    ASSERT_NE(before.Run("Orbit"), nullptr);
    // QFontInfo tells which font is really used, while the QFont itself would just repeat the
    // family asked for.
    EXPECT_NE(QFontInfo(before.Run("Orbit")->font).family(), "Liberation Serif");

    Ship("LiberationSerif-Regular.ttf");
    QtFontService service(fontsFolder_);
    TNavFont fonts(&service);
    fonts.SetFontFolder((pages_ + "/a.htm").toStdString());
    fonts.InstallFonts();
    const auto after = html::test::Render(page);
    ASSERT_NE(after.Run("Orbit"), nullptr);
    EXPECT_EQ(QFontInfo(after.Run("Orbit")->font).family(), "Liberation Serif");
}

TEST_F(FontsTest, AFullDiskStopsTheCopyingWithoutAWord) {
    Ship("LiberationMono-Regular.ttf");
    Ship("LiberationSans-Regular.ttf");
    Ship("LiberationSerif-Regular.ttf");
    FakeFontService service;
    // The fake accepts one font and then reports a full disk.
    service.SetDiskFullAfter(1);
    RecordingDialog dialog;
    Owners().dialog = &dialog;
    TNavFont fonts(&service);
    fonts.SetFontFolder((pages_ + "/a.htm").toStdString());
    fonts.InstallFonts();
    // The dialog is a local object, so the shared pointer must be cleared before the test ends.
    Owners().dialog = nullptr;
    // LiberationMono comes first by name, so it is the one that got through.
    EXPECT_EQ(service.Installed(), QStringList{pages_ + "/LiberationMono-Regular.ttf"});
    EXPECT_TRUE(dialog.shown.empty());  // the copying ends without a word

    // No page shown yet: nothing to install.
    FakeFontService idle;
    TNavFont none(&idle);
    none.InstallFonts();
    EXPECT_TRUE(idle.Installed().isEmpty());
}

}  // namespace
}  // namespace eb

// The program has its own main because fontconfig's environment must be set before QApplication
// starts the font system.
int main(int argc, char** argv) {
    // Only the DejaVu fonts, with a cache of this run's own.
    static QTemporaryDir conf;
    QFile f(conf.filePath("fonts.conf"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>");
        // The cache lies in the temporary folder as well, which lives as long as the process
        // because it is static.
        f.write(QFile::encodeName(conf.filePath("cache")));
        f.write("</cachedir>\n</fontconfig>\n");
        f.close();
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.filePath("fonts.conf")));
    // A platform chosen by the caller is respected; otherwise the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
