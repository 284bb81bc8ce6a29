/*
 * Checks the two ways a book's font becomes usable: added for the run from where it lies, or
 * copied into the user's font folder and registered from there. The tests use a real system font
 * copied under another name, and ask Qt's font database and the service which families a path
 * provides. Fonts are tracked by file path, so two copies of one font are separate entries. The
 * last test covers the fake service alone.
 */
#include "platform/fake/fake_fonts.h"
#include "platform/fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace eb {
namespace {

const char* const kSystemFont = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";

class FontsTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(kSystemFont))) << "fonts-liberation missing";
    // A book ships the font under a name of its own.
    font_ = dir_.filePath(QStringLiteral("bookfont.ttf"));
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(kSystemFont), font_));
    // The folder is made here for tests that put a file in it beforehand; the install test names a
    // different one that does not exist yet.
    QDir(dir_.path()).mkpath(QStringLiteral("fonts"));
  }
  QTemporaryDir dir_;
  QString font_;
};

TEST_F(FontsTest, AFontAddedForTheRunIsUsableUntilRemoved) {
  QtFontService fonts(dir_.filePath(QStringLiteral("fonts")));
  ASSERT_TRUE(fonts.AddFontForRun(font_));
  // The family name comes from inside the font data, so it does not depend on the file being
  // called bookfont.ttf.
  EXPECT_TRUE(fonts.FamiliesOf(font_).contains(QStringLiteral("Liberation Serif")));
  EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Liberation Serif")));
  EXPECT_TRUE(fonts.RemoveFontForRun(font_));
  EXPECT_TRUE(fonts.FamiliesOf(font_).isEmpty());
  // A second removal finds nothing registered under that path and says so.
  EXPECT_FALSE(fonts.RemoveFontForRun(font_));
}

TEST_F(FontsTest, FilesThatAreNoFontsAreRefused) {
  const QString text = dir_.filePath(QStringLiteral("readme.ttf"));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The extension is that of a font, so the refusal has to come from the content.
  f.write("not a font");
  f.close();
  QtFontService fonts(dir_.filePath(QStringLiteral("fonts")));
  EXPECT_FALSE(fonts.AddFontForRun(text));
  EXPECT_FALSE(fonts.AddFontForRun(dir_.filePath(QStringLiteral("missing.ttf"))));
}

TEST_F(FontsTest, RemoveAllForgetsEveryRunFont) {
  const QString second = dir_.filePath(QStringLiteral("second.ttf"));
  ASSERT_TRUE(QFile::copy(font_, second));
  QtFontService fonts(dir_.filePath(QStringLiteral("fonts")));
  ASSERT_TRUE(fonts.AddFontForRun(font_));
  ASSERT_TRUE(fonts.AddFontForRun(second));
  fonts.RemoveAllFontsForRun();
  EXPECT_TRUE(fonts.FamiliesOf(font_).isEmpty());
  EXPECT_TRUE(fonts.FamiliesOf(second).isEmpty());
}

TEST_F(FontsTest, InstallCopiesIntoTheUserFolderAndRegistersAtOnce) {
  // Neither user nor user/fonts exists yet, so installing has to create the whole path.
  const QString folder = dir_.filePath(QStringLiteral("user/fonts"));
  QtFontService fonts(folder);
  EXPECT_EQ(fonts.UserFontFolder(), folder);
  EXPECT_EQ(fonts.InstallFont(font_), FontInstall::kInstalled);
  const QString installed = folder + QStringLiteral("/bookfont.ttf");
  EXPECT_TRUE(QFileInfo::exists(installed));
  EXPECT_TRUE(fonts.FamiliesOf(installed).contains(QStringLiteral("Liberation Serif")));
}

TEST_F(FontsTest, AFontAlreadyThereIsKeptAndStillRegistered) {
  const QString folder = dir_.filePath(QStringLiteral("fonts"));
  const QString existing = folder + QStringLiteral("/bookfont.ttf");
  ASSERT_TRUE(QFile::copy(QString::fromLatin1(kSystemFont), existing));
  const qint64 before = QFileInfo(existing).size();
  QFile book(font_);  // the book's file differs from the one installed
  ASSERT_TRUE(book.open(QIODevice::Append));
  // The 16 extra bytes make the book's file longer than the installed one, so an overwrite would
  // show as a changed size below.
  book.write(QByteArray(16, '\0'));
  book.close();
  QtFontService fonts(folder);
  EXPECT_EQ(fonts.InstallFont(font_), FontInstall::kAlreadyThere);
  EXPECT_EQ(QFileInfo(existing).size(), before);
  EXPECT_FALSE(fonts.FamiliesOf(existing).isEmpty());
}

TEST_F(FontsTest, InstallFailuresAreReported) {
  QFile blocker(dir_.filePath(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Where the folder should be there is a plain file, so it can neither be created nor copied
  // into.
  QtFontService fonts(dir_.filePath(QStringLiteral("blocked")));  // a file, not a folder
  EXPECT_EQ(fonts.InstallFont(font_), FontInstall::kFailed);
  EXPECT_EQ(fonts.InstallFont(dir_.filePath(QStringLiteral("missing.ttf"))), FontInstall::kFailed);
}

TEST(FakeFonts, ReportsAFullDiskAfterTheGivenCount) {
  FakeFontService f;
  // The count is of installs that still succeed: with 1, the first font goes in, and the second
  // reports a full disk and is not listed.
  f.SetDiskFullAfter(1);
  EXPECT_EQ(f.InstallFont(QStringLiteral("a.ttf")), FontInstall::kInstalled);
  EXPECT_EQ(f.InstallFont(QStringLiteral("b.ttf")), FontInstall::kDiskFull);
  EXPECT_EQ(f.Installed(), QStringList{QStringLiteral("a.ttf")});
}

}  // namespace
}  // namespace eb
