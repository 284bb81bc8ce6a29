// Start-up, run modes, the single-instance rule, stored switch states, opening and closing.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QDateTime>
#include <QLabel>
#include <QMovie>

#include "platform/instance_lock.h"
#include "shell/WindowShape.h"
#include "picture_bytes.h"
#include "platform/fake/fake_media_device.h"
#include <QScreen>
#include <QApplication>
#include "shell_fixture.h"

namespace eb::test {
namespace {

// Each test first writes a skin book into book_ and only then makes a form from it, since the form
// reads its description at start-up. MakeForm leaves FormCreate to the test, while OpenBook hands
// back a form that already runs. Time moves only when a test advances ticks_. The forms of one
// test share ticks_, bus_ and the appEnds_ count, so one copy can find and close another. Titles
// come from UniqueTitle because both the single-instance rule and the stored settings go by title.
class StartupTest : public ShellTest {
protected:
    void Write(const SkinBookOptions& o) { WriteSkinBook(book_, o); }
    testsupport::FixtureBook book_;
};

TEST_F(StartupTest, OpeningStartsInvisibleAndEndsFullyVisible) {
    Write(Titled(UniqueTitle("opening")));
    auto f = MakeForm(book_);
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
    // Shown, but with an empty region until the first tick.
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->WindowRegion().isEmpty());
    // The hidden stage is checked on both sides: the region the form keeps is empty, and the mask
    // given to Qt shares no pixel with the window.
    EXPECT_TRUE(f->mask().intersected(f->rect()).isEmpty());
    EXPECT_TRUE(f->AnimationTimer().Enabled());
    ticks_.AdvanceAll(1);
    const QRegion first = f->WindowRegion();
    ticks_.AdvanceAll(20);
    const QRegion later = f->WindowRegion();
    // (160, 120) is the centre of the 320 by 240 window, so growth from the centre reaches it
    // early, while a corner point such as (5, 5) is still uncovered.
    EXPECT_TRUE(later.contains(QPoint(160, 120)));
    EXPECT_LT(first.boundingRect().width(), later.boundingRect().width());
    EXPECT_FALSE(later.contains(QPoint(5, 5)));  // grows from the centre
    ticks_.RunUntilIdle();
    EXPECT_FALSE(f->AnimationTimer().Enabled());
    // The opening must finish on exactly the skin's outline and not on the last ellipse, which
    // reaches past the window.
    EXPECT_EQ(f->mask(), f->Outline());
    EXPECT_TRUE(f->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(f->mask().contains(QPoint(318, 238)));
}

// While the window opens it paints only what its region reveals: on the screen every revealed
// pixel is already the finished face's, tick by tick, and the whole face is there at the end.
TEST_F(StartupTest, WhileItOpensTheScreenShowsTheFinishedFaceWhereverTheRegionReaches) {
    Write(Titled(UniqueTitle("reveal")));
    auto f = MakeForm(book_);
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
    auto onScreen = [&] {
        // Pending paint and mask events have to be handled before the grab, otherwise the picture
        // would still show the tick before.
        QApplication::processEvents();
        // Both pictures are brought to RGB32, so that comparing them looks at colours and not at
        // differing formats or alpha.
        return f->screen()->grabWindow(f->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    std::vector<std::pair<QRegion, QImage>> frames;
    // The limit of 500 keeps the test from hanging if the timer never stops; an opening of a 320
    // pixel wide window takes about 81 steps.
    for (int i = 0; i < 500 && f->AnimationTimer().Enabled(); ++i) {
        ticks_.AdvanceAll(1);
        frames.emplace_back(f->WindowRegion(), onScreen());
    }
    // Rendered by the widget itself after the opening has ended, so it serves as the finished face
    // against which the earlier screen pictures are held.
    const QImage face = f->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Without enough frames the loop below would compare nothing and still pass.
    ASSERT_GE(frames.size(), 3u);
    // The last frame is left out here because the tick that stops the timer is followed by the
    // check of the complete outline further down.
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const auto& [region, shot] = frames[i];
        int wrong = 0;
        // A region is walked as its rectangles, so this counts differing rectangles and not
        // pixels. Cutting with the face first matters because the opening ellipses grow beyond the
        // window, where neither picture has pixels.
        for (const QRect& r : region.intersected(face.rect())) wrong += shot.copy(r) == face.copy(r) ? 0 : 1;
        EXPECT_EQ(wrong, 0) << "tick " << i;
    }
    // At the end the whole window shows, in its outline.
    const QImage last = onScreen();
    ASSERT_EQ(last.size(), face.size());
    int wrong = 0;
    for (const QRect& r : f->mask().intersected(face.rect())) wrong += last.copy(r) == face.copy(r) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(f->mask(), f->Outline());
}

TEST_F(StartupTest, BookPackedIntoTheContainerShowsTheSameSkin) {
    Write(Titled(UniqueTitle("packed")));
    book_.Pack(/*removePlainFiles=*/true);
    // With the plain files proved gone, the skin seen below can only have been read from the
    // container.
    ASSERT_FALSE(std::filesystem::exists(book_.ProgramFolder() / "bg1.bmp"));
    ASSERT_FALSE(std::filesystem::exists(book_.ProgramFolder() / "Struct.txt"));
    auto f = OpenBook(book_);
    EXPECT_EQ(f->size(), QSize(320, 240));
    EXPECT_EQ(f->mask(), f->Outline());
    EXPECT_EQ(Pixel(*f, 77, 62), kBtnUp);
    // The group's first switch is on in the description, so its "on" look is expected without a
    // click.
    EXPECT_EQ(Pixel(*f, 190, 58), kGrp4);
    // Switching screens after start-up shows that the second screen's background also comes out of
    // the container.
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    EXPECT_EQ(Pixel(*f, 160, 150), kBg2);
}

TEST_F(StartupTest, OpeningWithoutOutlineShowsTheWholeWindow) {
    // The second argument leaves the outline out of the written book.
    Write(Titled(UniqueTitle("no outline"), false));
    auto f = OpenBook(book_);
    EXPECT_FALSE(f->HasOutline());
    EXPECT_TRUE(f->mask().isEmpty());  // no mask at all: every pixel shows
    // The form's own region still names the full rectangle, although Qt holds no mask. Code that
    // needs the visible area must therefore ask WindowRegion and not mask, whose empty value here
    // means everything.
    EXPECT_EQ(f->WindowRegion(), QRegion(f->rect()));
}

TEST(WindowShape, OpeningEllipsesGrowFromTheCentre) {
    TOpeningRegions o;
    o.Start(320, 240);
    auto r0 = o.Next();
    ASSERT_TRUE(r0);
    EXPECT_TRUE(r0->isEmpty());  // the first ellipse has no area
    // Starts at 1 because the empty ellipse was already taken. For a width of 320 the total is 320
    // / 4 + 1 = 81, both ends of the range included.
    int steps = 1;
    QRegion last;
    // Next returns an empty optional once the sequence is used up; an empty region inside a filled
    // optional, like the first one, is still a step.
    while (auto r = o.Next()) {
        last = *r;
        ++steps;
    }
    EXPECT_EQ(steps, 320 / 4 + 1);  // x runs from 160 down to -160 in steps of 4
    // An ellipse that only touches the window's sides would miss its corners. That is why x runs
    // on below zero: at -160 the left edge lies 160 pixels outside the window, and the corners are
    // covered too.
    EXPECT_TRUE(last.contains(QRect(0, 0, 320, 240)));
}

TEST(WindowShape, ClosingRegionsShrinkToNothingInOrder) {
    TClosingRegions c;
    c.Start(320, 240);
    auto r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->contains(QPoint(160, 1)));
    EXPECT_FALSE(r->contains(QPoint(0, 0)));  // rounded corners
    int n = 1;
    QRegion prev = *r;
    while (auto next = c.Next()) {
        // If uniting the next region with the previous one adds nothing, the next lies wholly
        // inside it, so no step may uncover a pixel already hidden. An empty region passes as
        // well.
        EXPECT_TRUE(prev.united(*next) == prev || next->isEmpty()) << "step " << n;
        prev = *next;
        ++n;
    }
    // y = 0..110 in steps of 2, then x = 0..150 in steps of 3, then ellipses for x = 153..160.
    EXPECT_EQ(n, 56 + 51 + 8);
    EXPECT_LE(prev.boundingRect().width(), 22);
}

TEST_F(StartupTest, SecondCloseRequestDuringClosingChangesNothing) {
    Write(Titled(UniqueTitle("closing")));
    auto f = OpenBook(book_);
    // The first request only starts the shrinking and is refused as a close event; the window goes
    // when the animation has run out.
    f->close();
    EXPECT_TRUE(f->ClosingRunning());
    EXPECT_TRUE(f->isVisible());  // the close request itself was refused
    // Thirty steps stay within the first 56, the phase that reduces the height, so one further
    // step must give a lower region than before.
    ticks_.AdvanceAll(30);
    const QRegion before = f->WindowRegion();
    f->close();
    ticks_.AdvanceAll(1);
    const QRegion after = f->WindowRegion();
    // A restart would show the first, nearly full rounded rectangle again.
    EXPECT_LT(after.boundingRect().height(), before.boundingRect().height());
    // The application's end is reported after the last shrinking step and just once, however many
    // close requests came in.
    EXPECT_EQ(appEnds_, 0);
    ticks_.RunUntilIdle();
    EXPECT_EQ(appEnds_, 1);
    EXPECT_TRUE(f->ApplicationEnded());
}

TEST_F(StartupTest, ClosingAsksTheOtherWindowsFirstAndBoundsTheAsking) {
    Write(Titled(UniqueTitle("others")));
    auto f = OpenBook(book_);
    int helpClosed = 0, pictureClosed = 0, diagramAsked = 0;
    // Declared ahead of the windows because the close callbacks capture these handles by
    // reference, and each handle gets its value only when AddForeignWindow returns.
    WindowHandle help, picture, diagram;
    help = bus_.AddForeignWindow(QString::fromUtf8("Помощь"), {{}, {}, [&] {
                                     ++helpClosed;
                                     bus_.SetForeignVisible(help, false);
                                 }});
    picture = bus_.AddForeignWindow(QString::fromUtf8("Увеличенная картинка"), {{}, {}, [&] {
                                        ++pictureClosed;
                                        bus_.SetForeignVisible(picture, false);
                                    }});
    // A window that ignores every close request.
    diagram = bus_.AddForeignWindow(QString::fromUtf8("ЭЛЕКТРОСХЕМА"), {{}, {}, [&] { ++diagramAsked; }});
    // A hung copy showing a help viewer: its sends fail.
    const WindowHandle viewer =
        bus_.AddForeignWindow(QString::fromUtf8("Redadodediv id arudozo z uzedudororud ovarederuv"));
    bus_.SetForeignUnresponsive(viewer, true);
    // Drops the traffic of start-up, so that the log counted below holds only what closing sent.
    bus_.ClearLog();
    f->close();
    EXPECT_EQ(helpClosed, 1);
    EXPECT_EQ(pictureClosed, 1);
    // A window that stays visible is asked again, but no more than 16 times, after which closing
    // goes on without it. The two windows that hide when asked get one request each.
    EXPECT_EQ(diagramAsked, 16);
    int viewerAsked = 0;
    for (const auto& d : bus_.Log()) viewerAsked += d.kind == FakeInstanceBus::Delivery::kClose && d.target == viewer;
    // A failed send is not repeated: one attempt is logged for the window that does not respond,
    // so a hung copy cannot hold up the closing.
    EXPECT_EQ(viewerAsked, 1);
    EXPECT_TRUE(f->ClosingRunning());
    // All that happened before the first shrinking step.
    EXPECT_TRUE(f->mask() == f->Outline());
    ticks_.RunUntilIdle();
    // Neither the stubborn window nor the hung one keeps the book from ending.
    EXPECT_EQ(appEnds_, 1);
}

TEST_F(StartupTest, ClosingTheBookClosesItsHelpWindowBeforeShrinking) {
    Write(Titled(UniqueTitle("with help")));
    auto main = OpenBook(book_);
    // A second form on the same book, started in help mode, stands in for a separate process; the
    // two meet over the shared bus.
    auto help = MakeForm(book_, {"/h"});
    ASSERT_EQ(help->FormCreate(), TMainForm::TCreateResult::Running);
    ASSERT_TRUE(help->isVisible());
    main->close();
    // The help window disappears within the main form's close call, with no tick needed, because
    // secondary windows close without an animation.
    EXPECT_FALSE(help->isVisible());
    EXPECT_EQ(appEnds_, 1);  // the help copy ended
    EXPECT_EQ(main->mask(), main->Outline());  // the book's own animation has not moved yet
    ticks_.RunUntilIdle();
    // The count is shared by both forms: one end from the help copy, the second from the book
    // after its shrinking.
    EXPECT_EQ(appEnds_, 2);
}

TEST_F(StartupTest, SecondCopyOfTheSameBookEndsQuietly) {
    const std::string title = UniqueTitle("single");
    Write(Titled(title));
    auto first = OpenBook(book_);
    testsupport::FixtureBook again;
    // The same title is written into a different folder, which shows that the rule goes by the
    // title and not by where the book lies.
    WriteSkinBook(again, Titled(title));
    auto second = MakeForm(again);
    // EndQuietly tells the caller to stop without an error message; the window has never been
    // shown.
    EXPECT_EQ(second->FormCreate(), TMainForm::TCreateResult::EndQuietly);
    EXPECT_TRUE(second->AlreadyRunning());
    EXPECT_TRUE(second->SecondaryMode());
    EXPECT_FALSE(second->isVisible());
    // A book with another title runs beside the first.
    testsupport::FixtureBook other;
    WriteSkinBook(other, Titled(UniqueTitle("single other")));
    auto third = MakeForm(other);
    EXPECT_EQ(third->FormCreate(), TMainForm::TCreateResult::Running);
    EXPECT_FALSE(third->SecondaryMode());
    // Once the first has gone, the title is free again.
    first.reset();
    // Both earlier forms are destroyed before the title is tried again, so no holder of it is left
    // when the fourth starts.
    second.reset();
    auto fourth = MakeForm(again);
    EXPECT_EQ(fourth->FormCreate(), TMainForm::TCreateResult::Running);
}

TEST_F(StartupTest, StoredSwitchStatesSurviveARestartInMainModeOnly) {
    const std::string title = UniqueTitle("stored");
    Write(Titled(title));
    // Settings are kept under the title with its first character replaced by a capital S: a title
    // beginning "stored" is looked up as "Stored". The title must not be empty, since substr(1)
    // would throw.
    const QString qtitle = QString::fromStdString("S" + title.substr(1));
    {
        QtSettingsStore s(qtitle);
        // ReadBool gives an optional, so this asserts that nothing is stored. A stored false would
        // count as present, which is why later checks compare with a filled optional.
        EXPECT_FALSE(s.ReadBool("SwOne00"));
    }
    {
        auto f = OpenBook(book_);
        // Nothing stored yet: the description's states.
        EXPECT_FALSE(f->Catalogue().screens[0].switchOnes[0].state);
        EXPECT_TRUE(f->Catalogue().screens[0].switchGroups[0].state);
        QTest::mouseMove(f.get(), QPoint(120, 52));
        QTest::mouseClick(f.get(), Qt::LeftButton, {}, QPoint(120, 52));
        QTest::mouseMove(f.get(), QPoint(240, 58));
        // Turning on the group's second switch turns off its first, so one click has to change two
        // stored values, SwGrp00 to false and SwGrp01 to true.
        QTest::mouseClick(f.get(), Qt::LeftButton, {}, QPoint(240, 58));
    }
    {
        QtSettingsStore s(qtitle);
        EXPECT_EQ(s.ReadBool("SwOne00"), std::optional<bool>(true));
        EXPECT_EQ(s.ReadBool("SwGrp00"), std::optional<bool>(false));
        EXPECT_EQ(s.ReadBool("SwGrp01"), std::optional<bool>(true));
    }
    {
        // The former form was destroyed with its block, so these states can come only from the
        // store; the description alone would give the opposite for each of them.
        auto f = OpenBook(book_);
        EXPECT_TRUE(f->Catalogue().screens[0].switchOnes[0].state);
        EXPECT_FALSE(f->Catalogue().screens[0].switchGroups[0].state);
        EXPECT_TRUE(f->Catalogue().screens[0].switchGroups[1].state);
        // The restored "on" looks are on the window from the start.
        EXPECT_EQ(Pixel(*f, 120, 52), kOne4);
        EXPECT_EQ(Pixel(*f, 240, 58), kGrp4);
        QTest::mouseMove(f.get(), QPoint(120, 52));
        // A click with Shift held turns the switch that is on back to off, and the new state is
        // stored as well.
        QTest::mouseClick(f.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(120, 52));
        EXPECT_FALSE(f->Catalogue().screens[0].switchOnes[0].state);
    }
    {
        QtSettingsStore s(qtitle);
        EXPECT_EQ(s.ReadBool("SwOne00"), std::optional<bool>(false));
        // Set to true on purpose, against the description's off. If the help window wrote its own
        // initial state, the final read would find false.
        s.WriteBool("SwOne00", true);
    }
    {
        // A help window of the same book reads and writes nothing of this.
        auto f = MakeForm(book_, {"/h"});
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        EXPECT_EQ(f->RunMode(), TMainForm::TRunMode::HelpWindow);
    }
    {
        QtSettingsStore s(qtitle);
        EXPECT_EQ(s.ReadBool("SwOne00"), std::optional<bool>(true));
    }
}

// An existing file below the temporary folder (/tmp/...), as a picture window may be given.
QString TempPicture() {
    static QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tpicture-XXXXXX.bmp"));
    if (!file.isOpen()) (void)file.open();
    return QFileInfo(file.fileName()).absoluteFilePath();
}

TEST_F(StartupTest, RunModeComesFromTheArguments) {
    Write(Titled(UniqueTitle("modes")));
    // A null caption means that the title is not checked for that case. The argument "word/tail"
    // is there because "/t" selects the thesaurus even in the middle of an argument, unless the
    // argument names an existing file.
    struct Case {
        QStringList args;
        TMainForm::TRunMode mode;
        bool secondary;
        const char* caption;
    } cases[] = {
        {{}, TMainForm::TRunMode::Main, false, nullptr},
        {{"/t"}, TMainForm::TRunMode::Thesaurus, true, "Тезаурус"},
        {{"word/tail"}, TMainForm::TRunMode::Thesaurus, true, "Тезаурус"},
        {{"/h"}, TMainForm::TRunMode::HelpWindow, true, "Помощь"},
        {{"pictures/a.bmp"}, TMainForm::TRunMode::HelpWindow, true, nullptr},
        // A picture in the temporary folder: its native path holds "/t" but names a file.
        {{TempPicture()}, TMainForm::TRunMode::HelpWindow, true, nullptr},
    };
    for (const auto& c : cases) {
        auto f = MakeForm(book_, c.args);
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running) << c.args.join(' ').toStdString();
        EXPECT_EQ(f->RunMode(), c.mode) << c.args.join(' ').toStdString();
        EXPECT_EQ(f->SecondaryMode(), c.secondary) << c.args.join(' ').toStdString();
        if (c.caption) {
            EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
        }
        if (c.mode != TMainForm::TRunMode::Main) {
            EXPECT_TRUE(f->isVisible());
            // The help window has the standard frame; the thesaurus window is skinned by
            // Tesaurus.txt, with minimize and close buttons of its own.
            EXPECT_EQ(bool(f->windowFlags() & Qt::FramelessWindowHint), c.mode == TMainForm::TRunMode::Thesaurus);
            // Secondary windows close at once, and the copy ends with them.
            const int ends = appEnds_;
            f->close();
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(appEnds_, ends + 1);
        }
        // The Main case skips the block above, so its opening animation is still running here and
        // has to finish before the next case uses the same ticks.
        ticks_.RunUntilIdle();
    }
}

TEST_F(StartupTest, ABookThatCannotOpenSaysWhy) {
    testsupport::FixtureBook empty;
    auto f = MakeForm(empty);
    EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::CannotOpen);
    // The failure text must name the file that was looked for, as the empty folder has no
    // description at all.
    EXPECT_TRUE(f->OpenFailure().contains("Struct.txt")) << f->OpenFailure().toStdString();
    EXPECT_FALSE(f->isVisible());
}

TEST_F(StartupTest, BackgroundSoundNeedsADefaultList) {
    // Both runs store BGSound as true, so only the presence of the default list can make the
    // difference.
    for (bool list : {false, true}) {
        testsupport::FixtureBook b;
        SkinBookOptions o = Titled(UniqueTitle("bgsound"));
        o.bgsounddef = list;
        WriteSkinBook(b, o);
        // The start routine goes to the music.
        StoreSettings(o.title, {{"BGSound", true}, {"AutoStartPlayer", false}});
        // The song exists on the devices of this run.
        auto world = std::make_shared<FakeMediaDevice::RWorld>();
        // The fake devices need to know the song, or the run with a list would stay silent for the
        // wrong reason.
        world->Add("a.mid", {60000, false, 0, {}});
        RShellServices services = Services();
        // The lambda holds the shared pointer by value, so the world lives as long as the services
        // do, and each device made from it can be inspected below.
        services.mediaDevice = [world] { return std::make_unique<FakeMediaDevice>(world); };
        auto f = MakeForm(b.ProgramFolder(), {}, services);
        ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        // The option in force is the stored wish and the presence of a list together: true with no
        // list gives false, without touching the stored value.
        EXPECT_EQ(f->Options().bgSound, list);
        bool playing = false;
        // The form may create several devices; it is enough that one of them has the song open and
        // is playing.
        for (FakeMediaDevice* d : world->devices) playing |= d->FileOpen() == "a.mid" && d->Mode() == TMediaMode::kPlaying;
        EXPECT_EQ(playing, list);
        QtSettingsStore s(StoredTitle(o.title));
        EXPECT_EQ(s.ReadBool("BGSound"), std::optional<bool>(true));  // the stored setting stays
    }
}

TEST_F(StartupTest, BookFontsAreRegisteredForTheRunOnly) {
    Write(Titled(UniqueTitle("fonts")));
    book_.Write("run/Book.TTF", "font bytes");
    book_.Write("run/other.ttf", "font bytes");
    book_.Write("run/readme.txt", "not a font");
    book_.Write("run/sub/deep.ttf", "not listed: subfolder");
    {
        auto f = OpenBook(book_);
        // The extension is matched regardless of case, so Book.TTF counts, while the text file and
        // the font in the subfolder do not. The size is asserted before indexing.
        ASSERT_EQ(fonts_.ForRun().size(), 2);
        EXPECT_TRUE(fonts_.ForRun()[0].endsWith("Book.TTF"));
        EXPECT_TRUE(fonts_.ForRun()[1].endsWith("other.ttf"));
    }
    // Destroying the form takes the fonts back, so none stays registered after the run.
    EXPECT_TRUE(fonts_.ForRun().isEmpty());
}

TEST_F(StartupTest, ExitClosesThroughTheBusAndRemembersTheButton) {
    Write(Titled(UniqueTitle("exit")));
    book_.Write("run/bye.wav", "RIFF");
    auto f = OpenBook(book_);
    // The wave name is set on button 1 because that index is what the exit command passes on and
    // what ExitButton must remember.
    f->Catalogue().screens[0].buttons[1].wav = "bye.wav";
    f->ExecuteCommand("exit", "bye.wav", 1, kKindButton, 0);
    EXPECT_EQ(f->ExitButton(), 1);
    EXPECT_TRUE(f->ClosingRunning());
    EXPECT_EQ(sound_.Count(), 0);  // no click sound for exit
    ticks_.RunUntilIdle();
    EXPECT_EQ(appEnds_, 1);
    // The exit sound is played from the form's destruction. It is a synchronous play, which lets
    // it finish before the form is gone.
    f.reset();
    ASSERT_EQ(sound_.SyncPlayed().size(), 1);  // the exit button sounds while the window goes
    EXPECT_TRUE(sound_.SyncPlayed()[0].endsWith("bye.wav"));
}

TEST_F(StartupTest, ThePistonAnimationSitsAtItsPlace) {
    Write(Titled(UniqueTitle("piston")));
    {
        QImage frame = SolidImage(16, 16, Qt::yellow);
        // Qt writes no GIF; an animation the movie can read is enough for the placement.
        book_.Write("run/piston.gif", testsupport::EncodePicture(frame, "PNG"));
    }
    auto f = OpenBook(book_);
    ASSERT_TRUE(f->Piston());
    EXPECT_TRUE(f->Piston()->isValid());
    auto* label = f->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->pos(), QPoint(583, 470));
    // Mouse events pass through the label, so the animation never blocks what lies beneath it.
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Hidden on the second screen, back on the others.
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    EXPECT_FALSE(label->isVisible());
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    // isVisible tells whether the label is shown, not whether it can be seen: its place at (583,
    // 470) lies outside a 320 by 240 window, and the check still holds.
    EXPECT_TRUE(label->isVisible());
}

}  // namespace
}  // namespace eb::test

namespace eb::test {
namespace {

TEST_F(StartupTest, BackgroundPanelTakesTheFirstSplitterColour) {
    struct Case {
        std::string lines;
        QColor expected;
    } cases[] = {
        {"", QColor(128, 141, 142)},
        {"_splitter 1\r\ncolor=10,20,30\r\n_splitter 2\r\ncolor=1,2,3\r\n", QColor(10, 20, 30)},
    };
    for (const auto& c : cases) {
        testsupport::FixtureBook b;
        SkinBookOptions o = Titled(UniqueTitle("panel"));
        o.extraLines = c.lines;
        WriteSkinBook(b, o);
        auto f = OpenBook(b);
        ASSERT_TRUE(f->PanelBkgrd());
        EXPECT_EQ(f->PanelBkgrd()->SplitterColor(), c.expected);
        EXPECT_EQ(f->PanelBkgrd()->geometry(), QRect(33, 90, 673, 421));
        EXPECT_FALSE(f->PanelBkgrd()->isVisible());
    }
}

// Appended once or twice to the description, to give a book with one tree or two.
const char* kTree = "_tree 1\r\nvw=100 vh=100\r\ncolorselect=0,0,128\r\ncolorselecttext=255,255,255\r\nfn=toc.txt\r\n";
const char* kTreeSwitch =
    "switchone 1\r\nvx=100 vy=100\r\nfn1=s1.bmp\r\nfn2=s2.bmp\r\nfn3=s3.bmp\r\nfn4=s4.bmp\r\nstate=off\r\n"
    "store=off\r\ngoup=tree1\r\ngodown=tree2\r\nhint=Trees\r\nwav=no\r\n";

TEST_F(StartupTest, Tree2SwitchIsDeadWhileNeitherOfTwoTreesShows) {
    for (int trees : {1, 2}) {
        testsupport::FixtureBook b;
        SkinBookOptions o = Titled(UniqueTitle("trees"));
        for (int i = 0; i < trees; ++i) o.extraLines += kTree;
        o.extraLines += kTreeSwitch;
        WriteSkinBook(b, o);
        auto f = OpenBook(b);
        ASSERT_EQ(f->Catalogue().trees.size(), std::size_t(trees));
        ASSERT_EQ(f->Catalogue().screens[0].switchOnes.size(), 2u);
        // The fixture's own switch takes index 0, so the appended one is index 1. Its corner is
        // (100, 100), which puts the probe at (120, 112) inside it.
        const RSwthOne& sw = f->Catalogue().screens[0].switchOnes[1];
        int issued = 0;
        QObject::connect(f.get(), &TMainForm::commandIssued, [&](const QString&, int, int, int s) { issued += s == 0; });
        QTest::mouseMove(f.get(), QPoint(120, 112));
        // With a single tree the switch reacts to the pointer and to clicks as usual; with two
        // trees, neither showing, it ignores both.
        EXPECT_EQ(sw.pointerOver, trees == 1) << trees;
        QTest::mouseClick(f.get(), Qt::LeftButton, {}, QPoint(120, 112));
        EXPECT_EQ(sw.state, trees == 1) << trees;
        EXPECT_EQ(issued, trees == 1 ? 1 : 0) << trees;
        // Pressing an empty spot would begin dragging the window, so the dead switch must still
        // take the press.
        EXPECT_FALSE(f->Dragging());  // a dead switch is still not an empty spot
    }
}

TEST_F(StartupTest, SwitchesThatKeepSwitchingScreensDoNotRecurseForever) {
    // On screen 2 a switch whose command shows screen 2 again: every screen switch re-runs it.
    SkinBookOptions o = Titled(UniqueTitle("loop"));
    o.extraLines =
        "switchone 2\r\nvx=100 vy=100\r\nfn1=s1.bmp\r\nfn2=s2.bmp\r\nfn3=s3.bmp\r\nfn4=s4.bmp\r\nstate=off\r\n"
        "store=off\r\ngoup=2\r\ngodown=1\r\nhint=Loop\r\nwav=no\r\n";
    Write(o);
    auto f = OpenBook(book_);
    int runs = 0;
    // Connected after the book has opened, so commands issued during start-up are not counted.
    QObject::connect(f.get(), &TMainForm::commandIssued, [&](const QString& c, int, int, int) { runs += c == "2"; });
    f->ExecuteCommand("2", "", 0, kKindButton, 0);
    // CurrentScreen counts from 0, so command "2" leads to 1.
    EXPECT_EQ(f->CurrentScreen(), 1);
    EXPECT_EQ(runs, 3);  // the click and the two restore passes, which change nothing
    EXPECT_EQ(Pixel(*f, 160, 150), kBg2);
    // Still responsive afterwards.
    f->ExecuteCommand("1", "", 0, kKindButton, 0);
    EXPECT_EQ(f->CurrentScreen(), 0);
}

TEST_F(StartupTest, SwitchesSendingEachOtherBackStopAtABoundedDepth) {
    // Screen 1 switch shows screen 2, screen 2 switch shows screen 1: ping-pong.
    SkinBookOptions o = Titled(UniqueTitle("pingpong"));
    // goup and godown are the same in each switch, so the ping-pong goes on whatever state the
    // switches are in.
    o.extraLines =
        "switchone 1\r\nvx=100 vy=100\r\nfn1=s1.bmp\r\nfn2=s2.bmp\r\nfn3=s3.bmp\r\nfn4=s4.bmp\r\nstate=off\r\n"
        "store=off\r\ngoup=2\r\ngodown=2\r\nhint=Ping\r\nwav=no\r\n"
        "switchone 2\r\nvx=100 vy=100\r\nfn1=s1.bmp\r\nfn2=s2.bmp\r\nfn3=s3.bmp\r\nfn4=s4.bmp\r\nstate=off\r\n"
        "store=off\r\ngoup=1\r\ngodown=1\r\nhint=Pong\r\nwav=no\r\n";
    Write(o);
    auto f = MakeForm(book_);
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);  // start-up runs the ping too
    int runs = 0;
    QObject::connect(f.get(), &TMainForm::commandIssued, [&](const QString&, int, int, int) { ++runs; });
    f->ExecuteCommand("2", "", 0, kKindButton, 0);
    EXPECT_GT(runs, 1);
    // Only a generous bound is checked, not the exact depth. For the same reason either screen may
    // be the last, as long as the face agrees with it.
    EXPECT_LT(runs, 200);
    const int screen = f->CurrentScreen();
    EXPECT_TRUE(screen == 0 || screen == 1);
    // The face shows the screen that is current.
    EXPECT_EQ(Pixel(*f, 160, 150), screen == 0 ? kBg1 : kBg2);
}

TEST_F(StartupTest, MinimizeFoldsTheWindowAndClearsTheButtonsMarks) {
    Write(Titled(UniqueTitle("minimize")));
    auto f = OpenBook(book_);
    QTest::mouseMove(f.get(), QPoint(260, 12));
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, QPoint(260, 12));
    EXPECT_TRUE(f->windowState() & Qt::WindowMinimized);
    // No mouse move follows the click, so minimizing itself has to clear the hover and pressed
    // marks that the click set.
    EXPECT_FALSE(f->BtnPics()[0].pointerOver);
    EXPECT_FALSE(f->BtnPics()[0].pressed);
}

}  // namespace
}  // namespace eb::test

namespace eb::test {
namespace {

TEST(BookOption, IsTakenOffTheArguments) {
    struct Case {
        QStringList args;
        QString book;
        QStringList rest;
    } cases[] = {
        {{}, {}, {}},
        {{"--book", "/books/a", "/t"}, "/books/a", {"/t"}},
        {{"/h", "--book=/books/b"}, "/books/b", {"/h"}},
        {{"pic.bmp", "--book"}, {}, {"pic.bmp", "--book"}},  // no folder follows: left alone
    };
    for (const auto& c : cases) {
        // TakeBookOption edits the list it is given, so each case works on a copy and the
        // untouched arguments remain for the message.
        QStringList args = c.args;
        // Without a usable option the result is an empty string and the list stays as it was;
        // otherwise the option and its folder are both removed and the rest keeps its order.
        EXPECT_EQ(TakeBookOption(args), c.book) << c.args.join(' ').toStdString();
        EXPECT_EQ(args, c.rest) << c.args.join(' ').toStdString();
    }
}

TEST(BookOption, AcceptsTheProgramFolderOrTheBookRoot) {
    testsupport::FixtureBook withRun({{"run/Struct.txt", "title=a\r\n"}});
    EXPECT_EQ(ProgramFolderForBook(withRun.Root()), withRun.ProgramFolder());
    // A folder that is already the program folder is returned unchanged, so applying the function
    // twice does no harm.
    EXPECT_EQ(ProgramFolderForBook(withRun.ProgramFolder()), withRun.ProgramFolder());
    testsupport::FixtureBook upper({{"RUN/interface.dat", "x"}});
    // The subfolder is found whatever its case, with interface.dat in place of Struct.txt, and the
    // result keeps the spelling on disk, which matters where file names are case-sensitive.
    EXPECT_EQ(ProgramFolderForBook(upper.Root()), upper.Root() / "RUN");
}

}  // namespace
}  // namespace eb::test
