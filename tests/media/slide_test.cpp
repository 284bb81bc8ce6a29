// The slide show: which pictures an area lists and in what order, the one picture index shared by
// the areas, stepping and wrapping, screen switches, the timer and its options, and folders that
// hold nothing showable.
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <filesystem>

#include "media/SlideImage.h"
#include "store/bookpath.h"

namespace eb::test {
namespace {

class SlideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        bookpath::SetVirtualRoot(dir_.path().toStdString());
        window_.resize(400, 300);
    }
    // The show is destroyed while the fixture is still whole, because its callbacks use the window
    // and counters kept here.
    void TearDown() override { show_.reset(); }

    // A folder under the temporary root, native, ending with "/".
    std::string Folder(const QString& name) {
        // Missing parents are created too, and a folder that already exists is no error. Callers
        // append file names directly, so the closing slash is needed.
        std::filesystem::create_directories((dir_.path() + "/" + name).toStdString());
        return (dir_.path() + "/" + name + "/").toStdString();
    }
    // A picture whose colour tells it apart; width 10 + n so its size does too.
    static void Picture(const std::string& folder, const QString& name, int n, const char* format) {
        QImage img(10 + n, 8, QImage::Format_RGB32);
        img.fill(QColor(n * 40 % 256, 255 - n * 30 % 256, 60));
        ASSERT_TRUE(img.save(QString::fromStdString(folder) + name, format));
    }
    static QString Name(const QString& file) { return file.section('/', -1); }

    // The callbacks read the fixture's members at each call, so a later change of screen_ reaches
    // a show already built. The sequence is set before the show is constructed. Calling this again
    // builds the new show before the old one is destroyed, and references from the earlier call
    // are dead afterwards.
    TSlideImage& Make(std::vector<RImage> images, int sequence = 0, bool run = false, int seconds = 5) {
        RSlideHost host;
        host.window = &window_;
        host.currentScreen = [this] { return screen_; };
        host.imageSequence = [this] { return sequence_; };
        host.pointerLeft = [this] { ++pointerLeft_; };
        host.runSlideShow = run;
        host.slideShowSeconds = seconds;
        sequence_ = sequence;
        show_ = std::make_unique<TSlideImage>(std::move(host), images);
        return *show_;
    }
    // The fields vw and vh take the right and bottom edges, so the defaults 10 and 20 give edges
    // 110 and 100 and an area of 100 by 80.
    static RImage Area(const std::string& dir, int screen, int left = 10, int top = 20) {
        RImage r;
        r.vx = left;
        r.vy = top;
        r.vw = left + 100;
        r.vh = top + 80;
        r.dir = dir;
        r.screen = screen;
        return r;
    }
    QString Shown(TSlideImage& s, std::size_t area) { return Name(s.Areas().at(area)->PictureFile()); }
    // The show asks the host for the current screen, so the screen has to change before the call.
    void SwitchTo(TSlideImage& s, int screen) {
        screen_ = screen;
        s.ShowScreenImages();
    }

    QTemporaryDir dir_;
    QWidget window_;
    int screen_ = 0;
    int sequence_ = 0;
    int pointerLeft_ = 0;
    std::unique_ptr<TSlideImage> show_;
};

TEST_F(SlideTest, BitmapsComeBeforeJpegsWhateverTheirNames) {
    const std::string f = Folder("pics");
    Picture(f, "a.jpg", 1, "JPG");
    Picture(f, "b.jpeg", 2, "JPG");
    Picture(f, "z.bmp", 3, "BMP");
    // The upper case ending checks that the type is recognised whatever its case.
    Picture(f, "Y.BMP", 4, "BMP");
    Picture(f, "note.png", 5, "PNG");  // not a slide
    QStringList names;
    for (const QString& p : ListSlidePictures(f)) names << Name(p);
    EXPECT_EQ(names, (QStringList{"Y.BMP", "z.bmp", "a.jpg", "b.jpeg"}));
    EXPECT_TRUE(ListSlidePictures(f + "missing/").isEmpty());
}

TEST_F(SlideTest, AreaIsPlacedHiddenThenShownOnItsScreenWithTheFirstPicture) {
    const std::string f = Folder("pics");
    Picture(f, "p0.bmp", 0, "BMP");
    Picture(f, "p1.bmp", 1, "BMP");
    // The area belongs to screen 1 while the fixture starts on screen 0, so it is created hidden,
    // and its first picture is loaded only when its screen comes up.
    TSlideImage& s = Make({Area(f, 1, 30, 40)});
    TPictureArea* a = s.Areas().at(0);
    EXPECT_EQ(a->geometry(), QRect(30, 40, 100, 80));
    // The window itself is never shown here, so plain isVisible would be false in both states;
    // isVisibleTo tells whether the area would show along with its window.
    EXPECT_FALSE(a->isVisibleTo(&window_));
    EXPECT_FALSE(a->HasPicture());
    SwitchTo(s, 1);
    EXPECT_TRUE(a->isVisibleTo(&window_));
    EXPECT_EQ(Shown(s, 0), "p0.bmp");
    EXPECT_EQ(a->pixmap().width(), 10);  // not stretched to the area
    SwitchTo(s, 0);
    EXPECT_FALSE(a->isVisibleTo(&window_));
}

// With three pictures the index runs 1, 2, 0, 1 over four steps forward, then 0 and 2 over two
// steps back.
TEST_F(SlideTest, StepsWrapBothWays) {
    const std::string f = Folder("pics");
    for (int i = 0; i < 3; ++i) Picture(f, QString("p%1.bmp").arg(i), i, "BMP");
    TSlideImage& s = Make({Area(f, 0)});
    ASSERT_EQ(Shown(s, 0), "p0.bmp");
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        s.NextPicture();
        seen << Shown(s, 0);
    }
    EXPECT_EQ(seen, (QStringList{"p1.bmp", "p2.bmp", "p0.bmp", "p1.bmp"}));
    s.PrevPicture();
    s.PrevPicture();
    EXPECT_EQ(Shown(s, 0), "p2.bmp");  // "prevpic" on picture 0 shows the last one
    EXPECT_EQ(s.CurrentPicture(), 2);
}

TEST_F(SlideTest, IndexIsSharedAndASwitchBackKeepsThePicture) {
    const std::string one = Folder("one"), two = Folder("two");
    for (int i = 0; i < 3; ++i) {
        Picture(one, QString("a%1.bmp").arg(i), i, "BMP");
        Picture(two, QString("b%1.jpg").arg(i), i + 3, "JPG");
    }
    // Both areas have three pictures, so one index fits either list. Two steps bring it to 2, the
    // second area then starts at b2, and one more step there wraps it to 0.
    TSlideImage& s = Make({Area(one, 0), Area(two, 1)});
    s.NextPicture();
    s.NextPicture();
    EXPECT_EQ(Shown(s, 0), "a2.bmp");
    SwitchTo(s, 1);
    EXPECT_EQ(s.CurrentArea(), 1);
    EXPECT_EQ(Shown(s, 1), "b2.jpg");  // starts at the index reached on the other screen
    s.NextPicture();
    EXPECT_EQ(Shown(s, 1), "b0.jpg");
    SwitchTo(s, 0);
    // Not reloaded: still the picture it had, though the index moved on.
    EXPECT_EQ(Shown(s, 0), "a2.bmp");
    EXPECT_TRUE(s.Areas()[0]->isVisibleTo(&window_));
    EXPECT_FALSE(s.Areas()[1]->isVisibleTo(&window_));
}

// The timer runs only while the option is on and the current screen has an area. Switching either
// one off stops it, and it starts again once both hold.
TEST_F(SlideTest, TimerFollowsTheOptionsAndTheScreens) {
    const std::string f = Folder("pics");
    for (int i = 0; i < 3; ++i) Picture(f, QString("p%1.bmp").arg(i), i, "BMP");
    // The options give seconds, here 5, while SetSlideInterval takes milliseconds.
    TSlideImage& s = Make({Area(f, 0)}, 0, true, 5);
    EXPECT_TRUE(s.SlideTimer().isActive());
    EXPECT_EQ(s.SlideTimer().interval(), 5000);
    s.SetSlideInterval(3000);
    EXPECT_EQ(s.SlideTimer().interval(), 3000);
    EXPECT_TRUE(s.SlideTimer().isActive());
    SwitchTo(s, 1);  // no area there
    EXPECT_FALSE(s.SlideTimer().isActive());
    SwitchTo(s, 0);
    EXPECT_TRUE(s.SlideTimer().isActive());
    s.EnableSlideTimer(false);
    EXPECT_FALSE(s.SlideTimer().isActive());
    SwitchTo(s, 1);
    s.EnableSlideTimer(true);  // switched on while no area is shown: waits for one
    EXPECT_FALSE(s.SlideTimer().isActive());
    SwitchTo(s, 0);
    EXPECT_TRUE(s.SlideTimer().isActive());

    // A real tick after a short interval steps forward.
    s.SetSlideInterval(20);
    
    // No events are handled between the new interval and this line, so the picture noted is the
    // one before the first tick. The timer can fire only inside qWait, and the loop gives up after
    // 200 waits of 10 ms, about two seconds.
    const QString before = Shown(s, 0);
    for (int i = 0; i < 200 && Shown(s, 0) == before; ++i) QTest::qWait(10);
    EXPECT_NE(Shown(s, 0), before);
}

// Sequence 0 steps forward and 1 steps backward, both wrapping: from picture 0 the backward order
// is 2, 1, 0, 2. Sequence 2 picks in no fixed order, so only the range and the agreement of index
// and picture are checked there.
TEST_F(SlideTest, TickOrderFollowsTheSequenceSetting) {
    const std::string f = Folder("pics");
    for (int i = 0; i < 3; ++i) Picture(f, QString("p%1.bmp").arg(i), i, "BMP");
    struct Case {
        int sequence;
        QStringList expected;
    };
    for (const Case& c : {Case{0, {"p1.bmp", "p2.bmp", "p0.bmp", "p1.bmp"}}, Case{1, {"p2.bmp", "p1.bmp", "p0.bmp", "p2.bmp"}}}) {
        TSlideImage& s = Make({Area(f, 0)}, c.sequence);
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            s.SlideTimerTick();
            seen << Shown(s, 0);
        }
        EXPECT_EQ(seen, c.expected) << "sequence " << c.sequence;
    }
    TSlideImage& r = Make({Area(f, 0)}, 2);
    QSet<int> indexes;
    // Sixty ticks make it practically certain that each of the three pictures turns up: with even
    // chances, one would be missing in fewer than one run in a billion.
    for (int i = 0; i < 60; ++i) {
        r.SlideTimerTick();
        ASSERT_GE(r.CurrentPicture(), 0);
        ASSERT_LT(r.CurrentPicture(), 3);
        EXPECT_EQ(Shown(r, 0), QString("p%1.bmp").arg(r.CurrentPicture()));
        indexes.insert(r.CurrentPicture());
    }
    EXPECT_EQ(indexes.size(), 3);
}

TEST_F(SlideTest, NothingShowableIsSkippedQuietly) {
    const std::string empty = Folder("empty"), bad = Folder("bad");
    Picture(bad, "a.bmp", 1, "BMP");
    {
        QFile f(QString::fromStdString(bad) + "b.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    Picture(bad, "c.jpg", 3, "JPG");
    // Folder creates "gone" but not the "x" below it, so the third area points at a folder that
    // does not exist.
    TSlideImage& s = Make({Area(empty, 0), Area(bad, 1), Area(Folder("gone") + "x/", 2)});
    EXPECT_FALSE(s.Areas()[0]->HasPicture());
    // With an empty list there is no index to wrap to, so steps and ticks must leave the area as
    // it is.
    s.NextPicture();
    s.PrevPicture();
    s.SlideTimerTick();
    EXPECT_FALSE(s.Areas()[0]->HasPicture());
    SwitchTo(s, 1);
    EXPECT_EQ(Shown(s, 1), "a.bmp");
    // The index moves on to 1 although b.jpg cannot be loaded, which is why the next step reaches
    // c.jpg at 2 and does not stick at the corrupt file.
    s.NextPicture();  // the corrupt one: the previous picture stays
    EXPECT_EQ(Shown(s, 1), "a.bmp");
    s.NextPicture();
    EXPECT_EQ(Shown(s, 1), "c.jpg");
    SwitchTo(s, 2);
    s.NextPicture();
    EXPECT_FALSE(s.Areas()[2]->HasPicture());
}

TEST_F(SlideTest, RegistersItselfAndForwardsPointerMoves) {
    TSlideImage& s = Make({Area(Folder("pics"), 0)});
    EXPECT_EQ(Owners().slideShow, &s);
    // The event is sent straight to the area and handled before sendEvent returns, so the count
    // can be checked at once. The folder holds no pictures, and the move is forwarded all the
    // same.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.Areas()[0], &move);
    EXPECT_EQ(pointerLeft_, 1);
    show_.reset();
    EXPECT_EQ(Owners().slideShow, nullptr);
}

}  // namespace
}  // namespace eb::test
