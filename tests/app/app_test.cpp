// The program itself: started as real processes on the offscreen platform.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "fixture_book.h"
#include "platform/instance_lock.h"
#include "skin_book.h"

namespace eb::test {
namespace {

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("XDG_RUNTIME_DIR", Runtime());
        env_.insert("XDG_CONFIG_HOME", QString::fromStdString((home_.Path() / "config").string()));
        env_.insert("HOME", QString::fromStdString(home_.Path().string()));
    }
    void TearDown() override {
        // Only the processes this test started.
        for (auto& p : procs_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QString Runtime() const { return QString::fromStdString(runtime_.Path().string()); }

    QProcess& Start(const testsupport::FixtureBook& book, QStringList extra = {}) {
        procs_.push_back(std::make_unique<QProcess>());
        QProcess& p = *procs_.back();
        p.setProcessEnvironment(env_);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"--book", QString::fromStdString(book.Root().string())};
        args += extra;
        p.start(QStringLiteral(EB_SHELL_EXE), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }

    // Waits (bounded) until a running copy holds the lock of the title.
    bool WaitForLock(const QString& title) {
        const QString file = SingleInstanceLock::FileNameFor(title, Runtime());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            if (QFileInfo::exists(file)) return true;
            QThread::msleep(20);
        }
        return false;
    }

    testsupport::TempDir runtime_, home_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> procs_;
};

QString Capitalised(const std::string& t) { return QString::fromStdString("A" + t.substr(1)); }

TEST_F(AppTest, SecondCopyOfABookEndsQuietlyWhileAnotherBookRuns) {
    const std::string title = "app book " + std::to_string(QDateTime::currentMSecsSinceEpoch());
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled(title));
    QProcess& first = Start(book);
    ASSERT_TRUE(WaitForLock(Capitalised(title))) << first.readAll().toStdString();

    QProcess& second = Start(book);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    testsupport::FixtureBook other;
    WriteSkinBook(other, Titled("another " + title));
    QProcess& third = Start(other);
    ASSERT_TRUE(WaitForLock(Capitalised("another " + title)));
    EXPECT_EQ(third.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(AppTest, BookWithoutDescriptionEndsQuietly) {
    testsupport::FixtureBook empty;
    QProcess& p = Start(empty);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
}  // namespace eb::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
