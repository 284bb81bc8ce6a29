// The options dialog (made at start-up, where it loads the settings), the boxes of it that depend
// on what the book describes, and the font dialog of the HTML pane.
#include <QApplication>

#include "dialogs/FontForm.h"
#include "dialogs/FormOptions.h"
#include "platform/settings.h"
#include "shell/MainForm.h"

namespace eb {

namespace {

bool NamesSound(const std::string& v) { return !v.empty() && v != "no"; }

}  // namespace

void TMainForm::CreateOptionsDialog() {
    if (services_.settings) settings_ = services_.settings(bookTitle_);
    // The book never describes playlists; the picture page belongs to books with picture areas.
    // A child of the window, freed with it; hidden until the "options" command shows it.
    new TFormOptions(options_, settings_.get(), /*musicList=*/false, /*pictures=*/!catalogue_.images.empty(), this);
}

void TMainForm::EnableOptionsBoxes() {
    auto* form = findChild<TFormOptions*>(QString(), Qt::FindDirectChildrenOnly);
    if (!form) return;
    form->EnableClipBox(NamesSound(catalogue_.header.rolic));
    bool sounds = false;
    for (const RScreen& s : catalogue_.screens)
        for (const RBtn& b : s.buttons) sounds = sounds || NamesSound(b.wav);
    form->EnableWavBox(sounds);
}

std::optional<TPaneFonts> TMainForm::RunFontDialog(const TPaneFonts& current) {
    // Over the window that asked (the options dialog stays on top of the main window).
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = this;
    return RunFontForm(current, parent);
}

}  // namespace eb
