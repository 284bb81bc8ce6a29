// The skinned message and search dialog of the book: made after the window in main mode when the
// book has Dialog.txt, then handed the texts and the progress bar that paint on it.
#include "describe/catalogue.h"
#include "describe/dialog.h"
#include "dialogs/CoolDialog.h"
#include "shell/MainForm.h"

namespace eb {

void TMainForm::CreateSkinnedDialog() {
    // Nothing the first screen shows needs it: it waits with the reading screens' parts when they
    // wait (made last, as it is made after them).
    if (!lateParts_.empty()) {
        lateParts_.push_back(RLatePart{&TMainForm::MakeSkinnedDialog, false, {}});
        return;
    }
    MakeSkinnedDialog();
}

void TMainForm::MakeSkinnedDialog() {
    if (Owners().dialog) return;
    try {
        RCoolDialogSetup s;
        s.exeFolder = folders_.exeFolder;
        try {
            s.dialogs = ParseDialogs(ReadDescriptionLines(folders_.exeFolder + "Dialog.txt"), folders_);
        } catch (...) {
            // no file: a dialog without elements
        }
        s.mainWindow = this;
        s.settings = settings_.get();
        s.sound = services_.sound;
        // The options are read at each use, so a change in the options dialog applies at once.
        s.hintsOn = [this] { return options_.hint; };
        s.soundsOn = [this] { return options_.wav; };
        s.currentScreen = [this] { return currentScreen_; };
        new TCoolDialog(std::move(s));  // a window owned by this one; it registers itself
        AttachDialogSurface();
    } catch (...) {
        // without the dialog the callers that need it do nothing
    }
}

}  // namespace eb
