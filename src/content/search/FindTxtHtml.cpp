/*
 * Runs the text searches of a book from line edits laid over the main window or the skinned
 * dialog. A request enters through FindNext, which looks at two mode flags and goes to the
 * contents tree, the index or a page-by-page search. The page search and the fallback of the index
 * search share Walk, which steps position_ through the field's page list and handles events
 * between pages. idle_ is the stop signal of that walk, so it has to be false before a walk
 * begins. Hits of the index search are gathered in two parallel lists, files and titles, which go
 * to the dialog and are opened through OpenResult.
 */
#include "content/search/FindTxtHtml.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "content/index/IndexCommon.h"
#include "content/index/IndexMessages.h"
#include "content/index/MakeFindUsingIndex.h"
#include "content/search/PageScan.h"
#include "describe/values.h"
#include "html/frameviewer.h"
#include "platform/busy.h"
#include "platform/qtext.h"
#include "skin/StatusWidgets.h"
#include "store/stream.h"
#include "store/text1251.h"
#include "platform/nested_loop.h"

namespace eb {

namespace {

const QString& TextEnterWord() {
    static const QString t = QString::fromUtf8("Введите слово для поиска");
    return t;
}
const QString& TextNotFound() {
    static const QString t = QString::fromUtf8("Текст не найден");
    return t;
}

// Both kinds of slash separate folders: "c:\book\a.htm" and "c:/book/a.htm" both give "a.htm". A
// path without a slash comes back whole.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty prefix matches nothing, so an empty program folder yields no relative path in
// AddResultFromFilesIdx.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return !prefix.empty() && s.size() >= prefix.size() && SameText1251(s.substr(0, prefix.size()), prefix);
}

// An entry excludes a page when it occurs anywhere in the path: "old" drops both
// "c:\book\old\a.htm" and "c:\book\gold.htm". Empty entries are passed over, since an empty string
// is found in every path and would exclude all pages.
bool ExcludedByList(const std::string& page, const TDynamicStringArray& excluded) {
    const std::string lower = LowerCase1251(page);
    for (const std::string& e : excluded) {
        const std::string part = LowerCase1251(e);
        if (!part.empty() && lower.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TFindTxtHtml::TFindTxtHtml(const std::vector<RFindTxt>& records, RFindTxtSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    for (const RFindTxt& r : records) {
        RField f;
        f.frame = r.frame;
        f.excluded = r.nofiles;
        f.number = r.number;
        f.screen = r.screen;
        // vw and vh are the right and bottom edges, not sizes: vx 10 and vw 110 give a width of
        // 100. Reversed edges give 0 instead of a negative size.
        f.bounds = QRect(r.vx, r.vy, std::max(0, r.vw - r.vx), std::max(0, r.vh - r.vy));
        auto* edit = new QLineEdit(setup_.mainWindow);
        edit->setFrame(false);
        edit->hide();
        edit->setToolTip(FromCp1251(r.hint));
        QFont font = edit->font();
        // Qt accepts only pixel sizes above zero, hence the lower limit of 1. A field 20 pixels
        // high gets a 19 pixel font.
        font.setPixelSize(std::max(1, r.vh - r.vy - 1));
        edit->setFont(font);
        edit->setGeometry(f.bounds);
        edit->setMouseTracking(true);
        edit->installEventFilter(this);
        // A changed text is a new search, so the next request begins at the first page again.
        connect(edit, &QLineEdit::textChanged, this, [this] { ResetSearch(); });
        f.edit = edit;
        fields_.push_back(std::move(f));
    }
    Owners().pageSearch = this;
    AdoptDialog();
    ShowScreenFields();
    // The skinned dialog is made after the window, before its events run: the fields move onto
    // it as soon as they do.
    QTimer::singleShot(0, this, [this] { AdoptDialog(); });
}

// The edits are children of a window, not of this object, so they are deleted here. The Owners
// entry is cleared only while it still points to this object, so that a later search object stays
// registered.
TFindTxtHtml::~TFindTxtHtml() {
    if (Owners().pageSearch == this) Owners().pageSearch = nullptr;
    for (RField& f : fields_) delete f.edit.data();
}

// May be called as often as wanted: once the fields are on the dialog's window it returns at once.
// Several entry points call it first, because the dialog can appear or be replaced at a later
// time. The fields of a thesaurus window stay where they were made.
void TFindTxtHtml::AdoptDialog() {
    if (setup_.thesaurusWindow) return;
    ISkinnedDialog* d = Owners().dialog;
    QWidget* window = d ? d->DialogWindow() : nullptr;
    if (!window || window == dialogWindow_) return;
    dialogWindow_ = window;
    for (RField& f : fields_) {
        if (!f.edit) continue;
        // setParent hides a widget and moves it to the new parent's corner, so the state is noted
        // first and geometry and visibility are set again afterwards. isHidden is asked because
        // isVisible is also false for a field whose window is merely not shown yet.
        const bool shown = !f.edit->isHidden();
        f.edit->setParent(window);
        f.edit->setGeometry(f.bounds);
        f.edit->setVisible(shown);
    }
}

TFindTxtHtml::RField* TFindTxtHtml::FieldByNumber(int number) {
    for (RField& f : fields_)
        if (f.number == number) return &f;
    return nullptr;
}

const TFindTxtHtml::RField* TFindTxtHtml::FieldByNumber(int number) const {
    for (const RField& f : fields_)
        if (f.number == number) return &f;
    return nullptr;
}

QLineEdit* TFindTxtHtml::FieldEdit(int fieldNumber) const {
    const auto* f = FieldByNumber(fieldNumber);
    return f ? f->edit.data() : nullptr;
}

// An unknown number gives a shared empty list, so the reference is valid in that case too. For a
// known field it refers to the live list, which the next search may change.
const std::vector<std::string>& TFindTxtHtml::PageList(int fieldNumber) const {
    static const std::vector<std::string> none;
    const auto* f = FieldByNumber(fieldNumber);
    return f ? f->pages : none;
}

// Shows the fields of the current screen and hides those of the screen just left. Going from
// screen 1 to 2 shows the fields of 2, hides those of 1 and leaves those of 3 as they are.
void TFindTxtHtml::ShowScreenFields() {
    AdoptDialog();
    const int current = setup_.currentScreen ? setup_.currentScreen() : 0;
    for (RField& f : fields_) {
        if (!f.edit) continue;
        if (f.screen == current) {
            f.edit->setVisible(true);
            f.edit->raise();  // over the hit controls the screen's skin has just laid out
        } else if (previousScreen_ != current && f.screen == previousScreen_) f.edit->setVisible(false);
    }
    previousScreen_ = current;
}

void TFindTxtHtml::HideFields(bool hide) {
    AdoptDialog();
    const int current = setup_.currentScreen ? setup_.currentScreen() : 0;
    for (RField& f : fields_) {
        if (!f.edit || f.screen != current) continue;
        f.edit->setVisible(!hide);
        if (!hide) f.edit->raise();
        // Paints at once instead of waiting for the event loop.
        if (f.edit->isVisible() && f.edit->parentWidget()) f.edit->repaint();
    }
}

void TFindTxtHtml::SetSearchScope(bool all) {
    // position_ is an index into a page list built for the old scope, so lists and position are
    // dropped together. Setting the same scope again keeps both.
    if (all != scopeAll_) {
        for (RField& f : fields_) f.pages.clear();
        position_ = -1;
    }
    scopeAll_ = all;
    // Choosing a scope also returns to the page search, which is the mode with both flags off.
    indexMode_ = contentsMode_ = false;
}

void TFindTxtHtml::SetSearchMode(TSearchMode mode) {
    AdoptDialog();
    indexMode_ = mode == TSearchMode::Index;
    contentsMode_ = mode == TSearchMode::Contents;
}

// The flag does more than choose the caption: Walk tests it after each round of events and ends
// when it is true. Setting it is therefore how a running walk is stopped.
void TFindTxtHtml::SetSearchIdle(bool idle) {
    idle_ = idle;
    if (ISkinnedDialog* d = Owners().dialog)
        d->SetFindButtonCaption(idle ? QString::fromUtf8("Искать") : QString::fromUtf8("Остановить поиск"));
}

void TFindTxtHtml::ShowStatus(const QString& text) {
    if (TStatusLine* s = Owners().statusLine) s->ShowStatus(text);
}

void TFindTxtHtml::ClearStatus() {
    if (TStatusLine* s = Owners().statusLine) s->ClearStatus();
}

// Does nothing while IsBusy() holds. Otherwise position_ goes back to -1, which the searches raise
// to 0, the first page, and the "~ " attempt of the thesaurus is allowed again.
void TFindTxtHtml::ResetSearch() {
    if (IsBusy()) return;
    position_ = -1;
    thesaurusFirstDone_ = false;
    resultFiles_.clear();
    resultTitles_.clear();
    ClearStatus();
}

// Cuts blanks and control characters (codes up to 32) from both ends and shrinks runs of spaces to
// one. The replacement repeats because one pass only halves a run: four spaces become two, then
// one. Tabs inside the text stay.
QString TFindTxtHtml::CleanFieldText(RField& f) {
    if (!f.edit) return {};
    QString text = f.edit->text();
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32) ++b;
    while (e > b && text[e - 1].unicode() <= 32) --e;
    text = text.mid(b, e - b);
    while (text.contains(QStringLiteral("  "))) text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Written back with signals on, the text would trigger ResetSearch, and every request would
    // begin at the first page again.
    if (text != f.edit->text()) {
        const QSignalBlocker block(f.edit.data());  // the cleaned text is the same search
        f.edit->setText(text);
    }
    return text;
}

// The frame named by the field comes first; without a name, or when no such frame is found, the
// active document is taken. Null when there is no pane or viewer.
html::THTMLViewer* TFindTxtHtml::TargetDocument(const RField& f) const {
    IHtmlPane* pane = Owners().htmlPane;
    html::TFrameViewer* viewer = pane ? pane->CurrentViewer() : nullptr;
    if (!viewer) return nullptr;
    if (!f.frame.empty())
        if (html::THTMLViewer* frame = viewer->FrameByName(f.frame)) return frame;
    return viewer->ActiveViewer();
}

void TFindTxtHtml::FindNext(int fieldNumber) {
    // Walk handles events, so this call can arrive from inside a running walk. It sets the stop
    // signal and returns, and the outer call ends the walk and tidies up.
    if (walking_) {  // a second request while a walk runs stops it, as the dialog's button does
        SetSearchIdle(true);
        return;
    }
    AdoptDialog();
    ClearStatus();
    RField* f = FieldByNumber(fieldNumber);
    const QString text = f ? CleanFieldText(*f) : QString();
    // Needs no field: an unknown number gives an empty text, and ContentsSearch then asks for a
    // word.
    if (contentsMode_) {
        ContentsSearch(text);
        SetSearchIdle(true);
        return;
    }
    if (indexMode_) {
        if (f) IndexSearch(*f, text);
        SetSearchIdle(true);
        return;
    }
    // Must come before PageSearch, because Walk breaks off at its first test when idle_ is true.
    SetSearchIdle(false);
    if (!f) {
        SetSearchIdle(true);
        return;
    }
    if (text.isEmpty()) {
        ShowStatus(TextEnterWord());
        SetSearchIdle(true);
        return;
    }
    PageSearch(*f, text);
    SetSearchIdle(true);
}

// Tries the open document first and returns on a hit there. Otherwise it walks the book's pages,
// opens the next one holding the text and finds the text in it. position_ lives on between calls,
// so each request carries on behind the last hit.
void TFindTxtHtml::PageSearch(RField& f, const QString& text) {
    html::THTMLViewer* doc = TargetDocument(f);
    if (!doc) return;
    IHtmlPane* pane = Owners().htmlPane;
    // pane needs no test, since TargetDocument gives no document without one. The page where the
    // search began is kept until the list is used up, and Walk skips it because its text was tried
    // here already.
    if (startPage_.empty()) startPage_ = pane->CurrentFile();
    const bool matchCase = MatchCase();
    // The thesaurus window first looks for the text behind "~ ", once per search. The flag is set
    // before the attempt, so the next request goes on to the plain text even after a hit.
    if (setup_.thesaurusWindow && !thesaurusFirstDone_) {
        thesaurusFirstDone_ = true;
        if (doc->FindEx(QStringLiteral("~ ") + text, matchCase)) return;
    }
    if (doc->FindEx(text, matchCase)) return;

    SetBusyCursor(true);
    f.pages.clear();
    // Without the whole-book scope the list stays empty: position_ goes from -1 to 0, Walk returns
    // at once, and 0 >= 0 leads to the second try in the open document below.
    if (scopeAll_) {
        f.pages = DiskPageList(setup_.programFolder, scopeAll_, f.excluded);
        // Pages that live only in the container are pages of the book too.
        if (f.pages.size() == 1 && f.pages.front().empty()) f.pages.clear();
        // Merges the container's pages behind those on disk. One that equals the lower-cased path
        // of a listed page is left out.
        std::unordered_set<std::string> listed;
        for (const std::string& p : f.pages) listed.insert(LowerCase1251(p));
        for (std::string& p : ContainerPageList(setup_.bookRoot, scopeAll_, f.excluded))
            if (!p.empty() && listed.insert(p).second) f.pages.push_back(std::move(p));
        if (f.pages.empty()) f.pages.emplace_back();
    }
    // A hit leaves position_ on its page, so this steps past it: after a hit on page 3 the walk
    // begins at 4.
    ++position_;
    Walk(f, ToCp1251(text), true, false, [&](const std::string& page) {
        IHtmlPane* p = Owners().htmlPane;
        html::TFrameViewer* viewer = p ? p->CurrentViewer() : nullptr;
        if (!viewer) return true;
        viewer->setVisible(true);
        p->NavigateTo(page);
        if (html::THTMLViewer* active = viewer->ActiveViewer()) active->FindEx(text, matchCase);
        // True ends the walk on this page, which keeps position_ there for the next request.
        return true;
    });
    SetBusyCursor(false);

    // Reached when no further page matched. With 5 pages and a hit on the last, position_ is 4 and
    // the search stays open; the next request raises it to 5, walks nothing and ends here.
    if (position_ >= static_cast<int>(f.pages.size())) {
        position_ = -1;
        startPage_.clear();
        if (!scopeAll_) {
            html::THTMLViewer* again = TargetDocument(f);
            // Drops the selection and tries the same document once more. Only if that fails too is
            // the text reported as not found.
            if (again) again->ClearSelection();
            if (!again || !again->FindEx(text, matchCase)) ShowStatus(TextNotFound());
        } else if (!idle_) {
            // The whole book was read without a further hit: the reader is told so.
            ShowStatus(TextNotFound());
        }
    }
}

// Checks pages from position_ on and calls onFound for each that holds the word. True from onFound
// ends the walk with position_ on that page and makes Walk return true; false goes on, which lets
// a caller collect all hits. Without an accepted hit position_ ends at the page count, or at the
// page where the walk was stopped.
bool TFindTxtHtml::Walk(RField& f, const std::string& word1251, bool skipStartPage, bool withProgress,
                        const std::function<bool(const std::string& page)>& onFound) {
    if (position_ < 0) position_ = 0;
    const int count = static_cast<int>(f.pages.size());
    if (position_ >= count) return false;
    walking_ = true;
    const std::string start = LowerCase1251(startPage_);
    search::TPageScanner scanner(f.pages, static_cast<std::size_t>(position_), word1251, MatchCase(),
                                 search::TPageScanner::TReader());
    TScaleBar* bar = withProgress ? Owners().scaleBar : nullptr;
    const int length = bar ? bar->Right() - bar->Left() : 0;
    bool hit = false;
    while (position_ < count) {
        // Lets a click or Esc reach the program; either may set idle_, which is therefore tested
        // right afterwards.
        RunNestedLoop([] { QApplication::processEvents(); });
        if (idle_) break;
        const std::string& page = f.pages[static_cast<std::size_t>(position_)];
        if (skipStartPage && LowerCase1251(page) == start) {
            ++position_;
            continue;
        }
        // The events just handled may have removed or replaced the bar, so the pointer is compared
        // with the registered one before use.
        if (bar && Owners().scaleBar == bar && length > 0) {
            // The bar's share for the pages up to this one: with a length of 200 and 50 pages the
            // first page gives 1 * 200 / 50 = 4. The bar is stepped until it is past that, but not
            // beyond its full length.
            const double target = (position_ + 1.0) * length / count;
            while (bar->Position() - bar->Left() <= target && bar->Position() - bar->Left() < length) bar->StepScaleBar();
        }
        search::TPageAnswer answer;
        // Waits for the scanner in short turns of 20 ms with events handled in between, so the
        // walk can be stopped while a page is still pending.
        while ((answer = scanner.Answer(static_cast<std::size_t>(position_), std::chrono::milliseconds(20))) ==
               search::TPageAnswer::Pending) {
            RunNestedLoop([] { QApplication::processEvents(); });
            if (idle_) break;
        }
        if (answer == search::TPageAnswer::Pending) break;  // stopped while waiting
        ++pagesVisited_;
        if (answer == search::TPageAnswer::Found && onFound(page)) {
            hit = true;
            break;
        }
        ++position_;
    }
    walking_ = false;
    return hit;
}

// Asks the prepared index first. If FindWord reports failure, the container's pages are read one
// by one, and the hits get their titles from the files list.
void TFindTxtHtml::IndexSearch(RField& f, const QString& text) {
    if (text.isEmpty()) {
        ShowStatus(TextEnterWord());
        return;
    }
    resultFiles_.clear();
    resultTitles_.clear();
    const std::string word = ToCp1251(text);
    TMakeFind finder;
    finder.SetIndexFolder(setup_.programFolder);
    TFindResults found;
    if (finder.FindWord(word, found, false)) {
        for (std::size_t i = 0; i < found.fileNames.size(); ++i) {
            // The index gives names relative to the program folder. The title list may be shorter
            // than the name list; missing titles become empty so that both result lists keep the
            // same length.
            resultFiles_.push_back(setup_.programFolder + found.fileNames[i]);
            resultTitles_.push_back(FromCp1251(i < found.titles.size() ? found.titles[i] : std::string()));
        }
    } else {
        // FindNext does not clear idle_ in index mode, and Walk would stop at once without this.
        SetSearchIdle(false);
        position_ = -1;
        SetBusyCursor(true);
        if (f.pages.empty()) f.pages = ContainerPageList(setup_.bookRoot, scopeAll_, f.excluded);
        // Makes the first hit of this walk read the titles afresh.
        filesIdxRead_ = false;
        ++position_;
        Walk(f, word, false, true, [&](const std::string& page) {
            AddResultFromFilesIdx(page);
            // False keeps the walk going, so every matching page is collected. The open page is
            // not skipped here, since it belongs in the list as well.
            return false;
        });
        SetBusyCursor(false);
    }
    if (TScaleBar* bar = Owners().scaleBar) bar->ResetScaleBar();
    ShowResultsInDialog();
    if (resultFiles_.empty()) ShowStatus(TextNotFound());
}

// Adds the page under the title from the files list; a page without an entry there is not added.
// The list is read at the first hit and kept for the rest of the walk.
void TFindTxtHtml::AddResultFromFilesIdx(const std::string& page) {
    if (!filesIdxRead_) {
        // Set before reading, so a failed read is not repeated for each further hit. filesIdxOk_
        // is set only after the last line, so a list cut short by an exception is not used.
        filesIdxRead_ = true;
        filesIdx_.clear();
        filesIdxOk_ = false;
        try {
            TComprStream s(index::IndexFilePath(index::IndexFolderOf(setup_.programFolder), index::kFilesFile));
            std::string line;
            bool more = true;
            while (more) {
                // The answer is tested only after the line has been used, so text delivered
                // together with the end of the file is not lost.
                more = ReadIndexLine(s, line);
                TDynamicStringArray parts = SplitByDelimiter(index::kTitleSeparator, line);
                if (parts.empty()) continue;
                filesIdx_.emplace_back(index::TrimBlanks(parts[0]),
                                       parts.size() > 1 ? index::TrimBlanks(parts[1]) : std::string());
            }
            filesIdxOk_ = true;
        } catch (...) {
        }
    }
    if (!filesIdxOk_) return;
    const std::string base = BaseName(page);
    // Pages in subfolders are named in files.idx by their path under the program folder.
    const std::string relative = StartsWithNoCase(page, setup_.programFolder) ? page.substr(setup_.programFolder.size())
                                                                             : std::string();
    for (const auto& [file, title] : filesIdx_) {
        // For "c:\book\sub\a.htm" under "c:\book\" the entry may read "a.htm" or "sub\a.htm". The
        // first entry equal to either supplies the title.
        if (SameText1251(file, base) || (!relative.empty() && SameText1251(file, relative))) {
            resultFiles_.push_back(page);
            resultTitles_.push_back(FromCp1251(title));
            return;
        }
    }
}

void TFindTxtHtml::ShowResultsInDialog() {
    if (ISkinnedDialog* d = Owners().dialog) d->ShowResults(resultFiles_, resultTitles_);
}

// A missing tree is answered like a caption that is not there.
void TFindTxtHtml::ContentsSearch(const QString& text) {
    if (text.isEmpty()) {
        ShowStatus(TextEnterWord());
        return;
    }
    ITreeCommands* trees = Owners().trees;
    if (!trees || !trees->FindItemByCaption(text)) ShowStatus(TextNotFound());
}

// Opens a listed page and finds the text of field 1 in it by way of the page search. Refused
// during a walk, where FindNext would take the call as a request to stop.
void TFindTxtHtml::OpenResult(int index) {
    IHtmlPane* pane = Owners().htmlPane;
    if (!pane || index < 0 || index >= static_cast<int>(resultFiles_.size()) || walking_) return;
    std::string file = resultFiles_[static_cast<std::size_t>(index)];
    if (file.find_first_of("\\/") == std::string::npos) file = setup_.programFolder + file;
    if (!SameText1251(file, pane->CurrentFile())) pane->NavigateTo(file);
    const bool wasIndex = indexMode_, wasContents = contentsMode_;
    // Copies, because FindNext can handle events, and a ResetSearch among them empties the lists.
    const auto files = resultFiles_;
    const auto titles = resultTitles_;
    // FindNext chooses by these flags; with both off it takes the page search. They are put back
    // once it has returned.
    indexMode_ = contentsMode_ = false;
    FindNext(1);
    indexMode_ = wasIndex;
    contentsMode_ = wasContents;
    // The list stays what the index search gave, whatever the page step did.
    resultFiles_ = files;
    resultTitles_ = titles;
}

// Sends a made-up Enter straight through the filter, so a call from outside takes the same way as
// the key. Only the first field counts, and only while it is visible.
void TFindTxtHtml::FindFieldsEnter() {
    if (fields_.empty() || !fields_.front().edit || !fields_.front().edit->isVisible()) return;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    eventFilter(fields_.front().edit.data(), &enter);
}

// True swallows the key, false passes it on to the edit. Exceptions are caught here because Qt
// does not support them passing through its event handling.
bool TFindTxtHtml::eventFilter(QObject* watched, QEvent* event) {
    try {
        if (event->type() == QEvent::MouseMove) {
            if (setup_.pointerMove) setup_.pointerMove(-1, -1);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys are swallowed while busy, so typing cannot change the text of a running search.
        if (IsBusy()) {
            // The window previews Esc before the field: it stops a running walk.
            if (key->key() == Qt::Key_Escape && walking_) SetSearchIdle(true);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter searches from the first field only; in the others it is swallowed. The dialog,
            // if there is one, gets the command, while the thesaurus window calls FindNext
            // directly.
            if (!fields_.empty() && watched == fields_.front().edit.data()) {
                ISkinnedDialog* d = setup_.thesaurusWindow ? nullptr : Owners().dialog;
                if (d) d->RunDialogCommand("findnext1", "no");
                else FindNext(1);
            }
            return true;
        }
        // Esc goes on to the window that holds the field (the dialog closes, as the window's key
        // preview would have it).
    } catch (...) {
    }
    return false;
}

// The result is never empty: a single empty name stands for "no pages", and PageSearch removes it
// before merging. The exclusion list applies only outside the whole-book scope.
std::vector<std::string> TFindTxtHtml::DiskPageList(const std::string& programFolder, bool scopeAll,
                                                    const TDynamicStringArray& excluded) {
    TDynamicStringArray masks{"*.htm*"};
    std::vector<std::string> pages;
    for (std::string& p : ListFiles(programFolder, masks, true, false))
        if (scopeAll || !ExcludedByList(p, excluded)) pages.push_back(std::move(p));
    if (pages.empty()) pages.emplace_back();
    return pages;
}

std::vector<std::string> TFindTxtHtml::ContainerPageList(const std::string& bookRoot, bool scopeAll,
                                                         const TDynamicStringArray& excluded) {
    std::vector<std::string> pages;
    for (const std::string& stored : ListContainerFiles()) {
        const std::string lower = LowerCase1251(stored);
        const std::size_t slash = lower.find_last_of('\\');
        const std::string name = slash == std::string::npos ? lower : lower.substr(slash + 1);
        const std::size_t dot = name.find_last_of('.');
        // Only the last extension counts: "a.html" is taken, "a.htm.txt" is not.
        if (dot == std::string::npos || name.substr(dot).find(".htm") == std::string::npos) continue;
        const std::string folder = slash == std::string::npos ? std::string() : lower.substr(0, slash + 1);
        // The whole folder is compared, so "man\a.htm" is left out while "man\sub\a.htm" stays.
        if (folder == "man\\" || folder == "man_\\") continue;
        std::string page = bookRoot + lower;
        if (!scopeAll && ExcludedByList(page, excluded)) continue;
        pages.push_back(std::move(page));
    }
    if (pages.empty()) pages.emplace_back();
    return pages;
}

// A dialog that exists but is hidden is opened with the message; if it is already visible, or
// there is none, the status line shows it. With neither, the message is dropped. The handler
// captures nothing and looks up the owners at each message, so it does not depend on any search
// object staying alive.
void InstallIndexMessages() {
    SetIndexMessageHandler([](TIndexMessageKind, const std::string& text) {
        ROwners& o = Owners();
        if (o.dialog && !o.dialog->IsDialogVisible()) o.dialog->ShowDialog(0, text);
        else if (o.statusLine) o.statusLine->ShowStatus(FromCp1251(text));
    });
}

}  // namespace eb
