// Start-up steps of the archive and font parts: the font installer and the archive owner with
// the destination path boxes. Both are children of the window and go with it.
#include "install/Extractor.h"
#include "install/NavFont.h"
#include "shell/MainForm.h"

namespace eb {

void TMainForm::CreateFontInstaller() {
    if (!Owners().fontInstaller) new TNavFont(services_.fonts, this);
}

void TMainForm::CreatePathBoxes() {
    if (Owners().extractor) return;
    auto* x = new TExtractor(this, catalogue_.pathInputs, settings_.get(), [this] { return currentScreen_; });
    for (TPathInputBox* box : x->Boxes().Boxes()) box->onPointerMove = [this] { SkinMouseMove(-1, -1); };
    x->ShowScreenPathBoxes();
}

}  // namespace eb
