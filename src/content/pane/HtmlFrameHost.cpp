/*
 * Default answers a window gives the HTML pane: archive extraction, sounds, popups, its own window
 * handle and two Qt dialogs. Calls meant for another owner look up its pointer in Owners() each
 * time instead of keeping it, and do nothing while it is null. The dialogs take MainWindow() as
 * their parent and report a cancel as an empty result.
 */
#include "content/pane/HtmlFrameHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>

#include "owners/Owners.h"
#include "platform/book_locale.h"
#include "platform/nested_loop.h"

namespace eb {

void THtmlFrameHost::Beep() { QApplication::beep(); }

bool THtmlFrameHost::HasExtractor() const { return Owners().extractor != nullptr; }

void THtmlFrameHost::ExtractArchive(bool askDestination, bool intoListingFolder) {
    if (IExtractor* x = Owners().extractor) x->ExtractArchive(askDestination, intoListingFolder);
}

void THtmlFrameHost::PlayInterruptingSound(const std::string& file) {
    if (IClipPlayer* p = Owners().clipPlayer) p->PlayMedia(file, std::string(), TPlayKind::InterruptingSound);
}

void THtmlFrameHost::HideAllPopups() {
    if (IPopupController* p = Owners().popups) p->HideAllPopups();
}

void THtmlFrameHost::ShowPopup(int number, const QPoint& screenPoint) {
    if (IPopupController* p = Owners().popups) p->ShowPopup(number, screenPoint);
}

void THtmlFrameHost::PopupKey(int key) {
    if (IPopupController* p = Owners().popups) p->PopupKey(key, Qt::NoModifier);
}

// Empty in three cases: no bus, no main window, or a null handle from the bus. A caller that gets
// a value therefore holds a non-null handle.
std::optional<WindowHandle> THtmlFrameHost::OwnWindow() {
    InstanceBus* bus = Bus();
    QWidget* w = MainWindow();
    if (!bus || !w) return std::nullopt;
    const WindowHandle h = bus->HandleOf(w);
    if (h.IsNull()) return std::nullopt;
    return h;
}

std::optional<TPaneFonts> THtmlFrameHost::RunFontDialog(const TPaneFonts& current) {
    // A plain face and size choice; the colours stay as they are.
    QFont initial(current.name);
    // Qt rejects point sizes of zero or less, so 1 is the floor.
    initial.setPointSize(std::max(1, current.size));
    bool ok = false;
    const QFont chosen = RunNestedLoop([&] { return QFontDialog::getFont(&ok, initial, MainWindow()); });
    // On cancel getFont returns the initial font, so only ok tells a cancel from an unchanged
    // choice.
    if (!ok) return std::nullopt;
    TPaneFonts f = current;
    f.name = chosen.family();
    // pointSize() is -1 for a font sized in pixels; the current size is kept then.
    f.size = chosen.pointSize() > 0 ? chosen.pointSize() : current.size;
    return f;
}

QString THtmlFrameHost::AskSaveName(const QString& initialFolder, const QString& proposedName, const QString& filter) {
    const QString start = initialFolder.isEmpty() ? proposedName : initialFolder + QStringLiteral("/") + proposedName;
    QFileDialog dialog(MainWindow(), QString(), start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    UseBookDates(dialog);
    if (RunNestedLoop([&] { return dialog.exec(); }) != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace eb
