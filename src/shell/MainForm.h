#pragma once
// The book shell's main window: a borderless, shaped window whose face is the current screen's
// background picture with bitmap buttons, single switches and switch groups on it.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/pane/HtmlFrameHost.h"
#include "describe/folders.h"
#include "describe/records.h"
#include "dialogs/Effect.h"
#include "owners/OptionsValues.h"
#include "shell/Services.h"
#include "skin/DockLayout.h"
#include "skin/HitControl.h"
#include "skin/StatePictures.h"
#include "skin/StatusWidgets.h"
#include "skin/WindowDrag.h"
#include "shell/WindowShape.h"

class QMovie;
class QPainter;
class QStatusBar;
class QToolBar;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;

namespace eb {

class TMainForm;
class THtmlFrame;
class SettingsStore;
class SingleInstanceLock;
class TStarterWatch;
struct InstanceRecord;
struct WindowHandle;
struct RStandardParts;
class TShellOwners;

// Hit area of one skin control of the main window.
class TMyControl : public THitControl {
    Q_OBJECT
public:
    explicit TMyControl(TMainForm* form);
};

// Container of the contents tree, its splitter and the HTML pane when a tree is used.
class TPanelBkgrd : public QWidget {
    Q_OBJECT
public:
    TPanelBkgrd(QWidget* parent, const QColor& splitterColor);
    // The bar beside the docked tree column.
    TSplitterBar* Splitter() const { return splitter_; }
    QColor SplitterColor() const { return splitter_->Color(); }

private:
    TSplitterBar* splitter_;
};

// Control kinds as the executor counts them.
inline constexpr int kKindButton = 0;
inline constexpr int kKindSwitchOne = 1;
inline constexpr int kKindSwitchGroup = 2;

// What the program entry hands the window.
struct RStartup {
    std::filesystem::path programFolder;  // native folder holding Struct.txt / interface.dat
    QStringList arguments;                // command-line arguments, "--book <folder>" taken off
};

// Finds the program folder for a --book value: the folder itself when it holds Struct.txt or
// interface.dat, else its "run" subfolder (any case) when that does.
std::filesystem::path ProgramFolderForBook(const std::filesystem::path& folder);
// Takes "--book <folder>" (or "--book=<folder>") off the arguments; returns the folder or empty.
QString TakeBookOption(QStringList& arguments);

// Makes the main window's accessible interface known to Qt (once; harmless again).
void InstallShellAccessibility();

// The main window is also the surface its text lines are painted on, and the host of the HTML
// pane: its parent, its screen, its text line and status line, and the way to the owners beside it.
class TMainForm : public QWidget, public TSkinSurface, public THtmlFrameHost, public IHitHandler {
    Q_OBJECT
public:
    enum class TRunMode { Main, HelpWindow, Thesaurus };
    enum class TCreateResult { Running, EndQuietly, CannotOpen };

    TMainForm(RStartup startup, RShellServices services, QWidget* parent = nullptr);
    ~TMainForm() override;  // runs FormDestroy

    // Start-up sequence; EndQuietly when the book cannot run (no Struct.txt, already running).
    TCreateResult FormCreate();
    // Entry into normal operation: opening animation, then music.
    void StartRoutine();
    void StartOpeningAnimation();
    void StartClosingSequence();

    // Skin of the current screen.
    void BuildScreenSkin(bool startup);
    void PaintRestLooks();
    // The caption of a state picture, from the records of `screen` (-1: the current one).
    void DrawStateCaption(int kind, int index, const std::string& state, int screen = -1);
    // Decodes the control's later looks that still wait (see RBtnPic); every use of one calls it.
    void EnsureLooks(int kind, std::size_t index);
    // Renders the whole face: background, pointed-at and switched-on looks, text messages.
    void FormPaint();
    void FormMouseMove(int x, int y);
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // The command executor (ExecuteCommand.cpp).
    void ExecuteCommand(const std::string& command, const std::string& sound, int index, int kind, int silent);
    void SwitchScreen(int target, int index, int kind);
    // Case-sensitive page search ("caseon" / "caseoff").
    bool MatchCase() const { return matchCase_; }
    // The one-shot timer that resumes the 3D clip after a switch to the first screen (none
    // before the first need).
    QTimer* ClipTimer() const { return clipTimer_; }

    // Status widgets (MainFormStatus.cpp). TextMsg is empty when the book has no text lines.
    TTextMsg* TextMsg() const { return textMsg_.get(); }
    TStatusLine* StatusLine() const { return statusLine_.get(); }
    TScaleBar* ScaleBar() const { return scaleBar_.get(); }
    // The skinned dialog is made after the window: once it has registered (Owners().dialog),
    // this hands its surface to the text lines and the scale bar.
    void AttachDialogSurface();
    // TSkinSurface: the background picture, and a rectangle of the face restored from it with
    // the texts drawn over it again.
    QImage& BackgroundPicture() override { return background_; }
    void RepaintRect(const QRect& r) override;

    // The skinned dialog of the book, made by the program entry in main mode when the book has
    // Dialog.txt; its window comes with the dialog itself.
    void CreateSkinnedDialog();

    // Start-up with a catalogue already parsed (FormCreate's steps from the skin on).
    void SetCatalogue(RCatalogue catalogue, RFolders folders);

    // State other parts and tests read.
    RCatalogue& Catalogue() { return catalogue_; }
    const RFolders& Folders() const { return folders_; }
    int CurrentScreen() const override { return currentScreen_; }
    // The HTML pane; none when the book describes no "_html" element.
    THtmlFrame* HtmlPane() const { return htmlPane_.get(); }

    // THtmlFrameHost (MainFormPane.cpp).
    QWidget* MainWindow() override { return this; }
    QWidget* BackgroundPanel() override;
    std::string ProgramFolder() const override { return folders_.exeFolder; }
    std::string ProgramDrive() const override { return folders_.exeDrive; }
    SettingsStore* Settings() override { return settings_.get(); }
    std::optional<TPaneFonts> RunFontDialog(const TPaneFonts& current) override;
    SystemShell* Shell() override { return services_.shell; }
    void SkinMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void SkinMouseMove(int x, int y) override;
    bool HasTextMessages() const override { return textMsg_ != nullptr; }
    void SetTextMsg(const QString& text, int number) override;
    void ShowStatus(const QString& message) override;
    bool HasStatusBar() const override;
    void SetStatusBarText(const QString& text) override;
    void RefreshHistoryControls() override;
    void SyncToPage(const std::string& origin) override;
    THtmlFrameTree* ActiveTree() override;
    void UpdateListingFlag(const std::string& file) override;
    void OpenArchive(const std::string& archive, const std::string& page) override;
    bool HasPathBoxes() const override;
    std::string DestinationFolder() const override;
    void SetFontFolder(const std::string& file) override;
    void FindFieldsEnter() override;
    InstanceBus* Bus() override { return services_.bus; }
    void ClearPictureReply() override { pictureReplyReceived_ = pictureReplyPositive_ = false; }
    bool PictureReplyReceived() const override { return pictureReplyReceived_; }
    bool PictureReplyPositive() const override { return pictureReplyPositive_; }
    // The print preview (MainFormPrint.cpp).
    void ShowPrintPreview(html::TFrameViewer& viewer, bool asPicture, QSize pictureSize) override;
    TRunMode RunMode() const { return runMode_; }
    bool SecondaryMode() const { return secondaryMode_; }
    bool AlreadyRunning() const { return alreadyRunning_; }
    // Why the book could not be opened (CannotOpen), in the reader's language.
    const QString& OpenFailure() const { return openFailure_; }
    int ExitButton() const { return exitButton_; }
    const QString& BookTitle() const { return bookTitle_; }
    const QImage& Background() const { return background_; }
    // The window's face as it paints it (null before the first FormPaint).
    QImage Face();
    // The window's shape as set (empty while the window is invisible; null = no shape).
    const QRegion& WindowRegion() const { return region_; }
    bool HasOutline() const { return !outline_.isEmpty(); }
    const QRegion& Outline() const { return outline_; }
    TDynamicBtnPicArray& BtnPics() { return btnPics_; }
    TDynamicSwthOnePicArray& SwthOnePics() { return swthOnePics_; }
    TDynamicSwthGrpPicArray& SwthGrpPics() { return swthGrpPics_; }
    TTickSource& AnimationTimer() { return *animTimer_; }
    bool ClosingRunning() const { return closing_; }
    bool ApplicationEnded() const { return appEnded_; }
    ROptionsValues& Options() { return options_; }
    TPanelBkgrd* PanelBkgrd() const { return panelBkgrd_; }
    QMovie* Piston() const { return piston_; }
    const QStringList& RunFonts() const { return runFonts_; }
    bool Dragging() const { return drag_.Active(); }

    // Ends the application (default: the application's event loop quits).
    std::function<void()> OnApplicationEnd;

    // Keys (MainFormKeys.cpp): the window previews every key of its own widgets; the print
    // preview hands its keys here too (sender: its window). True when the key was consumed.
    bool FormKeyDown(QObject* sender, int key, Qt::KeyboardModifiers modifiers);
    bool ReadingKeysEnabled() const;
    // Presses every single switch of the current screen whose "goup" or "godown" is the target
    // (ignoring case), in index order, as a click at its top-left corner.
    void PressSwitchesToTarget(std::string_view target);
    // A file dropped on the window, opened by its type.
    void FileDropped(const QString& name);
    // What Tab walks through on the current screen, in its order (MainFormAccess.cpp): the skin's
    // buttons, single switches and switch groups, the find fields, the path boxes, the page, the
    // trees, then whatever else takes the focus.
    std::vector<QWidget*> FocusWalk() const;
    // What a screen reader reads of a text line: a status message while it blinks, too.
    QString SpokenText(const TTextEntry& e) const;

    // The standard layout (StandardWindow.cpp).
    void EnterStandardWindow();
    void LeaveStandardWindow();
    bool InStandardLayout() const;
    QToolBar* StandardToolBar() const;
    QStatusBar* StandardStatusBar() const;
    // The history menus of the layout ("Назад", "Вперед").
    QMenu* BackMenu() const;
    QMenu* ForwardMenu() const;
    // The room the pane takes in the layout: between the toolbar and the status bar.
    QRect StandardRoom() const;

    // Help, picture windows and instance messages (HelpWindow.cpp).
    void ShowHelpTopic(const QString& topic);
    // How a help file is opened at a topic; default: an HTML file in a help-window copy at the
    // topic's anchor, another file with the system's handler.
    std::function<void(const std::string& helpFile, const QString& topic)> OnOpenHelp;
    void InstanceRecordReceived(const InstanceRecord& record, const WindowHandle& sender);
    const QString& ShownFile() const { return shownFile_; }
    bool HelpFlag() const { return helpFlag_; }
    const std::string& HelpFile() const { return helpFile_; }
    bool IsPictureWindow() const { return runMode_ == TRunMode::HelpWindow && !helpFlag_; }

signals:
    // Every command that reaches the executor while not busy, before it runs.
    void commandIssued(const QString& command, int index, int kind, int silent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TMyControl;
    void FormClose(QCloseEvent* e);
    void FormDestroy();

    // Start-up steps.
    void WorkOutFolders();
    TCreateResult EnterThesaurusMode();
    // One copy per title: false (already running, secondary) when another holds the lock;
    // otherwise the title and the header's icon and outline are applied.
    bool TakeTitleLock();
    // The "tesaurus" command's owner and the maker of the About box (MainFormThesaurus.cpp).
    void CreateThesaurusLookUp();
    void CreateAboutBoxMaker();
    void EnterHelpWindowMode();
    // The executable folder's description file `name` into `lines`; false with the reason in
    // the open failure when it is there but cannot be read.
    bool ReadDescription(const char* name, std::vector<std::string>& lines);
    bool ReadStructAndHeader();
    void ApplyHeader();
    // Step 14: the options dialog, which loads the settings.
    void CreateOptionsDialog();
    void RestoreSwitchStates();
    void SaveSwitchStates();
    void CreateWidgetsAndPanes();
    // A part no element of the first screen belongs to is made once that screen has been
    // painted (at once outside the opening start-up): `make` runs then, in the place among the
    // window's children it would have had.
    void CreateOrLater(bool onFirstScreen, void (TMainForm::*make)());
public:
    // Whether those parts wait (tests compare with a window that makes them at once).
    static inline bool latePartsWait = true;
private:
    // Makes the parts still waiting, in their order; anything that may need them calls it first.
    void CreateLateParts();
    void CreatePiston();
    void MakeSkinnedDialog();
    void RegisterRunFonts();
    void RunStartupSwitchCommands();
    // Steps of later parts: each has its place in the sequence and does nothing yet.
    void InstallCodecs();
    void EnableOptionsBoxes();
    void CreateStatusLine();
    void CreateFontInstaller();
    void CreateMusicPlayer();
    void CreateTextMessages();
    void CreateHtmlPanes();
    void CreateFindFields();
    void CreatePathBoxes();
    void CreateClipAreas();
    void CreatePictureAreas();
    // The maker of the 3D clip, for the first "3d".
    void Install3DClip();
    // Stops and frees the clip timer and lets the 3D clip's device go.
    void ReleaseClips();
    bool PointerOnActiveClip(int x, int y) const;
    void CreateContextPopup();
    void CreateContentsTrees();
    void CreateScaleBar();
    // The start clip's window runs the start routine when it ends; false: no clip played.
    bool StartStartClip();
    void StartMusicPlayer();
    void StartBackgroundMusic();
    void StopBackgroundMusic(bool fade);
    void HideAllPopups() override;
    void PaintTextMessages(QPainter& p);
    bool TreesVisible() const;
    // Tells every screen-aware widget that exists that the current screen changed.
    void NotifyScreenChanged();
    // After a screen change a focused control of the skin hands the focus to the new screen's
    // first one, and assistive technology hears of the new screen.
    void FocusNewScreen();
    // Tells assistive technology of switches turned on or off since it last heard.
    void NotifySwitchStates();
    // Tells it of the current screen's text lines (the status line among them) whose words changed.
    void NotifyTextLines();
    // Actions of the vocabulary words (ExecuteCommand.cpp).
    void RunCommandWord(std::string_view word, const std::string& command, int index, int kind);
    void ShowPopupAtButton(int popup, int index, bool rightEdge);
    void ToggleBackgroundSound();
    void ClipTimerTick();
    void ReleaseStatusWidgets();

    // Skin helpers.
    QImage LoadPicture(const std::string& name) const;
    // The first screen's background decoded on a thread of its own while start-up goes on;
    // the screen build takes it (or decodes it itself when the name differs).
    void DecodeBackgroundAhead();
    QImage TakeBackground(const std::string& name);
    // The first screen's buttons and switches in their up look, captions drawn, made on a thread
    // of their own while start-up goes on (their fonts' set-up is the dear part of the first
    // screen); the screen build at start takes them.
    void DrawFirstLooksAhead();
    void DrawDirect(const QPoint& pos, const QImage& picture);
    void AddFaceLayer(const QPoint& pos, const QImage& picture);
    void PaintFace(QPainter& p, const QRegion& area);
    void PaintWindowFace(QPainter& p, QRegion area);
    void ApplyWindowRegion(const QRegion& region);
    void ResizeBtnPics(std::size_t n);
    void ResizeSwthPics(std::vector<RSwthPic>& pics, std::size_t n);
    RScreen* Screen();
    bool Tree2RuleBlocks(const RSwthOne& s) const;
    void StartDrag(const QPoint& globalPos);
    // IHitHandler: the hit controls' events, in window coordinates.
    void HandlePointerMove(const QPoint& p, const QPoint& global) override;
    void HandlePointerPress(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p,
                            const QPoint& global) override;
    void HandlePointerRelease(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p) override;
    void CloseOtherWindows();
    void RegisterOnBus();
    // A copy the book started ends with the copy that started it (a crash of that one too).
    void WatchStarter();
    // The owners the window itself serves (standard layout, help key).
    void RegisterShellOwners();
    void CreateStandardParts();
    void PlaceStandardPane();
    void KeepStandardRoom(QObject* moved);
    void PrintStoredFile();
    // The standard layout's history buttons, menus and caption (the layout's owner calls it).
    void RefreshStandardControls();
    friend class TShellOwners;
    // Messages of other copies (and of this one) to this window.
    void UserMessage(quint32 code, qint64 param);
    void EndApplication();
    void AnimationTick();

    RStartup startup_;
    RShellServices services_;
    RCatalogue catalogue_;
    RFolders folders_;
    std::vector<std::string> structLines_;
    int currentScreen_ = 0;
    TRunMode runMode_ = TRunMode::Main;
    bool secondaryMode_ = false;
    bool alreadyRunning_ = false;
    QString openFailure_;
    bool created_ = false;
    bool startupFlag_ = false;
    struct RLatePart {
        void (TMainForm::*make)();
        bool startup;  // made with startupFlag_ set, as at its place in the start-up
        std::vector<QPointer<QWidget>> marks;  // where its widgets go, in each parent
    };
    bool deferParts_ = false;
    bool latePartsPosted_ = false;
    std::vector<RLatePart> lateParts_;
    int exitButton_ = -1;
    QString bookTitle_;
    ROptionsValues options_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<SingleInstanceLock> lock_;
    std::unique_ptr<TStarterWatch> starterWatch_;

    QImage background_;
    std::future<QImage> backgroundAhead_;
    std::future<std::vector<std::optional<QImage>>> looksAhead_;
    std::string backgroundAheadName_;
    // The face: background_ and, over it in order, the looks drawn on it and the text lines,
    // each where it still shows. No picture of the whole window besides the background.
    struct RFaceLayer {
        QPoint pos;
        QImage picture;
        QRegion shown;
        bool texts = false;  // the text lines of the screen instead of a picture
    };
    std::vector<RFaceLayer> layers_;
    QSize faceSize_;  // at the last FormPaint; empty before it
    QRegion region_;
    bool reshaping_ = false;  // a paint without the mask, clearing what left the region (Wayland)
    QRegion outline_;
    TDynamicBtnPicArray btnPics_;
    TDynamicSwthOnePicArray swthOnePics_;
    TDynamicSwthGrpPicArray swthGrpPics_;

    TPanelBkgrd* panelBkgrd_ = nullptr;
    QLabel* pistonLabel_ = nullptr;
    QMovie* piston_ = nullptr;
    QStringList runFonts_;

    std::unique_ptr<TTickSource> animTimer_;
    TOpeningRegions opening_;
    TClosingRegions closingRegions_;
    bool openingRunning_ = false;
    bool closing_ = false;
    bool appEnded_ = false;
    bool destroyed_ = false;

    TWindowDrag drag_;
    QPoint dragPress_;
    // Presses counted, and whether the last one is still held: a press on the 3D clip decides on
    // the drag only once the clip has settled.
    unsigned pressSerial_ = 0;
    bool pressHeld_ = false;
    int switchDepth_ = 0;
    bool matchCase_ = false;
    QTimer* clipTimer_ = nullptr;
    std::unique_ptr<TTextMsg> textMsg_;
    std::unique_ptr<TStatusLine> statusLine_;
    std::vector<QString> toldTexts_;  // what assistive technology last heard of each text line
    std::unique_ptr<TScaleBar> scaleBar_;
    std::unique_ptr<THtmlFrame> htmlPane_;
    std::unique_ptr<QObject> popups_;  // the popup controller, when the book declares popups
    // Answer of a picture window to the last picture query.
    bool pictureReplyReceived_ = false;
    bool pictureReplyPositive_ = false;
    // A press handed in by the pane (a switch re-pressed) never starts a window drag.
    bool handedPress_ = false;
    // Help-window mode: the help flag (" /h") and the file shown; the book's help file.
    bool helpFlag_ = false;
    QString shownFile_;
    std::string helpFile_;
    std::string printFile_;  // the file a kind 1 record asked to print
    // Defined with the standard layout, so the window's own sources need not see them.
    struct TPartsDeleter {
        void operator()(RStandardParts* p) const;
        void operator()(TShellOwners* p) const;
    };
    std::unique_ptr<RStandardParts, TPartsDeleter> standard_;
    std::unique_ptr<TShellOwners, TPartsDeleter> shellOwners_;
};

}  // namespace eb
