/*
 * Checks the settings store that keeps each book's values in a text file of its own, and the
 * in-memory fake that stands in for it. The fixture points the store at a fresh temporary folder
 * before each test, so nothing on disk is shared between tests. Several tests write through one
 * QtSettingsStore, let it go out of scope and read through a second one with the same title, so
 * the values must have come from the file. Others edit or block the file by hand. A read gives an
 * empty optional when the value is missing or unusable, and a write returns whether it succeeded.
 */
#include "platform/fake/fake_settings.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace eb {
namespace {

class QtSettingsTest : public testing::Test {
protected:
  void SetUp() override {
    
    // A fatal failure here keeps the test body from running, so no store is ever pointed at a
    // folder that does not exist.
    ASSERT_TRUE(dir_.isValid());
    // Stores are built from a title alone, so the folder has to be set before the first one is
    // constructed.
    SetSettingsLocation(dir_.path());
  }
  // A file that cannot be opened reads as empty text, so a check for expected content fails with a
  // message.
  QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QTemporaryDir dir_;
};

TEST_F(QtSettingsTest, ValuesSurviveARestartWithTheirTypes) {
  const QString title = QStringLiteral("Атлас птиц");
  {
    // The inner scope ends this store before the second one opens the same title, which plays the
    // part of a restart.
    QtSettingsStore s(title);
    EXPECT_TRUE(s.WriteBool(QStringLiteral("SwOne012"), true));
    EXPECT_TRUE(s.WriteBool(QStringLiteral("Wav"), false));
    EXPECT_TRUE(s.WriteInt(QStringLiteral("BGSoundPos"), -17));
    EXPECT_TRUE(s.WriteInt(QStringLiteral("Background"), 0xFFFFFF));
    EXPECT_TRUE(s.WriteString(QStringLiteral("FontName"), QStringLiteral("Times New Roman")));
    // The comma, the equals sign, the semicolon and the trailing space could each be split off or
    // trimmed in a key=value file; the text has to come back exactly.
    EXPECT_TRUE(s.WriteString(QStringLiteral("Favorite0"), QStringLiteral("Глава 1, часть 2=3; ")));
    EXPECT_TRUE(s.WriteString(QStringLiteral("PathInstall0"), QString()));
  }
  QtSettingsStore s(title);
  EXPECT_EQ(s.ReadBool(QStringLiteral("SwOne012")), true);
  // Compared with false on purpose: EXPECT_FALSE would test for a missing value, while here the
  // value must be present and off.
  EXPECT_EQ(s.ReadBool(QStringLiteral("Wav")), false);
  EXPECT_EQ(s.ReadInt(QStringLiteral("BGSoundPos")), -17);
  EXPECT_EQ(s.ReadInt(QStringLiteral("Background")), 0xFFFFFF);
  EXPECT_EQ(s.ReadString(QStringLiteral("FontName")), QStringLiteral("Times New Roman"));
  EXPECT_EQ(s.ReadString(QStringLiteral("Favorite0")), QStringLiteral("Глава 1, часть 2=3; "));
  // An empty optional never equals a string, so this also shows that an empty value is stored and
  // is not the same as a missing one.
  EXPECT_EQ(s.ReadString(QStringLiteral("PathInstall0")), QString());
  // The file lies under the organisation's folder and is named after the book.
  EXPECT_TRUE(s.FileName().startsWith(dir_.path() + QStringLiteral("/Quillstone/")));
  EXPECT_TRUE(s.FileName().contains(title));
}

TEST_F(QtSettingsTest, BooleansAreStoredAsZeroOrOne) {
  {
    QtSettingsStore s(QStringLiteral("Book"));
    ASSERT_TRUE(s.WriteBool(QStringLiteral("Clip"), true));
    ASSERT_TRUE(s.WriteBool(QStringLiteral("Hint"), false));
  }
  // This temporary store only supplies the file name; the text is read past the store to see the
  // stored form itself.
  const QString text = ReadFile(QtSettingsStore(QStringLiteral("Book")).FileName());
  EXPECT_TRUE(text.contains(QStringLiteral("Clip=1"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Hint=0"))) << text.toStdString();
  // An integer written by anyone reads as a boolean: nonzero is on.
  QtSettingsStore s(QStringLiteral("Book"));
  ASSERT_TRUE(s.WriteInt(QStringLiteral("Animation"), 5));
  EXPECT_EQ(s.ReadBool(QStringLiteral("Animation")), true);
}

TEST_F(QtSettingsTest, MissingAndUnreadableValuesReportMissing) {
  QtSettingsStore s(QStringLiteral("Book"));
  // Nothing has been written yet, so all three kinds of read find no key.
  EXPECT_FALSE(s.ReadBool(QStringLiteral("SwGrp01")));
  EXPECT_FALSE(s.ReadInt(QStringLiteral("SlideShowTime")));
  EXPECT_FALSE(s.ReadString(QStringLiteral("NamePlayList1")));
  ASSERT_TRUE(s.WriteString(QStringLiteral("FontSize"), QStringLiteral("big")));
  // "big" is present but is no number. A boolean is read through its number, so that read is
  // refused too.
  EXPECT_FALSE(s.ReadInt(QStringLiteral("FontSize")));
  EXPECT_FALSE(s.ReadBool(QStringLiteral("FontSize")));
  // 99999999999 is above 2147483647, the largest 32-bit int, so the read has to refuse it and not
  // return a wrapped value.
  ASSERT_TRUE(s.WriteString(QStringLiteral("FontColor"), QStringLiteral("99999999999")));
  EXPECT_FALSE(s.ReadInt(QStringLiteral("FontColor")));
}

TEST_F(QtSettingsTest, HandEditedFileValuesAreReadOrRefused) {
  const QString file = QtSettingsStore(QStringLiteral("Edited")).FileName();
  // No value has been written through a store yet, so the folder is made by hand; opening a file
  // does not create its parents.
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Spaces around the 3 do no harm to the number, while "yes" has no numeric form and so is no
  // boolean. The unquoted comma makes the last value two items.
  f.write("[General]\nSizeInterface= 3 \nRunSlideShow=yes\nNamePlayList2=a, b\n");
  f.close();
  QtSettingsStore s(QStringLiteral("Edited"));
  EXPECT_EQ(s.ReadInt(QStringLiteral("SizeInterface")), 3);
  EXPECT_FALSE(s.ReadBool(QStringLiteral("RunSlideShow")));
  EXPECT_FALSE(s.ReadString(QStringLiteral("NamePlayList2")));  // a list, not a string we wrote
}

TEST_F(QtSettingsTest, BooksKeepSeparateValues) {
  QtSettingsStore a(QStringLiteral("Book A"));
  QtSettingsStore b(QStringLiteral("Book B"));
  // Both stores are open at the same time, so the 9 must not leak through shared state any more
  // than through a shared file.
  ASSERT_TRUE(a.WriteInt(QStringLiteral("SlideShowTime"), 9));
  EXPECT_FALSE(b.ReadInt(QStringLiteral("SlideShowTime")));
  EXPECT_NE(a.FileName(), b.FileName());
}

TEST_F(QtSettingsTest, TitlesCannotLeaveTheSettingsFolder) {
  // Parent steps, both kinds of slash, a leading dot and an empty title: each must end up as a
  // visible file directly in the settings folder.
  for (const QString& title : {QStringLiteral("../../escape"), QStringLiteral("a/b\\c"),
                               QStringLiteral(".hidden"), QStringLiteral("")}) {
    QtSettingsStore s(title);
    ASSERT_TRUE(s.WriteInt(QStringLiteral("X"), 1)) << title.toStdString();
    // The write above has to come first, because canonicalFilePath() is empty for a file that does
    // not exist. It resolves ".." and symbolic links, so the comparison is between real locations;
    // the expected folder is resolved too, as the temporary path may itself contain a link.
    const QString canonical = QFileInfo(s.FileName()).canonicalFilePath();
    EXPECT_EQ(QFileInfo(canonical).absolutePath(),
              QFileInfo(dir_.path() + QStringLiteral("/Quillstone")).canonicalFilePath())
        << title.toStdString();
    EXPECT_FALSE(QFileInfo(canonical).fileName().startsWith(u'.')) << title.toStdString();
  }
}

TEST_F(QtSettingsTest, AFailedWriteIsReportedNotThrown) {
  // The organisation folder is a plain file, so nothing can be written below it.
  QFile blocker(dir_.path() + QStringLiteral("/Quillstone"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QtSettingsStore s(QStringLiteral("Book"));
  EXPECT_FALSE(s.WriteBool(QStringLiteral("SwOne00"), true));
  EXPECT_FALSE(s.WriteString(QStringLiteral("Favorite1"), QStringLiteral("p.htm")));
}

TEST_F(QtSettingsTest, RemovedValuesAreMissingAfterARestart) {
  {
    QtSettingsStore s(QStringLiteral("Book"));
    ASSERT_TRUE(s.WriteString(QStringLiteral("Favorite5"), QStringLiteral("x.htm")));
    ASSERT_TRUE(s.Remove(QStringLiteral("Favorite5")));
  }
  // A new store reads the file afresh, so the removal must have reached the disk and not just the
  // first store's memory.
  EXPECT_FALSE(QtSettingsStore(QStringLiteral("Book")).ReadString(QStringLiteral("Favorite5")));
}

TEST_F(QtSettingsTest, AFifoInTheSettingsFilesPlaceIsRefusedAtOnce) {
  // mkfifo does not create parent folders.
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Quillstone")));
  const QString fifo = dir_.path() + QStringLiteral("/Quillstone/Book.conf");
  // Mode 0600 lets the owner read and write, so the refusals below come from the kind of file and
  // not from its permissions.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Nothing writes to the FIFO: reading it would block for ever.
  QtSettingsStore s(QStringLiteral("Book"));
  // Confirms that the path built by hand is the one the store uses; otherwise the refusals below
  // would say nothing about the FIFO.
  EXPECT_EQ(s.FileName(), fifo);
  EXPECT_FALSE(s.ReadBool(QStringLiteral("Wav")));
  EXPECT_FALSE(s.WriteBool(QStringLiteral("Wav"), true));
  EXPECT_FALSE(s.Remove(QStringLiteral("Wav")));
  EXPECT_TRUE(QFileInfo(fifo).exists());
}

TEST_F(QtSettingsTest, ABatchReachesTheFileOnceAtItsEnd) {
  QtSettingsStore s(QStringLiteral("Book"));
  // Written outside any batch, so it goes to the file at once and the file already has content
  // when the batch begins.
  ASSERT_TRUE(s.WriteInt(QStringLiteral("Before"), 1));
  const QString file = s.FileName();
  {
    TSettingsBatch outer(&s);
    {
      TSettingsBatch inner(&s);
      EXPECT_TRUE(s.WriteInt(QStringLiteral("SwOne00"), 1));
      EXPECT_TRUE(s.WriteString(QStringLiteral("FontName"), QStringLiteral("Arial")));
    }
    // The inner end is not the end: the file still holds only the value written before.
    EXPECT_FALSE(ReadFile(file).contains(QStringLiteral("SwOne00")));
    EXPECT_EQ(s.ReadInt(QStringLiteral("SwOne00")), 1);  // the store itself sees its own writes
  }
  // The outer batch has ended but the store is still alive, so it was the end of the batch that
  // wrote the file, not the end of the store.
  const QString text = ReadFile(file);
  EXPECT_TRUE(text.contains(QStringLiteral("SwOne00=1"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("FontName=Arial"))) << text.toStdString();
}

TEST(MemorySettings, BehavesLikeTheRealStoreForTypesAndFailures) {
  MemorySettingsStore s;
  EXPECT_TRUE(s.WriteBool(QStringLiteral("Wav"), true));
  // A boolean is kept as the integer 1, matching the Clip=1 form of the real file. That is also
  // why the string read below finds nothing.
  EXPECT_EQ(s.Raw(QStringLiteral("Wav")), QVariant(1));
  EXPECT_EQ(s.ReadBool(QStringLiteral("Wav")), true);
  EXPECT_FALSE(s.ReadString(QStringLiteral("Wav")));
  s.Plant(QStringLiteral("FontSize"), QStringLiteral("big"));
  EXPECT_FALSE(s.ReadInt(QStringLiteral("FontSize")));
  s.SetWritesFail(true);
  EXPECT_FALSE(s.WriteInt(QStringLiteral("FontSize"), 8));
  // The failed write must leave the planted "big" in place; had the 8 been stored, this read would
  // succeed.
  EXPECT_FALSE(s.ReadInt(QStringLiteral("FontSize")));
  // Only the first boolean counts: neither the planted value nor the failed write is added.
  EXPECT_EQ(s.WriteCount(), 1);
}

}  // namespace
}  // namespace eb
