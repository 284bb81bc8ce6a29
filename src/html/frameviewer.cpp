/*
 * Turns a frame-set page into a tree of TFrameSet nodes and shows it as nested splitters holding
 * one THTMLViewer per frame; a page without a frame set gets a single viewer. Loading runs from
 * LoadFromFile through Build, ParseFrameSet and BuildSet, and FrameSizes then divides the pixels
 * at each level of the tree. A link click comes back through the callbacks set in NewViewer to
 * Route, which scrolls, loads one frame or replaces the whole set. The list frames_ says which
 * viewers are current, and active_ is the one that scrolling, titles and link expansion refer to.
 * The scroll position has to be saved into the current history entry before anything new is loaded
 * or pushed.
 */
#include "html/frameviewer.h"

#include <gumbo.h>

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <cstring>

#include "html/htmlpath.h"
#include "platform/nested_loop.h"
#include "store/container.h"
#include "store/text1251.h"

Q_DECLARE_LOGGING_CATEGORY(lcHtml)

namespace eb::html {

namespace {

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart.
std::string AttrOf(const GumboElement& e, const char* name) {
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : "";
}

// Splits at commas and drops blanks, tabs and empty pieces: "30%, *,,2*" gives "30%", "*", "2*".
// The comma added to the input flushes the last piece without extra code after the loop.
std::vector<std::string> SplitSizes(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s + ",") {
        if (c == ',') {
            std::string t;
            for (char d : cur)
                if (d != ' ' && d != '\t') t.push_back(d);
            if (!t.empty()) out.push_back(t);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    return out;
}

std::string LowerAttr(const GumboElement& e, const char* name) {
    std::string v = AttrOf(e, name);
    // The cast to unsigned char is needed because tolower is undefined for the negative values a
    // plain char can hold.
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
}

// Expects a value already in lower case, as LowerAttr returns it. An empty value, meaning no
// attribute, does not count as off.
bool Off(const std::string& v) { return v == "0" || v == "no" || v == "false"; }

// Frames of a set and of the sets nested in it.
std::size_t CountFrames(const TFrameSet& fs) {
    std::size_t n = 0;
    // A nested set adds just the frames inside it and nothing for itself.
    for (const auto& item : fs.items) n += item.nested ? CountFrames(*item.nested) : 1;
    return n;
}

// `frames` counts the frames read so far; reading stops once they are past the bound.
std::unique_ptr<TFrameSet> ReadSet(const GumboNode* node, int depth, bool framesBordered, std::size_t& frames) {
    // framesBordered is passed by value, so switching it off reaches this set and those nested in
    // it but not its siblings. The frame counter is a reference shared by the whole recursion.
    auto fs = std::make_unique<TFrameSet>();
    const GumboElement& e = node->v.element;
    std::string rows = AttrOf(e, "rows"), cols = AttrOf(e, "cols");
    // When both attributes are present rows= decides the direction here, and cols= is applied at
    // the end by regrouping the items into a grid.
    fs->rows = !rows.empty();
    fs->sizes = SplitSizes(fs->rows ? rows : cols);
    std::string border = AttrOf(e, "border");
    if (border.empty()) border = AttrOf(e, "framespacing");
    // Without either attribute the default of the structure stays. Given values are held to 0..20,
    // so border=50 becomes 20 and text that is no number becomes 0.
    if (!border.empty()) fs->border = std::clamp(std::atoi(border.c_str()), 0, 20);
    if (Off(LowerAttr(e, "frameborder"))) {
        fs->border = 0;
        framesBordered = false;
    }
    // A border of zero also takes the drawn edge off the frames inside, and a nested set cannot
    // turn it on again.
    if (fs->border == 0) framesBordered = false;
    // The frame test uses <=, so one frame past the bound can still be read. That extra one lets
    // Build tell a set that is too large from one that just fits.
    for (unsigned i = 0; i < e.children.length && fs->items.size() < 64 && frames <= kMaxFrames; ++i) {
        auto* c = static_cast<const GumboNode*>(e.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT) continue;
        if (c->v.element.tag == GUMBO_TAG_FRAME) {
            TFrameSet::Item item;
            item.name = AttrOf(c->v.element, "name");
            item.src = AttrOf(c->v.element, "src");
            item.scrolling = LowerAttr(c->v.element, "scrolling") != "no";
            item.frameBorder = framesBordered && !Off(LowerAttr(c->v.element, "frameborder"));
            fs->items.push_back(std::move(item));
            ++frames;
        } else if (c->v.element.tag == GUMBO_TAG_FRAMESET && depth < 8) {
            // The outermost set has depth 0 and the deepest one read has depth 8; sets below that
            // are skipped, which bounds this recursion and the later ones over the tree.
            TFrameSet::Item item;
            item.nested = ReadSet(c, depth + 1, framesBordered, frames);
            fs->items.push_back(std::move(item));
        }
    }
    // Both rows= and cols=: a grid filled row by row, kept as rows of column sets.
    const std::vector<std::string> colSizes = SplitSizes(cols);
    // With rows="50,*" cols="30%,*" and frames a, b, c, d the result is two rows, {a, b} and {c,
    // d}, each a column set with sizes "30%" and "*". A single column needs no regrouping, since
    // the items are already stacked.
    if (fs->rows && colSizes.size() > 1) {
        std::vector<TFrameSet::Item> cells = std::move(fs->items);
        fs->items.clear();
        // Each pass takes one row of cells. Cells beyond the rows given are dropped, and the last
        // row may be shorter than the others. At least one row is made even if rows= held no
        // usable size.
        for (std::size_t at = 0; at < cells.size() && fs->items.size() < std::max<std::size_t>(1, fs->sizes.size()); at += colSizes.size()) {
            TFrameSet::Item row;
            row.nested = std::make_unique<TFrameSet>();
            row.nested->rows = false;
            row.nested->sizes = colSizes;
            row.nested->border = fs->border;
            for (std::size_t k = at; k < std::min(cells.size(), at + colSizes.size()); ++k) row.nested->items.push_back(std::move(cells[k]));
            fs->items.push_back(std::move(row));
        }
    }
    return fs;
}

// Searches with its own stack instead of recursion, so the depth of the page does not use up the
// call stack. The first set met in document order is the outermost one, and ReadSet reads the sets
// inside it.
const GumboNode* FindFrameSet(const GumboNode* root) {
    std::vector<const GumboNode*> todo{root};
    while (!todo.empty()) {
        const GumboNode* n = todo.back();
        todo.pop_back();
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_FRAMESET) return n;
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_BODY) continue;  // a body means an ordinary page
        const GumboVector* kids = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children
                                 : n->type == GUMBO_NODE_ELEMENT ? &n->v.element.children : nullptr;
        // Children are pushed last to first, so that the first child is popped first and the walk
        // keeps document order.
        if (kids)
            for (unsigned i = kids->length; i-- > 0;) todo.push_back(static_cast<const GumboNode*>(kids->data[i]));
    }
    return nullptr;
}

// A cheap test that spares ordinary pages a parse. It can also hit text inside a comment or
// script, so a match only means that the parsed tree must decide.
bool MentionsFrameSet(const std::string& page) {
    for (std::size_t p = page.find('<'); p != std::string::npos; p = page.find('<', p + 1)) {
        // Nine characters are the bracket plus the eight letters of the name. The two plain
        // spellings are compared in place, and a lower-case copy is made just for mixed case.
        if (page.size() - p >= 9 && (page.compare(p + 1, 8, "frameset") == 0 || page.compare(p + 1, 8, "FRAMESET") == 0 ||
                                     AsciiLower(page.substr(p + 1, 8)) == "frameset"))
            return true;
    }
    return false;
}

QString TitleOf(const std::string& page) {
    // Only the first 8192 bytes are searched, so a title that starts or ends after them counts as
    // none. Positions found in the lower-case copy are used on the page itself, so both must have
    // the same length.
    const std::string lower = AsciiLower(page.substr(0, std::min<std::size_t>(page.size(), 8192)));
    auto a = lower.find("<title>");
    if (a == std::string::npos) return {};
    auto b = lower.find("</title", a);
    if (b == std::string::npos) return {};
    return QString::fromUtf8(page.substr(a + 7, b - a - 7)).simplified();
}

}  // namespace

std::unique_ptr<TFrameSet> ParseFrameSet(const std::string& utf8) {
    if (!MentionsFrameSet(utf8)) return nullptr;
    // Hostile nesting is bounded first, as for any page the parser reads.
    const std::string page = PageTooLarge(utf8) ? std::string() : BoundPage(utf8);
    // Gumbo's tree keeps pointers into the text it parsed, so the page must stay alive until the
    // output is destroyed. ReadSet copies what it needs into strings, so the result outlives both.
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.c_str(), page.size());
    std::unique_ptr<TFrameSet> fs;
    std::size_t frames = 0;
    if (const GumboNode* node = FindFrameSet(out->document)) fs = ReadSet(node, 0, true, frames);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    // A set without a single item is reported as null, and the caller then shows the page as an
    // ordinary document.
    if (fs && fs->items.empty()) fs.reset();
    return fs;
}

// Fixed and percent parts are taken first and the relative ones share what is left. "100,*,2*"
// over 700 pixels leaves 600 for a weight of 3, giving 100, 200 and 400.
std::vector<int> FrameSizes(const std::vector<std::string>& fs, int count, int extent) {
    std::vector<int> sizes(count, 0);
    if (count <= 0) return sizes;
    std::vector<double> stars(count, 0);
    int fixed = 0;
    double starSum = 0;
    for (int i = 0; i < count; ++i) {
        // Parts beyond the listed sizes count as "*"; listed sizes beyond count are ignored.
        const std::string s = i < static_cast<int>(fs.size()) ? fs[i] : "*";
        if (!s.empty() && s.back() == '*') {
            double w = s.size() > 1 ? std::atof(s.c_str()) : 1.0;
            // A weight of zero or less becomes 1, so stars[i] > 0 reliably marks a relative part
            // in the loop below.
            stars[i] = w > 0 ? w : 1.0;
            starSum += stars[i];
        } else if (!s.empty() && s.back() == '%') {
            sizes[i] = static_cast<int>(extent * std::clamp(std::atof(s.c_str()), 0.0, 100.0) / 100.0);
            fixed += sizes[i];
        } else {
            // A plain number is pixels, and atoi stops at the first other character: "100px" gives
            // 100, and text without a leading number gives 0.
            sizes[i] = std::clamp(std::atoi(s.c_str()), 0, 100000);
            fixed += sizes[i];
        }
    }
    // When the fixed parts already fill the extent nothing is left and the relative parts get
    // zero; the fixed ones are not shrunk in that case.
    const int rest = std::max(0, extent - fixed);
    if (starSum > 0) {
        int given = 0, last = -1;
        for (int i = 0; i < count; ++i)
            if (stars[i] > 0) {
                sizes[i] = static_cast<int>(rest * stars[i] / starSum);
                given += sizes[i];
                last = i;
            }
        // Rounding down can leave a few pixels over, and the last relative part takes them: three
        // "*" in 100 pixels become 33, 33 and 34.
        sizes[last] += rest - given;
    } else if (fixed > 0 && fixed != extent) {
        // No relative part: the fixed parts share the extent in proportion, as browsers do.
        int given = 0;
        for (int i = 0; i < count; ++i) {
            // "100,300" in 800 pixels becomes 200 and 600. The product is formed in long long
            // because a size of up to 100000 times the extent can exceed an int.
            sizes[i] = static_cast<int>(static_cast<long long>(sizes[i]) * extent / fixed);
            given += sizes[i];
        }
        sizes[count - 1] += extent - given;
    }
    return sizes;
}

// Content comes from the store until SetContentSource replaces it. The layout has no margins, so
// the outermost splitter fills the widget and ApplySizes can start from the widget's own size.
TFrameViewer::TFrameViewer(QWidget* parent) : QWidget(parent), source_(StoreContentSource()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

TFrameViewer::~TFrameViewer() { ClearFrames(); }

// Two of the options are copied into settings_, which shown viewers receive through ApplySettings.
// fvNoBorder is read when a viewer is made, so changing it affects later viewers only.
void TFrameViewer::SetOptions(unsigned o) {
    options_ = o;
    settings_.OverLinksActive = o & fvOverLinksActive;
    settings_.NoLinkUnderline = o & fvNoLinkUnderline;
}

void TFrameViewer::ApplySettings() {
    for (auto& f : frames_) {
        f.viewer->SetSettings(settings_);
        f.viewer->Reload();
    }
}

// The lists are emptied before the widgets go. From then on Shows is false for the old viewers,
// which silences their callbacks while they still exist. The pointers in splitters_ lead into
// frameSet_, so this must also run before that tree is replaced.
void TFrameViewer::ClearFrames() {
    frames_.clear();
    splitters_.clear();
    active_ = nullptr;
    if (root_) {
        // A link in one of these viewers may be what replaces them, even from inside a wait it
        // started (a print preview): they go once its event is over.
        layout()->removeWidget(root_);
        root_->hide();
        DeleteWhenUnwound(root_);
        root_ = nullptr;
    }
}

// Settings, source and callbacks are in place before the caller loads anything. The viewer belongs
// to its Qt parent; frames_ just refers to it.
THTMLViewer* TFrameViewer::NewViewer(QWidget* parent, const std::string& name) {
    auto* v = new THTMLViewer(parent);
    v->SetSettings(settings_);
    v->SetContentSource(source_);
    v->setObjectName(QString::fromStdString(name));
    // An unnamed viewer, such as the one made for a plain page, gets no panel edge here. BuildSet
    // may still take the edge off a named one.
    if (!(options_ & fvNoBorder) && !name.empty()) v->setFrameShape(QFrame::StyledPanel);
    v->IsVisited = [this](const std::string& e) { return IsVisited(e); };
    // The bounds of a page hold for the whole frame set: a frame takes what the others leave.
    v->Allowance = [this, v] {
        TPageAllowance left;
        for (const Frame& f : frames_) {
            // The viewer's own document is left out, because the page about to load replaces it.
            const THtmlDocument* doc = f.viewer != v ? f.viewer->Document() : nullptr;
            if (!doc) continue;
            // Subtracting at most what is left stops the allowance at zero instead of letting it
            // run below.
            left.bytes -= std::min(left.bytes, doc->Cost().bytes);
            left.memory -= std::min(left.memory, doc->Cost().Memory());
        }
        return left;
    };
    // A viewer that left the set (it stays until the event or wait that holds it is over) reports nothing.
    v->OnHotSpotCovered = [this](THTMLViewer* w, const std::string& t, const std::string& u) {
        if (Shows(w) && OnHotSpotTargetCovered) OnHotSpotTargetCovered(this, t, u);
    };
    // The owner's handler is asked first and may itself load another page. If that removed the
    // clicked viewer, the click is finished and must not be routed. Handled is true on each way
    // out, so following the link is settled here.
    v->OnHotSpotClick = [this](THTMLViewer* from, const std::string& t, const std::string& u, bool& handled) {
        if (!Shows(from)) {
            handled = true;
            return;
        }
        if (OnHotSpotTargetClick) OnHotSpotTargetClick(this, t, u, handled);
        if (handled || !Shows(from)) {
            handled = true;
            return;
        }
        handled = true;  // the frame set follows it
        Route(from, t, u);
    };
    v->OnKeyDown = [this](THTMLViewer* w, QKeyEvent* e) {
        if (Shows(w) && OnKeyDown) OnKeyDown(w, e);
    };
    v->OnMouseMove = [this](THTMLViewer* w, QMouseEvent* e) {
        if (Shows(w) && OnMouseMove) OnMouseMove(w, e);
    };
    v->OnMouseDown = [this](THTMLViewer* w, QMouseEvent* e) {
        if (!Shows(w)) return;
        // Set before the owner's handler runs, so that a handler asking for the active document
        // gets the one just pressed.
        active_ = w;
        if (OnMouseDown) OnMouseDown(w, e);
    };
    v->OnMouseUp = [this](THTMLViewer* w, QMouseEvent* e) {
        if (Shows(w) && OnMouseUp) OnMouseUp(w, e);
    };
    frames_.push_back({name, v});
    return v;
}

QWidget* TFrameViewer::BuildSet(const TFrameSet& fs, const std::string& base, QWidget* parent) {
    auto* splitter = new QSplitter(fs.rows ? Qt::Vertical : Qt::Horizontal, parent);
    splitter->setHandleWidth(fs.border);
    splitter->setChildrenCollapsible(false);
    // A set is entered before its nested ones, so the front of the list is the outermost splitter,
    // where ApplySizes starts. The stored address points into frameSet_, which has to live as long
    // as the entry.
    splitters_.push_back({splitter, &fs});
    for (const auto& item : fs.items) {
        if (item.nested) {
            // Exactly one widget is added per item, so widget i of the splitter matches item i of
            // the set; ApplySizes relies on this.
            splitter->addWidget(BuildSet(*item.nested, base, splitter));
            continue;
        }
        THTMLViewer* v = NewViewer(splitter, item.name);
        if (!item.frameBorder) v->setFrameShape(QFrame::NoFrame);
        if (!item.scrolling) {
            v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        splitter->addWidget(v);
        if (!item.src.empty()) {
            try {
                // Sources are resolved against the frame-set file, also for frames in nested sets.
                v->OpenFile(ExpandLink(base, LinkToPathBytes(item.src)), false);
            } catch (const ELoadError&) {
                // A frame whose page is missing stays empty.
            }
        }
    }
    return splitter;
}

void TFrameViewer::Build(const std::string& page, const std::string& file) {
    // Must come before frameSet_ is assigned, as the splitter list still points into the old tree.
    ClearFrames();
    top_ = file;
    frameSet_ = ParseFrameSet(page);
    std::string shown = page;
    // An oversized set is not shown in part: it is dropped and the too-large page goes through the
    // plain-page branch below.
    if (frameSet_ && CountFrames(*frameSet_) > kMaxFrames) {
        qCDebug(lcHtml) << "frame set too large to show:" << file.c_str() << "(more than" << kMaxFrames << "frames)";
        frameSet_.reset();
        shown = TooLargePage();
    }
    if (frameSet_) {
        topTitle_ = TitleOf(page);
        root_ = BuildSet(*frameSet_, file, this);
        layout()->addWidget(root_);
        ApplySizes();
    } else {
        topTitle_.clear();
        THTMLViewer* v = NewViewer(this, "");
        root_ = v;
        layout()->addWidget(v);
        v->LoadDocument(shown, file, false);
    }
    // Viewers are listed in the order the frames appear in the page, so the first frame starts as
    // the active one.
    active_ = frames_.empty() ? nullptr : frames_.front().viewer;
    // A child added to a parent that is already visible stays hidden in Qt until it is shown.
    root_->show();
}

void TFrameViewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The sizes are worked out again from the page's attributes, so a splitter position dragged by
    // the reader lasts until the next resize.
    ApplySizes();
}

void TFrameViewer::ApplySizes() {
    if (splitters_.empty()) return;
    // Top-down, each set from the extent its parent gave it.
    std::function<void(QSplitter*, const TFrameSet&, QSize)> apply = [&](QSplitter* s, const TFrameSet& fs, QSize size) {
        const int count = static_cast<int>(fs.items.size());
        // The handles between the parts use up space of their own: three parts with a border of 4
        // lose 8 pixels before the rest is divided.
        const int handles = std::max(0, count - 1) * s->handleWidth();
        const int extent = std::max(0, (fs.rows ? size.height() : size.width()) - handles);
        const std::vector<int> sizes = FrameSizes(fs.sizes, count, extent);
        s->setSizes(QList<int>(sizes.begin(), sizes.end()));
        for (int i = 0; i < count; ++i)
            if (fs.items[i].nested)
                if (auto* child = qobject_cast<QSplitter*>(s->widget(i)))
                    apply(child, *fs.items[i].nested, fs.rows ? QSize(size.width(), sizes[i]) : QSize(sizes[i], size.height()));
    };
    apply(splitters_.front().first, *splitters_.front().second, size());
}

void TFrameViewer::LoadFromFile(const std::string& rawPath) {
    const std::string path = StripFragment(rawPath);
    const std::string fragment = FragmentOf(rawPath);
    // Checked before anything is changed, so a missing page leaves the shown set and the history
    // as they were.
    if (path.empty() || !source_.exists || !source_.exists(path)) throw ELoadError("page not found: " + path);
    // Has to precede the load, which discards the viewer whose position is being saved.
    SavePosition();
    if (PageKindOf(path) == TPageKind::Html) {
        std::string page;
        try {
            page = DecodePage(source_.read(path));
        } catch (const EContentTooLarge&) {
            page = TooLargePage();
        } catch (const std::exception& e) {
            throw ELoadError(e.what());
        }
        Build(page, path);
    } else {
        ClearFrames();
        top_ = path;
        topTitle_.clear();
        THTMLViewer* v = NewViewer(this, "");
        root_ = v;
        layout()->addWidget(v);
        v->OpenFile(path, false);
        active_ = v;
    }
    // Possible only now, when the new viewers exist and active_ is set. For a frame set the
    // fragment applies to its first frame.
    if (!fragment.empty() && active_) active_->PositionTo(fragment);
    // Pushed after the load, because the snapshot reads the file and title from the new viewers.
    // The empty frame name marks an entry for the page as a whole.
    history_.Push(Snapshot(path, {}));
    if (OnHistoryChange) OnHistoryChange(this);
}

// Records the file of each frame, not just the one that changed, so that going back can bring the
// whole set to that state.
THistory::Entry TFrameViewer::Snapshot(const std::string& file, const std::string& frame) const {
    THistory::Entry e;
    e.file = file;
    e.top = top_;
    e.frame = frame;
    for (auto& f : frames_) e.frames.push_back({f.name, f.viewer->CurrentFile()});
    THTMLViewer* v = frame.empty() ? ActiveViewer() : FrameByName(frame);
    // An entry for the whole set takes the set's title, an entry for one frame the title of its
    // document. If the set has none, the next line falls back to the viewer's document.
    e.title = frameSet_ && frame.empty() ? topTitle_ : (v ? v->DocumentTitle() : QString());
    if (e.title.isEmpty() && v) e.title = v->DocumentTitle();
    return e;
}

void TFrameViewer::SavePosition() {
    // Does nothing while the history is empty or when the entry's frame is no longer found.
    if (auto* cur = history_.Current())
        if (THTMLViewer* v = cur->frame.empty() ? ActiveViewer() : FrameByName(cur->frame)) cur->position = v->VScrollBarPosition();
}

// Works in three steps: rebuild the top page if it differs, reopen the frames that show another
// file, then scroll. Scrolling comes last because the position belongs to the document loaded by
// the earlier steps.
void TFrameViewer::Restore(const THistory::Entry& e) {
    if (e.top != top_) {
        try {
            if (PageKindOf(e.top) == TPageKind::Html) {
                std::string page;
                try {
                    page = DecodePage(source_.read(e.top));
                } catch (const EContentTooLarge&) {
                    page = TooLargePage();
                }
                Build(page, e.top);
            } else {
                ClearFrames();
                top_ = e.top;
                THTMLViewer* v = NewViewer(this, "");
                root_ = v;
                layout()->addWidget(v);
                v->OpenFile(e.top, false);
                active_ = v;
            }
        } catch (const std::exception&) {
            // If the top page cannot be read, the frames and the position of the entry are not
            // applied.
            return;
        }
    }
    for (auto& [name, file] : e.frames) {
        if (frameSet_ == nullptr) break;  // a single page was rebuilt already
        THTMLViewer* v = FrameByName(name);
        if (v && v->CurrentFile() != file && !file.empty()) {
            try {
                v->OpenFile(file, false);
            } catch (const ELoadError&) {
            }
        }
    }
    THTMLViewer* v = e.frame.empty() ? ActiveViewer() : FrameByName(e.frame);
    if (v) {
        active_ = v;
        v->SetVScrollBarPosition(e.position);
    }
}

void TFrameViewer::SetHistoryIndex(int index) {
    if (index < 0 || index >= history_.Count() || index == history_.Index()) return;
    // The position must be stored while the history still points at the entry being left; after
    // SetIndex it would land in the wrong one.
    SavePosition();
    history_.SetIndex(index);
    Restore(*history_.Current());
    if (OnHistoryChange) OnHistoryChange(this);
}

void TFrameViewer::GoBack() {
    // Index 0 is the newest entry, so back counts up and forward counts down. With entries C, B, A
    // at index 0, going back moves to 1 and shows B.
    if (BackButtonEnabled()) SetHistoryIndex(history_.Index() + 1);
}

void TFrameViewer::GoFwd() {
    if (FwdButtonEnabled()) SetHistoryIndex(history_.Index() - 1);
}

std::vector<std::string> TFrameViewer::History() const {
    std::vector<std::string> out;
    for (auto& e : history_.Entries()) out.push_back(e.file);
    return out;
}

QStringList TFrameViewer::TitleHistory() const {
    QStringList out;
    for (auto& e : history_.Entries()) out << e.title;
    return out;
}

std::string TFrameViewer::CurrentFile() const {
    auto& entries = history_.Entries();
    // The current history entry decides. Before the first load there is none, and the active
    // viewer or the top file is used instead.
    if (history_.Index() >= 0 && history_.Index() < static_cast<int>(entries.size())) return entries[history_.Index()].file;
    return active_ ? active_->CurrentFile() : top_;
}

QString TFrameViewer::DocumentTitle() const {
    if (frameSet_ && !topTitle_.isEmpty()) return topTitle_;
    return active_ ? active_->DocumentTitle() : QString();
}

std::string TFrameViewer::HTMLExpandFilename(const std::string& link) const {
    // Relative links depend on which frame is active, since each frame can show a page from a
    // different folder.
    return ExpandLink(active_ ? active_->CurrentFile() : top_, LinkToPathBytes(link));
}

// A link seen again moves to the front instead of appearing twice: with a, b in the list, visiting
// b gives b, a. The fragment is removed first, so anchors of one page share an entry.
void TFrameViewer::AddVisitedLink(const std::string& link) {
    const std::string key = StripFragment(link);
    for (auto it = visited_.begin(); it != visited_.end(); ++it)
        if (SameText1251(*it, key)) {
            visited_.erase(it);
            break;
        }
    visited_.insert(visited_.begin(), key);
    // Drops the oldest links past the limit. A limit of zero or below keeps none.
    if (static_cast<int>(visited_.size()) > std::max(0, VisitedMaxCount)) visited_.resize(std::max(0, VisitedMaxCount));
}

bool TFrameViewer::IsVisited(const std::string& expanded) const {
    const std::string key = StripFragment(expanded);
    for (auto& v : visited_)
        if (SameText1251(v, key)) return true;
    return false;
}

void TFrameViewer::CheckVisitedLinks() {
    for (auto& f : frames_) f.viewer->CheckVisitedLinks();
}

THTMLViewer* TFrameViewer::ActiveViewer() const { return active_; }

// Compares pointers without using the viewer, so it can be asked about one that has already left
// the set.
bool TFrameViewer::Shows(const THTMLViewer* viewer) const {
    for (auto& f : frames_)
        if (f.viewer == viewer) return true;
    return false;
}

std::vector<THTMLViewer*> TFrameViewer::Viewers() const {
    std::vector<THTMLViewer*> out;
    for (auto& f : frames_) out.push_back(f.viewer);
    return out;
}

THTMLViewer* TFrameViewer::FrameByName(const std::string& name) const {
    // Without this an empty target would match the first unnamed frame. If several frames share a
    // name, the first one wins.
    if (name.empty()) return nullptr;
    for (auto& f : frames_)
        if (SameText1251(f.name, name)) return f.viewer;
    return nullptr;
}

int TFrameViewer::VScrollBarPosition() const { return active_ ? active_->VScrollBarPosition() : 0; }
void TFrameViewer::SetVScrollBarPosition(int y) {
    if (active_) active_->SetVScrollBarPosition(y);
}

TObjectInfo TFrameViewer::ObjectAtPoint(const QPoint& pos) const {
    if (!active_) return {};
    // The point is given in this widget's coordinates and converted to those of the active
    // viewport; the active viewer is asked even if the point lies over another frame.
    return active_->ObjectAtPoint(active_->viewport()->mapFrom(this, pos));
}

// Loads one frame and leaves the others alone. If the page cannot be opened, neither the active
// viewer nor the history changes.
void TFrameViewer::NavigateFrame(THTMLViewer* viewer, const std::string& file) {
    SavePosition();
    try {
        viewer->OpenFile(file, false);
    } catch (const ELoadError&) {
        return;
    }
    active_ = viewer;
    std::string name;
    for (auto& f : frames_)
        if (f.viewer == viewer) name = f.name;
    history_.Push(Snapshot(StripFragment(file), name));
    if (OnHistoryChange) OnHistoryChange(this);
}

// Here viewer means the frame to load, and null means replacing the whole set. A target that is
// empty or names no known frame keeps the linking frame.
void TFrameViewer::Route(THTMLViewer* from, const std::string& rawTarget, const std::string& url) {
    if (url.empty()) return;
    std::string target = AsciiLower(rawTarget);
    THTMLViewer* viewer = from;
    // These reserved targets are compared in lower case and each replaces the whole set, so
    // "_parent" does not stop at the enclosing nested set and "_blank" opens no new window.
    if (target == "_top" || target == "_parent" || target == "_blank") viewer = nullptr;
    else if (THTMLViewer* named = FrameByName(rawTarget)) viewer = named;
    if (url[0] == '#') {
        // An anchor of the page shown: the targeted frame (or the linking one) scrolls, nothing loads.
        if (THTMLViewer* shown = viewer ? viewer : from) shown->PositionTo(url.substr(1));
        return;
    }
    if (HasScheme(url) && AsciiLower(url.substr(0, 5)) != "file:") return;  // outside links belong to the caller
    const std::string full = from ? from->HTMLExpandFilename(url) : ExpandLink(top_, LinkToPathBytes(url));
    // Recorded before loading, so a link counts as visited even if its page then fails to open.
    AddVisitedLink(full);
    try {
        // Without a frame set there is no single frame to change, so the page is loaded as a
        // whole.
        if (!viewer || !frameSet_) LoadFromFile(full);
        else NavigateFrame(viewer, full);
    } catch (const ELoadError&) {
        return;
    }
    // Other frames may show links to the same page, so all current viewers recheck theirs. The
    // linking viewer is not used here, because the load may have replaced it.
    CheckVisitedLinks();
}

}  // namespace eb::html
