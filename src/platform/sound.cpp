/*
 * Plays one sound at a time over one of two paths. Start stops the current sound, tries to decode
 * the file as a wave and lets a QAudioSink pull the samples; a file that does not decode, or a
 * sink that does not open, falls through to a QMediaPlayer made on first use. The path taken is
 * kept in route, and the public queries read the state of that path. A sink sound is ended by a
 * timer set to its length, not by the sink going idle. PlaySync runs a nested event loop after the
 * same Start, so timers and signals are served while it waits.
 */
#include "platform/sound.h"

#include "platform/quiet_output.h"
#include "platform/wav.h"
#include "store/bookpath.h"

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
  // Reached only by a value outside the enumerators.
  return QAudioFormat::Unknown;
}

}  // namespace

struct QtSoundPlayer::Impl {
  int syncLimitMs = 10000;
  SoundRoute route = SoundRoute::kNone;
  QObject ctx;  // the connections of the current sound die with it

  // The audio output: the samples, the sink pulling them (gone before what it reads), and the
  // sound's own clock.
  QByteArray samples;
  // Reads `samples` through a pointer, so the bytes must stay unchanged while a sink pulls from
  // here.
  QBuffer source;
  std::unique_ptr<QAudioSink> sink;
  QTimer endTimer;
  // Real time since the sink started; it bounds how long LengthPassed waits for a late device.
  QElapsedTimer clock;
  qint64 lengthMs = 0;
  bool sinkPlaying = false;
  bool sinkReachedEnd = false;
  // Set by PlaySync while its event loop is on the stack, and empty otherwise.
  std::function<void()> onEnded;

  // The media framework, made the first time a sound needs it.
  std::unique_ptr<QAudioOutput> output;
  // Declared after `output`, which it refers to by plain pointer, so it is destroyed first.
  std::unique_ptr<QMediaPlayer> player;

  Impl() {
    endTimer.setSingleShot(true);
    QObject::connect(&endTimer, &QTimer::timeout, &ctx, [this] { LengthPassed(); });
  }

  // Ends a sink sound once: a second call finds sinkPlaying false and returns, so the first result
  // stays and onEnded is not called again. The flag is cleared before stop(), whose state change
  // can come back into SinkState.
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
    // 5 ms of slack: 496 ms played of a 500 ms sound counts as complete.
    const bool behind = played + 5 < lengthMs && sink->state() != QAudio::StoppedState;
    // For a 500 ms sound with 300 ms played, the timer runs another 200 ms; this repeats until
    // 2000 ms have gone by on the clock, and then the sound ends as not completed.
    if (behind && clock.elapsed() < 2 * lengthMs + 1000) {
      endTimer.start(static_cast<int>(std::clamp<qint64>(lengthMs - played, 10, 200)));
      return;
    }
    EndSink(!behind);
  }

  // While StartSink opens the sink, sinkPlaying is still false, so a failure there is ignored here
  // and handled by StartSink itself.
  void SinkState(QAudio::State s) {
    // Idle: every sample is with the device, which still sounds them; the length timer ends it.
    if (s == QAudio::StoppedState && sink && sink->error() != QAudio::NoError && sinkPlaying) {
      qCDebug(lcSound) << "audio output stopped:" << sink->error();
      // Queued, so that the sound ends after the sink has finished emitting this signal.
      QTimer::singleShot(0, &ctx, [this] { EndSink(false); });
    }
  }

  // Silences both paths without calling onEnded. The sink is disconnected before it is stopped, so
  // this stop does not reach SinkState.
  void StopAll() {
    endTimer.stop();
    if (sink) {
      sink->disconnect(&ctx);
      sinkPlaying = false;
      if (sink->state() != QAudio::StoppedState) sink->stop();
    }
    if (player) player->stop();
  }

  // Returns false with route untouched when the device cannot take the format or the sink does not
  // start; Start then tries the media framework.
  bool StartSink(const WavPcm& pcm) {
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(pcm.channels);
    format.setSampleFormat(SampleFormat(pcm.type));
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format)) return false;
    // The old sink goes first because it reads from `source`, which in turn reads `samples`. The
    // buffer must also be closed before setBuffer will accept new data.
    sink.reset();
    source.close();
    // A copy, since the decoded wave belongs to Start and is gone when that returns.
    samples = QByteArray(pcm.samples.data(), static_cast<qsizetype>(pcm.samples.size()));
    source.setBuffer(&samples);
    source.open(QIODevice::ReadOnly);
    sink = std::make_unique<QAudioSink>(device, format);
    QObject::connect(sink.get(), &QAudioSink::stateChanged, &ctx, [this](QAudio::State s) { SinkState(s); });
    sink->start(&source);
    // start() on a device returns nothing, so failure shows only in the error and the state.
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
    // The cast fits: at most 64 MiB at no fewer than 1000 one-byte frames a second is 67,108,864
    // ms.
    endTimer.start(static_cast<int>(lengthMs));
    return true;
  }

  bool StartMedia(const QFileInfo& info) {
    if (!player) {
      QuietMediaFrameworkOutput();
      output = std::make_unique<QAudioOutput>();
      player = std::make_unique<QMediaPlayer>();
      player->setAudioOutput(output.get());
    }
    // Set before the source is tried, so LastRoute names this path even when the file then fails.
    route = SoundRoute::kMediaFramework;
    player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // Catches only an error known at once. Loading may go on in the background, and PlaySync
    // listens for later errors.
    if (player->error() != QMediaPlayer::NoError) return false;
    player->play();
    return true;
  }

  // Returns true when there is a sound PlaySync can wait for. The file is checked before StopAll,
  // so a missing or unreadable one leaves the current sound playing.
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
            // False keeps PlaySync from waiting and the file from going to the media framework,
            // while LastReachedEnd still reports true.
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

QtSoundPlayer::QtSoundPlayer() : d_(std::make_unique<Impl>()) {}

QtSoundPlayer::~QtSoundPlayer() {
  d_->onEnded = nullptr;
  d_->StopAll();
}

void QtSoundPlayer::SetSyncLimit(int ms) { d_->syncLimitMs = ms; }

SoundRoute QtSoundPlayer::LastRoute() const { return d_->route; }

// For the sink this is the result stored by EndSink; for the media framework it is the player's
// status at the time of the call.
bool QtSoundPlayer::LastReachedEnd() const {
  if (d_->route == SoundRoute::kAudioOutput) return d_->sinkReachedEnd;
  return d_->route == SoundRoute::kMediaFramework && d_->player &&
         d_->player->mediaStatus() == QMediaPlayer::EndOfMedia;
}

bool QtSoundPlayer::IsPlaying() const {
  if (d_->route == SoundRoute::kAudioOutput) return d_->sinkPlaying;
  return d_->route == SoundRoute::kMediaFramework && d_->MediaPlaying();
}

void QtSoundPlayer::PlayAsync(const QString& file) { d_->Start(file); }

void QtSoundPlayer::PlaySync(const QString& file) {
  if (!d_->Start(file)) return;
  QEventLoop loop;
  // The loop is the timer's context, so a sound that ends early takes the pending timeout with it.
  QTimer::singleShot(d_->syncLimitMs, &loop, &QEventLoop::quit);
  if (d_->route == SoundRoute::kAudioOutput) {
    d_->onEnded = [&loop] { loop.quit(); };
    // User input stays queued during the wait, so a click cannot start another action from inside
    // this call.
    if (d_->sinkPlaying) loop.exec(QEventLoop::ExcludeUserInputEvents);
    d_->onEnded = nullptr;
    // Does nothing if the sound has already ended, which keeps its stored result.
    d_->EndSink(false);  // the bound ran out first
    return;
  }
  QMediaPlayer* p = d_->player.get();
  // A stopped player counts as finished only when it is not loading, because it can still be
  // stopped before its media is ready.
  const auto finishedOrFailed = [p] {
    return p->error() != QMediaPlayer::NoError || p->mediaStatus() == QMediaPlayer::EndOfMedia ||
           p->mediaStatus() == QMediaPlayer::InvalidMedia ||
           (p->playbackState() == QMediaPlayer::StoppedState &&
            p->mediaStatus() != QMediaPlayer::LoadingMedia);
  };
  // These connections have the loop as context and end with it, so capturing locals by reference
  // holds.
  QObject::connect(p, &QMediaPlayer::mediaStatusChanged, &loop, [&] {
    if (finishedOrFailed()) loop.quit();
  });
  QObject::connect(p, &QMediaPlayer::playbackStateChanged, &loop, [&] {
    if (finishedOrFailed()) loop.quit();
  });
  QObject::connect(p, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
  // Checked first because the player may have finished or failed before the connections were made,
  // and then no further signal would end the loop.
  if (!finishedOrFailed()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (p->playbackState() != QMediaPlayer::StoppedState) p->stop();
}

bool ButtonSoundWanted(std::string_view wavValue, bool wavSetting) {
  // The comparison is exact: "no" is silent, but "No" would be taken as a file name.
  return wavSetting && !wavValue.empty() && wavValue != "no";
}

void PlayButtonSound(SoundPlayer& player, const std::string& programFolder,
                     std::string_view wavValue, bool wavSetting, SoundWait wait) {
  if (!ButtonSoundWanted(wavValue, wavSetting)) return;
  const std::string bookPath = programFolder + std::string(wavValue);
  const auto native = bookpath::ToNative(bookPath);
  if (!native) return;
  const QString file = QString::fromStdString(native->string());
  if (!QFileInfo(file).isFile()) return;
  if (wait == SoundWait::kYes) {
    player.PlaySync(file);
  } else {
    player.PlayAsync(file);
  }
}

}  // namespace eb
