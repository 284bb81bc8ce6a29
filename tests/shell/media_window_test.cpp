// The main window's media parts on fake devices: the clip area of the description, a clip
// button pressed with the pointer, the areas following the screens, the music started by the
// start routine and faded out, its place stored, when the window goes.
#include <QTest>

#include "media/Sound.h"
#include "platform/fake/fake_media_device.h"
#include "platform/fake/fake_settings.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

const char* const kClipLines =
    "_clip 1\r\nvx=10 vy=100 vw=110 vh=180\r\nbgcolor=0,0,255\r\nhtml=20\r\n"
    "button 1\r\nvx=150 vy=100\r\nfn1=bup.bmp\r\nfn2=bmv.bmp\r\nfn3=bdn.bmp\r\ngo=clip=movie.avi\r\nwav=no\r\n";

class MediaWindowTest : public OwnersTest {
protected:
    std::unique_ptr<TMainForm> Open(SkinBookOptions o, bool autoStartPlayer) {
        o.extraLines = kClipLines;
        WriteSkinBook(book_, o);
        title_ = o.title;
        StoreSettings(title_, {{"AutoStartPlayer", autoStartPlayer}});
        world_->Add("movie.avi", {30000, true, 0, {160, 120}});
        world_->Add("a.mid", {60000, false, 0, {}});
        RShellServices services = Services();
        services.mediaDevice = [w = world_] { return std::make_unique<FakeMediaDevice>(w); };
        return Opened(MakeForm(book_.ProgramFolder(), {}, services));
    }
    FakeMediaDevice* DeviceWith(const char* file) {
        for (FakeMediaDevice* d : world_->devices)
            if (d->FileOpen() == file) return d;
        return nullptr;
    }
    testsupport::FixtureBook book_;
    std::string title_;
    std::shared_ptr<FakeMediaDevice::RWorld> world_ = std::make_shared<FakeMediaDevice::RWorld>();
};

TEST_F(MediaWindowTest, AClipButtonPlaysInTheScreensAreaAndTheAreaFollowsTheScreen) {
    auto f = Open(Titled(UniqueTitle("media clip")), true);
    auto* sound = dynamic_cast<TSound*>(Owners().clipPlayer);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->ClipWindows().size(), 1u);
    QWidget* area = sound->ClipWindows()[0];
    EXPECT_EQ(area->parentWidget(), f.get());
    EXPECT_EQ(area->geometry(), QRect(10, 100, 100, 80));
    EXPECT_TRUE(area->isVisible());
    EXPECT_EQ(area->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(*f, 50, 140), QColor(0, 0, 255));

    QTest::mousePress(f.get(), Qt::LeftButton, {}, QPoint(160, 110));
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, QPoint(160, 110));
    FakeMediaDevice* d = DeviceWith("movie.avi");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Mode(), TMediaMode::kPlaying);
    EXPECT_EQ(d->Display(), area);

    // The pointer over the area takes the highlight off the skin.
    QTest::mouseMove(f.get(), QPoint(160, 110));
    QTest::mouseMove(area, QPoint(20, 20));

    f->ExecuteCommand("pause", "", 0, kKindButton, 1);
    EXPECT_EQ(d->Mode(), TMediaMode::kPaused);
    f->ExecuteCommand("pause", "", 0, kKindButton, 1);
    EXPECT_EQ(d->Mode(), TMediaMode::kPlaying);
    f->ExecuteCommand("stop", "", 0, kKindButton, 1);
    EXPECT_EQ(d->Mode(), TMediaMode::kStopped);

    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    ASSERT_EQ(f->CurrentScreen(), 1);
    EXPECT_FALSE(area->isVisible());
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    EXPECT_TRUE(area->isVisible());
    f.reset();
    EXPECT_EQ(Owners().clipPlayer, nullptr);
    EXPECT_EQ(Owners().backgroundMusic, nullptr);
}

TEST_F(MediaWindowTest, TheStartRoutinesMusicFadesOutAtTheEndAndItsPlaceIsKept) {
    SkinBookOptions o = Titled(UniqueTitle("media music"));
    o.bgsounddef = true;
    auto f = Open(o, false);
    EXPECT_TRUE(f->Options().bgSound);
    FakeMediaDevice* music = DeviceWith("a.mid");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->Mode(), TMediaMode::kPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return music->Volume() == 1.0; }, 10000));  // faded in
    music->Advance(4000);

    // A clip stops the music and unticks it; the music button brings it back.
    f->ExecuteCommand("clip=movie.avi", "", 0, kKindButton, 1);
    EXPECT_FALSE(f->Options().bgSound);
    EXPECT_FALSE(music->IsOpen());
    f->ExecuteCommand("bgsound", "", 0, kKindButton, 1);
    EXPECT_TRUE(f->Options().bgSound);
    EXPECT_EQ(music->Mode(), TMediaMode::kPlaying);
    EXPECT_EQ(music->Position(), 4000);  // where the clip stopped it
    EXPECT_FALSE(DeviceWith("movie.avi"));  // the music button closed the clip
    music->Advance(1000);

    music->VolumeHistory().clear();
    f.reset();  // the music fades out as the window goes
    const FakeMediaDevice::RLeft left = world_->left.value("a.mid");
    ASSERT_GT(left.volumes.size(), 10u);
    EXPECT_EQ(left.volumes.back(), 0.0);
    EXPECT_GT(left.volumes.front(), 0.9);
    EXPECT_EQ(left.volume, 1.0);  // the reader's volume again
    QtSettingsStore s(StoredTitle(title_));
    EXPECT_EQ(s.ReadInt("BGSoundSong"), std::optional<qint32>(0));
    EXPECT_EQ(s.ReadInt("BGSoundPos"), std::optional<qint32>(5000));
}

}  // namespace
}  // namespace eb::test
