/*
 * Plays clips, the player's item and interrupting sounds through a single media device, and shows
 * the colored windows that video is drawn in. PlayMedia first records in afterEnd_ what should
 * follow, silences background music if it is on, then opens and plays the file. When the device
 * reports a successful end, HandleMediaEnd acts on afterEnd_: it returns to the player's item,
 * closes the device or restarts the music. Device errors are swallowed along the way, so a clip
 * that cannot play leaves the book running.
 */
#include "media/Sound.h"

#include <QMouseEvent>

#include "media/Codecs.h"
#include "platform/busy.h"

namespace eb {

namespace {

// Each wrapped step fails on its own: the exception ends that step, and the caller goes on with
// the next.
template <typename F>
void Quietly(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

constexpr qint64 kStepMs = 10000;

}  // namespace

TColorWinControl::TColorWinControl(QWidget* parent, const QColor& color) : QWidget(parent) {
    // Needed for the palette's Window color to be painted at all.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void TColorWinControl::mouseMoveEvent(QMouseEvent* e) {
    if (OnPointerMove) OnPointerMove();
    // Accepting the event stops Qt from passing the move on to the parent widget.
    e->accept();
}

TSound::TSound(std::unique_ptr<MediaDevice> device, RSoundHost host, const std::vector<RClip>& clips, QObject* parent)
    : TMPlayer(std::move(device), parent), host_(std::move(host)) {
    for (const RClip& c : clips) {
        const QColor color(ColorRed(c.bgcolor), ColorGreen(c.bgcolor), ColorBlue(c.bgcolor));
        auto* w = new TColorWinControl(host_.window, color);
        w->hide();
        // vw and vh serve as right and bottom edges; reversed edges give an empty window, not a
        // negative size.
        w->setGeometry(c.vx, c.vy, std::max(0, c.vw - c.vx), std::max(0, c.vh - c.vy));
        w->OnPointerMove = [this] {
            if (host_.pointerLeft) host_.pointerLeft();
        };
        windows_.push_back(w);
        screens_.push_back(c.screen);
        panes_.push_back(c.html);
    }
    OnNotify = [this](TMPlayer&) { HandleMediaEnd(); };
    Owners().clipPlayer = this;
    ShowScreenClips();
}

TSound::~TSound() {
    if (Owners().clipPlayer == this) Owners().clipPlayer = nullptr;
    // Cleared before closing so that a late report cannot start HandleMediaEnd. The display is
    // detached before the windows are deleted, so the device is not left drawing into a dead one.
    OnNotify = nullptr;
    Quietly([this] { TMPlayer::SetDisplay(nullptr); });
    Quietly([this] { TMPlayer::Close(); });
    for (auto& w : windows_) delete w.data();
}

void TSound::TickMusicBox(bool on) {
    if (IOptionsDialog* d = Owners().optionsDialog) Quietly([&] { d->SetBGSoundBox(on); });
}

void TSound::PlayMedia(const std::string& file, const std::string& page, TPlayKind kind) {
    try {
        switch (kind) {
            case TPlayKind::InterruptingSound:
                // Mode, FileName and Position must be read here, because opening the new file
                // replaces the clip they describe.
                if (Mode() == TMediaMode::kPlaying) {
                    // Over the player's own clip, where afterEnd_ is None, this becomes
                    // ReturnToPlayer. A pending close or music restart stays in force when another
                    // sound cuts in.
                    if (afterEnd_ != TAfterEnd::CloseDevice && afterEnd_ != TAfterEnd::ResumeMusic)
                        afterEnd_ = TAfterEnd::ReturnToPlayer;
                    // The player's clip comes back where the sound cut in.
                    if (!item_.empty() && FileName == item_) itemPosition_ = Position();
                } else {
                    afterEnd_ = TAfterEnd::CloseDevice;
                }
                break;
            case TPlayKind::Clip: afterEnd_ = TAfterEnd::CloseDevice; break;
            case TPlayKind::Player: afterEnd_ = TAfterEnd::None; break;
        }
        if (host_.backgroundSound && host_.backgroundSound()) {
            if (IBackgroundMusic* m = Owners().backgroundMusic) Quietly([&] { m->StopBackgroundMusic(false); });
            TickMusicBox(false);
            if (host_.setBackgroundSound) host_.setBackgroundSound(false);
            // Overrides the choice made above: music that was on comes back once the sound has
            // ended.
            if (kind == TPlayKind::InterruptingSound) afterEnd_ = TAfterEnd::ResumeMusic;
        }
        SetBusyCursor(true);
        // The destructor restores the cursor on each way out, including the early return below and
        // an exception.
        struct BusyGuard {
            ~BusyGuard() { SetBusyCursor(false); }
        } busy;

        // A player request without a file means the remembered item; HandleMediaEnd uses this form
        // to go back to it.
        if (kind == TPlayKind::Player && file.empty() && !item_.empty()) {
            PlayPlayerItem();
            return;
        }
        if (kind == TPlayKind::Clip) {
            // Only clips are remembered, so an interrupting sound does not displace the item the
            // player returns to.
            item_ = file;
            itemPosition_ = 0;
        }
        FileName = file;
        // Names containing ".wav" skip OpenClip, and with it the display, the page and the driver
        // retry.
        if (file.find(".wav") != std::string::npos || file.empty()) {
            Quietly([this] { Open(); });
        } else {
            OpenClip(page);
        }
        Quietly([this] { Play(); });
    } catch (...) {
        // callers see no error
    }
}

void TSound::OpenClip(const std::string& page) {
    const int screen = host_.currentScreen ? host_.currentScreen() : 0;
    QWidget* display = nullptr;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (screens_[i] != screen || !windows_[i]) continue;
        display = windows_[i];
        if (IHtmlPane* pane = Owners().htmlPane) Quietly([&] { pane->OpenPage(panes_[i], page); });
        // The first window of the current screen gets the video, and only its pane opens the page.
        break;
    }
    // A screen without a clip area plays with no display: the video of an earlier screen must
    // not go on drawing into a window that is hidden now.
    TMPlayer::SetDisplay(display);
    try {
        Open();
    } catch (const EMCIDeviceError& e) {
        // One retry, and only for errors a decoder could cure; for a missing file the device
        // simply stays unopened.
        if (!OpenErrorWantsCodecs(e.Code())) return;
        if (host_.codecs) Quietly([this] { host_.codecs->InstallMpegDriver(); });
        Quietly([this] { Open(); });
    }
}

void TSound::PlayPlayerItem() {
    // Still loaded but not playing: Play continues without reopening, so the position is kept.
    if (IsOpen() && FileName == item_ && Mode() != TMediaMode::kPlaying) {
        // The clip is still there: go on from where it stands (from the start once at its end).
        AutoRewind = true;
        Quietly([this] { Play(); });
        // AutoRewind applies to this one call; left on, it would also rewind later plays that
        // start at the end.
        AutoRewind = false;
        return;
    }
    if (IsOpen() && FileName == item_) return;  // already playing
    FileName = item_;
    OpenClip(std::string());
    // Returning here keeps itemPosition_, so a later attempt can still go back to the saved place.
    if (!IsOpen()) return;
    // Seeking comes before playing, so a clip cut off at 42000 ms continues there and not from its
    // beginning.
    if (itemPosition_ > 0) Quietly([this] { Seek(itemPosition_); });
    itemPosition_ = 0;
    Quietly([this] { Play(); });
}

void TSound::Stop() { Quietly([this] { TMPlayer::Stop(); }); }

void TSound::Pause() { Quietly([this] { TMPlayer::Pause(); }); }

void TSound::SetNotify(bool on) { TMPlayer::SetNotify(on); }

void TSound::StepForward() {
    Quietly([this] {
        SetTimeFormat(0);
        qint64 target = Position() + kStepMs;
        // Clamped to the end: at 55000 of 60000 ms the target 65000 becomes 60000.
        if (Length() < target) target = Length();
        Seek(target);
        Play();
    });
}

void TSound::StepBack() {
    Quietly([this] {
        SetTimeFormat(0);
        const qint64 p = Position();
        // From 25000 ms this goes to 15000; from 4000 it goes to 0, not below.
        Seek(p <= kStepMs ? 0 : p - kStepMs);
        Play();
    });
}

void TSound::CloseDevice() { Quietly([this] { TMPlayer::Close(); }); }

void TSound::ShowScreenClips() {
    const int screen = host_.currentScreen ? host_.currentScreen() : 0;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (!windows_[i]) continue;
        if (screens_[i] == screen) windows_[i]->show();
        // Tested after the show above, so when the screen has not changed both conditions match
        // and the window ends up hidden.
        if (screens_[i] == previousScreen_) windows_[i]->hide();
    }
    previousScreen_ = screen;
}

void TSound::HandleMediaEnd() {
    // Any other outcome, such as a play cut short by a new request, must not trigger the follow-up
    // meant for a natural end.
    if (NotifyValue() != TMediaNotify::kSuccessful) return;
    switch (afterEnd_) {
        // This sets afterEnd_ to None, so the resumed item does not loop back here when it ends.
        case TAfterEnd::ReturnToPlayer: PlayMedia(std::string(), std::string(), TPlayKind::Player); break;
        case TAfterEnd::CloseDevice: Quietly([this] { TMPlayer::Close(); }); break;
        case TAfterEnd::ResumeMusic: {
            SetBusyCursor(true);
            // On first, so that a start that fails can turn it off again.
            if (host_.setBackgroundSound) host_.setBackgroundSound(true);
            if (IBackgroundMusic* m = Owners().backgroundMusic) Quietly([&] { m->StartBackgroundMusic(); });
            // Read again after the start, since a failed start may have turned the setting off;
            // without the callback the box is ticked.
            TickMusicBox(!host_.backgroundSound || host_.backgroundSound());
            SetBusyCursor(false);
            break;
        }
        case TAfterEnd::None: break;
    }
}

}  // namespace eb
