/*
 * Gives the pane tests the two objects a pane talks to, a host and a tree of pages, plus helpers
 * that describe a pane and click inside its document. A test sets the public fields of TestHost,
 * hands its address to the pane, acts, and then reads the fields again: overrides that ask return
 * a field, and overrides that notify append to a list, raise a counter or store the value.
 * ElementPoint turns a selector into a viewport point, and ClickElement sends a mouse click there.
 */
#pragma once
// A host for the HTML pane in tests: a real main window widget, a settable current screen, and a
// record of every call the pane makes to the owners beside it.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <litehtml.h>

#include <memory>
#include <string>
#include <vector>

#include "content/pane/HtmlFrame.h"
#include "content/pane/HtmlFrameHost.h"
#include "html/frameviewer.h"
#include "html/htmlengine.h"
#include "html/htmlprint.h"
#include "platform/fake/fake_settings.h"
#include "platform/fake/fake_shell.h"

namespace eb::panetest {

// Filled by SkinMouseDown as {x, y, m}, so the field order matters. The mouse button is not kept.
struct Press {
    int x, y;
    Qt::KeyboardModifiers mods;
};

// SelectItem only moves the selection. OpenSelectedPage loads nothing, it just notes the request.
class TestTree : public THtmlFrameTree {
public:
    std::vector<std::string> pages;
    int selected = -1;
    std::vector<int> opened;
    int ItemCount() const override { return static_cast<int>(pages.size()); }
    int SelectedItem() const override { return selected; }
    // A bad index throws std::out_of_range instead of returning an empty page. A negative one does
    // too, because the cast turns -1 into the largest size_t.
    std::string ItemPage(int i) const override { return pages.at(static_cast<std::size_t>(i)); }
    void SelectItem(int i) override { selected = i; }
    // Stores the selection as it stands at the call, so a SelectItem that comes later does not
    // change an entry already made.
    void OpenSelectedPage() override { opened.push_back(selected); }
};

// Panel, settings, tree and bus are plain pointers that the test owns. They start as null and are
// returned as they are, so a test sets only those it needs. The window and the shell are members,
// which means the host must outlive any pane using it.
class TestHost : public THtmlFrameHost {
public:
    // The window is really shown, so a QApplication must exist before a TestHost is made.
    TestHost() {
        window.resize(800, 600);
        window.show();
    }
    QWidget* MainWindow() override { return &window; }
    QWidget* BackgroundPanel() override { return panel; }
    int CurrentScreen() const override { return screen; }
    std::string ProgramFolder() const override { return "d:\\run\\"; }
    std::string ProgramDrive() const override { return drive; }
    SettingsStore* Settings() override { return settings; }
    SystemShell* Shell() override { return &shell; }
    void SkinMouseDown(Qt::MouseButton, Qt::KeyboardModifiers m, int x, int y) override { presses.push_back({x, y, m}); }
    void SkinMouseMove(int x, int y) override { moves.push_back(QPoint(x, y)); }
    void Beep() override { ++beeps; }
    bool HasTextMessages() const override { return textMessages; }
    // The number goes first in the stored pair, the reverse of the parameter order.
    void SetTextMsg(const QString& t, int n) override { texts.push_back({n, t}); }
    void ShowStatus(const QString& s) override { statuses.push_back(s); }
    bool HasStatusBar() const override { return statusBar; }
    void SetStatusBarText(const QString& t) override { statusText = t; }
    void RefreshHistoryControls() override { ++refreshes; }
    void SyncToPage(const std::string& origin) override { syncs.push_back(origin); }
    THtmlFrameTree* ActiveTree() override { return tree; }
    bool HasExtractor() const override { return extractor; }
    void UpdateListingFlag(const std::string& f) override { listingUpdates.push_back(f); }
    // The request is recorded before onExtract runs, so a callback already finds its own call in
    // extractions. An empty onExtract is skipped, since calling an empty std::function throws.
    void ExtractArchive(bool ask, bool into) override {
        extractions.push_back({ask, into});
        if (onExtract) onExtract();
    }
    void OpenArchive(const std::string& a, const std::string& p) override { archives.push_back({a, p}); }
    bool HasPathBoxes() const override { return pathBoxes; }
    std::string DestinationFolder() const override { return destination; }
    void SetFontFolder(const std::string& f) override { fontFolders.push_back(f); }
    void PlayInterruptingSound(const std::string& f) override { sounds.push_back(f); }
    void HideAllPopups() override { ++popupHides; }
    void ShowPopup(int n, const QPoint& p) override { popups.push_back({n, p}); }
    void FindFieldsEnter() override { ++enters; }
    InstanceBus* Bus() override { return bus; }
    std::optional<WindowHandle> OwnWindow() override { return own; }
    // Clears both flags together, so an earlier positive answer cannot be read as the answer to a
    // new query.
    void ClearPictureReply() override { replyReceived = replyPositive = false; }
    bool PictureReplyReceived() const override { return replyReceived; }
    bool PictureReplyPositive() const override { return replyPositive; }
    // Keeps the fonts the dialog was opened with and answers at once with fontChoice, which is
    // nullopt until a test sets it.
    std::optional<TPaneFonts> RunFontDialog(const TPaneFonts& current) override {
        fontDialogOpenedWith = current;
        return fontChoice;
    }
    QString AskSaveName(const QString& folder, const QString& name, const QString& filter) override {
        saveAsked.push_back({folder, name, filter});
        return saveAnswer;
    }
    // The preview as the reader would use it: the viewer handed over, printed to a PDF file at a
    // printer's resolution with the viewer's own print header.
    void ShowPrintPreview(html::TFrameViewer& viewer, bool asPicture, QSize size) override {
        // Recorded before the early return, so a test that leaves pdf empty still sees the
        // request. In that case printedPages keeps its former value.
        printed.push_back({asPicture, size});
        if (pdf.isEmpty() || !viewer.ActiveViewer()) return;
        printedPages = html::PrintToPdf(*viewer.ActiveViewer(), pdf, 1.0, viewer.OnPrintHeader, printDpi);
    }

    int printDpi = 1200;  // the resolution of the printer the pages come out on
    QWidget window;
    QWidget* panel = nullptr;
    int screen = 0;
    std::string drive = "d:\\";
    SettingsStore* settings = nullptr;
    FakeSystemShell shell;
    std::vector<Press> presses;
    std::vector<QPoint> moves;
    int beeps = 0;
    bool textMessages = false;
    std::vector<std::pair<int, QString>> texts;
    QStringList statuses;
    bool statusBar = false;
    // A marker text, so that a test can tell a status bar text never set from one set to empty.
    QString statusText = QStringLiteral("(unset)");
    int refreshes = 0;
    std::vector<std::string> syncs;
    THtmlFrameTree* tree = nullptr;
    bool extractor = false;
    std::vector<std::string> listingUpdates;
    std::vector<std::pair<bool, bool>> extractions;
    // Runs inside ExtractArchive, which lets a test change files or state at the moment the pane
    // asks for extraction.
    std::function<void()> onExtract;
    std::vector<std::pair<std::string, std::string>> archives;
    bool pathBoxes = false;
    std::string destination;
    std::vector<std::string> fontFolders;
    std::vector<std::string> sounds;
    int popupHides = 0;
    std::vector<std::pair<int, QPoint>> popups;
    int enters = 0;
    InstanceBus* bus = nullptr;
    std::optional<WindowHandle> own;
    bool replyReceived = false, replyPositive = false;
    std::optional<TPaneFonts> fontDialogOpenedWith, fontChoice;
    struct SaveAsk {
        QString folder, name, filter;
    };
    std::vector<SaveAsk> saveAsked;
    QString saveAnswer;
    std::vector<std::pair<bool, QSize>> printed;
    QString pdf;
    int printedPages = 0;
};

// Builds a description from a position and a size. QRect(10, 20, 600, 300) gives vx 10, vy 20, vw
// 610 and vh 320.
inline RHTML Pane(int number, int screen, QRect r, std::string page) {
    RHTML h;
    h.vx = r.left();
    h.vy = r.top();
    // QRect::right() would be one less, left + width - 1, so the edges are added up here by hand.
    h.vw = r.left() + r.width();  // right and bottom edges, as the description writes them
    h.vh = r.top() + r.height();
    h.number = number;
    h.screen = screen;
    h.fn = std::move(page);
    return h;
}

// The point of an element of the viewer's active document, in that document's viewport.
inline QPoint ElementPoint(html::TFrameViewer* v, const char* selector) {
    html::THTMLViewer* doc = v->ActiveViewer();
    const auto el = doc->Document()->Doc()->root()->select_one(selector);
    // No match gives a point outside the viewport.
    if (!el) return QPoint(-1, -1);
    // Links are found by their one-word text (inline boxes have no rectangle of their own).
    std::string text;
    el->get_text(text);
    if (!text.empty()) {
        const QString word = QString::fromStdString(text).trimmed();
        // The first run with the same text wins, whichever element it belongs to, so a link under
        // test needs a word that occurs nowhere earlier in the page. Runs are placed in document
        // coordinates: a centre at y 450 with the page scrolled by 400 becomes y 50 in the
        // viewport.
        for (const auto& run : doc->Document()->Runs())
            if (run.text == word) return run.rect.center() - QPoint(0, doc->VScrollBarPosition());
    }
    // Reached when the element has no text or no single run equals its whole text.
    return html::ElementRect(el).center() - QPoint(0, doc->VScrollBarPosition());
}

// The point is worked out afresh for each click, so it follows any scrolling since the last one.
// Pending events are handled before returning, so the test can check the effects of the click
// straight away.
inline void ClickElement(html::TFrameViewer* v, const char* selector, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(v->ActiveViewer()->viewport(), button, {}, ElementPoint(v, selector));
    QApplication::processEvents();
}

}  // namespace eb::panetest
