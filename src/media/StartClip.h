#pragma once
// TStartClip: the clip shown before the book opens, either in a small framed window in the
// middle of the screen or in the middle of a black full-screen window. It closes itself when the
// clip ends, on Escape, or when the clip cannot be played, and then hands over to the book.
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "media/Codecs.h"
#include "media/MPlayer.h"

namespace eb {

struct RStartClipHost {
    std::string programFolder;   // with a trailing "\"
    std::string clip;            // the "rolic" value, relative to the program folder
    bool fullScreen = false;     // the "background" value names something
    QSize screen;                // the screen the window is laid out on
    std::unique_ptr<ICodecInstaller> codecs;  // none: a clip that fails to open is given up
    std::function<void()> finished;  // the book's start routine
};

class TStartClip final : public QWidget {
    Q_OBJECT
public:
    // parent: the window it goes with (it stays a window of its own).
    TStartClip(std::unique_ptr<MediaDevice> device, RStartClipHost host, QWidget* parent = nullptr);
    ~TStartClip() override;

    // Closes the window and runs the start routine (once); the object deletes itself later.
    void FinishStartClip();

    // Timer jobs (the timers call them; tests may too).
    void OpenTimerTick();
    void StartWatchTick();
    void EndWatchTick();

    TMPlayer& Player() { return *player_; }
    QWidget* VideoArea() const { return video_; }
    QTimer& OpenTimer() { return openTimer_; }
    QTimer& StartWatch() { return startWatch_; }
    QTimer& EndWatch() { return endWatch_; }
    int Retries() const { return retries_; }
    bool Finished() const { return finished_; }

    // Where the window and the video go for a video of size w × h (scale 1).
    static QRect FramedBounds(QSize screen, QSize video);
    static QRect FullScreenVideo(QSize screen, QSize video);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool OpenClip();
    void Layout();

    RStartClipHost host_;
    std::unique_ptr<TMPlayer> player_;
    QWidget* video_ = nullptr;
    QTimer openTimer_, startWatch_, endWatch_;
    int retries_ = 0;
    bool finished_ = false;
    QSize laidOut_;
};

}  // namespace eb
