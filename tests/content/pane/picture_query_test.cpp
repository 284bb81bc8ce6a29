// A "_blank" picture link with another copy of the program running: the picture window of that
// copy is asked over the real instance bus whether it shows the picture.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "pane_fixture.h"
#include "pane_test_host.h"
#include "platform/local_instance_bus.h"

namespace eb::panetest {
namespace {

// Runs the helper program named by EB_PICTURE_WINDOW as a second process and follows it through
// the lines it prints: "ready", "query" with a path, and "restored". Its error output goes
// straight to the test's own.
class PictureWindowProcess {
public:
    PictureWindowProcess(const QString& bus, const QString& shows) {
        process_.setProgram(QStringLiteral(EB_PICTURE_WINDOW));
        process_.setArguments({QStringLiteral("--bus"), bus, QStringLiteral("--shows"), shows});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    // Waits after the kill so that the QProcess is not destroyed while its child is still running.
    ~PictureWindowProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Waits for a line starting with prefix while this process keeps serving its own windows.
    QString WaitLine(const QString& prefix, int ms = 10000) {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                // Reading stops at the first match and leaves later lines for the next call. Lines
                // passed over are kept in lines_ but not searched again, so waits must follow the
                // order in which the helper prints.
                while (found.isEmpty() && process_.canReadLine()) {
                    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                    lines_ << line;
                    if (line.startsWith(prefix)) found = line;
                }
                // If the helper has ended, waiting stops at once and the result is empty, instead
                // of running into the time limit.
                return !found.isEmpty() || process_.state() == QProcess::NotRunning;
            },
            ms);
        return found;
    }
    // Collects what has already arrived without waiting, and returns it together with the lines
    // that WaitLine has read.
    QStringList Lines() {
        while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        return lines_;
    }

private:
    QProcess process_;
    QStringList lines_;
};

class PictureQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(busDir.isValid());
        bus = std::make_unique<LocalInstanceBus>(busDir.path());
        ASSERT_TRUE(bus->Start());
        InstanceHandlers h;
        // Other message codes are ignored. A reply with param 1 means yes and any other value no;
        // the pane reads both flags back through the host.
        h.user = [this](quint32 code, qint64 param, const WindowHandle&) {
            if (code != kMsgPictureReply) return;
            host.replyReceived = true;
            host.replyPositive = param == 1;
        };
        host.window.setWindowTitle(QStringLiteral("Pane test book"));
        host.own = bus->RegisterWindow(&host.window, h);
        host.bus = bus.get();
        frame = std::make_unique<THtmlFrame>(std::vector<RHTML>{Pane(20, 0, QRect(0, 0, 700, 500), "d:\\run\\pages\\ch1.htm")}, &host);
    }
    // The frame goes first, as it can still reach the bus through the host. The window is then
    // unregistered while window and bus both exist, because its handler captures this fixture.
    void TearDown() override {
        frame.reset();
        bus->UnregisterWindow(&host.window);
    }
    PaneBook book;
    QTemporaryDir busDir;
    TestHost host;
    std::unique_ptr<LocalInstanceBus> bus;
    std::unique_ptr<THtmlFrame> frame;
};

// Waiting for "ready" makes sure that the other window is there before the click asks about the
// picture. The link's ../pics/red.png must arrive as the full path d:\run\pics\red.png, because
// the helper was started with that form.
TEST_F(PictureQueryTest, AWindowShowingThePictureIsRestoredInsteadOfANewCopy) {
    PictureWindowProcess other(busDir.path(), QStringLiteral("d:\\run\\pics\\red.png"));
    ASSERT_EQ(other.WaitLine(QStringLiteral("ready")), QStringLiteral("ready"));
    ClickElement(frame->CurrentViewer(), "#blank");
    EXPECT_TRUE(host.shell.StartedPrograms().empty());
    EXPECT_EQ(other.WaitLine(QStringLiteral("query")), QStringLiteral("query d:\\run\\pics\\red.png"));
    EXPECT_EQ(other.WaitLine(QStringLiteral("restored")), QStringLiteral("restored"));
}

// The helper is given a different path, so the answer is no and the pane starts one new copy of
// its own program with the picture's path as the sole argument.
TEST_F(PictureQueryTest, AWindowShowingAnotherPictureAnswersNoAndANewCopyStarts) {
    PictureWindowProcess other(busDir.path(), QStringLiteral("d:\\run\\pics\\other.png"));
    ASSERT_EQ(other.WaitLine(QStringLiteral("ready")), QStringLiteral("ready"));
    ClickElement(frame->CurrentViewer(), "#blank");
    EXPECT_EQ(other.WaitLine(QStringLiteral("query")), QStringLiteral("query d:\\run\\pics\\red.png"));
    // This has to be an ASSERT, since the next lines read element 0.
    ASSERT_EQ(host.shell.StartedPrograms().size(), 1u);
    EXPECT_TRUE(host.shell.StartedPrograms()[0].self);
    EXPECT_EQ(host.shell.StartedPrograms()[0].arguments, QStringList{"d:\\run\\pics\\red.png"});
    // A line that should not come cannot be waited for, so a late "restored" gets 100 ms to arrive
    // before the output is checked.
    QTest::qWait(100);
    EXPECT_FALSE(other.Lines().contains(QStringLiteral("restored")));
}

}  // namespace
}  // namespace eb::panetest
