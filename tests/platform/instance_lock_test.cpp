/*
 * Tests a named lock kept as a file in a folder, first between lock objects in one process and
 * then against a peer process that holds it. The fixture gives each test its own temporary folder
 * and passes it to the peer on the command line, so both sides reach the same file.
 */
#include "platform/instance_lock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace eb {
namespace {

class LockTest : public testing::Test {
protected:
  void SetUp() override {
    
    ASSERT_TRUE(dir_.isValid());
  }
  // Starts a process that takes the lock and holds it until killed.
  void HoldInOtherProcess(QProcess& p, const QString& name) {
    p.start(QStringLiteral(EB_PEER), {QStringLiteral("lock"), QStringLiteral("--folder"), dir_.path(),
                                      QStringLiteral("--name"), name});
    ASSERT_TRUE(p.waitForStarted(5000));
    // A started process may not have tried the lock yet, so the helper waits for its first output.
    // The peer prints another word when the lock is taken.
    ASSERT_TRUE(p.waitForReadyRead(10000));
    ASSERT_EQ(QString::fromUtf8(p.readLine()).trimmed(), QStringLiteral("locked"));
  }
  QTemporaryDir dir_;
};

TEST_F(LockTest, ASecondHolderIsRefusedUntilTheFirstReleases) {
  SingleInstanceLock first(QStringLiteral("Атлас"), dir_.path());
  SingleInstanceLock second(QStringLiteral("Атлас"), dir_.path());
  SingleInstanceLock other(QStringLiteral("Атлас 2"), dir_.path());
  ASSERT_TRUE(first.TryAcquire());
  EXPECT_FALSE(second.TryAcquire());
  EXPECT_TRUE(other.TryAcquire());  // another book runs side by side
  first.Release();
  EXPECT_TRUE(second.TryAcquire());
  EXPECT_TRUE(second.IsHeld());
}

TEST_F(LockTest, AnotherProcessCannotTakeAHeldLockAndTakesItWhenTheHolderDies) {
  QProcess holder;
  HoldInOtherProcess(holder, QStringLiteral("Тезаурус"));
  SingleInstanceLock mine(QStringLiteral("Тезаурус"), dir_.path());
  EXPECT_FALSE(mine.TryAcquire());
  holder.kill();  // dies without cleaning up
  // The kill is asynchronous; trying the lock before the process is gone could still find it held.
  ASSERT_TRUE(holder.waitForFinished(5000));
  // The leftover file shows that the next line takes over a dead holder's lock, not a free name.
  EXPECT_TRUE(QFileInfo::exists(mine.FileName()));
  EXPECT_TRUE(mine.TryAcquire());
}

TEST_F(LockTest, ALongRunningHolderKeepsItsLock) {
  QProcess holder;
  HoldInOtherProcess(holder, QStringLiteral("Book"));
  // The lock file looks a day old: its holder is still running, so it is not stale.
  QFile f(SingleInstanceLock::FileNameFor(QStringLiteral("Book"), dir_.path()));
  // ReadWrite does not truncate, so what the holder wrote stays and only the time changes.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
  f.close();
  SingleInstanceLock mine(QStringLiteral("Book"), dir_.path());
  EXPECT_FALSE(mine.TryAcquire());
  holder.kill();
  holder.waitForFinished(5000);
}

TEST_F(LockTest, AnyTitleNamesAFileInTheFolder) {
  // The titles try climbing out of the folder, a separator, a name far beyond usual file name
  // limits, and no name.
  for (const QString& title : {QStringLiteral("../../x"), QStringLiteral("a/b"), QString(2000, u'я'),
                               QString()}) {
    SingleInstanceLock lock(title, dir_.path());
    EXPECT_EQ(QFileInfo(lock.FileName()).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath());
    EXPECT_TRUE(lock.TryAcquire()) << title.left(10).toStdString();
  }
  EXPECT_NE(SingleInstanceLock::FileNameFor(QStringLiteral("Book")),
            SingleInstanceLock::FileNameFor(QStringLiteral("book")));
}

}  // namespace
}  // namespace eb
