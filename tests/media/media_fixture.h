#pragma once
// What the players' tests share: fake devices over one set of declared files, a window with
// screens, the in-memory settings and recording owners for the pane and the options dialog.
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "fixture_book.h"
#include "media/BackgroundMusic.h"
#include "media/Codecs.h"
#include "media/Sound.h"
#include "owners/Owners.h"
#include "support/null_pane.h"
#include "platform/fake/fake_media_device.h"
#include "platform/fake/fake_settings.h"
#include "store/bookpath.h"

namespace eb::test {

// The pane and the options dialog, as far as the players reach them.
class MediaOwners final : public test::NullHtmlPane, public IOptionsDialog {
public:
    std::vector<std::string> log;
    void OpenPage(int pane, const std::string& page) override { log.push_back("OpenPage(" + std::to_string(pane) + "," + page + ")"); }

    void ShowOptionsDialog() override {}
    void SetBGSoundBox(bool on) override { log.push_back(on ? "Tick" : "Untick"); }
};

class CountingCodecs final : public ICodecInstaller {
public:
    int indeo = 0, mp3 = 0, mpeg = 0;
    void InstallIndeo() override { ++indeo; }
    void InstallMp3Codec() override { ++mp3; }
    void InstallMpegDriver() override { ++mpeg; }
};

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Owners() = ROwners{};
        bookpath::SetVirtualRoot(dir_.Path());
        Owners().htmlPane = &owners_;
        Owners().optionsDialog = &owners_;
        window_.resize(400, 300);
    }
    void TearDown() override {
        sound_.reset();
        music_.reset();
        Owners() = ROwners{};
    }

    std::unique_ptr<FakeMediaDevice> Device() { return std::make_unique<FakeMediaDevice>(world_); }
    FakeMediaDevice& SoundDevice() { return static_cast<FakeMediaDevice&>(sound_->Device()); }
    FakeMediaDevice& MusicDevice() { return static_cast<FakeMediaDevice&>(music_->Player().Device()); }

    // The player with clip areas: records of {left, top, right, bottom, screen, pane}.
    void MakeSound(std::vector<RClip> clips = {}) {
        RSoundHost h;
        h.window = &window_;
        h.currentScreen = [this] { return screen_; };
        h.backgroundSound = [this] { return bgSound_; };
        h.setBackgroundSound = [this](bool on) { bgSound_ = on; };
        h.codecs = &codecs_;
        sound_ = std::make_unique<TSound>(Device(), std::move(h), clips);
    }
    void MakeMusic(std::vector<std::string> songs) {
        RMusicHost h;
        h.settings = &settings_;
        h.setBackgroundSound = [this](bool on) { bgSound_ = on; };
        music_ = std::make_unique<TBackgroundMusic>(Device(), std::move(songs), std::move(h));
        // Virtual time: every look at the clock moves it on by 5 ms.
        music_->Fade().Clock = [this] { return clock_ += 5; };
    }
    static RClip Clip(int l, int t, int r, int b, int screen, int pane) {
        RClip c;
        c.vx = l, c.vy = t, c.vw = r, c.vh = b, c.screen = screen, c.html = pane;
        return c;
    }

    testsupport::TempDir dir_;
    std::shared_ptr<FakeMediaDevice::RWorld> world_ = std::make_shared<FakeMediaDevice::RWorld>();
    MediaOwners owners_;
    CountingCodecs codecs_;
    MemorySettingsStore settings_;
    QWidget window_;
    int screen_ = 0;
    bool bgSound_ = false;
    qint64 clock_ = 0;
    std::unique_ptr<TSound> sound_;
    std::unique_ptr<TBackgroundMusic> music_;
};

}  // namespace eb::test
