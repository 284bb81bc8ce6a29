/*
 * Shows pictures from disk folders in areas of the book's window and steps through them by request
 * or by timer. Each area has a screen number and a file list at the same index in three parallel
 * vectors, filled once by the constructor. ShowScreenImages picks the current area; stepping
 * changes the shared picture index, and LoadCurrent puts the matching file into that area. The
 * timer takes the same route through SlideTimerTick.
 */
#include "media/SlideImage.h"

#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QRandomGenerator>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "store/bookpath.h"

namespace eb {

TPictureArea::TPictureArea(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setScaledContents(false);
    // Without tracking, Qt reports moves only while a button is held, and OnPointerMove would miss
    // plain hovering.
    setMouseTracking(true);
}

bool TPictureArea::LoadPicture(const QString& nativeFile) {
    QImageReader reader(nativeFile);
    // The format is taken from the file's content, so a JPEG named ".bmp" still loads.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull()) return false;
    setPixmap(QPixmap::fromImage(std::move(img)));
    hasPicture_ = true;
    file_ = nativeFile;
    return true;
}

void TPictureArea::mouseMoveEvent(QMouseEvent* e) {
    if (OnPointerMove) OnPointerMove();
    QLabel::mouseMoveEvent(e);
}

QStringList ListSlidePictures(const std::string& folder) {
    QStringList out;
    if (folder.empty()) return out;
    const auto native = bookpath::ToNative(folder);
    if (!native) return out;
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    // The error_code overloads keep an unreadable folder from throwing; the loop ends at the first
    // error and keeps what it has collected.
    for (std::filesystem::directory_iterator it(*native, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (it->is_directory(fe)) continue;
        entries.push_back(it->path());
    }
    // Directory order is unspecified, so sorting gives a stable sequence within each extension.
    // The passes below then group by extension: a.jpg and b.bmp come out as b.bmp, a.jpg.
    std::sort(entries.begin(), entries.end());
    for (const char* ext : {".bmp", ".jpg", ".jpeg"}) {
        for (const auto& p : entries) {
            std::string e = p.extension().string();
            std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (e == ext) out.append(QString::fromStdString(p.string()));
        }
    }
    return out;
}

// run_ is read from host_, not from the moved-from parameter; this relies on host_ being declared
// before run_ in the class.
TSlideImage::TSlideImage(RSlideHost host, const std::vector<RImage>& images, QObject* parent)
    : QObject(parent), host_(std::move(host)), run_(host_.runSlideShow), timer_(this) {
    for (const RImage& im : images) {
        auto* area = new TPictureArea(host_.window);
        area->hide();
        // vw and vh are used as the right and bottom edges: vx 100 and vw 300 give a width of 200.
        area->setGeometry(im.vx, im.vy, im.vw - im.vx, im.vh - im.vy);
        area->OnPointerMove = [this] {
            if (host_.pointerLeft) host_.pointerLeft();
        };
        areas_.push_back(area);
        screens_.push_back(im.screen);
        lists_.push_back(ListSlidePictures(im.dir));
    }
    // A setting of zero or less still gives one second.
    timer_.setInterval(std::max(1, host_.slideShowSeconds) * 1000);
    connect(&timer_, &QTimer::timeout, this, [this] {
        try {
            SlideTimerTick();
        } catch (...) {
        }
    });
    // The first instance keeps the registration, and the destructor withdraws it only if it is its
    // own.
    if (Owners().slideShow == nullptr) Owners().slideShow = this;
    ShowScreenImages();
}

TSlideImage::~TSlideImage() {
    timer_.stop();
    if (Owners().slideShow == this) Owners().slideShow = nullptr;
    // The areas belong to the host's window and their callbacks capture this, so they must not
    // outlive the object.
    for (TPictureArea* a : areas_) delete a;
    areas_.clear();
}

void TSlideImage::LoadCurrent() {
    if (currentArea_ < 0 || static_cast<std::size_t>(currentArea_) >= areas_.size()) return;
    const QStringList& list = lists_[static_cast<std::size_t>(currentArea_)];
    // The shared index can lie beyond this area's list: with index 4 and three pictures nothing is
    // loaded and the area keeps what it shows.
    if (currentPicture_ < 0 || currentPicture_ >= list.size()) return;
    areas_[static_cast<std::size_t>(currentArea_)]->LoadPicture(list[currentPicture_]);
}

void TSlideImage::ShowScreenImages() {
    const int screen = host_.currentScreen ? host_.currentScreen() : 0;
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        TPictureArea* area = areas_[i];
        if (screens_[i] == screen) {
            area->show();
            area->raise();
            // With several areas on one screen the last one ends up current, and stepping applies
            // to it alone.
            currentArea_ = static_cast<int>(i);
            // Loaded on first showing only; an area shown again keeps its earlier picture.
            if (!area->HasPicture()) LoadCurrent();
            if (run_) timer_.start();
        }
        // A repeated call for the screen already shown hides its areas as well.
        if (screens_[i] == previousScreen_) {
            if (run_) timer_.stop();
            area->hide();
        }
    }
    previousScreen_ = screen;
}

void TSlideImage::NextPicture() {
    if (areas_.empty()) return;
    const int count = static_cast<int>(lists_[static_cast<std::size_t>(currentArea_)].size());
    ++currentPicture_;
    // With three pictures 2 goes to 3 and wraps to 0. An empty list leaves 0, which LoadCurrent
    // ignores.
    if (currentPicture_ > count - 1) currentPicture_ = 0;
    LoadCurrent();
}

void TSlideImage::PrevPicture() {
    if (areas_.empty()) return;
    const int count = static_cast<int>(lists_[static_cast<std::size_t>(currentArea_)].size());
    --currentPicture_;
    // With three pictures 0 goes to -1 and wraps to 2; the max keeps the index at 0 for an empty
    // list.
    if (currentPicture_ < 0) currentPicture_ = std::max(0, count - 1);
    LoadCurrent();
}

void TSlideImage::SlideTimerTick() {
    if (areas_.empty()) return;
    const int sequence = host_.imageSequence ? host_.imageSequence() : 0;
    if (sequence == 0) {
        NextPicture();
    } else if (sequence == 1) {
        PrevPicture();
    } else {
        const int count = static_cast<int>(lists_[static_cast<std::size_t>(currentArea_)].size());
        if (count <= 0) return;
        // bounded gives 0 to count - 1, so the same picture can come up twice in a row.
        currentPicture_ = static_cast<int>(QRandomGenerator::global()->bounded(count));
        LoadCurrent();
    }
}

void TSlideImage::EnableSlideTimer(bool on) {
    // Remembered even if no area is visible now, so that a later ShowScreenImages can start the
    // timer.
    run_ = on;
    if (!on) {
        timer_.stop();
        return;
    }
    // Only while an area of the current screen is shown.
    const int screen = host_.currentScreen ? host_.currentScreen() : 0;
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (screens_[i] == screen && areas_[i]->isVisible()) {
            timer_.start();
            return;
        }
}

void TSlideImage::SetSlideInterval(int milliseconds) {
    // A running timer restarts with the new interval.
    timer_.setInterval(std::max(1, milliseconds));
}

}  // namespace eb
