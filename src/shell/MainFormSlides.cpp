// The picture areas of the slide show.
#include "media/SlideImage.h"
#include "shell/MainForm.h"

namespace eb {

void TMainForm::CreatePictureAreas() {
    if (catalogue_.images.empty() || findChild<TSlideImage*>()) return;
    RSlideHost host;
    host.window = this;
    host.currentScreen = [this] { return currentScreen_; };
    host.imageSequence = [this] {
        if (IOptionsDialog* d = Owners().optionsDialog)
            if (const ROptionsValues* v = d->Values()) return v->imageSequence;
        return options_.imageSequence;
    };
    host.pointerLeft = [this] { FormMouseMove(-1, -1); };
    host.runSlideShow = options_.runSlideShow;
    host.slideShowSeconds = options_.slideShowTime;
    // A bare folder name ("pics") stays relative after the description is read: it means the
    // folder in the program folder, whatever the current folder of the process is.
    std::vector<RImage> images = catalogue_.images;
    for (RImage& im : images) {
        const std::string& d = im.dir;
        const bool absolute = d.find(":\\") != std::string::npos || (!d.empty() && (d[0] == '\\' || d[0] == '/'));
        if (!d.empty() && !absolute) im.dir = folders_.exeFolder + d;
    }
    new TSlideImage(std::move(host), images, this);
}

}  // namespace eb
