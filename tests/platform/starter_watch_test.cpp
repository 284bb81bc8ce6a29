// The watch a started copy keeps on the copy that started it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <unistd.h>

#include "platform/starter_watch.h"

namespace eb {
namespace {

class StarterWatchTest : public ::testing::Test {
protected:
    // qgetenv gives an empty array both for an empty and for an unset variable, so whether it was
    // set is kept apart; TearDown needs both to put the environment back.
    void SetUp() override { old_ = qgetenv(kStarterVariable), had_ = qEnvironmentVariableIsSet(kStarterVariable); }
    void TearDown() override { had_ ? qputenv(kStarterVariable, old_) : qunsetenv(kStarterVariable); }
    // Asks done() before the clock, so a condition that already holds runs no events. It is asked
    // once more at the end, which counts a change made by the last round of events; done must
    // therefore bear being called repeatedly.
    static bool Within(int ms, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QByteArray old_;
    bool had_ = false;
};

TEST_F(StarterWatchTest, TheEndOfTheNamedProcessIsToldOnceHoweverItEnds) {
    QProcess starter;
    starter.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(starter.waitForStarted(5000));
    qputenv(kStarterVariable, QByteArray::number(starter.processId()));
    int ended = 0;
    TStarterWatch watch([&] { ++ended; });
    ASSERT_TRUE(watch.Watching());
    // A wrong early report could come through the event loop, so events run before the count is
    // checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(ended, 0) << "told while it runs";
    starter.kill();  // no chance to say goodbye
    EXPECT_TRUE(Within(10000, [&] { return ended > 0; }));
    // Another round of events after the first report, so that a second one would be counted.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(watch.Watching());
    starter.waitForFinished(5000);
}

TEST_F(StarterWatchTest, NamedByWhatItsStarterLeavesInTheEnvironment) {
    struct Case {
        const char* name;
        QByteArray value;  // empty: unset
        bool watching;
        bool endsAtOnce;
    } cases[] = {
        {"nobody named", {}, false, false},
        {"garbage", "twelve", false, false},
        {"this very copy", QByteArray::number(::getpid()), false, false},
        {"a copy that is gone already", "2147483000", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value.isEmpty()) qunsetenv(kStarterVariable);
        else qputenv(kStarterVariable, c.value);
        int ended = 0;
        TStarterWatch watch([&] { ++ended; });
        // Read before events run: a process that is already gone still counts as watched here, and
        // its end is told by the time the events below have run.
        EXPECT_EQ(watch.Watching(), c.watching);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        EXPECT_EQ(ended, c.endsAtOnce ? 1 : 0);
    }
    // The book's copy names itself for what it starts, not in its own environment (threads of the
    // start-up read that one while it would change).
    qunsetenv(kStarterVariable);
    NameThisCopyForItsChildren();
    EXPECT_FALSE(qEnvironmentVariableIsSet(kStarterVariable));
    QProcess child;
    child.setProcessEnvironment(StarterEnvironment());
    child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$EB_BOOK_COPY\"")});
    ASSERT_TRUE(child.waitForFinished(5000));
    // printf %s adds no newline, so the bytes compare directly with the pid.
    EXPECT_EQ(child.readAllStandardOutput(), QByteArray::number(::getpid()));
}

}  // namespace
}  // namespace eb
