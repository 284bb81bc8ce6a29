// The command executor on the skin book: command strings in, calls on recording owners out.
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTimer>

#include "platform/busy.h"
#include "platform/qtext.h"
#include "owners/Owners.h"
#include "shell_fixture.h"
#include "store/text1251.h"

namespace eb::test {
namespace {

// Every owner at once; each call is written to one log as "Name(arguments)". Paths are logged
// with the program folder replaced by "<run>" and the drive by "<cd>".
class RecordingOwners final : public IHtmlPane, public IPopupController, public ITreeView, public ITreeCommands,
                              public IFavorites, public IThesaurus, public IClipPlayer, public IBackgroundMusic,
                              public IClip3D, public ISlideShow, public IExtractor, public ISkinnedDialog,
                              public IPageSearch, public IOptionsDialog, public IAboutBox, public IStandardWindow,
                              public IHelpKey, public IFontInstaller {
public:
    // Calls stand here in the order they were made, so a test can compare the sequence as well as
    // the calls. A test clears the log just before the step it checks.
    std::vector<std::string> log;
    // Filled by Open from the form's folders. While one is empty, P skips its replacement.
    std::string exeFolder, exeDrive;
    // Decides where "unarc" goes: true leads to ExtractArchive(1,0), false to the message dialog,
    // ShowDialog(0,...).
    bool archiveListing = false;
    // The clip's simulated state. Tests set the flags directly, or the calls below change them:
    // SetClipActive writes the first, FreezeClip and ClipClick the second.
    bool clipActive = false, clipStill = false;
    // Covers x 150 to 249 and y 100 to 199, so a press at (200, 150) hits the clip and one at (50,
    // 52), on the "next" button, does not.
    QRect clipRect{150, 100, 100, 100};
    // Changed by a test alone: ShowDialog and CloseDialog just log, so the flag stays as set even
    // after the dialog was told to close.
    bool dialogVisible = false;
    TSkinSurface* surface = nullptr;

    // The second tree logs under its own name.
    class Secondary final : public ITreeView {
    public:
        // Keeps a reference to the enclosing object and writes to its log. A copied
        // RecordingOwners would carry a secondary tree that still logs into the original, so the
        // object should be used in place.
        explicit Secondary(RecordingOwners& o) : o_(o) {}
        // Named apart from the main tree's "MainScreenChanged()", since both trees implement
        // ITreeView and share one log.
        void ScreenChanged() override { o_.Add("SecondaryScreenChanged()"); }
        void SetPendingTreePage(const std::string& page) override { o_.Add("SetPendingTreePage(" + o_.P(page) + ")"); }

    private:
        RecordingOwners& o_;
    } secondary{*this};

    void Add(std::string s) { log.push_back(std::move(s)); }
    std::string P(std::string path) const {
        // rfind with position 0 can match at the start alone, which makes it a prefix test. An
        // empty prefix would match any path, hence the check before it.
        if (!exeFolder.empty() && path.rfind(exeFolder, 0) == 0) return "<run>" + path.substr(exeFolder.size());
        if (!exeDrive.empty() && path.rfind(exeDrive, 0) == 0) return "<cd>" + path.substr(exeDrive.size());
        return path;
    }

    // Registers every interface (the main tree is this, the secondary tree its member).
    void RegisterAll() {
        // Owners() hands out a shared record, and the plain pointers stored in it must not outlive
        // this object. The factories create3DClip and createAboutBox are left as they are; tests
        // that need them set them.
        ROwners& o = Owners();
        // The main and secondary trees have the same interface type, so one object could not tell
        // which role was called. That is why the secondary tree is a separate member.
        o.htmlPane = this, o.popups = this, o.mainTree = this, o.secondaryTree = &secondary, o.trees = this;
        o.favorites = this, o.thesaurus = this, o.clipPlayer = this, o.backgroundMusic = this, o.clip3d = this;
        o.slideShow = this, o.extractor = this, o.dialog = this, o.pageSearch = this, o.optionsDialog = this;
        o.about = this, o.standardWindow = this, o.help = this, o.fontInstaller = this;
    }

    void NoteChapterStart(const std::string& page) override { Add("NoteChapterStart(" + P(page) + ")"); }
    void OpenPage(int pane, const std::string& page) override {
        Add("OpenPage(" + std::to_string(pane) + "," + P(page) + ")");
    }
    // Logs the array sizes as a fingerprint of the screen whose switches were passed. On the first
    // screen that is one single switch and two group members, giving "GoBack(1,2)".
    void GoBack(TDynamicSwthOneArray& ones, TDynamicSwthGrpArray& groups) override {
        Add("GoBack(" + std::to_string(ones.size()) + "," + std::to_string(groups.size()) + ")");
    }
    void GoForward(TDynamicSwthOneArray& ones, TDynamicSwthGrpArray& groups) override {
        Add("GoForward(" + std::to_string(ones.size()) + "," + std::to_string(groups.size()) + ")");
    }
    void SavePageCopy() override { Add("SavePageCopy()"); }
    void PrintPage(const std::string& file) override { Add("PrintPage(" + file + ")"); }
    void ScrollToTop() override { Add("ScrollToTop()"); }
    void NextChapter() override { Add("NextChapter()"); }
    void PrevChapter() override { Add("PrevChapter()"); }
    void ShowScreenPane() override { Add("ShowScreenPane()"); }
    // The const queries of the page pane are not logged, so the form may ask them any number of
    // times without upsetting a comparison of the whole log.
    bool IsArchiveListing() const override { return archiveListing; }
    html::TFrameViewer* CurrentViewer() const override { return nullptr; }
    void NavigateTo(const std::string& page) override { Add("NavigateTo(" + P(page) + ")"); }
    void GoToHistoryIndex(int index) override { Add("GoToHistoryIndex(" + std::to_string(index) + ")"); }
    void SelectAllText() override { Add("SelectAllText()"); }
    void ChooseFont() override { Add("ChooseFont()"); }
    std::vector<std::string> CurrentHistory() const override { return {}; }
    QStringList CurrentTitles() const override { return {}; }
    // Minus one goes with the empty list from CurrentHistory: no entry is the current one.
    int CurrentHistoryIndex() const override { return -1; }
    std::string CurrentFile() const override { return {}; }
    QString CurrentTitle() const override { return {}; }
    int ScrollPosition() const override { return 0; }
    void SetScrollPosition(int y) override { Add("SetScrollPosition(" + std::to_string(y) + ")"); }
    QRect CurrentPaneRect() const override { return {}; }
    void FillPanel() override { Add("FillPanel()"); }
    void RestorePaneBounds() override { Add("RestorePaneBounds()"); }

    // The position is dropped here. The test of the history lists registers its own controller to
    // check where a list opens.
    void ShowPopup(int number, const QPoint&) override { Add("ShowPopup(" + std::to_string(number) + ")"); }
    void RebuildPopups() override { Add("RebuildPopups()"); }
    // Not logged, so hiding popups leaves no trace in the expected sequences.
    void HideAllPopups() override {}
    bool PopupKey(int, Qt::KeyboardModifiers) override { return false; }

    void ScreenChanged() override { Add("MainScreenChanged()"); }
    // The page is logged as received, without P, and under a name other than the secondary tree's
    // "SetPendingTreePage".
    void SetPendingTreePage(const std::string& page) override { Add("MainPending(" + page + ")"); }
    void SelectMainTree() override { Add("SelectMainTree()"); }
    void SelectSecondaryTree() override { Add("SelectSecondaryTree()"); }
    void ExpandTreeColumn() override { Add("ExpandTreeColumn()"); }
    void CollapseTreeColumn() override { Add("CollapseTreeColumn()"); }

    void AddFavorite() override { Add("AddFavorite()"); }
    void LookUpThesaurus(const std::string& word) override { Add("LookUpThesaurus(" + word + ")"); }

    void PlayMedia(const std::string& file, const std::string& page, TPlayKind kind) override {
        // Any kind other than Player and Clip is logged as "sound".
        const char* k = kind == TPlayKind::Player ? "player" : kind == TPlayKind::Clip ? "clip" : "sound";
        Add("PlayMedia(" + P(file) + "," + P(page) + "," + k + ")");
    }
    void Stop() override { Add("Stop()"); }
    void Pause() override { Add("Pause()"); }
    void SetNotify(bool on) override { Add(std::string("SetNotify(") + (on ? "1" : "0") + ")"); }
    void StepForward() override { Add("StepForward()"); }
    void StepBack() override { Add("StepBack()"); }
    void CloseDevice() override { Add("CloseDevice()"); }
    void ShowScreenClips() override { Add("ShowScreenClips()"); }
    void StartBackgroundMusic() override { Add("StartBackgroundMusic()"); }
    void StopBackgroundMusic(bool fade) override { Add(std::string("StopBackgroundMusic(") + (fade ? "1" : "0") + ")"); }

    // Keeps the state as well as logging it, so a later IsClipActive or ClipClick answers in line
    // with the last command.
    void SetClipActive(bool on) override {
        clipActive = on;
        Add(std::string("SetClipActive(") + (on ? "1" : "0") + ")");
    }
    bool IsClipActive() const override { return clipActive; }
    bool IsClipStill() override { return clipStill; }
    // Logs even when the clip is still already, so a repeated freeze shows up as a second entry.
    void FreezeClip() override {
        clipStill = true;
        Add("FreezeClip()");
    }
    // Leaves clipStill untouched: who froze the clip is not modelled, so tests check that the call
    // was made and not its effect.
    void ResumeClipUnlessUserFrozen() override { Add("ResumeClipUnlessUserFrozen()"); }
    // Returns false without logging when the clip is inactive or the point lies outside it, and
    // the press then goes on to the skin. Otherwise it flips the state and logs the new one: the
    // first press on a running clip gives "ClipClick(still)", the next "ClipClick(running)".
    bool ClipClick(int x, int y) override {
        if (!clipActive || !clipRect.contains(x, y)) return false;
        clipStill = !clipStill;
        Add(std::string("ClipClick(") + (clipStill ? "still" : "running") + ")");
        return true;
    }
    void PaintClipSnapshot(QImage&) override { Add("PaintClipSnapshot()"); }
    // Tests the area alone; unlike ClipClick it answers true for an inactive clip as well.
    bool ClipContains(int x, int y) const override { return clipRect.contains(x, y); }
    void ReleaseClip() override { Add("ReleaseClip()"); }

    void NextPicture() override { Add("NextPicture()"); }
    void PrevPicture() override { Add("PrevPicture()"); }
    void ShowScreenImages() override { Add("ShowScreenImages()"); }
    void ExtractArchive(bool ask, bool into) override {
        Add(std::string("ExtractArchive(") + (ask ? "1" : "0") + "," + (into ? "1" : "0") + ")");
    }
    void ShowScreenPathBoxes() override { Add("ShowScreenPathBoxes()"); }

    void ShowDialog(int kind, const std::string& text) override {
        // The text arrives as Windows-1251 bytes and is logged as UTF-8, so that it can equal the
        // Russian literal in the table of commands.
        Add("ShowDialog(" + std::to_string(kind) + "," + FromCp1251(text).toStdString() + ")");
    }
    bool IsDialogVisible() const override { return dialogVisible; }
    void CloseDialog() override { Add("CloseDialog()"); }
    TSkinSurface* Surface() override { return surface; }

    void ShowScreenFields() override { Add("ShowScreenFields()"); }
    void SetSearchScope(bool all) override { Add(std::string("SetSearchScope(") + (all ? "1" : "0") + ")"); }
    void SetSearchIdle(bool idle) override { Add(std::string("SetSearchIdle(") + (idle ? "1" : "0") + ")"); }
    // A constant answer, which SetSearchIdle does not change; tests look for the logged call
    // instead.
    bool IsSearchIdle() const override { return true; }
    void FindNext(int field) override { Add("FindNext(" + std::to_string(field) + ")"); }

    void ShowOptionsDialog() override { Add("ShowOptionsDialog()"); }
    void ShowAboutModal() override { Add("ShowAboutModal()"); }
    void EnterStandardWindow() override { Add("EnterStandardWindow()"); }
    void HelpKeyPressed() override { Add("HelpKeyPressed()"); }
    void InstallFonts() override { Add("InstallFonts()"); }
};

using Log = std::vector<std::string>;

// Common ground for the executor tests: a skin book on disk and one recorder for the owners.
// Open's default title is evaluated anew at each call, so each test that relies on it asks for a
// fresh one.
class ExecutorTest : public OwnersTest {
protected:
    // The skin book opened, every owner registered, the log empty.
    std::unique_ptr<TMainForm> Open(const SkinBookOptions& options = Titled(UniqueTitle("executor"))) {
        // The book has to be on disk before OpenBook reads it.
        WriteSkinBook(book_, options);
        auto f = OpenBook(book_);
        // The folders are known once the form is open. They are copied before the recorder is
        // registered, so that calls logged from then on have their paths shortened.
        owners_.exeFolder = f->Folders().exeFolder;
        owners_.exeDrive = f->Folders().exeDrive;
        // The form a test gets back is a local of the test body and is destroyed before the
        // fixture's recorder, so the registered pointers hold for the form's whole life.
        owners_.RegisterAll();
        // Drops whatever was logged up to here, so a test starts from its own first command.
        owners_.log.clear();
        return f;
    }
    testsupport::FixtureBook book_;
    RecordingOwners owners_;
};

// Button 2 of the first screen is "next" at (20, 40), 60 x 24; screen 0 has one single switch
// and two group members. Commands that hold a digit show that an action ended the dispatch:
// falling through to the screen-number rule would change the screen.
TEST_F(ExecutorTest, EveryWordReachesItsOwner) {
    // Each table row gives a command, the kind of control that issues it and the complete list of
    // calls expected. An empty list means that the command must reach no owner from that kind of
    // control.
    auto f = Open();
    struct Case {
        const char* command;
        int kind;
        Log calls;
    } cases[] = {
        {"html20=page.htm", 0, {"NoteChapterStart(<run>page.htm)", "OpenPage(20,<run>page.htm)"}},
        // The number scan starts at position 5 and runs into the value.
        {"html=page1.htm", 0, {"NoteChapterStart(<run>page1.htm)", "OpenPage(1,<run>page1.htm)"}},
        {"html2=<cd>book\\p.htm", 0, {"NoteChapterStart(<cd>book\\p.htm)", "OpenPage(2,<cd>book\\p.htm)"}},
        // Without "=" the prefix is empty, so these are not "html".
        {"copyhtml", 0, {"SavePageCopy()"}},
        {"printhtml", 0, {"PrintPage()"}},
        {"tophtml", 0, {"ScrollToTop()"}},
        {"nextchapter", 0, {"NextChapter()"}},
        {"prevchapter", 0, {"PrevChapter()"}},
        {"back", 0, {"GoBack(1,2)"}},
        {"forward", 0, {"GoForward(1,2)"}},
        {"tree1", 1, {"SelectMainTree()"}},
        {"showtree2", 1, {"SelectSecondaryTree()"}},
        {"ontree", 1, {"ExpandTreeColumn()"}},
        {"offtree", 1, {"CollapseTreeColumn()"}},
        {"historyback", 0, {"ShowPopup(-1)"}},
        {"historyback", 1, {}},
        {"historyforward", 0, {"ShowPopup(-2)"}},
        {"showfavorite", 0, {"ShowPopup(-3)"}},
        {"deletefromfavorite", 0, {"ShowPopup(-4)"}},
        {"addtofavorite", 0, {"AddFavorite()"}},
        {"tesaurus", 0, {"LookUpThesaurus()"}},
        {"contextmenu2", 0, {"ShowPopup(2)"}},
        {"contextmenu2", 1, {}},  // on a switch: nothing, and no screen 2 either
        {"findnext2", 0, {"ShowDialog(1,)"}},
        {"findtxtall", 2, {"SetSearchScope(1)"}},
        {"findtxtlimit2", 2, {"SetSearchScope(0)"}},
        {"standartwin", 0, {"EnterStandardWindow()"}},
        {"options", 0, {"ShowOptionsDialog()"}},
        {"help", 0, {"HelpKeyPressed()"}},
        {"unarc", 0, {"ShowDialog(0,Выберите файл для распаковки.)"}},
        {"play", 0, {"PlayMedia(,,player)"}},
        {"stop", 0, {"Stop()"}},
        {"pause", 0, {"SetNotify(0)", "Pause()"}},
        {"stepforward", 0, {"StepForward()"}},
        {"stepback", 0, {"StepBack()"}},
        {"clip=movie2.avi=page2.htm", 0, {"PlayMedia(<run>movie2.avi,<run>page2.htm,clip)"}},
        {"clip=movie2.avi", 0, {"PlayMedia(<run>movie2.avi,,clip)"}},
        {"nextpic", 0, {"NextPicture()"}},
        {"prevpic", 0, {"PrevPicture()"}},
        {"installfonts", 0, {"InstallFonts()"}},
        {"2d", 0, {"SetClipActive(0)"}},
        {"3d", 0, {"SetClipActive(1)"}},
        // Playlist words have no action.
        {"nextsong", 0, {}},
        {"list", 0, {}},
        {"removeallsongs", 0, {}},
    };
    for (const Case& c : cases) {
        owners_.log.clear();
        // The third argument is the index of the control: 2 is the "next" button, which the popup
        // lists need for their position. The final 1 marks the command as silent.
        f->ExecuteCommand(c.command, "", 2, c.kind, 1);
        // Compares the whole log, so an extra call fails the case just as a missing one does.
        EXPECT_EQ(owners_.log, c.calls) << c.command << " kind " << c.kind;
        // Screen indexes start at 0. Had "contextmenu2" fallen through to the screen-number rule,
        // the screen would be 1 here.
        EXPECT_EQ(f->CurrentScreen(), 0) << c.command;
    }
}

TEST_F(ExecutorTest, CommandsWithoutTheirOwnerDoNothing) {
    auto f = Open();
    // Replaces the whole record, so the factories are back at their defaults along with the owner
    // pointers. Commands such as "3d" and "about" then have no way to make their owner either.
    Owners() = ROwners{};
    const char* commands[] = {"html20=page.htm", "copyhtml", "printhtml", "tophtml", "nextchapter", "prevchapter",
                              "back", "forward", "tree1", "tree2", "ontree", "offtree", "historyback",
                              "historyforward", "showfavorite", "deletefromfavorite", "addtofavorite", "tesaurus",
                              "contextmenu2", "findnext2", "findtxtall", "findtxtlimit", "standartwin", "options",
                              "help", "unarc", "play", "stop", "pause", "stepforward", "stepback", "clip=m2.avi",
                              "nextpic", "prevpic", "installfonts", "2d", "3d", "about", "screen1=p.htm"};
    for (const char* c : commands) {
        f->ExecuteCommand(c, "", 2, kKindButton, 1);
        // "screen1=p.htm" names the screen already shown, so the index stays 0 for it as well.
        EXPECT_EQ(f->CurrentScreen(), 0) << c;
    }
    // The recorder still exists but is no longer registered. An entry here would mean that the
    // form had kept an owner pointer instead of asking Owners() again.
    EXPECT_TRUE(owners_.log.empty());
}

TEST_F(ExecutorTest, ArchiveListingIsUnpackedOnlyByTheExtractor) {
    auto f = Open();
    owners_.archiveListing = true;
    f->ExecuteCommand("unarc", "", 0, kKindButton, 1);
    // The two flags are ask = 1 and into = 0. No dialog is shown, since the listing gives the
    // command something to unpack.
    EXPECT_EQ(owners_.log, (Log{"ExtractArchive(1,0)"}));
    owners_.log.clear();
    // The dialog owner stays registered, so the empty log below also shows that a missing
    // extractor does not lead to the "choose a file" message.
    Owners().extractor = nullptr;
    f->ExecuteCommand("unarc", "", 0, kKindButton, 1);
    EXPECT_TRUE(owners_.log.empty());
}

TEST_F(ExecutorTest, HistoryListsOpenUnderThePressedButton) {
    auto f = Open();
    // A controller that keeps the positions, which the common recorder throws away.
    struct Where : IPopupController {
        std::vector<std::pair<int, QPoint>> shown;
        void ShowPopup(int n, const QPoint& p) override { shown.push_back({n, p}); }
        void RebuildPopups() override {}
        void HideAllPopups() override {}
        bool PopupKey(int, Qt::KeyboardModifiers) override { return false; }
    } popups;
    // Replaces one pointer; the other owners remain with the recorder.
    Owners().popups = &popups;
    f->ExecuteCommand("historyback", "", 2, kKindButton, 1);
    f->ExecuteCommand("historyforward", "", 2, kKindButton, 1);
    f->ExecuteCommand("showfavorite", "", 2, kKindButton, 1);
    // Must stop the test on failure, because the lines below index the list.
    ASSERT_EQ(popups.shown.size(), 3u);
    // "next" spans x 20 … 80, y 40 … 64.
    EXPECT_EQ(popups.shown[0].second, f->mapToGlobal(QPoint(80, 64)));
    // The other two lists open at the button's lower left corner, x 20 and y 40 + 24 = 64. The
    // back list opens at the lower right corner, where x is 20 + 60 = 80.
    EXPECT_EQ(popups.shown[1].second, f->mapToGlobal(QPoint(20, 64)));
    EXPECT_EQ(popups.shown[2].second, f->mapToGlobal(QPoint(20, 64)));
}

TEST_F(ExecutorTest, ThesaurusWindowSearchesTheNumberedField) {
    auto f = Open();
    // In the thesaurus window "findnext" runs a search instead of opening the dialog.
    WriteSkinBook(book_, Titled(UniqueTitle("thesaurus")));
    // The "/t" argument makes this second form the thesaurus window. It is created while the main
    // form is still open, and both use the same registered owners.
    auto t = MakeForm(book_, {"/t"});
    ASSERT_EQ(t->FormCreate(), TMainForm::TCreateResult::Running);
    // Creating the second form may already have called the owners, so the log is emptied again.
    owners_.log.clear();
    t->ExecuteCommand("findnext3", "", 0, kKindButton, 1);
    // The digit at the end of the command chooses the field. In the main window "findnext2" gives
    // "ShowDialog(1,)" instead.
    EXPECT_EQ(owners_.log, (Log{"FindNext(3)"}));
}

TEST_F(ExecutorTest, ScreenFormShowsTheScreenAndHandsThePageToTheSecondaryTree) {
    auto f = Open();
    f->ExecuteCommand("screen2=<cd>book\\index.htm", "", 0, kKindButton, 1);
    // Screen number 2 in the command is index 1.
    EXPECT_EQ(f->CurrentScreen(), 1);
    // front() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(owners_.log.empty());
    // Resolved against the program's drive before the switch.
    EXPECT_EQ(owners_.log.front(), "SetPendingTreePage(<cd>book\\index.htm)");
    // A drive is three characters long, as in C:\, so the path that follows it in a command needs
    // no separator of its own.
    EXPECT_EQ(f->Folders().exeDrive.size(), 3u);

    // A screen that is not described: the page still goes to the tree, the screen stays.
    owners_.log.clear();
    f->ExecuteCommand("screen7=p.htm", "", 0, kKindButton, 1);
    // This one call is the whole log: for an unknown screen no screen-aware owner is told of a
    // change.
    EXPECT_EQ(owners_.log, (Log{"SetPendingTreePage(<run>p.htm)"}));
    EXPECT_EQ(f->CurrentScreen(), 1);
    // The prefix is lower-cased before the search.
    f->ExecuteCommand("SCREEN1=p.htm", "", 0, kKindButton, 1);
    EXPECT_EQ(f->CurrentScreen(), 0);
}

TEST_F(ExecutorTest, ScreenSwitchTellsEveryScreenAwareOwner) {
    auto f = Open();
    // clipStill is false by default, so this alone makes a running clip.
    owners_.clipActive = true;  // running: the switch to the second screen freezes it
    f->ExecuteCommand("2", "", 2, kKindButton, 1);
    // The order is part of the check: the clip is frozen before any owner shows its part of the
    // new screen, and its snapshot is painted after they have all been told.
    EXPECT_EQ(owners_.log, (Log{"FreezeClip()", "ShowScreenFields()", "ShowScreenPathBoxes()", "ShowScreenClips()",
                                "ShowScreenImages()", "RebuildPopups()", "ShowScreenPane()", "MainScreenChanged()",
                                "SecondaryScreenChanged()", "PaintClipSnapshot()"}));
}

TEST_F(ExecutorTest, RestorePassRunsSwitchesTwiceAndGroupsOnce) {
    auto f = Open();
    // Leaves the first screen so that the later "1" is a real switch. The listener is connected
    // afterwards, so what runs on entering the second screen is not counted.
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    std::vector<std::pair<std::string, int>> restored;
    QObject::connect(f.get(), &TMainForm::commandIssued, [&](const QString& c, int, int kind, int silent) {
        // Keeps silent commands from switches, which is what the restore pass issues. The "1"
        // below is silent too, but it comes from a button and is filtered out.
        if (silent == 1 && kind != kKindButton) restored.push_back({c.toStdString(), kind});
    });
    owners_.log.clear();
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    // The single switch is off (goup caseoff); of the group only the selected member runs.
    const std::vector<std::pair<std::string, int>> expected = {
        {"caseoff", kKindSwitchOne}, {"caseoff", kKindSwitchOne}, {"findtxtall", kKindSwitchGroup}};
    EXPECT_EQ(restored, expected);
    // Checks the effect at the owner as well as the signal: the selected group member ran once,
    // while the single switch above ran twice.
    EXPECT_EQ(std::count(owners_.log.begin(), owners_.log.end(), "SetSearchScope(1)"), 1);
}

TEST_F(ExecutorTest, ScreenNumberClosesTheSearchDialogFirst) {
    auto f = Open();
    owners_.dialogVisible = true;
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    // Guards the two indexed reads below.
    ASSERT_GE(owners_.log.size(), 2u);
    EXPECT_EQ(owners_.log[0], "SetSearchIdle(1)");
    // The search is marked idle before the dialog is closed, and both come before the owners hear
    // of the new screen.
    EXPECT_EQ(owners_.log[1], "CloseDialog()");
    EXPECT_EQ(f->CurrentScreen(), 1);
    // Out of range: nothing at all.
    owners_.log.clear();
    // dialogVisible is still true here, so the empty log shows that the number is checked against
    // the screens before the dialog is touched.
    f->ExecuteCommand("9", "", 0, kKindButton, 1);
    EXPECT_TRUE(owners_.log.empty());
}

TEST_F(ExecutorTest, BusyIgnoresEveryCommandEvenExit) {
    auto f = Open();
    owners_.clipActive = true;
    // Forgets sounds from opening the book, so that the count below covers the ignored commands
    // alone.
    sound_.Clear();
    SetBusyCursor(true);
    for (const char* c : {"html20=page.htm", "2", "exit", "screen2=p.htm", "play"})
        f->ExecuteCommand(c, "click.wav", 0, kKindButton, 0);
    // Read into a variable while the busy state lasts, and checked after it has been lifted. With
    // no fatal assertion in between, the shared busy state cannot leak into the next test.
    const bool closing = f->ClosingRunning();
    SetBusyCursor(false);
    EXPECT_TRUE(owners_.log.empty());
    EXPECT_EQ(f->CurrentScreen(), 0);
    EXPECT_FALSE(closing);
    // Minus one means that no exit button was recorded; an accepted "exit" stores the index of its
    // button, as the next test shows.
    EXPECT_EQ(f->ExitButton(), -1);
    EXPECT_EQ(sound_.Count(), 0);
}

TEST_F(ExecutorTest, ExitFreezesARunningClipAndPlaysNoClickSound) {
    auto f = Open();
    // The file and the sound option are both in place, so silence after "exit" comes from the
    // command itself. The "caseon" at the end confirms it by sounding with the same file.
    book_.Write("run/click.wav", "RIFF");
    f->Options().wav = true;
    owners_.clipActive = true;
    sound_.Clear();
    f->ExecuteCommand("exit", "click.wav", 1, kKindButton, 0);
    // The close that follows lets the clip's device go.
    EXPECT_EQ(owners_.log, (Log{"FreezeClip()", "ReleaseClip()"}));
    EXPECT_EQ(sound_.Count(), 0);
    EXPECT_TRUE(f->ClosingRunning());
    // The index that was passed to ExecuteCommand, here 1.
    EXPECT_EQ(f->ExitButton(), 1);
    // The same click on another command does sound.
    f->ExecuteCommand("caseon", "click.wav", 0, kKindButton, 0);
    EXPECT_EQ(sound_.AsyncPlayed().size(), 1);
}

TEST_F(ExecutorTest, ButtonAskingForTheSecondScreenFreezesARunningClip) {
    auto f = Open();
    // Inside the "next" button, which spans x 20 to 80 and y 40 to 64, and outside the clip's
    // area, so the press goes to the button.
    const QPoint next(50, 52);
    struct Case {
        const char* go;
        bool running;
        Log calls;  // up to the first screen-change notice; the switch itself freezes again
    } cases[] = {
        {"screen2=p.htm", true, {"FreezeClip()", "SetPendingTreePage(<run>p.htm)", "FreezeClip()"}},
        {"screen2=p.htm", false, {"SetPendingTreePage(<run>p.htm)", "FreezeClip()"}},  // already still
        {"2", true, {"FreezeClip()"}},  // by number: only the switch freezes it
    };
    for (const Case& c : cases) {
        // The case before ended on the second screen, where this button would not be hit. The clip
        // flags and the log are set after the return, so what the return did to them does not
        // count.
        f->ExecuteCommand("1", "", 0, kKindButton, 1);
        // Changes the open catalogue in place, so the real mouse path runs the command under test.
        f->Catalogue().screens[0].buttons[2].go = c.go;
        owners_.clipActive = true;
        owners_.clipStill = !c.running;
        owners_.log.clear();
        QTest::mouseMove(f.get(), next);
        QTest::mousePress(f.get(), Qt::LeftButton, {}, next);
        QTest::mouseRelease(f.get(), Qt::LeftButton, {}, next);
        EXPECT_EQ(f->CurrentScreen(), 1) << c.go;
        // The switch notifies owners from ShowScreenFields on, so the part before it holds what
        // happened up to then. If the call is missing, find returns the end and the whole log is
        // compared, which fails the case.
        const auto first = std::find(owners_.log.begin(), owners_.log.end(), "ShowScreenFields()");
        EXPECT_EQ(Log(owners_.log.begin(), first), c.calls) << c.go;
    }
}

TEST_F(ExecutorTest, PressOnTheClipTogglesItAndAFrozenClipDragsTheWindow) {
    auto f = Open();
    // Lies on the clip and also on an empty spot of the skin, which the last part of the test
    // relies on.
    const QPoint onClip(200, 150);
    owners_.clipActive = true;
    // Freezes it; once the clip has settled, the held press drags the window.
    QTest::mousePress(f.get(), Qt::LeftButton, {}, onClip);
    // The press has just frozen the clip; the drag must not begin in the same step.
    EXPECT_FALSE(f->Dragging());
    // Polls with the event loop running, because the drag starts later and not at a fixed moment.
    QTRY_VERIFY(f->Dragging());
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, onClip);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, onClip);  // resumes: no drag
    // Gives a delayed drag time to start, since checking at once would pass even if one were
    // pending.
    QTest::qWait(300);
    EXPECT_FALSE(f->Dragging());
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, onClip);
    // The right button freezes it too, and never drags.
    QTest::mousePress(f.get(), Qt::RightButton, {}, onClip);
    QTest::qWait(300);
    EXPECT_FALSE(f->Dragging());
    QTest::mouseRelease(f.get(), Qt::RightButton, {}, onClip);
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, onClip);  // resumes
    // Frozen by a press released at once: nothing to drag.
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, onClip);
    QTest::qWait(300);
    EXPECT_FALSE(f->Dragging());
    // Five presses, each flipping the state: left freezes, left resumes, right freezes, a click
    // resumes, a click freezes.
    EXPECT_EQ(owners_.log, (Log{"ClipClick(still)", "ClipClick(running)", "ClipClick(still)", "ClipClick(running)",
                                "ClipClick(still)"}));
    owners_.log.clear();
    // An inactive clip leaves the press to the skin: the empty spot drags the window.
    owners_.clipActive = false;
    // The recorder's ClipClick now returns false without logging, and the drag starts within the
    // press itself, with no wait.
    QTest::mousePress(f.get(), Qt::LeftButton, {}, onClip);
    EXPECT_TRUE(f->Dragging());
    EXPECT_TRUE(owners_.log.empty());
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, onClip);
}

TEST_F(ExecutorTest, ReadingKeysAreTheirKeysWhateverLetterTheLayoutTypes) {
    // The reading keys need the window's page.
    SkinBookOptions o = Titled(UniqueTitle("reading keys"));
    // Puts a page with number 20 on the second screen; without it the form has no page pane and
    // the reading keys have nothing to act on.
    o.extraLines = "_html 2\r\nvx=10 vy=80 vw=150 vh=200\r\nfn=start.htm\r\nnumber=20\r\n";
    auto f = Open(o);
    ASSERT_NE(f->HtmlPane(), nullptr);
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    ASSERT_EQ(f->CurrentScreen(), 1);
    // Each hexadecimal code follows the Latin key whose call it must share, so a pair shows that
    // the layout's letter does not matter. The last three rows reuse such codes with modifiers
    // that must do nothing.
    struct RCase {
        int key;
        const char* text;
        Qt::KeyboardModifiers mods;
        Log calls;
    } cases[] = {
        {Qt::Key_T, "T", Qt::ShiftModifier, {"LookUpThesaurus()"}},
        {0x415, "Е", Qt::ShiftModifier, {"LookUpThesaurus()"}},
        {Qt::Key_I, "", Qt::ControlModifier, {"AddFavorite()"}},
        {0x428, "", Qt::ControlModifier, {"AddFavorite()"}},
        {Qt::Key_P, "", Qt::ControlModifier, {"PrintPage()"}},
        {0x417, "", Qt::ControlModifier, {"PrintPage()"}},
        {Qt::Key_F, "", Qt::ControlModifier, {"ShowDialog(1,)"}},
        {0x410, "", Qt::ControlModifier, {"ShowDialog(1,)"}},
        // The letter alone, or with other modifiers, is no reading key.
        {0x417, "з", Qt::NoModifier, {}},
        {0x417, "", Qt::ControlModifier | Qt::AltModifier, {}},
        {0x415, "е", Qt::ControlModifier | Qt::ShiftModifier, {}},
    };
    for (const RCase& c : cases) {
        owners_.log.clear();
        // Built by hand so that key code, modifiers and text can be chosen independently of each
        // other.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text));
        QKeyEvent release(QEvent::KeyRelease, c.key, c.mods, QString::fromUtf8(c.text));
        // sendEvent delivers before it returns, so the log is complete when it is compared.
        QCoreApplication::sendEvent(f.get(), &press);
        QCoreApplication::sendEvent(f.get(), &release);
        EXPECT_EQ(owners_.log, c.calls) << std::hex << c.key << " " << c.mods.toInt();
    }
}

TEST_F(ExecutorTest, CaseCommandsSetMatchCase) {
    auto f = Open();
    // Match case is off in a newly opened book. The flag lives in the form, so this test reads it
    // there and not from the log.
    EXPECT_FALSE(f->MatchCase());
    f->ExecuteCommand("caseon", "", 0, kKindSwitchOne, 1);
    EXPECT_TRUE(f->MatchCase());
    f->ExecuteCommand("caseoff", "", 0, kKindSwitchOne, 1);
    EXPECT_FALSE(f->MatchCase());
}

TEST_F(ExecutorTest, BackgroundSoundTogglesOnButtonsAndIsStored) {
    SkinBookOptions o = Titled(UniqueTitle("bgsound"));
    o.bgsounddef = true;
    auto f = Open(o);
    // Fixes the starting state: the first toggle must switch the music off.
    f->Options().bgSound = true;
    // The title is the key under which the settings are stored, so it is needed to read them back.
    const QString title = f->BookTitle();
    f->ExecuteCommand("bgsound", "", 0, kKindSwitchOne, 1);  // only buttons toggle it
    EXPECT_TRUE(owners_.log.empty());
    EXPECT_TRUE(f->Options().bgSound);

    f->ExecuteCommand("bgsound", "", 0, kKindButton, 1);
    // The 1 asks for a fade. Switching off does not close the device; that happens when the music
    // is switched on again.
    EXPECT_EQ(owners_.log, (Log{"StopBackgroundMusic(1)"}));
    EXPECT_FALSE(f->Options().bgSound);
    // Reads through a new store object, so it checks what was saved and not the form's copy in
    // memory.
    EXPECT_EQ(QtSettingsStore(title).ReadBool("BGSound"), false);

    owners_.log.clear();
    f->ExecuteCommand("bgsound", "", 0, kKindButton, 1);
    // The device is closed before the music starts.
    EXPECT_EQ(owners_.log, (Log{"CloseDevice()", "StartBackgroundMusic()"}));
    EXPECT_TRUE(f->Options().bgSound);
    EXPECT_EQ(QtSettingsStore(title).ReadBool("BGSound"), true);
}

TEST_F(ExecutorTest, The3DClipIsMadeOnceOnTheFirstScreen) {
    auto f = Open();
    // With no clip registered, the first "3d" has to go through the factory.
    Owners().clip3d = nullptr;
    int made = 0;
    QRect rect;
    std::string file;
    // Hands back the recorder, so the calls on the "new" clip land in the same log.
    Owners().create3DClip = [&](QWidget& w, const QRect& r, const std::string& name) -> IClip3D* {
        EXPECT_EQ(&w, f.get());
        ++made;
        rect = r;
        file = name;
        return &owners_;
    };
    f->ExecuteCommand("3d", "", 0, kKindSwitchGroup, 1);
    f->ExecuteCommand("3d", "", 0, kKindSwitchGroup, 1);
    // The second "3d" finds the clip that the first one stored in Owners().clip3d, so the factory
    // is not asked again.
    EXPECT_EQ(made, 1);
    // The corners are (31, 135) and (687, 394), so the clip is 656 wide and 259 high.
    EXPECT_EQ(rect, QRect(31, 135, 687 - 31, 394 - 135));
    EXPECT_EQ(owners_.P(file), "<run>car.avi");
    EXPECT_EQ(owners_.log, (Log{"SetClipActive(1)", "SetClipActive(1)"}));
    EXPECT_EQ(Owners().clip3d, &owners_);
}

TEST_F(ExecutorTest, ClipTimerResumesTheFrozenClipBackOnTheFirstScreen) {
    auto f = Open();
    // A reference into the open catalogue: the changes below take effect in the form at once.
    RSwthOne& sw = f->Catalogue().screens[0].switchOnes[0];
    // A switch that is on runs its godown command when it is restored. With state true the restore
    // pass would therefore run "3d", the case to be left out.
    sw.godown = "3d";
    sw.state = true;
    owners_.clipActive = true;
    f->ExecuteCommand("2", "", 0, kKindButton, 1);  // freezes the clip
    // Leaving the first screen creates no timer; it is made on the way back.
    EXPECT_EQ(f->ClipTimer(), nullptr);
    owners_.log.clear();
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    ASSERT_NE(f->ClipTimer(), nullptr);
    EXPECT_TRUE(f->ClipTimer()->isActive());
    EXPECT_EQ(f->ClipTimer()->interval(), 100);
    // The switch that runs "3d" is left out of the restore pass.
    EXPECT_EQ(std::count(owners_.log.begin(), owners_.log.end(), "SetClipActive(1)"), 0);
    // Connected before the event loop runs again, so the 100 ms timeout cannot be missed.
    QSignalSpy fired(f->ClipTimer(), &QTimer::timeout);
    // Runs the event loop until the timer fires, for at most two seconds.
    ASSERT_TRUE(fired.wait(2000));
    // It fires once for each return to the first screen and does not repeat.
    EXPECT_FALSE(f->ClipTimer()->isActive());
    EXPECT_EQ(owners_.log.back(), "ResumeClipUnlessUserFrozen()");

    // A switch away stops a pending timer.
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    ASSERT_TRUE(f->ClipTimer()->isActive());
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    EXPECT_FALSE(f->ClipTimer()->isActive());
}

TEST_F(ExecutorTest, AboutBoxIsMadeOnlyWithItsDescription) {
    auto f = Open();
    Owners().about = nullptr;
    int made = 0;
    // Counts its calls, which tells a box made once from one made at each "about".
    Owners().createAboutBox = [&]() -> IAboutBox* {
        ++made;
        return &owners_;
    };
    f->ExecuteCommand("about", "", 0, kKindButton, 1);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(owners_.log.empty());
    // Written while the form is open: the file is looked for at each command and not once at the
    // start.
    book_.Write("run/About.txt", "title=about\r\n");
    f->ExecuteCommand("about", "", 0, kKindButton, 1);
    f->ExecuteCommand("about", "", 0, kKindButton, 1);
    EXPECT_EQ(made, 1);
    // The box is shown for both commands, though it was made for the first alone.
    EXPECT_EQ(owners_.log, (Log{"ShowAboutModal()", "ShowAboutModal()"}));
}

TEST_F(ExecutorTest, RunOpensTheFileOrStartsItWithAnArgumentList) {
    auto f = Open();
    book_.Write("run/docs/manual.pdf", "%PDF");
    const QString doc = QString::fromStdString(book_.Native("run/docs/manual.pdf").string());
    f->ExecuteCommand("run=docs\\manual.pdf", "", 0, kKindButton, 1);
    ASSERT_EQ(shell_.OpenedFiles().size(), 1);
    // Canonical paths are compared because the same file may be spelled differently, for example
    // with other separators or through a symbolic link.
    EXPECT_EQ(QFileInfo(shell_.OpenedFiles()[0]).canonicalFilePath(), QFileInfo(doc).canonicalFilePath());
    ASSERT_FALSE(shell_.CurrentFolders().isEmpty());
    // The document's own folder, run/docs, becomes the current folder for opening it.
    EXPECT_EQ(QFileInfo(shell_.CurrentFolders().back()).canonicalFilePath(), QFileInfo(doc).canonicalPath());
    // A document with parameters still opens in its handler; it is never started as a program.
    f->ExecuteCommand("run=docs\\manual.pdf=-p 3", "", 0, kKindButton, 1);
    EXPECT_EQ(shell_.OpenedFiles().size(), 2);
    EXPECT_TRUE(shell_.StartedPrograms().empty());

    // A program gets its parameters split into arguments; quotes and ";" carry no meaning of a
    // command shell.
    book_.Write("run/tools/setup.exe", "#!/bin/sh\n");
    const auto exe = book_.Native("run/tools/setup.exe");
    // Adds the owner's execute right, which a newly written file does not normally have on Unix
    // systems.
    std::filesystem::permissions(exe, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    f->ExecuteCommand("run=tools\\setup.exe=-q \"two words\" ;rm", "", 0, kKindButton, 1);
    ASSERT_EQ(shell_.StartedPrograms().size(), 1u);
    EXPECT_EQ(QFileInfo(shell_.StartedPrograms()[0].program).canonicalFilePath(),
              QFileInfo(QString::fromStdString(exe.string())).canonicalFilePath());
    // The text -q "two words" ;rm splits at spaces outside quotes into three arguments. The quotes
    // are removed and the semicolon stays an ordinary character.
    EXPECT_EQ(shell_.StartedPrograms()[0].arguments, (QStringList{"-q", "two words", ";rm"}));
    f->ExecuteCommand("run=tools\\setup.exe", "", 0, kKindButton, 1);
    ASSERT_EQ(shell_.StartedPrograms().size(), 2u);
    EXPECT_TRUE(shell_.StartedPrograms()[1].arguments.isEmpty());
    // Still the two documents from above: starting a program does not open it in a handler as
    // well.
    EXPECT_EQ(shell_.OpenedFiles().size(), 2);
    // "rerun=" is no "run" command.
    f->ExecuteCommand("rerun=tools\\setup.exe", "", 0, kKindButton, 1);
    // The word before "=" must be exactly "run"; ending in it is not enough.
    EXPECT_EQ(shell_.StartedPrograms().size(), 2u);
    EXPECT_EQ(f->CurrentScreen(), 0);
}

}  // namespace
}  // namespace eb::test
