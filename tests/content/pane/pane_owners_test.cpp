// A host that answers only for the main window: the pane reaches the extractor, the clip player
// and the popups through the process-wide owner references, and does nothing where they are empty.
#include <gtest/gtest.h>

#include "pane_fixture.h"
#include "pane_test_host.h"
#include "owners/Owners.h"

namespace eb::panetest {
namespace {

// Drives one frame with simulated clicks and key presses and checks which calls arrive at the
// registered owners. The fakes append what they receive to vectors; a test puts their addresses
// into Owners(), provokes the pane and then compares the vectors. The fixture builds the frame
// over BareHost before the test body runs, so owners registered later must still be picked up.
class BareHost : public THtmlFrameHost {
public:
    BareHost() {
        window.resize(800, 600);
        window.show();
    }
    QWidget* MainWindow() override { return &window; }
    int CurrentScreen() const override { return 0; }
    std::string ProgramFolder() const override { return "d:\\run\\"; }
    std::string ProgramDrive() const override { return "d:\\"; }
    QWidget window;
};

struct FakeExtractor : IExtractor {
    // One {ask, into} pair per call, in call order, so comparing the whole vector checks the
    // number of calls as well as the flags.
    std::vector<std::pair<bool, bool>> calls;
    void ExtractArchive(bool ask, bool into) override { calls.push_back({ask, into}); }
    void ShowScreenPathBoxes() override {}
};

struct FakeClipPlayer : IClipPlayer {
    struct Play {
        std::string file, page;
        TPlayKind kind;
    };
    std::vector<Play> plays;
    void PlayMedia(const std::string& f, const std::string& p, TPlayKind k) override { plays.push_back({f, p, k}); }
    void Stop() override {}
    void Pause() override {}
    void SetNotify(bool) override {}
    void StepForward() override {}
    void StepBack() override {}
    void CloseDevice() override {}
    void ShowScreenClips() override {}
};

struct FakePopups : IPopupController {
    std::vector<int> shown;
    // Grows in step with shown: at[i] is the position passed along with the number in shown[i].
    std::vector<QPoint> at;
    std::vector<int> keys;
    int hides = 0;
    void ShowPopup(int n, const QPoint& p) override {
        shown.push_back(n);
        at.push_back(p);
    }
    void RebuildPopups() override {}
    void HideAllPopups() override { ++hides; }
    bool PopupKey(int key, Qt::KeyboardModifiers) override {
        keys.push_back(key);
        return false;
    }
};

class PaneOwnersTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<THtmlFrame>(std::vector<RHTML>{Pane(20, 0, QRect(0, 0, 700, 500), "d:\\run\\pages\\ch1.htm")}, &host);
        v = frame->CurrentViewer();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use v
        // without checking it.
        ASSERT_NE(v, nullptr);
    }
    void TearDown() override {
        frame.reset();
        // The fakes are locals of the test bodies; without these resets the process-wide
        // references would carry their dead addresses into the next test.
        Owners().extractor = nullptr;
        Owners().clipPlayer = nullptr;
        Owners().popups = nullptr;
    }
    PaneBook book;
    // Declared before frame, which is given its address: members are destroyed in reverse order,
    // so the host outlives the frame.
    BareHost host;
    std::unique_ptr<THtmlFrame> frame;
    html::TFrameViewer* v = nullptr;
};

TEST_F(PaneOwnersTest, SoundsPopupsAndExtractionGoToTheRegisteredOwners) {
    FakeExtractor extractor;
    FakeClipPlayer player;
    FakePopups popups;
    Owners().extractor = &extractor;
    Owners().clipPlayer = &player;
    Owners().popups = &popups;
    ClickElement(v, "#wav");
    // Fatal, unlike the checks below, because they index plays[0], which must not happen on an
    // empty vector.
    ASSERT_EQ(player.plays.size(), 1u);
    EXPECT_EQ(player.plays[0].file, "d:\\run\\snd\\bell.wav");
    EXPECT_EQ(player.plays[0].page, "");
    EXPECT_EQ(player.plays[0].kind, TPlayKind::InterruptingSound);
    ClickElement(v, "#anchor", Qt::RightButton);
    EXPECT_GE(popups.hides, 1);
    EXPECT_EQ(popups.shown, std::vector<int>{-5});
    frame->SetArchiveListing(true);
    bool handled = false;
    frame->HotSpotTargetClick(v, "", "notyet.htm", handled);
    EXPECT_EQ(extractor.calls, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(PaneOwnersTest, TheMenuKeyOrShiftF10OpensThePagesContextMenuWithItsFirstItemMarked) {
    FakePopups popups;
    Owners().popups = &popups;
    html::THTMLViewer* page = v->ActiveViewer();
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_F10);  // F10 alone is no such key
    QTest::keyClick(page, Qt::Key_Menu, Qt::ShiftModifier);
    // Checked before the real keys are sent, because shown accumulates over the whole test.
    EXPECT_TRUE(popups.shown.empty());
    QTest::keyClick(page, Qt::Key_Menu);
    QTest::keyClick(page, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(popups.shown, (std::vector<int>{kPopupContextHtml, kPopupContextHtml}));
    EXPECT_EQ(popups.keys, (std::vector<int>{Qt::Key_Home, Qt::Key_Home}));
    // Counts all four key presses: one hide for each of the two openings, none for the two that
    // open nothing.
    EXPECT_EQ(popups.hides, 2);
    // On the page, at the caret (the page's start here).
    const QRect seen(page->viewport()->mapToGlobal(QPoint()), page->viewport()->size());
    // An empty list would pass this loop, but the comparison of shown above already demands two
    // openings, hence two points.
    for (const QPoint& p : popups.at) EXPECT_TRUE(seen.contains(p)) << p.x() << "," << p.y();
}

TEST_F(PaneOwnersTest, WithoutOwnersTheLinksDoNothing) {
    // No expectation follows the two clicks; they only have to return without using an empty owner
    // reference.
    ClickElement(v, "#wav");
    ClickElement(v, "#anchor", Qt::RightButton);
    frame->SetArchiveListing(true);
    // Starts as false, so the true expected below can only come from the call.
    bool handled = false;
    frame->HotSpotTargetClick(v, "", "notyet.htm", handled);
    EXPECT_TRUE(handled);  // a listing's link is the pane's: nothing extracted, so nothing opens
    EXPECT_EQ(v->CurrentFile(), "d:\\run\\pages\\ch1.htm");
}

}  // namespace
}  // namespace eb::panetest
