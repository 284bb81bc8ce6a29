/*
 * Plays one sound or clip at a time through a QMediaPlayer and reports how a notifying play ended.
 * Open builds a new player and audio output, waits in a local event loop for the file to load, and
 * only then connects the player's signals to the handlers in Impl. Play, Pause, Stop and Seek keep
 * a state of their own beside the player's, because a stopped device here is often a paused
 * player. Requests and signal handlers settle the same pending notification, whose report is
 * queued with the generation of its file. Discard takes everything down for Close, for a failed
 * Open and for the destructor.
 */
#include "platform/media_files.h"
#include "platform/multimedia_module.h"
#include "platform/mm_host.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>

// Debug messages of this category stay off unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcMedia, "eb.media", QtWarningMsg)

namespace eb {

namespace {

// Keeps the video widget the size of the display it fills.
class FillFilter final : public QObject {
public:
    // The filter is a child of the widget it resizes and goes with it. It acts on later resizes
    // only; AttachVideo sets the first geometry.
    FillFilter(QWidget* display, QWidget* fill) : QObject(fill), display_(display), fill_(fill) {
        display->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == display_ && e->type() == QEvent::Resize && fill_) fill_->setGeometry(display_->rect());
        return false;
    }

private:
    QPointer<QWidget> display_;
    QPointer<QWidget> fill_;
};

}  // namespace

// Qt Multimedia (GStreamer): sound to the default audio output, video into the display.
class QtMultimediaDevice final : public ModuleMediaDevice {
public:
    QtMultimediaDevice();
    ~QtMultimediaDevice() override;

    int Open(const QString& nativeFile) override;
    void Close() override;
    bool IsOpen() const override;
    int Play(qint64 from, qint64 to, bool notify) override;
    int Pause() override;
    int Resume(bool notify) override;
    int Stop() override;
    int Seek(qint64 to) override;
    qint64 Position() const override;
    qint64 Length() const override;
    TMediaMode Mode() const override;
    void SetVolume(double volume) override;
    double Volume() const override;
    bool HasVideo() const override;
    QSize NaturalSize() const override;
    void SetDisplay(QWidget* widget) override;
    QWidget* Display() const override;
    int FramesShown() const override;
    QImage LastFrame() const override;
    void SetOpenLimit(int ms) override;
    double OutputVolume() const override;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// The player's and the sinks' signals are received through ctx, so one disconnect between player
// and ctx silences a player that is being taken down.
struct QtMultimediaDevice::Impl {
    QtMultimediaDevice* self = nullptr;
    QObject ctx;  // queued reports die with it
    std::unique_ptr<QFile> source;  // read by the player: goes after it
    std::unique_ptr<QAudioOutput> output;
    std::unique_ptr<QMediaPlayer> player;
    // Takes the video when no display is set; made with the first file (the multimedia backend
    // starts only when something is played).
    std::unique_ptr<QVideoSink> hiddenSink;
    QPointer<QWidget> display;
    QPointer<QVideoWidget> videoWidget;
    // The state as callers see it. Stopped also covers a player that was merely paused to keep its
    // position.
    enum class State { Stopped, Playing, Paused } state = State::Stopped;
    bool open = false;
    bool hasVideo = false;
    // Set when the file ran out or a position at its length was asked for; Position then answers
    // with the length.
    bool atEnd = false;
    bool pendingNotify = false;
    // Where the current play ends, in milliseconds; negative means at the end of the file.
    qint64 to = -1;
    // A position asked for before the source could seek; -1 when there is none.
    qint64 pendingSeek = -1;
    QSize natural;
    double volume = 1.0;
    int frames = 0;
    QVideoFrame lastFrame;  // kept: a paused or hidden surface may drop its picture
    int openLimitMs = 8000;

    // Counts the files opened and closed: a report still on its way when its file has gone is
    // dropped, so it cannot be taken for the end of the next one.
    quint64 generation = 0;

    // The generation is taken now and compared on delivery: a report queued in generation 4 is
    // dropped once Discard has raised the count to 5.
    void Report(TMediaNotify n) {
        QMetaObject::invokeMethod(
            &ctx,
            [this, n, g = generation] {
                if (g == generation && self->OnNotify) self->OnNotify(n);
            },
            Qt::QueuedConnection);
    }
    // Clearing the flag first gives each notifying play one report at most. If a play reached its
    // end and reported kSuccessful, a Stop that follows finds nothing pending and adds no
    // kAborted.
    void EndPending(TMediaNotify n) {
        if (!pendingNotify) return;
        pendingNotify = false;
        Report(n);
    }

    QVideoSink* HiddenSink() {
        if (!hiddenSink) {
            hiddenSink = std::make_unique<QVideoSink>();
            QObject::connect(hiddenSink.get(), &QVideoSink::videoFrameChanged, &ctx,
                             [this](const QVideoFrame& f) { CountFrame(f); });
        }
        return hiddenSink.get();
    }

    void CountFrame(const QVideoFrame& f) {
        if (!f.isValid()) return;
        ++frames;
        lastFrame = f;
        // The picture's size stands in only while the file has named no usable size of its own.
        if (!natural.isValid() || natural.isEmpty()) natural = f.size();
    }

    // Without a display the video still goes to a sink, so frames are counted and the last one is
    // kept. Open calls this before it knows whether there is a picture, so the widget stays hidden
    // until hasVideo is set.
    void AttachVideo() {
        if (!player) return;
        if (display) {
            if (!videoWidget) {
                videoWidget = new QVideoWidget(display);
                videoWidget->setAspectRatioMode(Qt::IgnoreAspectRatio);
                videoWidget->setGeometry(display->rect());
                // Mouse events go through to the display beneath.
                videoWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
                new FillFilter(display, videoWidget);
                QObject::connect(videoWidget->videoSink(), &QVideoSink::videoFrameChanged, &ctx,
                                 [this](const QVideoFrame& f) { CountFrame(f); });
                // The display may delete its child widget at any time; the player then moves to
                // the hidden sink instead of keeping an output that is gone.
                QObject::connect(videoWidget, &QObject::destroyed, &ctx, [this] {
                    if (player) player->setVideoOutput(HiddenSink());
                });
            }
            player->setVideoOutput(videoWidget.data());
            if (hasVideo) videoWidget->show();
        } else {
            player->setVideoOutput(HiddenSink());
        }
    }

    // The output is moved away before the widget is deleted, so the player does not draw into a
    // dead widget.
    void DropVideoWidget() {
        if (player) player->setVideoOutput(HiddenSink());
        if (videoWidget) delete videoWidget.data();
    }

    // Disconnecting comes first, so that stopping the player cannot run the handlers and be taken
    // for the end of a play. The player goes before the output and the source it uses. The frame
    // count and natural size stay until the next Open resets them.
    void Discard() {
        if (player) {
            QObject::disconnect(player.get(), nullptr, &ctx, nullptr);
            player->stop();
            player->setVideoOutput(static_cast<QObject*>(nullptr));
        }
        DropVideoWidget();
        player.reset();
        output.reset();
        source.reset();
        ++generation;
        open = false;
        hasVideo = false;
        lastFrame = QVideoFrame();
        atEnd = false;
        pendingSeek = -1;
        to = -1;
        state = State::Stopped;
    }

    // Seeks now or keeps the position for later. Seek(3000) on a source that cannot seek yet
    // stores 3000, which Position answers meanwhile; the seekableChanged handler made in Open then
    // applies it. A newer request replaces the stored one.
    void ApplySeek(qint64 ms) {
        if (player && player->isSeekable()) {
            pendingSeek = -1;
            player->setPosition(ms);
        } else {
            pendingSeek = ms;
        }
    }

    void StatusChanged(QMediaPlayer::MediaStatus s) {
        if (!open) return;
        if (s == QMediaPlayer::EndOfMedia) {
            atEnd = true;
            if (state == State::Playing) state = State::Stopped;
            // This also settles a play whose "to" lies past the end: with 9000 asked of a 6000 ms
            // file, PositionChanged never sees the bound reached.
            EndPending(TMediaNotify::kSuccessful);
        }
    }
    // Ends a play that has a "to". The check runs only when the player reports a position, so a
    // play may overshoot: with to = 5000 and reports at 4980 and 5040, it is paused at the second.
    void PositionChanged(qint64 p) {
        if (!open || state != State::Playing || to < 0 || p < to) return;
        player->pause();
        state = State::Stopped;
        to = -1;
        EndPending(TMediaNotify::kSuccessful);
    }
    // By now the request that started the play has returned 0, so a failure reaches the caller
    // only through a pending notification.
    void ErrorOccurred() {
        if (!open) return;
        qCDebug(lcMedia) << "playback error:" << player->errorString();
        state = State::Stopped;
        EndPending(TMediaNotify::kFailure);
    }

    // Trouble reaching the data counts as a read error; the rest, including invalid media without
    // an error code, as an invalid file.
    int ErrorNumber(QMediaPlayer::Error e) const {
        return e == QMediaPlayer::ResourceError || e == QMediaPlayer::AccessDeniedError ? kMediaErrFileRead
                                                                                           : kMediaErrInvalidFile;
    }
};

QtMultimediaDevice::QtMultimediaDevice() : d_(std::make_unique<Impl>()) { d_->self = this; }

QtMultimediaDevice::~QtMultimediaDevice() { d_->Discard(); }

void QtMultimediaDevice::SetOpenLimit(int ms) { d_->openLimitMs = ms; }

int QtMultimediaDevice::Open(const QString& nativeFile) {
    // Closing comes before the file is checked, so even an Open that fails leaves the earlier file
    // closed.
    Close();
    Impl& d = *d_;
    if (const int err = CheckMediaFile(nativeFile)) return err;
    const QFileInfo info(nativeFile);

    // A fresh player per file: one that failed is slow to take the next source.
    BeforeMediaFramework();
    d.output = std::make_unique<QAudioOutput>();
    d.output->setVolume(static_cast<float>(d.volume));
    d.player = std::make_unique<QMediaPlayer>();
    d.player->setAudioOutput(d.output.get());
    d.frames = 0;
    d.lastFrame = QVideoFrame();
    d.natural = QSize();
    // The output is set before the source, so pictures that arrive while loading are counted and
    // can give the natural size.
    d.AttachVideo();
    QMediaPlayer* p = d.player.get();

    auto ready = [p] {
        const auto s = p->mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::BufferingMedia;
    };
    auto failed = [p] { return p->error() != QMediaPlayer::NoError || p->mediaStatus() == QMediaPlayer::InvalidMedia; };
    {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        auto check = [&] {
            if (ready() || failed()) loop.quit();
        };
        // The loop is the context of these connections, so they end with this block and do not
        // outlive the locals that check refers to.
        QObject::connect(p, &QMediaPlayer::mediaStatusChanged, &loop, check);
        QObject::connect(p, &QMediaPlayer::errorOccurred, &loop, check);
        if (IsClipFile(info)) {
            p->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        } else {
            d.source = OpenMediaSource(info);
            if (!d.source) {
                d.Discard();
                return kMediaErrFileRead;
            }
            p->setSourceDevice(d.source.get(), QUrl::fromLocalFile(info.absoluteFilePath()));
        }
        limit.start(d.openLimitMs);
        // Setting the source may already have settled the status, and a quit() before exec() has
        // no effect; without this test the wait would last until the limit. User input is held
        // back until the loop ends.
        if (!ready() && !failed()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Positions are taken only once the source says it can seek; give it a moment.
        if (ready() && !failed() && !p->isSeekable()) {
            QObject::connect(p, &QMediaPlayer::seekableChanged, &loop, &QEventLoop::quit);
            // Running out of this second wait is no error: the file opens, and ApplySeek keeps
            // positions until seeking is possible. With the default limit the two waits take about
            // 8000 + 1000 ms at most.
            limit.start(1000);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    int err = 0;
    // Failure is tested first, since a player can hold an error whatever its media status says.
    if (failed()) {
        err = d.ErrorNumber(p->error());
        qCDebug(lcMedia) << "cannot open" << nativeFile << p->errorString();
    } else if (!ready()) {
        err = kMediaErrFileRead;
        qCDebug(lcMedia) << "no answer opening" << nativeFile;
    } else if (LooksLikeVideo(nativeFile) && !p->hasVideo()) {
        // The framework plays what it can decode and says nothing of the rest: a clip whose
        // picture cannot be decoded is refused instead of showing an empty area.
        err = kMediaErrNoDriver;
        qCDebug(lcMedia) << "no video decoder for" << nativeFile;
    } else if (!p->hasVideo() && !p->hasAudio()) {
        err = kMediaErrInvalidFile;
    }
    if (err) {
        d.Discard();
        return err;
    }
    d.open = true;
    d.hasVideo = p->hasVideo();
    auto resolution = [](const QMediaMetaData& m) {
        const QVariant v = m.value(QMediaMetaData::Resolution);
        return v.canConvert<QSize>() ? v.toSize() : QSize();
    };
    // The size comes from a picture already delivered, else from the file's metadata, else from
    // the first video track that states one.
    if (!d.natural.isValid()) d.natural = resolution(p->metaData());
    if (!d.natural.isValid() && d.hasVideo)
        for (const QMediaMetaData& track : p->videoTracks())
            if (resolution(track).isValid()) {
                d.natural = resolution(track);
                break;
            }
    qCDebug(lcMedia) << "opened" << nativeFile << "video" << d.hasVideo << d.natural << "length" << p->duration();
    // Connected only after loading, so the status changes of the wait above do not reach the
    // playback state.
    QObject::connect(p, &QMediaPlayer::mediaStatusChanged, &d.ctx, [this](QMediaPlayer::MediaStatus s) { d_->StatusChanged(s); });
    QObject::connect(p, &QMediaPlayer::positionChanged, &d.ctx, [this](qint64 pos) { d_->PositionChanged(pos); });
    QObject::connect(p, &QMediaPlayer::errorOccurred, &d.ctx, [this] { d_->ErrorOccurred(); });
    QObject::connect(p, &QMediaPlayer::seekableChanged, &d.ctx, [this](bool seekable) {
        if (seekable && d_->pendingSeek >= 0) d_->ApplySeek(d_->pendingSeek);
    });
    // AttachVideo made this widget while hasVideo was still false and left it hidden.
    if (d.videoWidget && d.hasVideo) d.videoWidget->show();
    return 0;
}

void QtMultimediaDevice::Close() {
    if (!d_->open && !d_->player) return;
    d_->EndPending(TMediaNotify::kAborted);
    d_->Discard();
}

bool QtMultimediaDevice::IsOpen() const { return d_->open; }

int QtMultimediaDevice::Play(qint64 from, qint64 to, bool notify) {
    Impl& d = *d_;
    if (!d.open) return kMediaErrNotOpen;
    // There is one flag for both plays, so the old one must be settled before it is set again. A
    // play without notify leaves the earlier notification pending.
    if (notify) d.EndPending(TMediaNotify::kSuperseded);
    if (from >= 0) {
        d.atEnd = Length() > 0 && from >= Length();
        d.ApplySeek(from);
    }
    d.to = to;
    if (notify) d.pendingNotify = true;
    const qint64 len = Length();
    // In a 6000 ms file that has run out, Play(-1, -1, true) starts nothing and queues
    // kSuccessful. The atEnd flag is tested as well because the length can be 0 when the player
    // does not know it.
    if (from < 0 && (d.atEnd || (len > 0 && Position() >= len))) {
        d.state = Impl::State::Stopped;
        d.EndPending(TMediaNotify::kSuccessful);
        return 0;
    }
    d.atEnd = false;
    d.state = Impl::State::Playing;
    d.player->play();
    return 0;
}

int QtMultimediaDevice::Pause() {
    if (!d_->open) return kMediaErrNotOpen;
    // The bound and a pending notification are kept, so Resume goes on to the same end. Pausing a
    // device that is not playing changes nothing and still answers 0.
    if (d_->state == Impl::State::Playing) {
        d_->player->pause();
        d_->state = Impl::State::Paused;
    }
    return 0;
}

int QtMultimediaDevice::Resume(bool notify) {
    Impl& d = *d_;
    if (!d.open) return kMediaErrNotOpen;
    // Only a paused play can be resumed; a stopped one is refused before its notification is
    // touched.
    if (d.state != Impl::State::Paused) return kMediaErrUnsupported;
    if (notify) {
        d.EndPending(TMediaNotify::kSuperseded);
        d.pendingNotify = true;
    }
    d.state = Impl::State::Playing;
    d.player->play();
    return 0;
}

int QtMultimediaDevice::Stop() {
    Impl& d = *d_;
    if (!d.open) return kMediaErrNotOpen;
    // QMediaPlayer::stop() would go back to the start. The old bound may stay, as PositionChanged
    // heeds it only while playing and the next Play replaces it.
    if (d.state != Impl::State::Stopped) d.player->pause();  // a stop keeps the position
    d.state = Impl::State::Stopped;
    d.EndPending(TMediaNotify::kAborted);
    return 0;
}

// Seeking ends the play and leaves the device stopped at the new position. In a 6000 ms file -5
// becomes 0 and 9000 becomes 6000, which also sets atEnd; with an unknown length of 0 there is no
// upper limit.
int QtMultimediaDevice::Seek(qint64 to) {
    Impl& d = *d_;
    if (!d.open) return kMediaErrNotOpen;
    if (d.state != Impl::State::Stopped) d.player->pause();
    d.state = Impl::State::Stopped;
    d.EndPending(TMediaNotify::kAborted);
    const qint64 len = Length();
    if (to < 0) to = 0;
    if (len > 0 && to > len) to = len;
    d.atEnd = len > 0 && to >= len;
    d.ApplySeek(to);
    return 0;
}

// The end and a waiting seek come before the player's own figure, which may not have caught up
// with them.
qint64 QtMultimediaDevice::Position() const {
    if (!d_->open) return 0;
    if (d_->atEnd) return Length();
    if (d_->pendingSeek >= 0) return d_->pendingSeek;
    return d_->player->position();
}

qint64 QtMultimediaDevice::Length() const { return d_->open ? d_->player->duration() : 0; }

// Answers from the device's own state, so a player paused by Stop, Seek or a reached "to" shows as
// stopped, not paused.
TMediaMode QtMultimediaDevice::Mode() const {
    if (!d_->open) return TMediaMode::kNotReady;
    switch (d_->state) {
        case Impl::State::Playing: return TMediaMode::kPlaying;
        case Impl::State::Paused: return TMediaMode::kPaused;
        default: return TMediaMode::kStopped;
    }
}

void QtMultimediaDevice::SetVolume(double volume) {
    // Kept apart from the output, which is made anew for each file and takes this value in Open.
    d_->volume = qBound(0.0, volume, 1.0);
    if (d_->output) d_->output->setVolume(static_cast<float>(d_->volume));
}

double QtMultimediaDevice::Volume() const { return d_->volume; }

double QtMultimediaDevice::OutputVolume() const { return d_->output ? d_->output->volume() : d_->volume; }

bool QtMultimediaDevice::HasVideo() const { return d_->open && d_->hasVideo; }

QSize QtMultimediaDevice::NaturalSize() const { return d_->open ? d_->natural : QSize(); }

void QtMultimediaDevice::SetDisplay(QWidget* widget) {
    if (d_->display == widget) return;
    // AttachVideo makes a widget only when there is none, so the one on the old display must go
    // before the new display is set.
    d_->DropVideoWidget();
    d_->display = widget;
    d_->AttachVideo();
}

QWidget* QtMultimediaDevice::Display() const { return d_->display; }

// The count outlasts Close, until an Open gets as far as making a new player.
int QtMultimediaDevice::FramesShown() const { return d_->frames; }

QImage QtMultimediaDevice::LastFrame() const {
    if (!d_->lastFrame.isValid()) return QImage();
    return QVideoFrame(d_->lastFrame).toImage();
}

// The caller owns the new device and has to delete it.
ModuleMediaDevice* MakeModuleMediaDevice() { return new QtMultimediaDevice(); }

}  // namespace eb
