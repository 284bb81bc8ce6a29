/*
 * Shows a page in a scroll area, with selection, search, links, form controls and a back/forward
 * history. OpenFile reads the content and turns it into HTML, and LoadDocument replaces the old
 * document, builds the control widgets and calls Layout. Layout renders at the viewport's width
 * and has BuildText turn the rendered runs into text_, runStart_, links_ and headings_, which
 * selection, search, painting and keyboard focus index, so these must be rebuilt together. Runs
 * and element boxes are in document coordinates, events and widgets in viewport coordinates, and
 * the scroll bar values convert between them. A hidden viewer has no document, only extracted text
 * and a title. Callbacks may load another page or destroy the viewer, so code that runs after them
 * works on copies.
 */
#include "html/htmlviewer.h"

#include <litehtml.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>

#include <cmath>

#include "html/htmlaccess.h"
#include "html/htmlcontainer.h"
#include "html/htmlpath.h"
#include "html/htmltext.h"
#include "platform/letter_keys.h"
#include "platform/nested_loop.h"
#include "store/container.h"
#include "store/text1251.h"

namespace eb::html {

// The newest entry sits at index 0 and older ones follow. Pushing after going back drops the
// entries newer than the current one: with D, C, B, A and index 2 (at B), pushing E leaves E, B, A
// and index 0.
void THistory::Push(Entry e) {
    if (MaxCount <= 0) {
        entries_.clear();
        index_ = -1;
        return;
    }
    if (index_ > 0) entries_.erase(entries_.begin(), entries_.begin() + index_);
    entries_.insert(entries_.begin(), std::move(e));
    // The oldest entries are at the end, so cutting the tail to MaxCount forgets those first.
    if (static_cast<int>(entries_.size()) > MaxCount) entries_.resize(MaxCount);
    index_ = 0;
}

// Where a file was visited more than once, the most recent visit is returned, since the search
// starts at the newest entry.
int THistory::Find(const std::string& file) const {
    for (int i = 0; i < Count(); ++i)
        if (entries_[i].file == file) return i;
    return -1;
}

namespace {

// The width of a piece of a run's text at the size the run is drawn.
int Advance(const TTextRun& run, const QString& text) {
    // A font sized in points reports a pixel size of -1, which leaves nothing to scale by, so its
    // own metrics are used unscaled.
    if (run.pixelSize <= 0 || run.font.pixelSize() <= 0) return QFontMetrics(run.font).horizontalAdvance(text);
    // The font's pixel size can differ from the size drawn, so the width is scaled by their ratio:
    // 50 wide at 10 pixels becomes 60 for a run drawn at 12.
    return static_cast<int>(std::lround(QFontMetricsF(run.font).horizontalAdvance(text) * run.pixelSize / run.font.pixelSize()));
}

}  // namespace

// The order of the casts matters: a push button is also a QAbstractButton, so it must be tested
// before the check and radio case or it would report a checked state instead of its caption. A
// control without a widget gives an empty string.
QString TFormControl::Text() const {
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) return area->toPlainText();
    if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
    if (auto* check = qobject_cast<QAbstractButton*>(widget)) return check->isChecked() ? QStringLiteral("on") : QString();
    return {};
}

THTMLViewer::THTMLViewer(QWidget* parent) : QAbstractScrollArea(parent), source_(StoreContentSource()) {
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is held, and the cursor and hovered
    // link would not follow the pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    InstallHtmlAccessibility();
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

THTMLViewer::~THTMLViewer() {
    // The control records hold elements of the document, so they are let go before it.
    controls_.clear();  // the widgets are children of the viewport and go with it
    doc_.reset();
}

QString THTMLViewer::DocumentTitle() const { return hidden_ ? hiddenTitle_ : (doc_ ? doc_->Title() : QString()); }

// Falls back to the current file when the document names no base, and also when there is no
// document, as in a hidden viewer.
std::string THTMLViewer::HTMLExpandFilename(const std::string& link) const {
    // Links are relative to the document's <base href> when it has one.
    const std::string base = doc_ ? doc_->Container()->BaseFile() : currentFile_;
    return ExpandLink(base.empty() ? currentFile_ : base, LinkToPathBytes(link));
}

void THTMLViewer::Clear() {
    DropControls();
    doc_.reset();
    source_text_.clear();
    currentFile_.clear();
    text_.clear();
    runStart_.clear();
    links_.clear();
    headings_.clear();
    // The counter rises whenever links_ is emptied or rebuilt, so a link index remembered along
    // with an older value can be recognised as stale.
    ++linksGeneration_;
    focusLink_ = -1;
    selStart_ = selEnd_ = 0;
    UpdateScrollBars();
    viewport()->update();
    NotifyNewPage();
}

void THTMLViewer::LoadFromFile(const std::string& path) { OpenFile(path, true); }

// Failures are thrown as ELoadError before anything in the viewer changes, so the page on show,
// its scroll position and the history survive a failed open. The fragment is cut off before the
// content is looked up and applied only after the load.
void THTMLViewer::OpenFile(const std::string& rawPath, bool addHistory) {
    const std::string fragment = FragmentOf(rawPath);
    const std::string path = StripFragment(rawPath);
    if (path.empty() || !source_.exists || !source_.exists(path)) throw ELoadError("page not found: " + path);
    std::string page;
    try {
        switch (PageKindOf(path)) {
            case TPageKind::Picture: page = PictureAsPage(path); break;
            case TPageKind::Html: page = DecodePage(source_.read(path)); break;
            case TPageKind::Text: page = TextAsPage(source_.read(path)); break;
        }
    } catch (const EContentTooLarge&) {
        // Content over the limit is no failure: the replacement page loads in its place under the
        // same path, and enters the history like another page.
        page = TooLargePage();
    } catch (const std::exception& e) {
        throw ELoadError(e.what());
    }
    if (addHistory) {
        // The position being left has to be stored before LoadDocument, which moves the scroll bar
        // to the top.
        if (auto* cur = history_.Current()) cur->position = VScrollBarPosition();
    }
    LoadDocument(page, path, false);
    // Comes after the load because the entry takes its title from the new document. The path
    // stored has no fragment; going back relies on the saved scroll position instead.
    if (addHistory) NoteHistory(path);
    if (!fragment.empty()) PositionTo(fragment);
    if (addHistory && OnHistoryChange) OnHistoryChange(this);
}

void THTMLViewer::NoteHistory(const std::string& file) {
    if (history_.MaxCount <= 0) return;
    THistory::Entry e;
    e.file = file;
    e.title = DocumentTitle();
    history_.Push(std::move(e));
}

void THTMLViewer::LoadFromString(const std::string& utf8, const std::string& baseFile) { LoadDocument(utf8, baseFile, false); }

void THTMLViewer::Reload() {
    // With neither text nor a file name there has been no page since the start or the last Clear,
    // so there is nothing to load again.
    if (source_text_.empty() && currentFile_.empty()) return;
    // A copy, because LoadDocument assigns source_text_ and then goes on reading the text it was
    // given.
    const std::string text = source_text_;
    LoadDocument(text, currentFile_, true);
}

void THTMLViewer::CheckVisitedLinks() {
    // In place: what the reader typed or chose in the page's controls stays.
    if (!doc_) return;
    doc_->RemarkVisited();
    viewport()->update();
}

// Replaces the whole page state. Everything that points into the old document (controls, queued
// clicks, hover, selection, links) is reset before the new one is built, and OnDocumentLoaded runs
// last, when the viewer is consistent again.
void THTMLViewer::LoadDocument(const std::string& utf8, const std::string& file, bool keepPosition) {
    // Must be read before the old document goes, as the scroll bar is reused for the new one.
    const int pos = keepPosition ? VScrollBarPosition() : 0;
    DropControls();
    doc_.reset();
    pendingClicks_.clear();
    hoverHref_.clear();
    source_text_ = utf8;
    currentFile_ = file;
    selStart_ = selEnd_ = selAnchor_ = 0;
    text_.clear();
    runStart_.clear();
    links_.clear();
    headings_.clear();
    ++linksGeneration_;
    focusLink_ = -1;
    if (hidden_) {
        // A hidden viewer skips layout altogether: text_ can still be searched, but runStart_,
        // links_ and headings_ stay empty.
        text_ = ExtractText(utf8, &hiddenTitle_);
    } else {
        doc_ = std::make_unique<THtmlDocument>(settings_, source_);
        // The member IsVisited is looked up at each call, so a handler set after the load still
        // counts.
        doc_->isVisited = [this](const std::string& e) { return IsVisited && IsVisited(e); };
        // Clicks are only queued here. The document reports them from inside its own mouse
        // handling, and following one at once could destroy the document while it is still
        // running; mouseReleaseEvent follows them afterwards.
        doc_->onAnchorClick = [this](const std::string& href, const std::string& target) { pendingClicks_.push_back({href, target}); };
        doc_->Load(utf8, file, Allowance ? Allowance() : TPageAllowance{});
        BuildControls();
        // Marks the document as not laid out. Without it Layout would return early when the new
        // page has the same width as the old one.
        layoutWidth_ = -1;
        Layout();
    }
    // Layout puts its work off while the viewport is too narrow. A scroll bar clamps values to its
    // range, so a position to be kept needs the page's height first.
    if (pos > 0) EnsureLayout();
    SetVScrollBarPosition(pos);
    viewport()->update();
    if (!hidden_) NotifyNewPage();
    if (OnDocumentLoaded) OnDocumentLoaded(this);
}

void THTMLViewer::DropControls() {
    // The widgets belong to the document they were made for. They leave the screen at once but are
    // destroyed later: the replacing load may run inside an event of one of them (Enter in a field).
    for (auto& c : controls_) {
        if (!c.widget) continue;
        c.widget->hide();
        DeleteWhenUnwound(c.widget);
    }
    controls_.clear();
}

// Makes one record for each control box of the document. Inputs of type hidden, image and file get
// a record without a widget, so code walking controls_ has to check for null.
void THTMLViewer::BuildControls() {
    if (!doc_) return;
    for (auto& box : doc_->ControlBoxes()) {
        Control c;
        c.el = box.el;
        c.tag = QString::fromUtf8(box.el->get_tagName() ? box.el->get_tagName() : "");
        c.name = QString::fromUtf8(box.el->get_attr("name", ""));
        if (c.tag.compare("select", Qt::CaseInsensitive) == 0) {
            auto* combo = new QComboBox(viewport());
            int selected = -1;
            const std::size_t n = box.el->get_children_count();
            for (std::size_t i = 0; i < n; ++i) {
                auto opt = box.el->get_child(static_cast<int>(i));
                // Other children, such as blank text between the options, give no item.
                if (!opt->get_tagName() || QString::fromUtf8(opt->get_tagName()).compare("option", Qt::CaseInsensitive) != 0) continue;
                litehtml::tstring t;
                opt->get_text(t);
                combo->addItem(QString::fromUtf8(t.c_str()).simplified(), QString::fromUtf8(opt->get_attr("value", "")));
                // The item index is taken from the combo because skipped children make i run
                // ahead: for blank, option, blank, selected option, i is 3 but the item is 1. If
                // several options are marked, the last one wins.
                if (opt->get_attr("selected")) selected = combo->count() - 1;
            }
            // With no option marked, the combo box keeps the first item, which Qt selects when it
            // is added.
            if (selected >= 0) combo->setCurrentIndex(selected);
            combo->setObjectName(c.name);
            c.widget = combo;
        } else if (c.tag.compare("textarea", Qt::CaseInsensitive) == 0) {
            auto* edit = new QPlainTextEdit(viewport());
            litehtml::tstring t;
            box.el->get_text(t);
            edit->setPlainText(QString::fromUtf8(t.c_str()));
            edit->setReadOnly(box.el->get_attr("readonly") != nullptr);
            c.widget = edit;
        } else {
            const QString type = QString::fromUtf8(box.el->get_attr("type", "text")).toLower();
            const QString value = QString::fromUtf8(box.el->get_attr("value", ""));
            if (type == "checkbox" || type == "radio") {
                QAbstractButton* b = type == "checkbox" ? static_cast<QAbstractButton*>(new QCheckBox(viewport()))
                                                        : static_cast<QAbstractButton*>(new QRadioButton(viewport()));
                b->setChecked(box.el->get_attr("checked") != nullptr);
                // Every control shares the viewport as its parent, and Qt's automatic exclusivity
                // works per parent: checking a button of one group would clear those of all other
                // groups on the page.
                if (type == "radio") b->setAutoExclusive(false);
                c.widget = b;
            } else if (type == "submit" || type == "reset" || type == "button") {
                c.widget = new QPushButton(ControlText(box.el.get()), viewport());
            } else if (type != "hidden" && type != "image" && type != "file") {
                auto* edit = new QLineEdit(value, viewport());
                if (type == "password") edit->setEchoMode(QLineEdit::Password);
                // The limit is kept between 1 and 32767, the latter being QLineEdit's own default,
                // so maxlength 100000 gives 32767. A value already in the field that is longer
                // than the limit is cut.
                if (auto max = box.el->get_attr("maxlength")) edit->setMaxLength(std::clamp(std::atoi(max), 1, 32767));
                edit->setReadOnly(box.el->get_attr("readonly") != nullptr);
                c.widget = edit;
            }
        }
        if (c.widget) {
            c.widget->setFont(ControlFont(box.el.get()));
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            c.widget->show();
        }
        controls_.push_back(std::move(c));
    }
}

// Renders only when the width has changed, since a new height alone does not rewrap the page. With
// force, a viewport that is too narrow uses the default width, but only for a document that has no
// layout yet; an existing layout is kept.
void THTMLViewer::Layout(bool force) {
    if (!doc_) return;
    int w = viewport()->width();
    if (w < kMinLayoutWidth) {
        // A viewer with zero bounds (a page preloaded for another screen) lays out when it gets a
        // size, or at a default width when asked for positions before that.
        if (!force || layoutWidth_ >= 0) return;
        w = kDefaultLayoutWidth;
    }
    if (w == layoutWidth_) return;
    // Set before the work starts: UpdateScrollBars may show or hide a bar, which resizes the
    // viewport and leads back here through resizeEvent. The nested call must compare against the
    // width now being laid out.
    layoutWidth_ = w;
    // The height is given before rendering so that the render can use it, and is at least 1 even
    // for a viewport without size.
    doc_->SetViewHeight(std::max(viewport()->height(), 1));
    doc_->Render(w);
    // The order counts: the runs exist only after Render, and controls are placed last because
    // their position depends on the scroll values, which a new range may clamp.
    BuildText();
    UpdateScrollBars();
    PlaceControls();
}

// Builds the plain text from the runs, then marks links and headings as ranges in it. Positions in
// text_ are what selection, search and accessibility use, and runStart_ maps them back to runs.
void THTMLViewer::BuildText() {
    text_.clear();
    runStart_.clear();
    links_.clear();
    headings_.clear();
    ++linksGeneration_;
    focusLink_ = -1;
    if (!doc_) return;
    const auto& runs = doc_->Runs();
    runStart_.reserve(runs.size());
    // Each pass adds exactly one entry to runStart_, also for a run that is skipped, so
    // runStart_[i] belongs to runs[i] everywhere. The new-line test allows for small shifts on a
    // line: after a run at top 100 with height 20, a run at 105 continues the line and one at 110
    // starts a new one.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // A run that starts below the previous one begins a new line.
        if (i > 0 && runs[i].rect.top() >= runs[i - 1].rect.top() + std::max(1, runs[i - 1].rect.height() / 2) && !text_.endsWith('\n')) {
            while (text_.endsWith(' ')) text_.chop(1);
            text_ += '\n';
        }
        // Runs apart on one line with no blank between them (table cells, floats) read as two words.
        if (i > 0 && !text_.endsWith('\n') && !text_.endsWith(' ') && !runs[i].text.trimmed().isEmpty() &&
            runs[i].rect.left() > runs[i - 1].rect.left() + runs[i - 1].rect.width() + 1)
            text_ += ' ';
        // Blanks collapse: one that follows a blank or a line break adds nothing, and its start is
        // simply the current end of the text.
        if (runs[i].text.trimmed().isEmpty() && (text_.isEmpty() || text_.endsWith('\n') || text_.endsWith(' '))) {
            runStart_.push_back(static_cast<int>(text_.size()));
            continue;  // a blank at a line start has no text of its own
        }
        runStart_.push_back(static_cast<int>(text_.size()));
        // A run made of blanks alone, whatever characters it holds, goes in as one space.
        text_ += runs[i].text.trimmed().isEmpty() ? QStringLiteral(" ") : runs[i].text;
    }
    // Links: the runs of one <a> in a row, its text as the selection reads it.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].link) continue;
        // Neighbouring runs are joined by their link value and not by address, so two adjacent
        // links to the same page stay separate if those values differ. A link written as "one two"
        // may arrive as three runs and becomes one entry with three boxes.
        if (links_.empty() || i == 0 || runs[i - 1].link != runs[i].link) {
            TPageLink l;
            l.href = runs[i].href;
            l.target = runs[i].target;
            l.start = runStart_[i];
            links_.push_back(std::move(l));
        }
        TPageLink& l = links_.back();
        // The end moves forward with each further run and is capped at the length of the text, as
        // a skipped blank counts in the run but not in text_.
        l.end = std::min(static_cast<int>(text_.size()), runStart_[i] + static_cast<int>(runs[i].text.size()));
        l.rects.push_back(runs[i].rect);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].heading) continue;
        // Headings are joined in the same way as links: a change of heading value, or a run
        // outside a heading in between, starts a new entry.
        if (headings_.empty() || i == 0 || runs[i - 1].heading != runs[i].heading)
            headings_.push_back(TPageHeading{QString(), runs[i].headingLevel, runStart_[i], runStart_[i]});
        headings_.back().end = std::min(static_cast<int>(text_.size()), runStart_[i] + static_cast<int>(runs[i].text.size()));
    }
    // Taken only now that the ends are final; simplified() turns the line breaks of a wrapped
    // heading into single blanks.
    for (TPageHeading& h : headings_) h.text = text_.mid(h.start, std::max(0, h.end - h.start)).simplified();
    for (TPageLink& l : links_) {
        l.text = text_.mid(l.start, std::max(0, l.end - l.start)).simplified();
        // Capping the end may have put it before the start of a link with no text of its own; this
        // restores start <= end for later users.
        l.end = std::max(l.start, l.end);
    }
}

void THTMLViewer::UpdateScrollBars() {
    const int h = doc_ ? doc_->Height() : 0;
    const int w = doc_ ? doc_->Width() : 0;
    // A page that fits the viewer without its scroll bars needs none: measured against the room
    // the bars take, once shown they would keep each other (a picture as large as its window).
    const QSize full = maximumViewportSize();
    const bool fits = w <= full.width() && h <= full.height();
    // The largest value is the part that does not fit: a page 1500 high in a viewport of 600
    // scrolls from 0 to 900. An empty range is what makes an as-needed scroll bar disappear.
    verticalScrollBar()->setRange(0, fits ? 0 : std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, fits ? 0 : std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// Widgets do not scroll with the painted page, so they are moved by hand after every layout or
// scroll: a control at 900 in the document, scrolled by 700, sits at 200 in the viewport.
void THTMLViewer::PlaceControls() {
    const QPoint off(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (auto& c : controls_) {
        if (!c.widget) continue;
        QRect r = ElementRect(c.el);
        c.widget->setGeometry(r.translated(-off));
    }
}

int THTMLViewer::VScrollBarPosition() const { return verticalScrollBar()->value(); }

void THTMLViewer::SetVScrollBarPosition(int y) {
    verticalScrollBar()->setValue(y);
    // Setting a value the scroll bar already has triggers no scrollContentsBy, so controls and
    // picture are refreshed here in any case.
    PlaceControls();
    viewport()->update();
}

int THTMLViewer::DocumentHeight() {
    EnsureLayout();
    return doc_ ? doc_->Height() : 0;
}

bool THTMLViewer::PositionTo(const std::string& anchor) {
    if (!doc_) return false;
    EnsureLayout();
    const int top = doc_->AnchorTop(anchor);
    // An unknown anchor leaves the scroll position as it is and is reported to the caller.
    if (top < 0) return false;
    SetVScrollBarPosition(top);
    return true;
}

void THTMLViewer::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    if (!doc_) {
        p.fillRect(e->rect(), settings_.DefBackground);
        return;
    }
    const QPoint off(horizontalScrollBar()->value(), verticalScrollBar()->value());
    doc_->Paint(&p, e->rect().translated(off), -off);
    // Drawn after the page, as a translucent fill over the text.
    if (HasSelection()) {
        const auto& runs = doc_->Runs();
        const QColor hl(0, 120, 215, 110);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int s = runStart_[i];
            const int len = static_cast<int>(runs[i].text.size());
            // The part of the run inside the selection, which may be empty. For a run starting at
            // 10 with 5 characters and a selection from 12 to 20, a is 12 and b is 15, so the
            // run's characters 2 to 4 are marked.
            const int a = std::max(s, selStart_), b = std::min(s + len, selEnd_);
            if (a >= b) continue;
            const int x0 = runs[i].rect.left() + Advance(runs[i], runs[i].text.left(a - s));
            const int x1 = runs[i].rect.left() + Advance(runs[i], runs[i].text.left(b - s));
            p.fillRect(QRect(x0, runs[i].rect.top(), std::max(1, x1 - x0), runs[i].rect.height()).translated(-off), hl);
        }
    }
    if (hasFocus() && focusLink_ >= 0 && focusLink_ < static_cast<int>(links_.size())) {
        // The link Enter would follow: a thin two-tone outline round each of its boxes.
        for (const QRect& r : links_[static_cast<std::size_t>(focusLink_)].rects) {
            const QRect box = r.adjusted(-1, 0, 0, -1).translated(-off);
            p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
            p.drawRect(box);
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(box);
        }
    }
}

// Accepts positions in either order and outside the text; they are clamped and swapped. An empty
// range only sets the caret and does not scroll.
void THTMLViewer::SetSelection(int start, int end) {
    EnsureLayout();
    const int n = static_cast<int>(text_.size());
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);
    if (end < start) std::swap(start, end);
    selStart_ = selAnchor_ = start;
    selEnd_ = end;
    if (end > start) EnsureVisible(start);
    viewport()->update();
    NotifySelection();
}

// The rectangle is in viewport coordinates. It is empty when no run covers the index, which can
// happen for a break or blank that BuildText put between runs, and before any layout.
QRect THTMLViewer::CharacterRect(int index) const {
    if (!doc_ || index < 0 || index >= text_.size()) return QRect();
    const auto& runs = doc_->Runs();
    const QPoint off(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (std::size_t i = 0; i < runs.size() && i < runStart_.size(); ++i) {
        const int s = runStart_[i];
        if (index < s || index >= s + runs[i].text.size()) continue;
        const int x0 = runs[i].rect.left() + Advance(runs[i], runs[i].text.left(index - s));
        const int w = Advance(runs[i], QString(runs[i].text.at(index - s)));
        return QRect(x0, runs[i].rect.top(), std::max(1, w), runs[i].rect.height()).translated(-off);
    }
    return QRect();
}

// An index outside the list, -1 included, takes the focus off the links and back to the page
// itself.
void THTMLViewer::FocusLink(int index) {
    focusLink_ = index >= 0 && index < static_cast<int>(links_.size()) ? index : -1;
    if (focusLink_ >= 0) {
        const TPageLink& l = links_[static_cast<std::size_t>(focusLink_)];
        if (!l.rects.empty()) {
            const QRect& r = l.rects.front();
            const int top = VScrollBarPosition(), h = viewport()->height();
            // Scrolls only if the link is not fully in view, and then leaves a third of the
            // viewport above it for context: a link at 1000 in a viewport of 600 scrolls to 800.
            if (r.top() < top || r.bottom() > top + h) SetVScrollBarPosition(std::max(0, r.top() - h / 3));
        }
        // The reader hears the link's text; the pointer's hint line shows where it leads.
        if (OnHotSpotCovered) OnHotSpotCovered(this, l.target.toStdString(), l.href.toStdString());
        // An empty selection at the link's start moves the caret there, which is the position
        // accessibility clients are told about.
        selStart_ = selEnd_ = selAnchor_ = l.start;
        NotifySelection();
    }
    viewport()->update();
}

void THTMLViewer::ActivateLink(int index) {
    if (index < 0 || index >= static_cast<int>(links_.size())) return;
    // A copy, since following the link may load another page and clear links_.
    const TPageLink l = links_[static_cast<std::size_t>(index)];
    FollowLink(l.href.toStdString(), l.target.toStdString());
}

bool THTMLViewer::focusNextPrevChild(bool next) {
    // The page first, then each of its links; past the last (or before the page) the window's walk goes on.
    if (hasFocus() && !links_.empty()) {
        const int n = static_cast<int>(links_.size());
        // The page itself counts as -1, so the first Tab goes to link 0. With three links, Tab
        // from link 2 falls through to the window, and Shift+Tab from link 0 stops at the page
        // before leaving it.
        if (next && focusLink_ + 1 < n) {
            FocusLink(focusLink_ + 1);
            return true;
        }
        if (!next && focusLink_ >= 0) {
            FocusLink(focusLink_ - 1);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void THTMLViewer::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    EnsureLayout();
    // Come back to from behind, the walk starts at the last link.
    if (e->reason() == Qt::BacktabFocusReason && !links_.empty()) FocusLink(static_cast<int>(links_.size()) - 1);
    else if (e->reason() == Qt::TabFocusReason) focusLink_ = -1;
    viewport()->update();
}

void THTMLViewer::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    // Only a real move to another widget forgets the link. Switching windows or opening a popup
    // keeps it, so Enter still works on return.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason || e->reason() == Qt::MouseFocusReason)
        focusLink_ = -1;
    viewport()->update();
}

void THTMLViewer::NotifySelection() {
    if (!QAccessible::isActive()) return;
    QAccessibleTextSelectionEvent sel(this, selStart_, selEnd_);
    sel.setCursorPosition(selEnd_);
    QAccessible::updateAccessibility(&sel);
}

void THTMLViewer::NotifyNewPage() {
    if (!QAccessible::isActive()) return;
    // The text sent below is filled in by the layout, which may have been put off. This runs after
    // the isActive test, so a viewer nobody listens to is not laid out early.
    EnsureLayout();
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    QAccessibleEvent name(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessibleTextUpdateEvent text(this, 0, QString(), text_);
    QAccessible::updateAccessibility(&text);
}

void THTMLViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    Layout();
    // Layout returns early when only the height changed, but the scroll ranges depend on the
    // height as well, so they are updated here regardless.
    UpdateScrollBars();
    PlaceControls();
}

void THTMLViewer::scrollContentsBy(int, int) {
    PlaceControls();
    viewport()->update();
}

QPoint THTMLViewer::DocPos(const QPoint& v) const { return v + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()); }

// Finds the run nearest to a point in document coordinates, then the gap between characters
// nearest to it. The result is a position between 0 and the text's length, so it may lie one past
// the last character.
int THTMLViewer::IndexAt(const QPoint& d) const {
    if (!doc_) return 0;
    const auto& runs = doc_->Runs();
    int best = -1;
    long bestDist = -1;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const QRect& r = runs[i].rect;
        const long dy = d.y() < r.top() ? r.top() - d.y() : (d.y() > r.bottom() ? d.y() - r.bottom() : 0);
        const long dx = d.x() < r.left() ? r.left() - d.x() : (d.x() > r.right() ? d.x() - r.right() : 0);
        // Vertical distance outweighs horizontal: one pixel off a line costs as much as 10000
        // pixels sideways, so a point in the margin picks the run on its own line.
        const long dist = dy * 10000 + dx;
        if (best < 0 || dist < bestDist) {
            best = static_cast<int>(i);
            bestDist = dist;
        }
    }
    if (best < 0) return 0;
    const TTextRun& run = runs[best];
    // A character is passed once the point reaches its middle. With characters 10 wide, an offset
    // of 14 gives position 1 and 15 gives position 2.
    int k = 0;
    const int rel = d.x() - run.rect.left();
    while (k < run.text.size() && Advance(run, run.text.left(k + 1)) - Advance(run, QString(run.text.at(k))) / 2 <= rel) ++k;
    return std::min(runStart_[best] + k, static_cast<int>(text_.size()));
}

void THTMLViewer::SelectAll() {
    EnsureLayout();
    selStart_ = 0;
    selEnd_ = static_cast<int>(text_.size());
    viewport()->update();
    NotifySelection();
}

void THTMLViewer::ClearSelection() {
    selStart_ = selEnd_ = selAnchor_ = 0;
    viewport()->update();
}

QString THTMLViewer::SelText() const { return HasSelection() ? text_.mid(selStart_, selEnd_ - selStart_) : QString(); }

void THTMLViewer::CopyToClipboard() {
    if (!HasSelection()) return;
    QApplication::clipboard()->setText(SelText());
}

// Searches forward from the end of the selection, or from the start of the text if nothing is
// selected, and does not wrap round. A hit becomes the new selection, so repeated calls step from
// one match to the next; a miss leaves the selection alone.
bool THTMLViewer::FindEx(const QString& what, bool matchCase, bool reverse) {
    if (what.isEmpty()) return false;
    EnsureLayout();
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Line ends read as blanks: a phrase that wraps is still found (same length, same positions).
    QString flat = text_;
    flat.replace('\n', ' ');
    qsizetype hit;
    // Only matches that begin before the selection qualify. The test for 0 is needed because
    // lastIndexOf takes a start of -1 as the last character and would search from the end.
    if (reverse) hit = selStart_ > 0 ? flat.lastIndexOf(what, selStart_ - 1, cs) : -1;
    else hit = flat.indexOf(what, HasSelection() ? selEnd_ : 0, cs);
    if (hit < 0) return false;
    selStart_ = static_cast<int>(hit);
    selEnd_ = static_cast<int>(hit + what.size());
    EnsureVisible(selStart_);
    viewport()->update();
    NotifySelection();
    return true;
}

void THTMLViewer::EnsureVisible(int index) {
    if (!doc_) return;
    const auto& runs = doc_->Runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int end = runStart_[i] + static_cast<int>(runs[i].text.size());
        // Takes the first run that ends after the index; the last run stands in for a position at
        // the very end of the text.
        if (index < end || i + 1 == runs.size()) {
            const QRect& r = runs[i].rect;
            const int top = VScrollBarPosition(), h = viewport()->height();
            if (r.top() < top || r.bottom() > top + h) SetVScrollBarPosition(std::max(0, r.top() - h / 3));
            return;
        }
    }
}

namespace {
// The <area> of a picture's image map under a point relative to the picture's content box.
std::shared_ptr<litehtml::element> AreaAt(const std::shared_ptr<litehtml::element>& root, const QString& usemap, QPoint p) {
    // The usemap value refers to the map as "#name". The map is looked up by its name, or by its
    // id if it has no name, ignoring case.
    QString name = usemap.trimmed();
    if (name.startsWith('#')) name.remove(0, 1);
    if (name.isEmpty() || !root) return nullptr;
    std::vector<std::shared_ptr<litehtml::element>> stack{root};
    std::shared_ptr<litehtml::element> map;
    while (!stack.empty() && !map) {
        auto el = stack.back();
        stack.pop_back();
        if (el->get_tagName() && QString::fromUtf8(el->get_tagName()).compare("map", Qt::CaseInsensitive) == 0 &&
            QString::fromUtf8(el->get_attr("name", el->get_attr("id", ""))).compare(name, Qt::CaseInsensitive) == 0)
            map = el;
        for (std::size_t i = 0; i < el->get_children_count(); ++i) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    if (!map) return nullptr;
    stack = {map};
    std::vector<std::shared_ptr<litehtml::element>> areas;
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        if (el->get_tagName() && QString::fromUtf8(el->get_tagName()).compare("area", Qt::CaseInsensitive) == 0) areas.push_back(el);
        // Children are pushed in reverse so that the stack yields the areas in document order,
        // which decides which one wins where they overlap.
        for (std::size_t i = el->get_children_count(); i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    for (auto& area : areas) {
        const QString shape = QString::fromUtf8(area->get_attr("shape", "rect")).trimmed().toLower();
        std::vector<int> c;
        for (const QString& v : QString::fromUtf8(area->get_attr("coords", "")).split(QRegularExpression("[,\\s]+"), Qt::SkipEmptyParts))
            c.push_back(v.toInt());
        bool hit = false;
        // A default area takes any point, so areas after it are not reached. For a circle the
        // squared distance is compared: with coordinates 50,50,20 the point 60,60 gives 200
        // against 400 and is inside. A rectangle's corners may come in any order and its right and
        // bottom edges are excluded, so 0,0,10,10 covers 0 to 9.
        if (shape == "default") hit = true;
        else if ((shape == "circle" || shape == "circ") && c.size() >= 3)
            hit = (p.x() - c[0]) * (p.x() - c[0]) + (p.y() - c[1]) * (p.y() - c[1]) <= c[2] * c[2];
        else if ((shape == "poly" || shape == "polygon") && c.size() >= 6) {
            QPolygon poly;
            // Coordinates are taken in pairs; an odd number left at the end is ignored.
            for (std::size_t i = 0; i + 1 < c.size(); i += 2) poly << QPoint(c[i], c[i + 1]);
            hit = poly.containsPoint(p, Qt::OddEvenFill);
        } else if (c.size() >= 4)
            hit = QRect(QPoint(std::min(c[0], c[2]), std::min(c[1], c[3])), QPoint(std::max(c[0], c[2]) - 1, std::max(c[1], c[3]) - 1)).contains(p);
        // The first area hit settles the matter. One marked nohref gives no result, which cuts a
        // hole out of the areas listed after it.
        if (hit) return area->get_attr("nohref") ? nullptr : area;
    }
    return nullptr;
}
}  // namespace

// Takes a viewport position and describes the innermost element there, with the nearest enclosing
// link that has an address. A result of default values means that nothing was found.
TObjectInfo THTMLViewer::ObjectAtPoint(const QPoint& pos) const {
    TObjectInfo info;
    if (layoutWidth_ < 0) return info;  // nothing is laid out, nothing lies under a point
    if (!doc_ || !doc_->Doc() || !doc_->Doc()->root()) return info;
    const QPoint d = DocPos(pos);
    // The document needs both positions: the scrolled one for normal content and the viewport one
    // for content fixed to the window.
    auto el = doc_->Doc()->root()->get_element_by_point(d.x(), d.y(), pos.x(), pos.y());
    if (!el) return info;
    for (auto p = el; p; p = p->parent()) {
        const QString tag = QString::fromUtf8(p->get_tagName() ? p->get_tagName() : "").toLower();
        // The walk goes outwards, and the first address found is kept, so the innermost link wins.
        if (tag == "a" && p->get_attr("href") && info.href.isEmpty()) {
            info.href = QString::fromUtf8(p->get_attr("href"));
            info.target = QString::fromUtf8(p->get_attr("target", ""));
        }
    }
    const QString tag = QString::fromUtf8(el->get_tagName() ? el->get_tagName() : "").toLower();
    info.tag = tag;
    info.rect = ElementRect(el);
    // A bare pointer that identifies the element and does not keep it alive; it must not be
    // dereferenced once the document has been replaced.
    info.id = el.get();
    if (!ControlKey(el.get()).empty()) {
        info.kind = TObjectInfo::Control;
    } else if (tag == "img") {
        info.kind = TObjectInfo::Image;
        info.src = QString::fromUtf8(el->get_attr("src", ""));
        info.path = doc_->Container()->Resolve(el->get_attr("src", ""), nullptr);
        info.alt = QString::fromUtf8(el->get_attr("alt", ""));
        if (info.alt.isEmpty()) info.alt = QString::fromUtf8(el->get_attr("title", ""));
        if (const char* usemap = el->get_attr("usemap")) {
            const litehtml::position box = el->get_placement();
            if (auto area = AreaAt(doc_->Doc()->root(), QString::fromUtf8(usemap), d - QPoint(box.x, box.y))) {
                // The area's address and target replace those of a link around the picture, even
                // when the area has none.
                info.href = QString::fromUtf8(area->get_attr("href", ""));
                info.target = QString::fromUtf8(area->get_attr("target", ""));
                if (const char* alt = area->get_attr("alt")) info.alt = QString::fromUtf8(alt);
                info.fromMap = true;
            }
        }
    } else {
        info.kind = TObjectInfo::Text;
    }
    return info;
}

std::vector<TFormControl> THTMLViewer::FormControlList() const {
    std::vector<TFormControl> out;
    for (auto& c : controls_) out.push_back({c.name, c.tag, c.widget.data()});
    return out;
}

QString THTMLViewer::FormControlText(const QString& name) const {
    // Names are compared without case, and the first control in document order wins if several
    // share a name.
    for (auto& c : FormControlList())
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c.Text();
    return {};
}

void THTMLViewer::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (OnMouseDown) OnMouseDown(this, e);
    if (e->button() != Qt::LeftButton || !doc_) return;
    const QPoint d = DocPos(e->position().toPoint());
    // Kept in viewport coordinates so that mouseMoveEvent can tell a drag from a click.
    pressPos_ = e->position().toPoint();
    dragged_ = false;
    if (doc_->ButtonDown(d.x(), d.y())) viewport()->update();
    selecting_ = true;
    selAnchor_ = IndexAt(d);
    if (!(e->modifiers() & Qt::ShiftModifier)) selStart_ = selEnd_ = selAnchor_;
    viewport()->update();
}

void THTMLViewer::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !doc_) return QAbstractScrollArea::mouseDoubleClickEvent(e);
    // The word under the pointer becomes the selection.
    int a = IndexAt(DocPos(e->position().toPoint()));
    int b = a;
    auto inWord = [this](int i) { return i >= 0 && i < text_.size() && text_.at(i).isLetterOrNumber(); };
    // IndexAt rounds to the nearest gap, so a click on the right half of a word's last letter
    // lands behind it. In "cat dog" a click there on the "t" gives 3; stepping back to 2 lets the
    // loops below widen it to 0 and 3.
    if (!inWord(a) && inWord(a - 1)) --a, --b;
    if (!inWord(a)) return;
    while (inWord(a - 1)) --a;
    while (inWord(b)) ++b;
    selStart_ = selAnchor_ = a;
    selEnd_ = b;
    selecting_ = false;
    dragged_ = true;  // the release that follows is no click
    viewport()->update();
}

void THTMLViewer::mouseMoveEvent(QMouseEvent* e) {
    if (!doc_) {
        if (OnMouseMove) OnMouseMove(this, e);
        return;
    }
    const QPoint v = e->position().toPoint();
    const QPoint d = DocPos(v);
    if (selecting_ && (e->buttons() & Qt::LeftButton)) {
        // Movement under four pixels still counts as a click, so an unsteady hand can follow
        // links. Once set, the flag stays until the next press, even if the pointer returns.
        if ((v - pressPos_).manhattanLength() >= 4) dragged_ = true;
        if (dragged_) {
            const int i = IndexAt(d);
            // The anchor stays where the press was, so the selection can grow in either direction
            // and keeps start <= end.
            selStart_ = std::min(selAnchor_, i);
            selEnd_ = std::max(selAnchor_, i);
            viewport()->update();
        }
    }
    if (doc_->MouseMove(d.x(), d.y())) viewport()->update();
    const QString cur = doc_->Cursor();
    viewport()->setCursor(cur == "pointer" ? Qt::PointingHandCursor : cur == "text" ? Qt::IBeamCursor : Qt::ArrowCursor);
    const TObjectInfo info = ObjectAtPoint(v);
    // Overrides the cursor set just above, since the document does not report image map areas as
    // links.
    if (info.fromMap) viewport()->setCursor(Qt::PointingHandCursor);
    const std::string href = info.href.toStdString();
    // The callback runs only when the address changes, not on every move. Moving off a link
    // reports an empty address, which lets the caller clear its hint.
    if (href != hoverHref_) {
        hoverHref_ = href;
        if (OnHotSpotCovered) OnHotSpotCovered(this, info.target.toStdString(), href);
    }
    if (OnMouseMove) OnMouseMove(this, e);
}

void THTMLViewer::mouseReleaseEvent(QMouseEvent* e) {
    if (doc_ && e->button() == Qt::LeftButton) {
        const QPoint d = DocPos(e->position().toPoint());
        // Only links reported by the ButtonUp below belong to this click.
        pendingClicks_.clear();
        if (doc_->ButtonUp(d.x(), d.y())) viewport()->update();
        selecting_ = false;
        // A drag selects; only a click follows the link under it.
        std::vector<Pending> clicks;
        // Moved to a local list because FollowLink can load a page, and LoadDocument clears
        // pendingClicks_ while the loop would still be reading it.
        clicks.swap(pendingClicks_);
        if (!dragged_) {
            // A plain click drops the selection and leaves the caret at the point pressed.
            selStart_ = selEnd_ = selAnchor_;
            viewport()->update();
            if (clicks.empty()) {
                // Image maps are ours: the engine knows no <area>.
                const TObjectInfo info = ObjectAtPoint(e->position().toPoint());
                if (info.fromMap && !info.href.isEmpty()) clicks.push_back({info.href.toStdString(), info.target.toStdString()});
            }
            // A link may start a wait (a print preview) during which anything can happen to this viewer.
            const QPointer<THTMLViewer> self(this);
            for (auto& c : clicks) {
                FollowLink(c.href, c.target);
                if (!self) return;
            }
        }
    }
    if (OnMouseUp) OnMouseUp(this, e);
}

void THTMLViewer::leaveEvent(QEvent* e) {
    if (doc_ && doc_->MouseLeave()) viewport()->update();
    // Clearing the address first means that a repeated leave event finds nothing to report.
    if (!hoverHref_.empty()) {
        hoverHref_.clear();
        if (OnHotSpotCovered) OnHotSpotCovered(this, {}, {});
    }
    QAbstractScrollArea::leaveEvent(e);
}

bool THTMLViewer::viewportEvent(QEvent* e) {
    // Qt delivers the pointer's leaving to the viewport, not to this widget, so it is passed on by
    // hand.
    if (e->type() == QEvent::Leave) leaveEvent(e);
    return QAbstractScrollArea::viewportEvent(e);
}

void THTMLViewer::keyPressEvent(QKeyEvent* e) {
    if (OnKeyDown) OnKeyDown(this, e);
    // True for Ctrl alone; combinations with Alt or Shift go on to the other handling.
    const bool ctrl = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == Qt::ControlModifier;
    const int key = LayoutFreeKey(*e);
    if (ctrl && (key == Qt::Key_C || key == Qt::Key_Insert)) {
        CopyToClipboard();
        return;
    }
    if (ctrl && key == Qt::Key_A) {
        SelectAll();
        return;
    }
    // The keypad's Enter carries the keypad modifier, which must be ignored for it to work like
    // Return.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusLink_ >= 0) {
        ActivateLink(focusLink_);
        return;
    }
    switch (e->key()) {
        case Qt::Key_Home: SetVScrollBarPosition(0); return;
        case Qt::Key_End: SetVScrollBarPosition(verticalScrollBar()->maximum()); return;
        default: QAbstractScrollArea::keyPressEvent(e);
    }
}

// The target comes from the link, or else from the document's base element. The caller's handler
// goes first and may take over by setting handled; otherwise a fragment scrolls within the page
// without a history entry, and a local path is opened with one.
void THTMLViewer::FollowLink(const std::string& href, const std::string& rawTarget) {
    std::string target = rawTarget;
    if (target.empty() && doc_ && doc_->Doc() && doc_->Doc()->root())
        if (auto base = doc_->Doc()->root()->select_one("base")) target = base->get_attr("target", "");
    bool handled = false;
    const QPointer<THTMLViewer> self(this);
    if (OnHotSpotClick) OnHotSpotClick(this, target, href, handled);
    // The handler may have destroyed this viewer, so no member may be touched before this test.
    if (handled || !self) return;
    if (!href.empty() && href[0] == '#') {
        PositionTo(href.substr(1));
        return;
    }
    if (HasScheme(href) && AsciiLower(href.substr(0, 5)) != "file:") return;  // web links belong to the caller
    try {
        OpenFile(HTMLExpandFilename(href), true);
    } catch (const ELoadError&) {
    }
}

void THTMLViewer::GoToHistoryIndex(int index) {
    if (index < 0 || index >= history_.Count() || index == history_.Index()) return;
    // Stored in the entry being left, so it must happen before SetIndex makes another entry
    // current.
    if (auto* cur = history_.Current()) cur->position = VScrollBarPosition();
    history_.SetIndex(index);
    // A copy, because the load runs callbacks that may change the history while the entry is still
    // needed for its position.
    const THistory::Entry e = *history_.Current();
    try {
        // Opened without adding history; a push here would throw away the newer entries that GoFwd
        // needs.
        OpenFile(e.file, false);
        SetVScrollBarPosition(e.position);
    } catch (const ELoadError&) {
    }
    if (OnHistoryChange) OnHistoryChange(this);
}

void THTMLViewer::GoBack() {
    // Older pages have higher indices, so going back counts up and going forward counts down.
    if (BackButtonEnabled()) GoToHistoryIndex(history_.Index() + 1);
}
void THTMLViewer::GoFwd() {
    if (FwdButtonEnabled()) GoToHistoryIndex(history_.Index() - 1);
}

}  // namespace eb::html
