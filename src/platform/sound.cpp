#include "platform/sound.h"

#include "store/bookpath.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>


namespace eb {

struct QtSoundPlayer::Impl {
  std::unique_ptr<QAudioOutput> output;
  std::unique_ptr<QMediaPlayer> player;
  int syncLimitMs = 10000;

  bool Ensure() {
    if (player) return true;
    if (!QCoreApplication::instance()) return false;
    output = std::make_unique<QAudioOutput>();
    player = std::make_unique<QMediaPlayer>();
    player->setAudioOutput(output.get());
    return true;
  }

  bool Start(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) return false;
    if (!Ensure()) return false;
    player->stop();
    player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (player->error() != QMediaPlayer::NoError) return false;
    player->play();
    return true;
  }
};

QtSoundPlayer::QtSoundPlayer() : d_(std::make_unique<Impl>()) {}

QtSoundPlayer::~QtSoundPlayer() {
  if (d_->player) d_->player->stop();
}

void QtSoundPlayer::SetSyncLimit(int ms) { d_->syncLimitMs = ms; }

bool QtSoundPlayer::LastReachedEnd() const {
  return d_->player && d_->player->mediaStatus() == QMediaPlayer::EndOfMedia;
}

bool QtSoundPlayer::IsPlaying() const {
  return d_->player && d_->player->playbackState() == QMediaPlayer::PlayingState;
}

void QtSoundPlayer::PlayAsync(const QString& file) { d_->Start(file); }

void QtSoundPlayer::PlaySync(const QString& file) {
  if (!d_->Start(file)) return;
  QMediaPlayer* p = d_->player.get();
  QEventLoop loop;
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
  QTimer::singleShot(d_->syncLimitMs, &loop, &QEventLoop::quit);
  if (!finishedOrFailed()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (p->playbackState() != QMediaPlayer::StoppedState) p->stop();
}

bool ButtonSoundWanted(std::string_view wavValue, bool wavSetting) {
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
