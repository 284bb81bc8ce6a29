#pragma once
// What the HTML pane needs from the window it lives in and from the owners beside it. The main
// window implements it. Owners with a process-wide reference and the operation the pane needs
// (extractor, clip player, popups) are reached through that reference by default; the others
// default to "absent", so the pane stays quiet where the book declares no such element.
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <string>

#include "owners/PaneTypes.h"
#include "platform/instance_bus.h"

class QWidget;

namespace eb {

class SettingsStore;
class SystemShell;

namespace html {
class THTMLViewer;
class TFrameViewer;
}

class THtmlFrameHost {
public:
    virtual ~THtmlFrameHost() = default;

    // The main window: parent of the viewers, receiver of re-pressed switches and pointer moves.
    virtual QWidget* MainWindow() = 0;
    // The place of the pane on the second screen (the background panel, or the part of it the
    // pane fills); none: the main window.
    virtual QWidget* BackgroundPanel() { return nullptr; }
    virtual int CurrentScreen() const = 0;
    // Windows form, ending with "\": the program folder and its drive in lower case ("e:\").
    virtual std::string ProgramFolder() const = 0;
    virtual std::string ProgramDrive() const = 0;
    // Settings of the book; none: defaults are used and nothing is written.
    virtual SettingsStore* Settings() { return nullptr; }
    virtual SystemShell* Shell() { return nullptr; }

    // The skin's pointer handling (main-window coordinates).
    virtual void SkinMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
    virtual void SkinMouseMove(int, int) {}
    virtual void Beep();

    // Text lines and the status line are the main window's widgets: it answers for them.
    virtual bool HasTextMessages() const { return false; }
    virtual void SetTextMsg(const QString&, int) {}
    virtual void ShowStatus(const QString&) {}
    // The status bar of the standard layout; its presence marks that layout.
    virtual bool HasStatusBar() const { return false; }
    virtual void SetStatusBarText(const QString&) {}
    virtual void RefreshHistoryControls() {}

    // Contents trees.
    virtual void SyncToPage(const std::string&) {}
    virtual THtmlFrameTree* ActiveTree() { return nullptr; }

    // Archive extraction and listing.
    virtual bool HasExtractor() const;
    virtual void UpdateListingFlag(const std::string&) {}
    virtual void ExtractArchive(bool askDestination, bool intoListingFolder);
    virtual void OpenArchive(const std::string& /*archive*/, const std::string& /*page*/) {}
    // Destination path boxes: whether any exist, and the first box of the current screen with a
    // trailing "\" (empty when the screen has none).
    virtual bool HasPathBoxes() const { return false; }
    virtual std::string DestinationFolder() const { return {}; }

    // Font installer.
    virtual void SetFontFolder(const std::string&) {}
    // Players: a sound that interrupts what plays.
    virtual void PlayInterruptingSound(const std::string& file);
    // Popups: hide all, and show one (number, screen point).
    virtual void HideAllPopups();
    virtual void ShowPopup(int number, const QPoint& screenPoint);
    // A key for the popup shown (the first item marked for a menu opened by a key).
    virtual void PopupKey(int key);
    // Enter handed to every visible find field.
    virtual void FindFieldsEnter() {}

    // Copies of the program: the bus, this window's handle on it and the reply state of picture
    // queries (cleared before each query, set when the answer arrives).
    virtual InstanceBus* Bus() { return nullptr; }
    virtual std::optional<WindowHandle> OwnWindow();
    virtual void ClearPictureReply() {}
    virtual bool PictureReplyReceived() const { return false; }
    virtual bool PictureReplyPositive() const { return false; }

    // Dialogs. The defaults are the plain Qt dialogs.
    // The font settings dialog: the chosen values, nothing when cancelled.
    virtual std::optional<TPaneFonts> RunFontDialog(const TPaneFonts& current);
    // A save dialog (zip files, page copies): the chosen native file, empty when cancelled.
    virtual QString AskSaveName(const QString& initialFolder, const QString& proposedName, const QString& filter);
    // Printing: the print preview of the viewer's active document, shown modally (the viewer's
    // print header draws the page numbers); a picture page comes with its size. The pane knows
    // nothing of printers: the window that owns the preview answers. None: nothing is printed.
    virtual void ShowPrintPreview(html::TFrameViewer& /*viewer*/, bool /*asPicture*/, QSize /*pictureSize*/) {}
};

}  // namespace eb
