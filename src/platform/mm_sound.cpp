#include "platform/multimedia_module.h"
#include "platform/mm_host.h"
#include "platform/wav.h"

#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>

Q_LOGGING_CATEGORY(lcSound, "eb.sound", QtWarningMsg)

namespace eb {

namespace {

// A sound longer than this is no button sound: the file is not read into memory.
constexpr qint64 kMaxWaveBytes = 64 * 1024 * 1024;

QAudioFormat::SampleFormat SampleFormat(WavSampleType t) {
  switch (t) {
    case WavSampleType::kUInt8: return QAudioFormat::UInt8;
    case WavSampleType::kInt16: return QAudioFormat::Int16;
    case WavSampleType::kInt32: return QAudioFormat::Int32;
    case WavSampleType::kFloat32: return QAudioFormat::Float;
  }
  return QAudioFormat::Unknown;
}

}  // namespace

// The waves we decode ourselves (see wav.h) go to Qt's low-level audio output, which leaves the
// media framework (QMediaPlayer and its GStreamer backend, megabytes of libraries) unloaded until
// a clip or a song needs it. Other files, and every sound while the audio output cannot be
// opened, go through the media framework.
class QtMultimediaSound final : public ModuleSoundPlayer {
public:
  QtMultimediaSound();
  ~QtMultimediaSound() override;
  void PlayAsync(const QString& file) override;
  void PlaySync(const QString& file) override;
  bool IsPlaying() const override;
  bool LastReachedEnd() const override;
  void SetSyncLimit(int ms) override;
  SoundRoute LastRoute() const override;

  struct Impl;

private:
  std::unique_ptr<Impl> d_;
};

struct QtMultimediaSound::Impl {
  int syncLimitMs = 10000;
  SoundRoute route = SoundRoute::kNone;
  QObject ctx;  // the connections of the current sound die with it

  // The audio output: the samples, the sink pulling them (gone before what it reads), and the
  // sound's own clock.
  QByteArray samples;
  QBuffer source;
  std::unique_ptr<QAudioSink> sink;
  QTimer endTimer;
  QElapsedTimer clock;
  qint64 lengthMs = 0;
  bool sinkPlaying = false;
  bool sinkReachedEnd = false;
  std::function<void()> onEnded;

  // The media framework, made the first time a sound needs it.
  std::unique_ptr<QFile> mediaFile;  // what the player reads: goes after it
  std::unique_ptr<QAudioOutput> output;
  std::unique_ptr<QMediaPlayer> player;

  Impl() {
    endTimer.setSingleShot(true);
    QObject::connect(&endTimer, &QTimer::timeout, &ctx, [this] { LengthPassed(); });
  }

  void EndSink(bool reachedEnd) {
    endTimer.stop();
    if (!sinkPlaying) return;
    sinkPlaying = false;
    sinkReachedEnd = reachedEnd;
    if (sink && sink->state() != QAudio::StoppedState) sink->stop();
    if (onEnded) onEnded();
  }

  // The sound's length has passed: it is over once the output says it has played all of it. A
  // device that runs late gets a while more; one that stalls is given up.
  void LengthPassed() {
    if (!sink) return EndSink(false);
    const qint64 played = sink->processedUSecs() / 1000;
    const bool behind = played + 5 < lengthMs && sink->state() != QAudio::StoppedState;
    if (behind && clock.elapsed() < 2 * lengthMs + 1000) {
      endTimer.start(static_cast<int>(std::clamp<qint64>(lengthMs - played, 10, 200)));
      return;
    }
    EndSink(!behind);
  }

  void SinkState(QAudio::State s) {
    // Idle: every sample is with the device, which still sounds them; the length timer ends it.
    if (s == QAudio::StoppedState && sink && sink->error() != QAudio::NoError && sinkPlaying) {
      qCDebug(lcSound) << "audio output stopped:" << sink->error();
      QTimer::singleShot(0, &ctx, [this] { EndSink(false); });
    }
  }

  void StopAll() {
    endTimer.stop();
    if (sink) {
      sink->disconnect(&ctx);
      sinkPlaying = false;
      if (sink->state() != QAudio::StoppedState) sink->stop();
    }
    if (player) player->stop();
  }

  bool StartSink(const WavPcm& pcm) {
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(pcm.channels);
    format.setSampleFormat(SampleFormat(pcm.type));
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format)) return false;
    sink.reset();
    source.close();
    samples = QByteArray(pcm.samples.data(), static_cast<qsizetype>(pcm.samples.size()));
    source.setBuffer(&samples);
    source.open(QIODevice::ReadOnly);
    sink = std::make_unique<QAudioSink>(device, format);
    QObject::connect(sink.get(), &QAudioSink::stateChanged, &ctx, [this](QAudio::State s) { SinkState(s); });
    sink->start(&source);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
      qCDebug(lcSound) << "audio output does not open:" << sink->error();
      sink.reset();
      return false;
    }
    route = SoundRoute::kAudioOutput;
    sinkPlaying = true;
    sinkReachedEnd = false;
    lengthMs = pcm.DurationMs();
    clock.start();
    endTimer.start(static_cast<int>(lengthMs));
    return true;
  }

  bool StartMedia(const QFileInfo& info) {
    if (!player) {
      BeforeMediaFramework();
      output = std::make_unique<QAudioOutput>();
      player = std::make_unique<QMediaPlayer>();
      player->setAudioOutput(output.get());
    }
    route = SoundRoute::kMediaFramework;
    auto file = OpenMediaSource(info);
    if (!file) return false;
    player->setSourceDevice(file.get(), QUrl::fromLocalFile(info.absoluteFilePath()));
    mediaFile = std::move(file);  // the one it read before is let go only now
    if (player->error() != QMediaPlayer::NoError) return false;
    player->play();
    return true;
  }

  bool Start(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable() || !QCoreApplication::instance()) return false;
    StopAll();
    route = SoundRoute::kNone;
    sinkReachedEnd = false;
    if (info.size() <= kMaxWaveBytes) {
      QFile f(info.absoluteFilePath());
      if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        if (auto pcm = DecodeWav(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
          if (pcm->Frames() == 0) {  // a wave without samples: over as soon as it starts
            route = SoundRoute::kAudioOutput;
            sinkReachedEnd = true;
            return false;
          }
          if (StartSink(*pcm)) return true;
        }
      }
    }
    return StartMedia(info);
  }

  bool MediaPlaying() const { return player && player->playbackState() == QMediaPlayer::PlayingState; }
};

QtMultimediaSound::QtMultimediaSound() : d_(std::make_unique<Impl>()) {}

QtMultimediaSound::~QtMultimediaSound() {
  d_->onEnded = nullptr;
  d_->StopAll();
}

void QtMultimediaSound::SetSyncLimit(int ms) { d_->syncLimitMs = ms; }

SoundRoute QtMultimediaSound::LastRoute() const { return d_->route; }

bool QtMultimediaSound::LastReachedEnd() const {
  if (d_->route == SoundRoute::kAudioOutput) return d_->sinkReachedEnd;
  return d_->route == SoundRoute::kMediaFramework && d_->player &&
         d_->player->mediaStatus() == QMediaPlayer::EndOfMedia;
}

bool QtMultimediaSound::IsPlaying() const {
  if (d_->route == SoundRoute::kAudioOutput) return d_->sinkPlaying;
  return d_->route == SoundRoute::kMediaFramework && d_->MediaPlaying();
}

void QtMultimediaSound::PlayAsync(const QString& file) { d_->Start(file); }

void QtMultimediaSound::PlaySync(const QString& file) {
  if (!d_->Start(file)) return;
  QEventLoop loop;
  QTimer::singleShot(d_->syncLimitMs, &loop, &QEventLoop::quit);
  if (d_->route == SoundRoute::kAudioOutput) {
    d_->onEnded = [&loop] { loop.quit(); };
    if (d_->sinkPlaying) loop.exec(QEventLoop::ExcludeUserInputEvents);
    d_->onEnded = nullptr;
    d_->EndSink(false);  // the bound ran out first
    return;
  }
  QMediaPlayer* p = d_->player.get();
  const auto finishedOrFailed = [p] {
    return p->error() != QMediaPlayer::NoError || p->mediaStatus() == QMediaPlayer::EndOfMedia ||
           p->mediaStatus() == QMediaPlayer::InvalidMedia ||
           (p->playbackState() == QMediaPlayer::StoppedState &&
            p->mediaStatus() != QMediaPlayer::LoadingMedia);
  };
  QObject::connect(p, &QMediaPlayer::mediaStatusChanged, &loop, [&] {
    if (finishedOrFailed()) loop.quit();
  });
  QObject::connect(p, &QMediaPlayer::playbackStateChanged, &loop, [&] {
    if (finishedOrFailed()) loop.quit();
  });
  QObject::connect(p, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
  if (!finishedOrFailed()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (p->playbackState() != QMediaPlayer::StoppedState) p->stop();
}

ModuleSoundPlayer* MakeModuleSoundPlayer() { return new QtMultimediaSound(); }

}  // namespace eb
