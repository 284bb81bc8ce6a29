/*
 * Supplies popup tests with a mounted book of plain pictures and short pages, popup records that
 * refer to those pictures, and a host backed by test data. A test fills the screens in the shared
 * state, gives a controller a host bound to that state and rebuilds the popups. The host answers
 * from the state and appends executed commands to its run list. Since the state lives outside the
 * host, a test can destroy the controller and still read the store, or start another controller on
 * the same data.
 */
#pragma once
// The popups' fixture: a packed book with a popup background and three item looks, a host whose
// screens the test writes, and the records of the popups.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "content/popup/PopupHost.h"
#include "content/popup/PopupWin.h"
#include "fixture_book.h"
#include "picture_bytes.h"
#include "platform/fake/fake_settings.h"
#include "store/container.h"

namespace eb::popuptest {

inline const std::string kLong = "d:\\run\\pages\\long.htm";
inline const std::string kShort = "d:\\run\\pages\\short.htm";
inline const std::string kThird = "d:\\run\\pages\\third.htm";

// Each look has its own plain colour, so a single grabbed pixel tells which picture was drawn.
inline const QColor kBack(10, 20, 60);
inline const QColor kUp(40, 60, 160);
inline const QColor kMove(60, 120, 200);
inline const QColor kDown(200, 80, 40);
inline constexpr int kBackW = 200, kBackH = 150;
inline constexpr int kItemW = 180, kItemH = 24;

class PopupBook {
public:
    PopupBook() {
        book = std::make_unique<testsupport::FixtureBook>(testsupport::FixtureFiles{
            {"run/pop/menu.png", testsupport::SolidPicture("PNG", kBack, kBackW, kBackH)},
            {"run/pop/up.png", testsupport::SolidPicture("PNG", kUp, kItemW, kItemH)},
            {"run/pop/move.png", testsupport::SolidPicture("PNG", kMove, kItemW, kItemH)},
            {"run/pop/down.png", testsupport::SolidPicture("PNG", kDown, kItemW, kItemH)},
            {"run/pages/long.htm", "<title>Long page</title>" + testsupport::NumberedParagraphs("filler line", 200)},
            {"run/pages/short.htm", "<title>Short</title><p>short page</p>"},
            {"run/pages/third.htm", "<p>a page without a title</p>"},
        });
        book->Pack(true);
        book->Mount();
    }
    // The container is closed in the destructor's body, which runs before the book member is
    // destroyed.
    ~PopupBook() { CloseContainer(); }
    std::unique_ptr<testsupport::FixtureBook> book;
};

inline RPopupData Popup(int type, std::vector<std::string> captions = {}, std::vector<std::string> go = {}) {
    RPopupData p;
    // With -1 for both, the point passed to ShowPopup decides the position; other values fix it
    // relative to the main window.
    p.xfon = p.yfon = -1;
    p.fnfon = "pop\\menu.png";
    // An x of -1 centres the items: (200 - 180) / 2 leaves 10 pixels on each side. The y of 5 is
    // the margin above the first item and below the last.
    p.xbtn = -1;
    p.ybtn = 5;
    p.fnbtnup = {"d:\\run\\pop\\up.png"};
    p.fnbtnmove = {"d:\\run\\pop\\move.png"};
    p.fnbtndown = {"d:\\run\\pop\\down.png"};
    p.fontup = p.fontmv = "Arial";
    p.sizeup = p.sizemv = 9;
    p.colorup = 0xFFFFFF;
    p.colormv = 0x00FFFF;
    p.stylemv = "bold";
    p.caption = std::move(captions);
    p.go = std::move(go);
    p.type = type;
    return p;
}

struct RRun {
    std::string command, sound;
    int index, kind, silent;
};

class TestPopupHost : public TPopupHost {
public:
    struct RShared {
        QWidget window;
        int screen = 0;
        std::vector<RScreen> screens;
        RFolders folders = FoldersFromProgramFolder("d:\\run\\");
        MemorySettingsStore store;
        bool withStore = true;
        std::vector<RRun> runs;
    };
    explicit TestPopupHost(RShared& s) : s_(s) {}
    QWidget* MainWindow() override { return &s_.window; }
    int CurrentScreen() const override { return s_.screen; }
    const std::vector<RScreen>& Screens() const override { return s_.screens; }
    const RFolders& Folders() const override { return s_.folders; }
    SettingsStore* Settings() override { return s_.withStore ? &s_.store : nullptr; }
    void ExecuteCommand(const std::string& c, const std::string& s, int i, int k, int silent) override {
        s_.runs.push_back({c, s, i, k, silent});
    }

private:
    // Only a reference, so the shared state has to outlive the host and the controller that owns
    // it.
    RShared& s_;
};

// Clicks (presses) an item of a popup at its centre, then lets the queued command run.
inline void ClickItem(TPopupWindow& p, int i) {
    QTest::mousePress(&p, Qt::LeftButton, {}, p.Item(i).Rect().center());
    QApplication::processEvents();
}

}  // namespace eb::popuptest
