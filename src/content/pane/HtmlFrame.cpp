/*
 * Keeps one page viewer for each screen named in the pane records and routes the reader's pages,
 * links and history through them. The constructor builds the viewers and hooks their events back
 * into this object, then ShowScreenPane shows the viewer of the current screen and hides the one
 * before it. The host is asked for the current screen each time a viewer is looked up, so the
 * target of a call follows the screen. A viewer's history changes arrive in HistoryChange, which
 * keeps the chapter trails that StepHistory reads to press switches. Two sets of parallel lists
 * carry the state: one indexed by viewer, one by pane record, and their indexes must not be mixed.
 */
#include "content/pane/HtmlFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "content/pane/PaneRules.h"
#include "skin/DockLayout.h"
#include "describe/values.h"
#include "html/htmlpath.h"
#include "html/htmlprint.h"
#include "store/bookpath.h"
#include "platform/display_server.h"
#include "platform/instance_bus.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "platform/system_shell.h"
#include "store/stream.h"
#include "store/text1251.h"
#include "platform/nested_loop.h"

namespace eb {

// The category starts at warning level, so the debug line in HistoryChange prints only once a
// logging rule turns eb.pane on.
Q_LOGGING_CATEGORY(lcPane, "eb.pane", QtWarningMsg)

using html::TFrameViewer;
using html::THTMLViewer;
using html::TObjectInfo;

namespace {

// PictureLink looks for running windows with this caption, so it has to agree with the caption
// such a window carries.
const char* kPictureWindowCaption = "Увеличенная картинка";
// File scope, not a member: the choice outlives a THtmlFrame that is destroyed and built again.
QString lastZipFolder;  // the folder chosen last in the zip save dialog, for the run
QString lastCopyFolder;  // likewise for the page copies of screens without a path box

// An aligned pane takes the room of its parent beside the docked tree column.
bool Filling(const QWidget* w) { return DockOf(w) == TDock::Fill; }

// Undocking does not bring the old rectangle back; RestorePaneBounds calls Place for that.
void SetFilling(QWidget* w, bool fill) { SetDock(w, fill ? TDock::Fill : TDock::None); }

// Writes the page number with its right edge 50 screen pixels from the right side of the sheet and
// its top 40 down, scaled to the device. At 300 dpi the scale is 3.125, so the margins become 156
// and 125 device pixels. The painter is saved and restored because the page is drawn with the same
// one.
void DrawPageNumber(QPainter* canvas, int page, int pageWidth) {
    if (!canvas) return;
    canvas->save();
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    canvas->setFont(f);
    canvas->setBackgroundMode(Qt::TransparentMode);
    canvas->setPen(Qt::black);
    const QString text = QStringLiteral("Страница ") + QString::number(page);
    // 50 and 40 pixels of a 96 dpi screen, so the number keeps its place on the sheet whatever
    // the printer's resolution.
    const QPaintDevice* device = canvas->device();
    // A painter without a device counts as a 96 dpi screen, which leaves the distances unscaled.
    const double kx = device ? device->logicalDpiX() / 96.0 : 1.0, ky = device ? device->logicalDpiY() / 96.0 : 1.0;
    const int x = pageWidth - static_cast<int>(std::lround(50 * kx));
    const int w = canvas->fontMetrics().horizontalAdvance(text);
    // drawText takes the baseline, so the ascent is added to make the 40 pixels reach the top of
    // the letters.
    canvas->drawText(QPoint(x - w, static_cast<int>(std::lround(40 * ky)) + canvas->fontMetrics().ascent()), text);
    canvas->restore();
}

// The comparison is exact: the extension has to come in lower case with its dot.
bool IsPictureExtension(const std::string& ext) {
    return ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg";
}

// Index of the first history entry equal to the page byte for byte, or -1. The callers use it to
// jump to a page the viewer already holds and load it only when it is missing.
int FindInHistory(const TFrameViewer* v, const std::string& page) {
    const auto h = v->History();
    for (std::size_t i = 0; i < h.size(); ++i)
        if (h[i] == page) return static_cast<int>(i);
    return -1;
}

// Tests the viewer's own hidden flag, not real visibility: a viewer inside a hidden parent still
// counts as shown.
bool Shown(const QWidget* w) { return w && !w->isHidden(); }

// Removes the first occurrence of a word, ignoring ASCII case.
std::string RemoveFirst(const std::string& text, const std::string& word) {
    // The position comes from the lowered copy but cuts the original, which works because lowering
    // ASCII letters keeps the length. The word must be given in lower case: "PrintHtml:a.htm"
    // without "printhtml:" leaves "a.htm".
    const auto p = AsciiLower(text).find(word);
    if (p == std::string::npos) return text;
    return text.substr(0, p) + text.substr(p + word.size());
}

}  // namespace

// With no records or no host the object stays empty: no viewers, no timer connection, no entry in
// Owners. The other methods rely on viewers_ being empty in that case, directly or through
// CurrentViewerIndex returning -1.
THtmlFrame::THtmlFrame(const std::vector<RHTML>& records, THtmlFrameHost* host, QObject* parent)
    : QObject(parent), host_(host) {
    if (records.empty() || !host_) return;
    // Several records may share a screen and then share its viewer. Screens 1, 3, 1 give two
    // viewers, for 1 and 3, but three pane entries below.
    for (const auto& r : records)
        if (std::find(viewerScreens_.begin(), viewerScreens_.end(), r.screen) == viewerScreens_.end())
            viewerScreens_.push_back(r.screen);
    trails_.resize(viewerScreens_.size());
    archiveListing_.assign(viewerScreens_.size(), false);
    // Has to run before the loop, because ApplyFonts copies fonts_ into each new viewer.
    ReadSettings();
    for (std::size_t i = 0; i < viewerScreens_.size(); ++i) {
        auto* v = new TFrameViewer(host_->MainWindow());
        v->hide();
        // A viewer has no size until Place gives it the rectangle of its pane.
        v->setGeometry(0, 0, 0, 0);
        v->SetOptions(html::fvNoBorder | html::fvOverLinksActive);
        v->Settings().DefOverLinkColor = QColor(255, 0, 0);
        ApplyFonts(v);
        // At most ten pages stay in a viewer's history; LoadOrJump loads a page that has dropped
        // out of it afresh.
        v->SetHistoryMaxCount(10);
        v->VisitedMaxCount = 20;
        v->ImageCacheCount = 0;
        v->SetContentSource(html::StoreContentSource());
        v->setObjectName(QStringLiteral("HtmlPane%1").arg(i));
        // Exceptions end here, so a link that fails to resolve costs the status text and does not
        // travel up into the viewer's event handling.
        v->OnHotSpotTargetCovered = [this](TFrameViewer* s, const std::string& t, const std::string& l) {
            try {
                HotSpotTargetCovered(s, t, l);
            } catch (...) {
            }
        };
        v->OnHotSpotTargetClick = [this](TFrameViewer* s, const std::string& t, const std::string& l, bool& handled) {
            try {
                HotSpotTargetClick(s, t, l, handled);
            } catch (...) {
                // A click that failed halfway still counts as handled, so the viewer does not go
                // on to follow the link by itself.
                handled = true;
            }
        };
        v->OnKeyDown = [this](THTMLViewer* w, QKeyEvent* e) { KeyDown(w, e); };
        v->OnMouseMove = [this](THTMLViewer* w, QMouseEvent* e) { MouseMove(w, e); };
        v->OnMouseDown = [this](THTMLViewer* w, QMouseEvent* e) { MouseDown(w, e); };
        v->OnHistoryChange = [this](TFrameViewer* s) { HistoryChange(s); };
        v->OnPrintHeader = [this](QPainter* p, int page, int width) { PrintHeader(p, page, width); };
        viewers_.push_back(v);
    }
    for (const auto& r : records) {
        startPages_.push_back(r.fn);
        // The record gives two corners, not a corner and a size: vw and vh are the right and
        // bottom coordinates. Place works the width and height out from them.
        paneRects_.push_back(QRect(QPoint(r.vx, r.vy), QPoint(r.vw, r.vh)));
        paneNumbers_.push_back(r.number);
        paneScreens_.push_back(r.screen);
    }
    // One tick is 200 ms; the tick counts in HintTimerTick are multiples of it.
    hintTimer_.setInterval(200);
    connect(&hintTimer_, &QTimer::timeout, this, [this] { HintTimerTick(); });
    // No screen has been shown yet, so the first ShowScreenPane finds no earlier viewer to hide.
    // That call comes last because it reads the lists filled above.
    previousScreen_ = -1;
    Owners().htmlPane = this;
    ShowScreenPane();
}

// The Owners entry is cleared only while it still names this object, so a newer pane that has
// registered itself keeps its place. The hint window was made without a parent and is deleted by
// hand. WriteSettings reads the fonts from the current viewer and therefore must run before the
// viewers are deleted.
THtmlFrame::~THtmlFrame() {
    if (Owners().htmlPane == this) Owners().htmlPane = nullptr;
    hintTimer_.stop();
    delete hintWindow_.data();
    if (viewers_.empty()) return;
    WriteSettings();
    for (auto& v : viewers_) delete v.data();
}

QString THtmlFrame::LastZipFolder() { return lastZipFolder; }

// ---- settings -------------------------------------------------------------------------------

void THtmlFrame::ReadSettings() {
    // Starts from the defaults and replaces just the values the store has; a missing key, an empty
    // font name or no store at all leaves the default in place.
    fonts_ = TPaneFonts{};
    SettingsStore* s = host_->Settings();
    if (!s) return;
    if (auto name = s->ReadString(QStringLiteral("FontName")); name && !name->isEmpty()) fonts_.name = *name;
    if (auto c = s->ReadInt(QStringLiteral("FontColor"))) fonts_.color = ColorFromTColor(*c);
    if (auto n = s->ReadInt(QStringLiteral("FontSize"))) fonts_.size = *n;
    if (auto c = s->ReadInt(QStringLiteral("HotSpotColor"))) fonts_.hotSpot = ColorFromTColor(*c);
    if (auto c = s->ReadInt(QStringLiteral("Background"))) fonts_.background = ColorFromTColor(*c);
}

// Saves the fonts of the current viewer, or fonts_ when the current screen has none. Colours are
// converted on the way out and back by the TColor functions that ReadSettings reverses.
void THtmlFrame::WriteSettings() {
    SettingsStore* s = host_->Settings();
    if (!s) return;
    TPaneFonts f = fonts_;
    if (TFrameViewer* v = CurrentViewer()) {
        const auto& vs = v->Settings();
        // The values are filled in by position, so their order has to match the fields of
        // TPaneFonts; ChooseFont depends on the same order.
        f = {vs.DefFontName, vs.DefFontColor, vs.DefFontSize, vs.DefHotSpotColor, vs.DefBackground};
    }
    s->WriteString(QStringLiteral("FontName"), f.name);
    s->WriteInt(QStringLiteral("FontColor"), TColorFromColor(f.color));
    s->WriteInt(QStringLiteral("FontSize"), f.size);
    s->WriteInt(QStringLiteral("HotSpotColor"), TColorFromColor(f.hotSpot));
    s->WriteInt(QStringLiteral("Background"), TColorFromColor(f.background));
}

// Sets the fonts in the frame viewer's own defaults and in the documents it already holds. A
// document's settings are copied, changed in five fields and set back, so its other settings
// survive.
void THtmlFrame::ApplyFonts(TFrameViewer* v) const {
    auto apply = [this](html::TViewSettings& s) {
        s.DefFontName = fonts_.name;
        s.DefFontColor = fonts_.color;
        s.DefFontSize = fonts_.size;
        s.DefHotSpotColor = fonts_.hotSpot;
        s.DefBackground = fonts_.background;
    };
    apply(v->Settings());
    for (THTMLViewer* doc : v->Viewers()) {
        html::TViewSettings s = doc->Settings();
        apply(s);
        doc->SetSettings(s);
    }
}

// ---- viewers and panes ----------------------------------------------------------------------

int THtmlFrame::ViewerIndexOfScreen(int screen) const {
    // Turns a screen number into an index for viewers_, viewerScreens_, trails_ and
    // archiveListing_. It is not an index into the pane records, and -1 means the screen has no
    // pane.
    for (std::size_t i = 0; i < viewerScreens_.size(); ++i)
        if (viewerScreens_[i] == screen) return static_cast<int>(i);
    return -1;
}

// Works from the host's screen and not from currentViewer_, which may still belong to the screen
// shown before.
int THtmlFrame::CurrentViewerIndex() const { return viewers_.empty() ? -1 : ViewerIndexOfScreen(host_->CurrentScreen()); }

TFrameViewer* THtmlFrame::CurrentViewer() const {
    const int i = CurrentViewerIndex();
    return i < 0 ? nullptr : viewers_[static_cast<std::size_t>(i)];
}

// Gives the viewer the parent and rectangle of a pane record. Panes of screen 1 live in the
// background panel if there is one, others directly in the main window. An entry outside the lists
// throws from at().
void THtmlFrame::Place(TFrameViewer* v, int entry) {
    const QRect r = paneRects_.at(static_cast<std::size_t>(entry));
    // Taken as differences on purpose: QRect::width() counts both edges. Corners at 10 and 310
    // give 300 here, where width() would say 301.
    const int width = r.right() - r.left(), height = r.bottom() - r.top();
    QWidget* panel = paneScreens_.at(static_cast<std::size_t>(entry)) == 1 ? host_->BackgroundPanel() : nullptr;
    QWidget* parent = panel ? panel : host_->MainWindow();
    // An aligned viewer stays aligned (to its new parent) until its bounds are restored.
    const bool filling = Filling(v);
    // Qt hides a widget when its parent changes, which is why ShowScreenPane and OpenPage call
    // show() after Place. The old parent is laid out again because one of its children has left.
    if (v->parentWidget() != parent) {
        QWidget* old = v->parentWidget();
        v->setParent(parent);
        LayOutDocked(old);
    }
    // Pane rectangles are in window coordinates, while a child of the panel is placed relative to
    // the panel. A pane at 200 in a panel at 180 lands at 20.
    if (panel)
        v->setGeometry(r.left() - panel->x(), r.top() - panel->y(), width, height);
    else
        v->setGeometry(r.left(), r.top(), width, height);
    // Docked again after the plain geometry is set, so a viewer that filled its old parent fills
    // the new one too. A caller that wants the bare rectangle has to undock it first.
    if (filling) SetFilling(v, true);
}

// Opens a page without giving it a second history entry when it is already there. The scroll
// position is left to the caller.
void THtmlFrame::LoadOrJump(TFrameViewer* v, const std::string& page) {
    const int at = FindInHistory(v, page);
    if (at >= 0)
        v->SetHistoryIndex(at);
    else
        v->LoadFromFile(page);
}

// Errors stop here because ShowScreenPane calls this inside its own try block, whose handler hides
// the viewer: a title that cannot be set would otherwise take the page away.
void THtmlFrame::ShowTitle(TFrameViewer* viewer) {
    if (!viewer || !host_->HasTextMessages()) return;
    try {
        host_->SetTextMsg(viewer->DocumentTitle() + QStringLiteral("  "), 1);
    } catch (...) {
    }
}

// Called after the host has changed screens. A screen with several records gets the placement of
// its first; the others are reached through OpenPage. A screen without a pane shows nothing, but
// the earlier viewer is still hidden and the screen remembered.
void THtmlFrame::ShowScreenPane() {
    if (viewers_.empty()) return;
    const int screen = host_->CurrentScreen();
    int entry = -1;
    for (std::size_t i = 0; i < paneScreens_.size(); ++i)
        if (paneScreens_[i] == screen) {
            entry = static_cast<int>(i);
            break;
        }
    const int vi = ViewerIndexOfScreen(screen);
    if (entry >= 0 && vi >= 0) {
        currentEntry_ = entry;
        currentViewer_ = vi;
        TFrameViewer* v = viewers_[static_cast<std::size_t>(vi)];
        if (!v) return;
        try {
            // The start page is loaded only into a viewer with an empty history. A viewer that was
            // used before, or filled in advance by OpenPage, keeps its page and goes back to the
            // top.
            if (v->History().empty())
                v->LoadFromFile(startPages_[static_cast<std::size_t>(entry)]);
            else
                v->SetVScrollBarPosition(0);
            Place(v, entry);
            v->show();
            ShowTitle(v);
            // Docking comes after Place, whose geometry call would otherwise set the pane's bare
            // rectangle over the docked one.
            if (screen == 1 && host_->BackgroundPanel()) SetFilling(v, true);
        } catch (...) {
            v->hide();
        }
    }
    // When the same screen is shown again prev equals vi, and without that test the viewer just
    // shown would be hidden. Going from a screen with viewer 0 to one without a pane gives prev 0
    // and vi -1, so viewer 0 is hidden.
    const int prev = ViewerIndexOfScreen(previousScreen_);
    if (prev >= 0 && prev != vi && viewers_[static_cast<std::size_t>(prev)]) viewers_[static_cast<std::size_t>(prev)]->hide();
    previousScreen_ = screen;
}

// Opens a page in the pane with this number; an empty page means the pane's start page, and an
// unknown number does nothing. A pane on the current screen is shown at once, while one on another
// screen is loaded in advance and stays hidden until ShowScreenPane reaches it.
void THtmlFrame::OpenPage(int paneNumber, const std::string& page) {
    if (viewers_.empty()) return;
    int entry = -1;
    for (std::size_t i = 0; i < paneNumbers_.size(); ++i)
        if (paneNumbers_[i] == paneNumber) {
            entry = static_cast<int>(i);
            break;
        }
    if (entry < 0) return;
    const std::string target = page.empty() ? startPages_[static_cast<std::size_t>(entry)] : page;
    const int screen = paneScreens_[static_cast<std::size_t>(entry)];
    if (screen == host_->CurrentScreen()) {
        TFrameViewer* v = CurrentViewer();
        if (!v) return;
        try {
            LoadOrJump(v, target);
            Place(v, entry);
            // Set after the load or jump, so the page opens at its top either way.
            v->SetVScrollBarPosition(0);
            v->show();
            currentEntry_ = entry;
        } catch (...) {
            v->hide();
        }
        return;
    }
    const int vi = ViewerIndexOfScreen(screen);
    if (vi < 0) return;
    TFrameViewer* v = viewers_[static_cast<std::size_t>(vi)];
    if (!v) return;
    try {
        // The viewer is shown at zero size during the load, so nothing appears over the current
        // screen. Its history is no longer empty afterwards, and ShowScreenPane will keep this
        // page instead of loading the start page.
        v->setGeometry(0, 0, 0, 0);
        v->show();
        LoadOrJump(v, target);
        v->hide();
    } catch (...) {
        v->hide();
    }
}

// Makes the chapter of this page the current one. A trail is one string of pages joined by "; ",
// with the chapter's first page in front; a page found in no trail of this screen starts a new
// one.
void THtmlFrame::NoteChapterStart(const std::string& page) {
    const int vi = CurrentViewerIndex();
    if (vi < 0) return;
    auto& trails = trails_[static_cast<std::size_t>(vi)];
    for (std::size_t i = 0; i < trails.size(); ++i)
        if (trails[i].find(page) != std::string::npos) {
            chapterIndex_ = static_cast<int>(i);
            return;
        }
    trails.push_back(page);
    chapterIndex_ = static_cast<int>(trails.size()) - 1;
}

void THtmlFrame::HistoryChange(TFrameViewer* sender) {
    if (!sender) return;
    try {
        const std::string file = sender->CurrentFile();
        const int vi = CurrentViewerIndex();
        // Trails are followed only once NoteChapterStart has begun one for this screen.
        if (vi >= 0 && !trails_[static_cast<std::size_t>(vi)].empty()) {
            auto& trails = trails_[static_cast<std::size_t>(vi)];
            bool found = false;
            for (std::size_t i = 0; i < trails.size(); ++i)
                if (trails[i].find(file) != std::string::npos) {
                    chapterIndex_ = static_cast<int>(i);
                    found = true;
                    break;
                }
            // A page in no trail was reached from the chapter being read, so it joins that trail:
            // "a.htm" becomes "a.htm; b.htm". The range test is needed because chapterIndex_ is
            // shared by the screens, whose trail lists differ in length.
            if (!found && chapterIndex_ >= 0 && chapterIndex_ < static_cast<int>(trails.size()))
                trails[static_cast<std::size_t>(chapterIndex_)] += "; " + LowerCase1251(file);
        }
        if (host_->HasExtractor()) host_->UpdateListingFlag(file);
        host_->SetFontFolder(file);
        // Text 1 names the page the reader sees: a hidden viewer preloading a page of another
        // screen leaves it alone, and a screen switch shows the title of that screen's page.
        if (sender == CurrentViewer()) {
            ShowTitle(sender);
            qCDebug(lcPane) << "pane shows" << FromCp1251(file);  // for authors: the page the reader sees
        }
        host_->RefreshHistoryControls();
        host_->SyncToPage("fromhistory");
    } catch (...) {
    }
}

void THtmlFrame::GoBack(TDynamicSwthOneArray& singles, TDynamicSwthGrpArray& groups) { StepHistory(false, singles, groups); }

void THtmlFrame::GoForward(TDynamicSwthOneArray& singles, TDynamicSwthGrpArray& groups) { StepHistory(true, singles, groups); }

// Moves one step through the history and then presses the skin's switches that belong to the
// chapter arrived at, so the buttons match the page. With nowhere to go it beeps.
void THtmlFrame::StepHistory(bool forward, const TDynamicSwthOneArray& singles, const TDynamicSwthGrpArray& groups) {
    TFrameViewer* v = CurrentViewer();
    if (!v) return;
    if (!(forward ? v->FwdButtonEnabled() : v->BackButtonEnabled())) {
        host_->Beep();
        return;
    }
    const std::string before = v->CurrentFile();
    if (forward)
        v->GoFwd();
    else
        v->GoBack();
    // A step that stays in the same file has not changed the chapter, so no switch is pressed.
    if (v->CurrentFile() == before) return;
    const int vi = CurrentViewerIndex();
    const auto& trails = trails_[static_cast<std::size_t>(vi)];
    if (chapterIndex_ < 0 || chapterIndex_ >= static_cast<int>(trails.size())) return;
    const std::string key = pane::ChapterKey(trails[static_cast<std::size_t>(chapterIndex_)]);
    // An empty key is in every command: it would press every switch of the screen.
    if (key.empty()) return;
    // Pressing changes the switches' states: the points are taken first.
    std::vector<QPoint> presses;
    // A single switch has two commands, and the one compared is the one its next press will run:
    // goup when it is on, godown when it is off. The added pixel puts the point just inside the
    // switch's corner.
    for (const auto& s : singles)
        if ((s.state ? s.goup : s.godown).find(key) != std::string::npos) presses.push_back(QPoint(s.vx + 1, s.vy + 1));
    for (const auto& g : groups)
        if (g.go.find(key) != std::string::npos) presses.push_back(QPoint(g.vx + 1, g.vy + 1));
    for (const QPoint& p : presses) host_->SkinMouseDown(Qt::LeftButton, Qt::ShiftModifier, p.x(), p.y());
}

// Opens a page in the shown viewer and does nothing when it is hidden or missing. A new page is
// marked as visited before the load; one already in the history is jumped to and scrolled to its
// top.
void THtmlFrame::NavigateTo(const std::string& page) {
    TFrameViewer* v = CurrentViewer();
    if (!Shown(v)) return;
    const int at = FindInHistory(v, page);
    try {
        if (at < 0) {
            v->AddVisitedLink(page);
            v->CheckVisitedLinks();
            v->LoadFromFile(page);
        } else {
            v->SetHistoryIndex(at);
            v->SetVScrollBarPosition(0);
        }
    } catch (...) {
    }
}

void THtmlFrame::GoToHistoryIndex(int index) {
    if (TFrameViewer* v = CurrentViewer()) v->SetHistoryIndex(index);
}

// The flag is kept for each viewer, so an archive listing on one screen does not change how links
// behave on another.
bool THtmlFrame::IsArchiveListing() const {
    const int vi = CurrentViewerIndex();
    return vi >= 0 && archiveListing_[static_cast<std::size_t>(vi)];
}

void THtmlFrame::SetArchiveListing(bool listing) {
    const int vi = CurrentViewerIndex();
    if (vi >= 0) archiveListing_[static_cast<std::size_t>(vi)] = listing;
}

void THtmlFrame::FillPanel() {
    TFrameViewer* v = CurrentViewer();
    if (Shown(v)) SetFilling(v, true);
}

void THtmlFrame::RestorePaneBounds() {
    TFrameViewer* v = CurrentViewer();
    if (!Shown(v) || currentEntry_ < 0) return;
    // Undocked before Place, which would dock a filling viewer again and lose the pane's
    // rectangle.
    SetFilling(v, false);
    Place(v, currentEntry_);
    // On the reading screen the viewer shares the panel with the trees, as when the screen was
    // shown: its bare rectangle would cover their column.
    if (paneScreens_.at(static_cast<std::size_t>(currentEntry_)) == 1 && host_->BackgroundPanel()) SetFilling(v, true);
}

void THtmlFrame::SelectAllText() {
    TFrameViewer* v = CurrentViewer();
    if (Shown(v) && v->ActiveViewer()) v->ActiveViewer()->SelectAll();
}

std::vector<std::string> THtmlFrame::CurrentHistory() const {
    TFrameViewer* v = CurrentViewer();
    return v ? v->History() : std::vector<std::string>{};
}

QStringList THtmlFrame::CurrentTitles() const {
    TFrameViewer* v = CurrentViewer();
    return v ? v->TitleHistory() : QStringList{};
}

// Without a viewer the answer is -1, an index no entry has, and it goes with the empty lists from
// CurrentHistory and CurrentTitles.
int THtmlFrame::CurrentHistoryIndex() const {
    TFrameViewer* v = CurrentViewer();
    return v ? v->HistoryIndex() : -1;
}

std::string THtmlFrame::CurrentFile() const {
    TFrameViewer* v = CurrentViewer();
    return v ? v->CurrentFile() : std::string{};
}

QString THtmlFrame::CurrentTitle() const {
    TFrameViewer* v = CurrentViewer();
    return v ? v->DocumentTitle() : QString{};
}

int THtmlFrame::ScrollPosition() const {
    TFrameViewer* v = CurrentViewer();
    return v ? v->VScrollBarPosition() : 0;
}

void THtmlFrame::SetScrollPosition(int y) {
    if (TFrameViewer* v = CurrentViewer()) v->SetVScrollBarPosition(y);
}

// The viewer may sit inside the background panel, so its corner is mapped to the main window;
// pos() alone would be relative to the panel. A hidden viewer gives an empty rectangle.
QRect THtmlFrame::CurrentPaneRect() const {
    TFrameViewer* v = CurrentViewer();
    if (!Shown(v)) return {};
    QWidget* window = host_->MainWindow();
    const QPoint at = window ? v->mapTo(window, QPoint(0, 0)) : v->pos();
    return QRect(at, v->size());
}

void THtmlFrame::ScrollToTop() {
    if (TFrameViewer* v = CurrentViewer()) v->SetVScrollBarPosition(0);
}

// ---- copies and printing --------------------------------------------------------------------

void THtmlFrame::SavePageCopy() {
    // Copies the current page and then the files of the folder beside it, named like the page with
    // ".files" for its extension. The status line reports success only if everything attempted was
    // written.
    TFrameViewer* v = CurrentViewer();
    if (!Shown(v) || !host_->HasPathBoxes()) return;
    const std::string file = v->CurrentFile();
    if (file.empty()) return;
    std::string dest = host_->DestinationFolder();
    std::string name = pane::FileNameOf(file);
    bool copied = false;
    if (dest.empty()) {
        // No path box on this screen: the reader says where the copy goes.
        const QString chosen = host_->AskSaveName(lastCopyFolder, FromCp1251(name),
                                                  QStringLiteral("Страницы (*.htm *.html);;Все файлы (*.*)"));
        if (chosen.isEmpty()) return;
        const std::filesystem::path out(chosen.toStdString());
        lastCopyFolder = QString::fromStdString(out.parent_path().string());
        // The companion files below go to the same folder the reader chose for the page. They keep
        // their own names even when the page was given another one.
        dest = ToCp1251(lastCopyFolder) + "/";
        copied = pane::CopyToNativeFile(file, out);
    } else {
        copied = pane::CopyIntoFolder(file, dest, name);
    }
    // The last dot starts an extension only when it lies after the last separator. "d:\b\page.htm"
    // gives "d:\b\page", but "c:\my.book\page" has its dot in the folder name and stays whole.
    const auto dot = file.find_last_of('.');
    const auto sep = file.find_last_of("\\/");
    const std::string base = dot == std::string::npos || (sep != std::string::npos && dot < sep) ? file : file.substr(0, dot);
    const std::string companion = base + ".files";
    const auto native = bookpath::ToNative(companion);
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing, and a page without
    // a companion folder is simply done.
    if (copied && native && std::filesystem::is_directory(*native, ec)) {
        TDynamicStringArray masks{"*.*"};
        const std::string folder = pane::FolderPartOf(file);
        const std::string lowerFolder = LowerCase1251(folder);
        for (const std::string& f : ListFiles(companion + "\\", masks, true, false)) {
            // The relative path is the file's path without the page's folder; anything else stays.
            if (LowerCase1251(f.substr(0, folder.size())) != lowerFolder) continue;
            // The copy stands on the left of the && so it runs even after an earlier failure. One
            // file that fails makes the result false without stopping the rest.
            copied = pane::CopyIntoFolder(f, dest, f.substr(folder.size())) && copied;
        }
    }
    // A copy that could not be written is never reported as made.
    host_->ShowStatus(copied ? QStringLiteral("Файл скопирован") : QStringLiteral("Файл не скопирован"));
}

// Used by the screens' own viewers. The temporary viewer in PrintPage calls DrawPageNumber
// directly, since this check looks at the current screen's viewer and not at the one being
// printed.
void THtmlFrame::PrintHeader(QPainter* canvas, int page, int pageWidth) {
    TFrameViewer* v = CurrentViewer();
    if (!v || !v->ActiveViewer()) return;
    DrawPageNumber(canvas, page, pageWidth);
}

// With a file name, prints that file through a temporary viewer and leaves the reader's page and
// history alone; without one, prints the page on the current screen.
void THtmlFrame::PrintPage(const std::string& file) {
    if (viewers_.empty()) return;
    try {
        if (!file.empty()) {
            auto* pv = new TFrameViewer(host_->MainWindow());
            // Deletes the viewer at the end of this block although it has a parent, so the preview
            // must be finished with it when ShowPrintPreview returns.
            std::unique_ptr<TFrameViewer> owner(pv);
            pv->hide();
            pv->setGeometry(0, 0, 0, 0);
            pv->SetHistoryMaxCount(0);
            pv->ImageCacheCount = 0;
            pv->SetOptions(html::fvNoLinkUnderline);
            pv->Settings().ViewImages = true;
            pv->SetContentSource(html::StoreContentSource());
            pv->OnPrintHeader = DrawPageNumber;
            try {
                pv->LoadFromFile(file);
                if (pv->ActiveViewer()) host_->ShowPrintPreview(*pv, printAsPicture_, QSize(printWidth_, printHeight_));
            } catch (...) {
            }
            // The inner catch ends above, so the flag is reset after a failed load as well.
            printAsPicture_ = false;
            return;
        }
        TFrameViewer* v = CurrentViewer();
        if (!v || !v->ActiveViewer()) return;
        // A picture opened as a page is previewed as a picture, with the size of the last picture
        // passed along.
        printAsPicture_ = IsPictureExtension(html::ExtensionOf(v->CurrentFile()));
        host_->ShowPrintPreview(*v, printAsPicture_, html::LastPictureSize());
    } catch (...) {
    }
}

// Offers the fonts now in use and changes nothing when the dialog is cancelled. The choice goes to
// the viewers of all screens and is kept in fonts_; the destructor writes it to the settings.
void THtmlFrame::ChooseFont() {
    TFrameViewer* v = CurrentViewer();
    if (!v) return;
    const auto& vs = v->Settings();
    const TPaneFonts current{vs.DefFontName, vs.DefFontColor, vs.DefFontSize, vs.DefHotSpotColor, vs.DefBackground};
    const auto chosen = host_->RunFontDialog(current);
    if (!chosen) return;
    fonts_ = *chosen;
    for (auto& each : viewers_)
        if (each) ApplyFonts(each);
    v->ApplySettings();  // the shown page again, in the new presentation
}

// ---- chapters -------------------------------------------------------------------------------

void THtmlFrame::NextChapter() { WalkChapter(1); }
void THtmlFrame::PrevChapter() { WalkChapter(-1); }

// Selects and opens the next tree item, in the direction of step, that leads to a different page.
// Pages "a", "a", "", "b" with the first selected go to "b": the second repeats the page and the
// third has none. At the end of the tree the selected item is opened again, and with no valid
// selection the first item is.
void THtmlFrame::WalkChapter(int step) {
    THtmlFrameTree* tree = host_->ActiveTree();
    if (!tree || tree->ItemCount() <= 0) return;
    const int count = tree->ItemCount();
    const int selected = tree->SelectedItem();
    int current = 0;
    if (selected >= 0 && selected < count) {
        current = selected;
        // Trims blanks and control characters at both ends. The cast to unsigned matters: Cyrillic
        // bytes lie above 127 and, as negative chars, would count as blanks.
        auto trimmed = [](std::string s) {
            std::size_t b = 0, e = s.size();
            while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
            while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
            return s.substr(b, e - b);
        };
        const std::string ref = trimmed(tree->ItemPage(selected));
        for (int i = selected + step; i >= 0 && i < count; i += step) {
            const std::string page = trimmed(tree->ItemPage(i));
            if (!page.empty() && page != ref) {
                current = i;
                break;
            }
        }
    }
    tree->SelectItem(current);
    tree->OpenSelectedPage();
}

// ---- links ----------------------------------------------------------------------------------

void THtmlFrame::HotSpotTargetCovered(TFrameViewer* sender, const std::string& target, const std::string& link) {
    // Builds the status bar text for the link under the pointer, depending on its scheme.
    if (!host_->HasStatusBar() || !sender) return;
    QString text;
    std::string scheme, rest = link;
    // "copy:demo.zip" splits into the scheme "copy" and the rest "demo.zip"; a link without a
    // scheme stays whole in rest.
    if (html::HasScheme(link)) {
        const auto colon = link.find(':');
        scheme = AsciiLower(link.substr(0, colon));
        rest = link.substr(colon + 1);
    }
    // A bare anchor points into the page being read, so it is put after that page's name and not
    // expanded as a path.
    if (!link.empty() && link[0] == '#') {
        text = FromCp1251(sender->CurrentFile()) + QString::fromUtf8(link.c_str());
    } else if (scheme.empty() || scheme == "file") {
        text = FromCp1251(sender->HTMLExpandFilename(scheme.empty() ? link : rest));
    } else if (scheme == "copy") {
        const QString expanded = FromCp1251(sender->HTMLExpandFilename(rest));
        if (host_->HasPathBoxes())
            text = QStringLiteral("Копирование файла \"") + expanded + QStringLiteral("\" в каталог \"") +
                   FromCp1251(host_->DestinationFolder()) + QStringLiteral("\"");
        else
            text = expanded;
    } else {
        text = QString::fromUtf8(link.c_str());
    }
    // An empty link clears the text left by the link before it, and an archive listing shows no
    // addresses.
    if (link.empty() || IsArchiveListing())
        host_->SetStatusBarText(QString());
    else if (!target.empty())
        host_->SetStatusBarText(QStringLiteral("Url: ") + text + QStringLiteral("  Target: ") + QString::fromUtf8(target.c_str()));
    else
        host_->SetStatusBarText(text);
}

// Claims the click first, so it stays claimed whatever the caller finds afterwards, then has the
// page's links checked against the visited list that now holds this one.
void THtmlFrame::MarkVisited(TFrameViewer* viewer, const std::string& full, bool& handled) {
    handled = true;
    viewer->AddVisitedLink(full);
    viewer->CheckVisitedLinks();
}

// Decides who follows a link; the first test that matches wins, so the order matters. Web and mail
// links come before the target, then the printing and copying commands, then files the pane cannot
// show. An anchor, or a viewable page outside an archive listing, leaves handled as it came, and
// the viewer follows it.
void THtmlFrame::HotSpotTargetClick(TFrameViewer* sender, const std::string& target, const std::string& link, bool& handled) {
    if (!sender) return;
    const std::string full = LowerCase1251(sender->HTMLExpandFilename(link));
    const std::string ext = html::ExtensionOf(full);
    const std::string lowerLink = AsciiLower(link);
    const bool anchor = !link.empty() && link[0] == '#';

    if (lowerLink.find("http:") != std::string::npos || lowerLink.find("https:") != std::string::npos ||
        lowerLink.find("mailto:") != std::string::npos) {
        MarkVisited(sender, full, handled);
        // Only what is a web or mail address goes to the system's handler: a local file or a
        // program named in a link that merely contains "http:" is not opened.
        const QUrl url(QString::fromUtf8(link.c_str()));
        if (SystemShell* shell = host_->Shell(); shell && IsSystemLink(url) && !shell->OpenUrl(url))
            host_->ShowStatus(QStringLiteral("Не удалось открыть ссылку"));
        return;
    }
    // Pictures and pages for a separate window; a web link with this target went to the
    // system's handler above, like every web link.
    if (AsciiLower(target) == "_blank") {
        MarkVisited(sender, full, handled);
        // The fragment names a place inside the file, so it is cut off for the existence test. A
        // missing file opens no window, yet the click stays handled.
        if (ContentExists(html::StripFragment(full))) PictureLink(full);
        return;
    }
    if (lowerLink.find("printhtml:") != std::string::npos) {
        handled = true;
        // The command word is cut out first, so that the file name alone is expanded against the
        // current page. That file, not the whole link, is marked as visited.
        const std::string file = sender->HTMLExpandFilename(RemoveFirst(link, "printhtml:"));
        sender->AddVisitedLink(file);
        sender->CheckVisitedLinks();
        PrintPage(file);
        return;
    }
    if (lowerLink.find("copy:") != std::string::npos) {
        MarkVisited(sender, full, handled);
        // Five is the length of "copy:"; a link with nothing after it gives an empty name.
        const std::string file = LowerCase1251(sender->HTMLExpandFilename(link.size() > 5 ? link.substr(5) : std::string()));
        if (!host_->HasPathBoxes()) return;
        const bool copied = pane::CopyIntoFolder(file, host_->DestinationFolder(), pane::FileNameOf(file));
        host_->ShowStatus(copied ? QStringLiteral("Файл скопирован") : QStringLiteral("Файл не скопирован"));
        return;
    }
    // This cannot be caught by the "copy:" test above, because the colon there has to follow
    // "copy" directly.
    if (lowerLink.find("copylist:") != std::string::npos) {
        MarkVisited(sender, full, handled);
        CopyList(link.size() > 9 ? link.substr(9) : std::string());
        return;
    }
    const bool listing = IsArchiveListing();
    // A page named in the listing may still be inside the archive, so the host extracts it before
    // the tests below decide how to open it.
    if (listing && !ContentExists(full) && !anchor && host_->HasExtractor()) host_->ExtractArchive(false, true);
    // Anchors are left out because they stay in the current page, whatever extension the expanded
    // name has.
    if (!anchor && !pane::IsViewableExtension(ext)) {
        MarkVisited(sender, full, handled);
        OpenOutside(sender, full, ext);
        return;
    }
    if (listing && pane::FileNameOf(full).find("as_") == std::string::npos && !anchor) {
        NavigateTo(full);
        handled = true;
    }
}

// Hands a file the pane cannot show to whatever fits its extension: a save dialog for zip, the
// archive viewer for rar, the sound player for wav, and the system for the rest. Outside a listing
// the path is first moved to the program's drive; pages in a listing keep theirs.
void THtmlFrame::OpenOutside(TFrameViewer* viewer, std::string full, const std::string& ext) {
    if (!IsArchiveListing()) full = pane::ReplaceDrive(full, host_->ProgramDrive());
    if (ext == ".zip") {
        const QString chosen = host_->AskSaveName(lastZipFolder, FromCp1251(pane::FileNameOf(full)),
                                                     QStringLiteral("Zip файлы (*.zip);;Все файлы (*.*)"));
        if (chosen.isEmpty()) return;
        const std::filesystem::path out(chosen.toStdString());
        // Remembered before the copy, so the next dialog starts in this folder even if the copy
        // fails.
        lastZipFolder = QString::fromStdString(out.parent_path().string());
        pane::CopyToNativeFile(full, out);
        return;
    }
    if (ext == ".rar") {
        host_->OpenArchive(full, viewer->CurrentFile());
        return;
    }
    if (ext == ".wav") {
        host_->PlayInterruptingSound(full);
        return;
    }
    SystemShell* shell = host_->Shell();
    const auto native = bookpath::ToNative(full);
    if (!shell || !native) return;
    const QString file = QString::fromStdString(native->string());
    const QString folder = QString::fromStdString(native->parent_path().string());
    // Set before the launch, so relative names resolve in the file's own folder.
    shell->SetCurrentFolder(folder);
    // What the system could not open or start is said, not passed over.
    if (ext == ".exe" || ext == ".com") {
        if (!shell->StartProgram(file, {}, folder)) host_->ShowStatus(QStringLiteral("Не удалось запустить программу"));
    } else if (!shell->OpenFile(file)) {
        host_->ShowStatus(QStringLiteral("Не удалось открыть файл"));
    }
}

// Asks the picture windows already running whether one of them has this picture and brings that
// window forward. Without a bus, a window of our own or a positive answer, a new copy of the
// program is started with the file.
void THtmlFrame::PictureLink(const std::string& full) {
    InstanceBus* bus = host_->Bus();
    const auto own = host_->OwnWindow();
    if (bus && own) {
        InstanceRecord query;
        query.kind = InstanceRecord::kPictureQuery;
        query.count = 1;
        query.text[0] = full;
        for (const WindowInfo& w : bus->ListWindows()) {
            if (!w.visible || !CaptionMatches(w.caption, QString::fromUtf8(kPictureWindowCaption))) continue;
            // Cleared before each question, or the answer of the window asked before would be
            // taken for this one's.
            host_->ClearPictureReply();
            bus->SendRecord(w.handle, *own, query);
            for (int i = 0; i < 10 && !host_->PictureReplyReceived(); ++i) {
                // The reply comes in through the event loop, so sleeping alone would never see it.
                // Ten rounds of up to 50 ms of events and 50 ms of sleep allow a window about a
                // second at most.
                RunNestedLoop([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
                if (!host_->PictureReplyReceived()) QThread::msleep(50);
            }
            if (host_->PictureReplyReceived() && host_->PictureReplyPositive()) {
                bus->RestoreAndActivate(w.handle);
                return;
            }
        }
    }
    if (SystemShell* shell = host_->Shell()) shell->StartSelf({FromCp1251(full)});
}

// Puts the current text of the page's combo box with this name on the clipboard, ignoring case.
// The loop does not stop at the first match: if several boxes share the name, the last one's text
// remains.
void THtmlFrame::CopyList(const std::string& name) {
    TFrameViewer* v = CurrentViewer();
    if (!v || !v->ActiveViewer()) return;
    const QString wanted = QString::fromUtf8(name.c_str());
    for (const auto& c : v->ActiveViewer()->FormControlList()) {
        if (c.name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        if (auto* combo = qobject_cast<QComboBox*>(c.widget)) {
            QGuiApplication::clipboard()->setText(combo->currentText());
            host_->ShowStatus(QStringLiteral("Серийный номер скопирован"));
        }
    }
}

// ---- keys, pointer and the image hint -------------------------------------------------------

void THtmlFrame::KeyDown(THTMLViewer* viewer, QKeyEvent* e) {
    // Ctrl+C and Ctrl+Insert are the document viewer's own copy keys.
    if (e && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) host_->FindFieldsEnter();
    // The keyboard's right click: the menu key, or Shift+F10, opens the page's context menu
    // under the marked link or the caret, its first item marked for the keys that follow.
    const Qt::KeyboardModifiers mods = e ? e->modifiers() & ~Qt::KeypadModifier : Qt::NoModifier;
    // Other keys leave here without being accepted. The keypad flag was masked out above so that
    // it does not spoil the exact comparison of modifiers.
    if (!e || !viewer || !((e->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
                           (e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)))
        return;
    const int link = viewer->FocusedLink();
    const int at = link >= 0 && link < static_cast<int>(viewer->Links().size())
                       ? viewer->Links()[static_cast<std::size_t>(link)].start
                       : viewer->SelStart();
    const QRect r = viewer->CharacterRect(at);
    const QRect seen = viewer->viewport()->rect();
    // A link or caret scrolled out of sight, or without a rectangle, would put the menu outside
    // the page, so the corner of the visible area is used instead.
    const QPoint local = !r.isNull() && seen.contains(r.bottomLeft()) ? r.bottomLeft() : seen.topLeft();
    host_->HideAllPopups();
    host_->ShowPopup(kPopupContextHtml, viewer->viewport()->mapToGlobal(local));
    // Sent after the popup is open, since it is the popup that has to receive the key.
    host_->PopupKey(Qt::Key_Home);
    e->accept();
}

namespace {

// The events come from a document viewer inside the frame viewer, so the parents are climbed until
// the frame is found; null if there is none.
TFrameViewer* FrameOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* f = qobject_cast<TFrameViewer*>(p)) return f;
    return nullptr;
}

}  // namespace

// Only starts the hint timer; showing the hint and remembering its picture are left to
// HintTimerTick. A picture whose hint has timed out is still held in hintImage_, so moving within
// it does not start the hint again until the pointer has left it.
void THtmlFrame::MouseMove(THTMLViewer* viewer, QMouseEvent* e) {
    try {
        TFrameViewer* frame = FrameOf(viewer);
        if (frame && e) {
            // The event's own position is relative to the document viewer, so the global one is
            // mapped into the frame.
            const TObjectInfo obj = frame->ObjectAtPoint(frame->mapFromGlobal(e->globalPosition().toPoint()));
            // Only pictures carry hints: text or a form control under the pointer counts as nothing.
            if (obj.kind != TObjectInfo::Image)
                hintImage_ = nullptr;
            else if (obj.id != hintImage_ && !hintTimer_.isActive() && !obj.alt.isEmpty()) {
                hintTicks_ = 0;
                hintTimer_.start();
            }
        }
    } catch (...) {
    }
    host_->SkinMouseMove(-1, -1);
}

// Any press closes open menus first; the context menu then opens only when the right button is
// down alone.
void THtmlFrame::MouseDown(THTMLViewer*, QMouseEvent* e) {
    host_->HideAllPopups();
    if (e && e->button() == Qt::RightButton && e->buttons() == Qt::RightButton)
        host_->ShowPopup(-5, e->globalPosition().toPoint());
}

// Leaves hintImage_ as it is, which is what keeps a timed-out hint from coming straight back.
void THtmlFrame::HideHint() {
    hintTimer_.stop();
    if (hintWindow_) hintWindow_->hide();
    hintShown_ = false;
}

// Follows the pointer while the timer runs. The hint appears on the second tick, 400 ms after the
// start, and goes on tick 21, at about 4.2 seconds. The pointer is read afresh each time, so
// leaving the picture is noticed even when no move event arrives.
void THtmlFrame::HintTimerTick() {
    ++hintTicks_;
    TFrameViewer* v = CurrentViewer();
    const TObjectInfo obj = v ? v->ObjectAtPoint(v->mapFromGlobal(QCursor::pos())) : TObjectInfo{};
    // The pointer off the picture: the hint goes.
    if (obj.kind != TObjectInfo::Image) {
        hintImage_ = nullptr;
        HideHint();
        return;
    }
    if (hintTicks_ >= 21) {
        HideHint();
        return;
    }
    // Too early, or the hint for this picture is already up. A different picture passes this test
    // and gets its own text.
    if (hintTicks_ < 2 || (hintShown_ && obj.id == hintImage_)) return;
    if (obj.alt.isEmpty()) {
        HideHint();
        return;
    }
    // Made at its first showing: its style sheet brings Qt's style sheet machinery, which a
    // reader who never points at a picture with a hint does not need.
    if (!hintWindow_) {
        hintWindow_ = new QLabel(nullptr, Qt::ToolTip);
        hintWindow_->setObjectName(QStringLiteral("PaneHint"));
        hintWindow_->setWordWrap(true);
        hintWindow_->setStyleSheet(
            QStringLiteral("QLabel { background-color: #FFFFE1; color: black; border: 1px solid black; padding: 1px; }"));
    }
    hintWindow_->setText(obj.alt);
    // Measures the text wrapped at 300 pixels with ample height; the 8 and 6 pixels added below
    // leave room for the border and padding.
    const QRect need = hintWindow_->fontMetrics().boundingRect(QRect(0, 0, 300, 10000), Qt::TextWordWrap, obj.alt);
    hintWindow_->resize(need.width() + 8, need.height() + 6);
    // Placed below the pointer so that the window does not cover the spot being pointed at.
    hintWindow_->move(QCursor::pos() + QPoint(0, 18));
    SetTransientParent(hintWindow_, v);  // a Wayland compositor places it relative to the page's window
    hintWindow_->show();
    hintShown_ = true;
    if (obj.id != hintImage_) {
        hintImage_ = obj.id;
        // A new picture restarts the showing time at tick 2 instead of inheriting what was left.
        // Moving to another one at tick 10 gives its hint 19 more ticks, about 3.8 seconds.
        hintTicks_ = 2;
    }
}

}  // namespace eb
