#pragma once
// TSlideImage: the picture areas of the book. Each area shows the pictures of a folder on disk,
// one at a time; "nextpic" and "prevpic" step through them and, with the slide show switched
// on, a timer does. One picture index is shared by all areas, so an area shown for the first
// time starts where another one left off.
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include "describe/records.h"
#include "owners/Owners.h"

namespace eb {

// A picture area: the picture centred, never stretched.
class TPictureArea final : public QLabel {
    Q_OBJECT
public:
    explicit TPictureArea(QWidget* parent);
    std::function<void()> OnPointerMove;
    bool HasPicture() const { return hasPicture_; }
    // False (and the picture kept) when the file cannot be read as a picture.
    bool LoadPicture(const QString& nativeFile);
    QString PictureFile() const { return file_; }

protected:
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    bool hasPicture_ = false;
    QString file_;
};

struct RSlideHost {
    QWidget* window = nullptr;               // parent of the areas
    std::function<int()> currentScreen;      // 0-based
    std::function<int()> imageSequence;      // 0 forward, 1 backward, other: random
    std::function<void()> pointerLeft;       // pointer over an area: the skin loses it
    bool runSlideShow = false;
    int slideShowSeconds = 5;
};

class TSlideImage final : public QObject, public ISlideShow {
    Q_OBJECT
public:
    TSlideImage(RSlideHost host, const std::vector<RImage>& images, QObject* parent = nullptr);
    ~TSlideImage() override;

    // ISlideShow
    void NextPicture() override;
    void PrevPicture() override;
    void ShowScreenImages() override;
    void EnableSlideTimer(bool on) override;
    void SetSlideInterval(int milliseconds) override;

    // The timer's job (also for tests).
    void SlideTimerTick();

    const std::vector<TPictureArea*>& Areas() const { return areas_; }
    // Native file names of an area's pictures, bitmaps first, then JPEGs.
    const QStringList& PictureList(std::size_t area) const { return lists_.at(area); }
    int CurrentPicture() const { return currentPicture_; }
    int CurrentArea() const { return currentArea_; }
    QTimer& SlideTimer() { return timer_; }

private:
    void LoadCurrent();

    RSlideHost host_;
    std::vector<TPictureArea*> areas_;
    std::vector<int> screens_;
    std::vector<QStringList> lists_;
    int currentArea_ = 0;
    int currentPicture_ = 0;
    int previousScreen_ = -1;
    bool run_ = false;
    QTimer timer_;
};

// The pictures of a folder (Windows-form or native), as native file names: every "*.bmp", then
// every "*.jpg", then every "*.jpeg". A missing folder gives none.
QStringList ListSlidePictures(const std::string& folder);

}  // namespace eb
