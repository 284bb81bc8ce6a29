#pragma once
// A media device for tests: files are declared with their length, video and open error; time
// moves only when the test says so, and a play ends when the test finishes it. Every request
// is logged ("Open(name)", "Play(from,to,notify)", "Seek(ms)", ...) with file names cut to their
// last component.
#include "platform/media_device.h"

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <memory>
#include <vector>

namespace eb {

class FakeMediaDevice final : public MediaDevice {
public:
    struct RFile {
        qint64 length = 10000;
        bool video = false;
        int openError = 0;
        QSize size{320, 240};
    };

    // What a device that is gone left: the volumes it wrote and the one it ended with.
    struct RLeft {
        std::vector<double> volumes;
        double volume = 1.0;
    };
    // What files exist, shared by every device one test makes.
    struct RWorld {
        QMap<QString, RFile> files;  // by last name component, lower case
        std::vector<FakeMediaDevice*> devices;
        QMap<QString, RLeft> left;  // by the last file each device opened
        void Add(const QString& name, RFile f) { files[name.toLower()] = f; }
    };

    explicit FakeMediaDevice(std::shared_ptr<RWorld> world) : world_(std::move(world)) {
        world_->devices.push_back(this);
    }
    ~FakeMediaDevice() override {
        if (!lastName_.isEmpty()) world_->left[lastName_] = {volumes_, volume_};
        auto& v = world_->devices;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (*it == this) {
                v.erase(it);
                break;
            }
    }

    int Open(const QString& nativeFile) override {
        Close();
        const QString name = QFileInfo(nativeFile).fileName();
        log_ << QStringLiteral("Open(%1)").arg(name);
        auto it = world_->files.find(name.toLower());
        if (nativeFile.isEmpty() || it == world_->files.end()) return kMediaErrFileNotFound;
        if (it->openError) return it->openError;
        file_ = *it;
        name_ = lastName_ = name;
        open_ = true;
        position_ = 0;
        mode_ = TMediaMode::kStopped;
        return 0;
    }
    void Close() override {
        if (!open_) return;
        log_ << QStringLiteral("Close()");
        EndPending(TMediaNotify::kAborted);
        open_ = false;
        name_.clear();
        mode_ = TMediaMode::kNotReady;
    }
    bool IsOpen() const override { return open_; }

    int Play(qint64 from, qint64 to, bool notify) override {
        log_ << QStringLiteral("Play(%1,%2,%3)").arg(from).arg(to).arg(notify ? 1 : 0);
        if (!open_) return kMediaErrNotOpen;
        if (notify) EndPending(TMediaNotify::kSuperseded);
        if (from >= 0) position_ = qMin(from, file_.length);
        to_ = to;
        if (notify) pending_ = true;
        if (from < 0 && position_ >= file_.length) {
            mode_ = TMediaMode::kStopped;
            EndPending(TMediaNotify::kSuccessful);
            return 0;
        }
        mode_ = TMediaMode::kPlaying;
        return 0;
    }
    int Pause() override {
        log_ << QStringLiteral("Pause()");
        if (!open_) return kMediaErrNotOpen;
        if (mode_ == TMediaMode::kPlaying) mode_ = TMediaMode::kPaused;
        return 0;
    }
    int Resume(bool notify) override {
        log_ << QStringLiteral("Resume(%1)").arg(notify ? 1 : 0);
        if (!open_) return kMediaErrNotOpen;
        if (mode_ != TMediaMode::kPaused) return kMediaErrUnsupported;
        if (notify) {
            EndPending(TMediaNotify::kSuperseded);
            pending_ = true;
        }
        mode_ = TMediaMode::kPlaying;
        return 0;
    }
    int Stop() override {
        log_ << QStringLiteral("Stop()");
        if (!open_) return kMediaErrNotOpen;
        mode_ = TMediaMode::kStopped;
        EndPending(TMediaNotify::kAborted);
        return 0;
    }
    int Seek(qint64 to) override {
        log_ << QStringLiteral("Seek(%1)").arg(to);
        if (!open_) return kMediaErrNotOpen;
        mode_ = TMediaMode::kStopped;
        EndPending(TMediaNotify::kAborted);
        position_ = qBound<qint64>(0, to, file_.length);
        return 0;
    }
    qint64 Position() const override { return open_ ? position_ : 0; }
    qint64 Length() const override { return open_ ? file_.length : 0; }
    TMediaMode Mode() const override { return open_ ? mode_ : TMediaMode::kNotReady; }
    void SetVolume(double v) override {
        volume_ = v;
        ++volumeWrites_;
        if (open_) volumes_.push_back(v);
    }
    double Volume() const override { return volume_; }
    bool HasVideo() const override { return open_ && file_.video; }
    QSize NaturalSize() const override { return HasVideo() ? file_.size : QSize(); }
    void SetDisplay(QWidget* w) override { display_ = w; }
    QWidget* Display() const override { return display_; }
    int FramesShown() const override { return 0; }
    QImage LastFrame() const override { return open_ ? frame_ : QImage(); }
    // The picture the video shows now.
    void ShowFrame(const QImage& frame) { frame_ = frame; }

    // Time passes while playing; the play ends when it reaches its end or its "to".
    void Advance(qint64 ms) {
        if (!open_ || mode_ != TMediaMode::kPlaying) return;
        const qint64 end = to_ >= 0 ? qMin(to_, file_.length) : file_.length;
        position_ = qMin(position_ + ms, end);
        if (position_ >= end) {
            mode_ = TMediaMode::kStopped;
            EndPending(TMediaNotify::kSuccessful);
        }
    }
    // The play ends now (as if it reached its end).
    void FinishPlay() { Advance(file_.length); }
    void SetPosition(qint64 ms) { position_ = ms; }

    // Reports are kept until the test delivers them, as the event loop would.
    int DeliverReports() {
        int n = 0;
        while (!reports_.empty()) {
            const TMediaNotify r = reports_.front();
            reports_.erase(reports_.begin());
            ++n;
            if (OnNotify) OnNotify(r);
        }
        return n;
    }
    const std::vector<TMediaNotify>& PendingReports() const { return reports_; }

    QStringList& Log() { return log_; }
    const QString& FileOpen() const { return name_; }
    int VolumeWrites() const { return volumeWrites_; }
    // Volumes written while a file was open.
    std::vector<double>& VolumeHistory() { return volumes_; }

private:
    void EndPending(TMediaNotify n) {
        if (!pending_) return;
        pending_ = false;
        reports_.push_back(n);
    }

    std::shared_ptr<RWorld> world_;
    RFile file_;
    QString name_, lastName_;
    bool open_ = false;
    bool pending_ = false;
    qint64 position_ = 0;
    qint64 to_ = -1;
    TMediaMode mode_ = TMediaMode::kNotReady;
    double volume_ = 1.0;
    int volumeWrites_ = 0;
    QWidget* display_ = nullptr;
    QImage frame_;
    QStringList log_;
    std::vector<TMediaNotify> reports_;
    std::vector<double> volumes_;
};

}  // namespace eb
