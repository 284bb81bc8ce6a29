#pragma once
// THtmlFrame: the one object that shows the book's HTML pages. One frame-set viewer per screen
// that has panes, moved between the pane rectangles of its screen; chapter trails per viewer so
// that history steps can re-press the skin's switches; and the link handler that decides what a
// click does (pages to the viewer, web and mail links to the system, archives, sounds, programs,
// pictures for a separate window and the "printhtml:", "copy:", "copylist:" links here).
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QLabel>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "content/pane/HtmlFrameHost.h"
#include "describe/records.h"
#include "html/frameviewer.h"
#include "owners/Owners.h"
#include "store/arrays.h"


class QPainter;

namespace eb {

class THtmlFrame : public QObject, public IHtmlPane {
    Q_OBJECT
public:
    // Nothing is built for an empty list (the caller keeps no pane then); otherwise the pane
    // registers itself as the process's HTML pane until it is destroyed.
    THtmlFrame(const std::vector<RHTML>& records, THtmlFrameHost* host, QObject* parent = nullptr);
    ~THtmlFrame() override;  // writes the five font settings

    // Screen switch: the current screen's viewer shown, the previous screen's hidden.
    void ShowScreenPane() override;
    // Opens a page in the pane of that number (empty page: the pane's start page); a pane of
    // another screen gets the page preloaded into its hidden viewer.
    void OpenPage(int paneNumber, const std::string& page) override;
    void NoteChapterStart(const std::string& page) override;
    // History steps; a step to another file re-presses the switch of the chapter now shown.
    void GoBack(TDynamicSwthOneArray& singleSwitches, TDynamicSwthGrpArray& switchGroups) override;
    void GoForward(TDynamicSwthOneArray& singleSwitches, TDynamicSwthGrpArray& switchGroups) override;
    html::TFrameViewer* CurrentViewer() const override;
    void NavigateTo(const std::string& page) override;
    void GoToHistoryIndex(int index) override;
    bool IsArchiveListing() const override;
    void SetArchiveListing(bool listing) override;
    void FillPanel() override;
    void RestorePaneBounds() override;
    void SelectAllText() override;
    std::vector<std::string> CurrentHistory() const override;
    QStringList CurrentTitles() const override;
    int CurrentHistoryIndex() const override;
    std::string CurrentFile() const override;
    QString CurrentTitle() const override;
    int ScrollPosition() const override;
    void SetScrollPosition(int y) override;
    QRect CurrentPaneRect() const override;
    void SavePageCopy() override;
    // Print of a file (its own hidden viewer) or, with an empty name, of the current page.
    void PrintPage(const std::string& file) override;
    void ChooseFont() override;
    void ScrollToTop() override;
    void NextChapter() override;
    void PrevChapter() override;

    // Print requests from another copy: the stored picture is printed with this size.
    bool PrintAsPicture() const { return printAsPicture_; }
    void SetPrintAsPicture(bool v) { printAsPicture_ = v; }
    void SetPrintSize(int width, int height) {
        printWidth_ = width;
        printHeight_ = height;
    }

    // State for the owners beside the pane and for tests.
    const TPaneFonts& Fonts() const { return fonts_; }
    int ViewerCount() const { return static_cast<int>(viewers_.size()); }
    html::TFrameViewer* Viewer(int index) const { return viewers_.at(index); }
    const std::vector<int>& ViewerScreens() const { return viewerScreens_; }
    int CurrentEntry() const { return currentEntry_; }
    int ChapterIndex() const { return chapterIndex_; }
    const TDynamicStringArray& ChapterTrails(int viewer) const { return trails_.at(viewer); }
    static QString LastZipFolder();
    // The image hint.
    QTimer& HintTimer() { return hintTimer_; }
    int HintTicks() const { return hintTicks_; }
    bool HintShown() const { return hintShown_; }
    QLabel* HintWindow() const { return hintWindow_; }  // none until the first hint shows
    // One tick of the hint timer (the timer runs it every 200 ms).
    void HintTimerTick();

    // Handlers of the viewers' events (public so the standard window's status bar and tests can
    // drive them the way the viewers do).
    void HotSpotTargetCovered(html::TFrameViewer* sender, const std::string& target, const std::string& link);
    void HotSpotTargetClick(html::TFrameViewer* sender, const std::string& target, const std::string& link, bool& handled);
    void HistoryChange(html::TFrameViewer* sender);
    void PrintHeader(QPainter* canvas, int page, int pageWidth);

private:
    int ViewerIndexOfScreen(int screen) const;
    int CurrentViewerIndex() const;
    void Place(html::TFrameViewer* viewer, int entry);
    void LoadOrJump(html::TFrameViewer* viewer, const std::string& page);
    void StepHistory(bool forward, const TDynamicSwthOneArray& singles, const TDynamicSwthGrpArray& groups);
    void ReadSettings();
    void WriteSettings();
    void ApplyFonts(html::TFrameViewer* viewer) const;
    void MarkVisited(html::TFrameViewer* viewer, const std::string& full, bool& handled);
    void PictureLink(const std::string& full);
    void OpenOutside(html::TFrameViewer* viewer, std::string full, const std::string& ext);
    void CopyList(const std::string& name);
    void WalkChapter(int step);
    void KeyDown(html::THTMLViewer* viewer, QKeyEvent* e);
    void MouseMove(html::THTMLViewer* viewer, QMouseEvent* e);
    void MouseDown(html::THTMLViewer* viewer, QMouseEvent* e);
    void HideHint();
    void ShowTitle(html::TFrameViewer* viewer);
    QPoint PointerInViewer() const;

    THtmlFrameHost* host_;
    std::vector<QPointer<html::TFrameViewer>> viewers_;  // parented to the main window, owned here
    std::vector<int> viewerScreens_;
    int currentViewer_ = -1;
    int currentEntry_ = -1;
    std::vector<bool> archiveListing_;
    TPaneFonts fonts_;
    std::vector<QRect> paneRects_;  // left, top, right, bottom as the description writes them
    std::vector<int> paneNumbers_;
    std::vector<int> paneScreens_;
    int previousScreen_ = -1;
    QTimer hintTimer_;
    const void* hintImage_ = nullptr;
    int hintTicks_ = 0;
    bool hintShown_ = false;
    QPointer<QLabel> hintWindow_;
    std::vector<TDynamicStringArray> trails_;
    int chapterIndex_ = -1;
    TDynamicStringArray startPages_;
    bool printAsPicture_ = false;
    int printWidth_ = 0, printHeight_ = 0;
};

}  // namespace eb
