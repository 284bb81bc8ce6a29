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
    new TSlideImage(std::move(host), catalogue_.images, this);
}

}  // namespace eb
