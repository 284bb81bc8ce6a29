#include <litehtml.h>
#include <el_text.h>

#include <QPainter>

#include <map>

#include "html/htmlcontainer.h"
#include "html/htmlengine.h"

namespace eb::html {

QRect ElementRect(const std::shared_ptr<litehtml::element>& el) {
    if (!el) return {};
    litehtml::position p = el->get_placement();
    return QRect(p.x - el->padding_left() - el->border_left(), p.y - el->padding_top() - el->border_top(),
                 p.width + el->padding_left() + el->padding_right() + el->border_left() + el->border_right(),
                 p.height + el->padding_top() + el->padding_bottom() + el->border_top() + el->border_bottom());
}

THtmlDocument::THtmlDocument(const TViewSettings& settings, TContentSource source, Media media)
    : settings_(settings), container_(std::make_unique<TDocContainer>(settings, std::move(source), media == Media::Print)) {}

THtmlDocument::~THtmlDocument() {
    // The document's elements refer to the container; they go first.
    runs_.clear();
    order_.clear();
    doc_.reset();
}

void THtmlDocument::Load(const std::string& utf8, const std::string& baseFile) {
    runs_.clear();
    order_.clear();
    doc_.reset();
    container_->SetBaseFile(baseFile);
    container_->onAnchorClick = [this](const std::string& href, const std::string& target) {
        if (onAnchorClick) onAnchorClick(href, target);
    };
    container_->isVisited = [this](const std::string& e) { return isVisited && isVisited(e); };
    std::string master = MasterStyleSheet();
    const bool quirks = QuirksMode(utf8);
    if (quirks) master += QuirksStyleSheet();
    container_->SetQuirks(quirks);
    master += "a:link, a:visited { color: " + settings_.DefHotSpotColor.name().toStdString() + "; }\n";
    if (settings_.NoLinkUnderline) master += ":link, a[href] { text-decoration: none; }\n";
    if (settings_.OverLinksActive) master += "a[href]:hover { color: " + settings_.DefOverLinkColor.name().toStdString() + " !important; }\n";
    master += "body { color: " + settings_.DefFontColor.name().toStdString() + "; }\n";
    // One parsed master sheet per presentation: documents only read it.
    static std::map<std::string, std::shared_ptr<litehtml::context>> contexts;
    auto& ctx = contexts[master];
    if (!ctx) {
        ctx = std::make_shared<litehtml::context>();
        ctx->load_master_stylesheet(master.c_str());
    }
    context_ = ctx;
    const std::string page = PageTooLarge(utf8) ? TooLargePage() : BoundPage(utf8);
    try {
        doc_ = litehtml::document::createFromUTF8(page.c_str(), container_.get(), context_.get());
    } catch (const std::exception&) {
        // The engine throws on some malformed style sheets (an "@media (" prelude): the page is
        // shown again without its own style sheets rather than not at all.
        doc_.reset();
        container_->SetAuthorStyles(false);
        container_->LayerState() = {};
        try {
            doc_ = litehtml::document::createFromUTF8(page.c_str(), container_.get(), context_.get());
        } catch (const std::exception&) {
            doc_.reset();
        }
        container_->SetAuthorStyles(true);
    }
    width_ = 0;
}

bool THtmlDocument::Loaded() const { return static_cast<bool>(doc_); }

int THtmlDocument::Render(int width) {
    if (!doc_) return 0;
    width = std::max(width, 1);
    container_->SetClientSize(width, viewHeight_);
    try {
        doc_->render(width);
    } catch (const std::exception&) {
        runs_.clear();
        order_.clear();
        doc_.reset();
        return 0;
    }
    width_ = width;
    CollectRuns();
    return doc_->height();
}

int THtmlDocument::Width() const { return doc_ ? doc_->width() : 0; }
int THtmlDocument::Height() const { return doc_ ? doc_->height() : 0; }

void THtmlDocument::Draw(QPainter* painter, const QRect& clip, const QPoint& origin) {
    if (!doc_) return;
    container_->SetPainter(painter);
    litehtml::position c(clip.x(), clip.y(), clip.width(), clip.height());
    painter->save();
    painter->translate(origin);
    try {
        doc_->draw(reinterpret_cast<litehtml::uint_ptr>(painter), 0, 0, &c);
    } catch (const std::exception&) {
    }
    painter->restore();
    container_->SetPainter(nullptr);
}

QString THtmlDocument::Title() const { return container_->Title(); }
std::string THtmlDocument::BaseFile() const { return container_->BaseFile(); }

QColor THtmlDocument::Background() const {
    if (!doc_ || !doc_->root()) return settings_.DefBackground;
    // The canvas takes the root's background, else the body's (CSS propagation).
    auto pick = [](const litehtml::element::ptr& el) -> QColor {
        if (!el) return {};
        const litehtml::background* bg = el->get_background(true);
        if (bg && bg->m_color.alpha > 0) return QColor(bg->m_color.red, bg->m_color.green, bg->m_color.blue);
        return {};
    };
    if (QColor c = pick(doc_->root()); c.isValid()) return c;
    if (auto body = doc_->root()->select_one("body"))
        if (QColor c = pick(body); c.isValid()) return c;
    return settings_.DefBackground;
}

void THtmlDocument::RemarkVisited() {
    if (doc_ && doc_->root()) RemarkVisitedLinks(doc_->root());
}

litehtml::document* THtmlDocument::Doc() const { return doc_.get(); }
std::shared_ptr<litehtml::document> THtmlDocument::DocPtr() const { return doc_; }

bool THtmlDocument::MouseMove(int x, int y) {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        return doc_->on_mouse_over(x, y, x, y, boxes);
    } catch (const std::exception&) {
        return false;
    }
}
bool THtmlDocument::MouseLeave() {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        return doc_->on_mouse_leave(boxes);
    } catch (const std::exception&) {
        return false;
    }
}
bool THtmlDocument::ButtonDown(int x, int y) {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        return doc_->on_lbutton_down(x, y, x, y, boxes);
    } catch (const std::exception&) {
        return false;
    }
}
bool THtmlDocument::ButtonUp(int x, int y) {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        return doc_->on_lbutton_up(x, y, x, y, boxes);
    } catch (const std::exception&) {
        return false;
    }
}
QString THtmlDocument::Cursor() const { return container_->Cursor(); }

void THtmlDocument::CollectRuns() {
    runs_.clear();
    order_.clear();
    if (!doc_ || !doc_->root()) return;
    // Iterative walk in document order; hidden subtrees carry no text.
    std::vector<litehtml::element::ptr> stack{doc_->root()};
    int order = 0;
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        order_[el.get()] = order++;
        if (el->get_display() == litehtml::display_none || el->skip()) continue;
        const char* tag = el->get_tagName();
        if (tag && (!std::strcmp(tag, "head") || !std::strcmp(tag, "style") || !std::strcmp(tag, "script") || !std::strcmp(tag, "title")))
            continue;
        if (auto* text = dynamic_cast<litehtml::el_text*>(el.get())) {
            litehtml::tstring t;
            text->get_text(t);
            litehtml::position p = el->get_placement();
            if (t.empty() || (p.width <= 0 && p.height <= 0)) continue;
            TTextRun run;
            run.rect = QRect(p.x, p.y, p.width, p.height);
            run.text = QString::fromUtf8(t.c_str());
            if (const auto* f = TDocContainer::FontOf(el->get_font())) run.font = f->font;
            run.order = order_[el.get()];
            runs_.push_back(std::move(run));
            continue;
        }
        const std::size_t n = el->get_children_count();
        for (std::size_t i = n; i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
}

int THtmlDocument::AnchorTop(const std::string& name) const {
    if (!doc_ || !doc_->root() || name.empty()) return -1;
    litehtml::element::ptr target;
    std::vector<litehtml::element::ptr> stack{doc_->root()};
    while (!stack.empty() && !target) {
        auto el = stack.back();
        stack.pop_back();
        const char* id = el->get_attr("id");
        const char* nm = el->get_tagName() && !std::strcmp(el->get_tagName(), "a") ? el->get_attr("name") : nullptr;
        if ((id && name == id) || (nm && name == nm)) {
            target = el;
            break;
        }
        const std::size_t n = el->get_children_count();
        for (std::size_t i = n; i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    if (!target) return -1;
    const QRect r = ElementRect(target);
    if (r.height() > 0) return r.top();
    // An empty <a name> has no box of its own: the first text after it in document order marks the place.
    auto it = order_.find(target.get());
    if (it != order_.end())
        for (const TTextRun& run : runs_)
            if (run.order > it->second) return run.rect.top();
    return std::max(0, r.top());
}

std::vector<THtmlDocument::TControlBox> THtmlDocument::ControlBoxes() const {
    std::vector<TControlBox> out;
    if (!doc_ || !doc_->root()) return out;
    std::vector<litehtml::element::ptr> stack{doc_->root()};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        if (!ControlKey(el.get()).empty()) {
            out.push_back({el, ElementRect(el)});
            continue;
        }
        const std::size_t n = el->get_children_count();
        for (std::size_t i = n; i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    return out;
}

}  // namespace eb::html
