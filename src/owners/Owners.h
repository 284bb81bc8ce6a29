#pragma once
// Process-wide references to the objects that own the actions of commands, keys and messages:
// the HTML pane, popups, trees, players, slide show, extractor, dialogs and the rest. A
// reference is empty while the book declares no such element (or the part is not built); every
// caller checks it first, so a command whose owner is missing does nothing.
//
// An owner registers itself when it is created (Owners().htmlPane = this) and clears its
// reference before it is destroyed. The references do not own anything.
#include <QPoint>
#include <QtCore/qnamespace.h>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "describe/records.h"
#include "owners/OptionsValues.h"
#include "owners/PaneTypes.h"

class QImage;
class QWidget;

namespace eb {

namespace html {
class TFrameViewer;
}

class TSkinSurface;
class TTextMsg;
class TStatusLine;
class TScaleBar;

// Strings are Windows-1251 bytes in Windows path form, as the description holds them.

// The HTML pane (THtmlFrame).
class IHtmlPane {
public:
    virtual ~IHtmlPane() = default;
    // Selects or adds the chapter trail of the page.
    virtual void NoteChapterStart(const std::string& page) = 0;
    // Opens a page in the pane with that number; an empty page means the pane's start page.
    virtual void OpenPage(int paneNumber, const std::string& page) = 0;
    // History steps; the current screen's switches are brought in line with the page reached.
    virtual void GoBack(TDynamicSwthOneArray& switchOnes, TDynamicSwthGrpArray& switchGroups) = 0;
    virtual void GoForward(TDynamicSwthOneArray& switchOnes, TDynamicSwthGrpArray& switchGroups) = 0;
    virtual void SavePageCopy() = 0;
    // Empty file: the current page.
    virtual void PrintPage(const std::string& file) = 0;
    virtual void ScrollToTop() = 0;
    virtual void NextChapter() = 0;
    virtual void PrevChapter() = 0;
    // Shows the current screen's viewer and hides the previous screen's.
    virtual void ShowScreenPane() = 0;
    // The current viewer shows an archive listing.
    virtual bool IsArchiveListing() const = 0;

    // The current screen's viewer (none when the screen has no pane); owners that need more than
    // the operations below (search, print preview) work on it.
    virtual html::TFrameViewer* CurrentViewer() const = 0;
    // Opens a page in the current viewer, or steps to it when it is in that viewer's history.
    virtual void NavigateTo(const std::string& page) = 0;
    virtual void GoToHistoryIndex(int index) = 0;
    virtual void SelectAllText() = 0;
    // The font settings dialog; the values chosen apply to every viewer.
    virtual void ChooseFont() = 0;
    // The current viewer's history, newest first, with its titles; its index; its file and title.
    virtual std::vector<std::string> CurrentHistory() const = 0;
    virtual QStringList CurrentTitles() const = 0;
    virtual int CurrentHistoryIndex() const = 0;
    virtual std::string CurrentFile() const = 0;
    virtual QString CurrentTitle() const = 0;
    // Vertical scroll position of the current page.
    virtual int ScrollPosition() const = 0;
    virtual void SetScrollPosition(int y) = 0;
    // The current viewer's rectangle in main-window coordinates (empty when none is shown).
    virtual QRect CurrentPaneRect() const = 0;
    // The current viewer fills the background panel, or goes back to its own rectangle.
    virtual void FillPanel() = 0;
    virtual void RestorePaneBounds() = 0;
    // The archive-listing flag of the current viewer (set by the extractor after a page load).
    virtual void SetArchiveListing(bool /*listing*/) {}
};

// The popup controller (TControlPopupWindow).
class IPopupController {
public:
    virtual ~IPopupController() = default;
    // number: the description's popups from 0, or the history/favorites/context numbers of
    // records.h (-1 … -5); point in screen coordinates.
    virtual void ShowPopup(int number, const QPoint& screenPoint) = 0;
    // Rebuilds the popups of the current screen (every screen switch).
    virtual void RebuildPopups() = 0;
    virtual void HideAllPopups() = 0;
    // The HTML pane's page changed: the history back and forward popups are filled again.
    virtual void RefillHistoryPopups() {}
    // A key of the main window while a popup is shown (the popups never take the focus): the
    // arrows, Home and End move among its items, Enter and Space choose one as a click does.
    // True when the popup took the key.
    virtual bool PopupKey(int key, Qt::KeyboardModifiers modifiers) = 0;
};

// One contents tree (main or secondary).
class ITreeView {
public:
    virtual ~ITreeView() = default;
    // The current screen changed.
    virtual void ScreenChanged() = 0;
    // The page the tree selects at its next screen update ("screen" commands).
    virtual void SetPendingTreePage(const std::string& page) = 0;
    // The tree is shown (not folded away, not put aside, on its screen).
    virtual bool TreeVisible() const { return false; }
};

// The column of contents trees: the executor's tree commands.
class ITreeCommands {
public:
    virtual ~ITreeCommands() = default;
    virtual void SelectMainTree() = 0;
    virtual void SelectSecondaryTree() = 0;
    virtual void ExpandTreeColumn() = 0;
    virtual void CollapseTreeColumn() = 0;
    // After every page change of the HTML pane ("fromhistory"): the active tree selects the
    // item of the page shown.
    virtual void SyncToPage(const std::string& /*origin*/) {}
    // The tree the chapter commands walk (none: they do nothing).
    virtual THtmlFrameTree* ActiveTree() { return nullptr; }
    // The contents search: the main tree when it exists and is visible, else the secondary tree,
    // selects its next item whose caption contains the text; false when none does.
    virtual bool FindItemByCaption(const QString& /*text*/) { return false; }
};

class IFavorites {
public:
    virtual ~IFavorites() = default;
    // Adds the current page.
    virtual void AddFavorite() = 0;
};

class IThesaurus {
public:
    virtual ~IThesaurus() = default;
    // Finds or starts the thesaurus window and shows the word (empty: the window alone).
    virtual void LookUpThesaurus(const std::string& word) = 0;
};

enum class TPlayKind { Player, InterruptingSound, Clip };

// The clip player (TMPlayer in the clip areas).
class IClipPlayer {
public:
    virtual ~IClipPlayer() = default;
    virtual void PlayMedia(const std::string& file, const std::string& page, TPlayKind kind) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void SetNotify(bool on) = 0;
    virtual void StepForward() = 0;
    virtual void StepBack() = 0;
    virtual void CloseDevice() = 0;
    // Shows the clip areas of the current screen, hides those of the previous one.
    virtual void ShowScreenClips() = 0;
};

class IBackgroundMusic {
public:
    virtual ~IBackgroundMusic() = default;
    virtual void StartBackgroundMusic() = 0;
    virtual void StopBackgroundMusic(bool fade) = 0;
};

// The looping video on the first screen.
class IClip3D {
public:
    virtual ~IClip3D() = default;
    virtual void SetClipActive(bool on) = 0;
    virtual bool IsClipActive() const = 0;
    virtual bool IsClipStill() = 0;
    virtual void FreezeClip() = 0;
    virtual void ResumeClipUnlessUserFrozen() = 0;
    // A press at a window point: false unless the clip is active and holds the point; then the
    // press freezes or resumes it.
    virtual bool ClipClick(int x, int y) = 0;
    // Copies the frozen frame into the window's background picture.
    virtual void PaintClipSnapshot(QImage& background) = 0;
    // A window point inside the clip's rectangle: while the clip is active, pointer moves and
    // releases there are not the skin's.
    virtual bool ClipContains(int /*x*/, int /*y*/) const { return false; }
    // The window closes: the device is closed and let go.
    virtual void ReleaseClip() {}
};

class ISlideShow {
public:
    virtual ~ISlideShow() = default;
    virtual void NextPicture() = 0;
    virtual void PrevPicture() = 0;
    // Shows the picture areas of the current screen, hides those of the previous one.
    virtual void ShowScreenImages() = 0;
    // The options dialog's OK: the slide-show timer on or off, and its interval, at once.
    virtual void EnableSlideTimer(bool /*on*/) {}
    virtual void SetSlideInterval(int /*milliseconds*/) {}
};

// Archive extraction and the destination-path boxes.
class IExtractor {
public:
    virtual ~IExtractor() = default;
    virtual void ExtractArchive(bool askDestination, bool intoListingFolder) = 0;
    virtual void ShowScreenPathBoxes() = 0;
    // The HTML pane's page changed: sets or clears the archive-listing flag of its viewer.
    virtual void UpdateListingFlag(const std::string& /*file*/) {}
    // Shows the listing of an archive linked from a page.
    virtual void OpenArchive(const std::string& /*archive*/, const std::string& /*page*/) {}
    // Whether destination path boxes exist, and the current screen's first box with a trailing
    // "" (empty when the screen has none).
    virtual bool HasPathBoxes() const { return false; }
    virtual std::string DestinationFolder() const { return {}; }
    // The standard layout: the current screen's path boxes hidden, or shown again.
    virtual void HidePathBoxes(bool /*hide*/) {}
};

// The skinned message and search dialog (TCoolDialog).
class ISkinnedDialog {
public:
    virtual ~ISkinnedDialog() = default;
    // kind 0 message, 1 search dialog, 2 no printer installed, 3 default printer unavailable.
    virtual void ShowDialog(int kind, const std::string& text) = 0;
    virtual bool IsDialogVisible() const = 0;
    virtual void CloseDialog() = 0;
    // What texts (number 1000) and the scale bar are painted on.
    virtual TSkinSurface* Surface() = 0;
    // The dialog window: the search's find fields and result list are placed on it.
    virtual QWidget* DialogWindow() { return nullptr; }
    // The search dialog's result list: no files removes it; otherwise it lists the titles.
    virtual void ShowResults(const std::vector<std::string>& /*files*/, const QStringList& /*titles*/) {}
    // The tooltip of the button whose command is "findnext1" ("Искать", "Остановить поиск").
    virtual void SetFindButtonCaption(const QString& /*text*/) {}
    // Runs a dialog command (the search field's Enter runs "findnext1"); true when it closed the dialog.
    virtual bool RunDialogCommand(const std::string& /*command*/, const std::string& /*sound*/) { return false; }
};

// The text search in pages and its find fields.
class IPageSearch {
public:
    virtual ~IPageSearch() = default;
    // Shows the find fields of the current screen, hides those of the previous one.
    virtual void ShowScreenFields() = 0;
    virtual void SetSearchScope(bool all) = 0;
    // true: a running page walk stops at its next step.
    virtual void SetSearchIdle(bool idle) = 0;
    virtual bool IsSearchIdle() const = 0;
    virtual void FindNext(int fieldNumber) = 0;
    // Enter pressed in an HTML pane: handed to every visible find field.
    virtual void FindFieldsEnter() {}
    // The search dialog's mode switches: full-text index, page text, contents tree.
    enum class TSearchMode { PageText, Index, Contents };
    virtual void SetSearchMode(TSearchMode /*mode*/) {}
    // The files and titles of the last index search (the dialog shows them again in index mode).
    virtual std::vector<std::string> LastResultFiles() const { return {}; }
    virtual QStringList LastResultTitles() const { return {}; }
    // A result of the dialog's list clicked: its page opened with the word selected.
    virtual void OpenResult(int /*index*/) {}
    // The find fields hidden (fade-in of the dialog, standard layout) or shown again.
    virtual void HideFields(bool /*hide*/) {}
};

class IOptionsDialog {
public:
    virtual ~IOptionsDialog() = default;
    // Not modal.
    virtual void ShowOptionsDialog() = 0;
    // The values loaded at start-up (and changed by OK); the parts read them here.
    virtual const ROptionsValues* Values() const { return nullptr; }
    // The background-music check box follows the music as the media player starts and stops it.
    virtual void SetBGSoundBox(bool /*checked*/) {}
};

class IAboutBox {
public:
    virtual ~IAboutBox() = default;
    virtual void ShowAboutModal() = 0;
    // Closes the box when it is open (the main window's closing sequence).
    virtual void CloseAbout() {}
};

// The main window's standard (framed, toolbar) layout.
class IStandardWindow {
public:
    virtual ~IStandardWindow() = default;
    virtual void EnterStandardWindow() = 0;
    // The toolbar's history buttons and menus follow the current viewer (standard layout only).
    virtual void RefreshHistoryControls() {}
    // The status bar of the layout; while it exists the pane shows pointed-at links on it.
    virtual bool HasStatusBar() const { return false; }
    virtual void SetStatusBarText(const QString& /*text*/) {}
};

// The book's help file at the topic of the current screen (the F1 key).
class IHelpKey {
public:
    virtual ~IHelpKey() = default;
    // F1 with no modifier keys.
    virtual void HelpKeyPressed() = 0;
    // F1 (or the help button) in the print preview; until the help has a topic of its own for
    // it, the screen's.
    virtual void PreviewHelpKeyPressed() { HelpKeyPressed(); }
};

class IFontInstaller {
public:
    virtual ~IFontInstaller() = default;
    virtual void InstallFonts() = 0;
    // The HTML pane's page changed: the folder the next installation takes its fonts from.
    virtual void SetFontFolder(const std::string& /*file*/) {}
};

struct ROwners {
    IHtmlPane* htmlPane = nullptr;
    IPopupController* popups = nullptr;
    ITreeView* mainTree = nullptr;
    ITreeView* secondaryTree = nullptr;
    ITreeCommands* trees = nullptr;
    IFavorites* favorites = nullptr;
    IThesaurus* thesaurus = nullptr;
    IClipPlayer* clipPlayer = nullptr;
    IBackgroundMusic* backgroundMusic = nullptr;
    IClip3D* clip3d = nullptr;
    ISlideShow* slideShow = nullptr;
    IExtractor* extractor = nullptr;
    ISkinnedDialog* dialog = nullptr;
    IPageSearch* pageSearch = nullptr;
    IOptionsDialog* optionsDialog = nullptr;
    IAboutBox* about = nullptr;
    IStandardWindow* standardWindow = nullptr;
    IHelpKey* help = nullptr;
    IFontInstaller* fontInstaller = nullptr;

    // The main window's status widgets (StatusWidgets.h): the text lines, the blinking status
    // message and the search progress bar; textMsg stays empty when the book describes no text.
    TTextMsg* textMsg = nullptr;
    TStatusLine* statusLine = nullptr;
    TScaleBar* scaleBar = nullptr;

    // Made on first need by the "3d" and "about" commands; the made object belongs to its
    // maker (normally a child of the window) and must register and clear itself as above.
    // window: the main window; rect and file: where the video plays and what it plays.
    std::function<IClip3D*(QWidget& window, const QRect& rect, const std::string& file)> create3DClip;
    std::function<IAboutBox*()> createAboutBox;
};

// The one set of references of the process.
inline ROwners& Owners() {
    static ROwners owners;
    return owners;
}

}  // namespace eb
