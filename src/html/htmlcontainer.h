#pragma once
// The litehtml document container of the viewers: fonts, text, pictures and backgrounds drawn
// with QPainter; every file goes through the content source.
#include <litehtml.h>

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QString>
#include <QTextLayout>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "html/htmlengine.h"

namespace eb::html {

class TDocContainer : public litehtml::document_container {
public:
    TDocContainer(const TViewSettings& settings, TContentSource source, bool print);
    virtual ~TDocContainer();

    struct Font {
        QFont font;
        int ascent = 0;
        int height = 0;
        // Widths of words already measured with this font, shared by all documents: pages repeat
        // their words, and shaping them is the dear part of layout.
        std::shared_ptr<std::unordered_map<std::string, int>> widths;
        // A size between whole pixels (Qt's fonts have whole pixel sizes only): the text is
        // measured and drawn with `scaled`, a larger whole size, scaled down by `scale`; `font`
        // is the nearest whole size, for what needs a plain font (markers, selections).
        QFont scaled;
        double scale = 0;
        // The same words shaped for drawing, also shared by font (taken on the first draw); the
        // words of underlined or struck-out fonts keep their whole layout, lines and all.
        std::shared_ptr<std::unordered_map<std::string, QList<QGlyphRun>>> glyphs;
        std::shared_ptr<std::unordered_map<std::string, std::unique_ptr<QTextLayout>>> layouts;
    };
    // Off: every word is shaped again each time it is drawn (the plain drawing the kept glyphs
    // must equal).
    static void SetKeptGlyphs(bool on);
    static const Font* FontOf(litehtml::uint_ptr h) { return reinterpret_cast<const Font*>(h); }

    void SetBaseFile(const std::string& file) { base_ = file; }
    const std::string& BaseFile() const { return base_; }
    void SetClientSize(int w, int h) { clientW_ = w; clientH_ = h; }
    void SetPainter(QPainter* p) { painter_ = p; }
    const TViewSettings& Settings() const { return settings_; }
    const TContentSource& Source() const { return source_; }
    bool Print() const { return print_; }
    QString Title() const { return title_; }
    QString Cursor() const { return cursor_; }
    // The content path a page reference resolves to.
    std::string Resolve(const char* src, const char* baseurl) const;
    // Picture by content path (loaded on first use; null image when missing or not a picture).
    const QImage& Picture(const std::string& path);
    // Space reserved for a form control ("eb-control:<n>" sources).
    void SetControlSize(const std::string& key, QSize size) { controls_[key] = size; }
    QFont ResolveFont(const QString& faces, int px, int weight, bool italic, unsigned decoration) const;
    // The font of `whole` (one of create_font's) at `px` pixels, fractions kept, with its metrics
    // (browsers round only the ascent and the descent); it lives as long as `whole`.
    litehtml::uint_ptr ExactFont(litehtml::uint_ptr whole, double px, litehtml::font_metrics* fm);
    QString ResolveFamily(const QString& faces) const;

    // Off: the page's own style sheets (<style>, <link>, @import) are left out.
    void SetAuthorStyles(bool on) { authorStyles_ = on; }
    bool AuthorStyles() const { return authorStyles_; }
    // The page is laid out as browsers lay out old pages (quirks mode).
    void SetQuirks(bool on) { quirks_ = on; }
    bool Quirks() const { return quirks_; }
    // Document-wide state of the attribute layer.
    struct TLayerState {
        int baseFontSize = 3;  // <basefont size>
        int controlCounter = 0;
        bool authorSheets = false;  // the page brought style sheets of its own
        bool importantMaster = true;  // the master sheet has important rules
        bool nowrapInlines = false;  // an inline element keeps its lines from breaking (<nobr>)
    };
    TLayerState& LayerState() { return layer_; }
    // On while a clipped draw runs: the elements leave out the descendants whose drawing cannot
    // reach the clip (see NoteDrawExtents).
    void SetClippedDraw(bool on) { clippedDraw_ = on; }
    bool ClippedDraw() const { return clippedDraw_; }
    // What the elements of the document being built share (the attribute layer's own); dropped
    // once the document is built.
    std::shared_ptr<void>& BuildCache() { return buildCache_; }
    // The selector matches kept while no element changes state (see NewMatchCache).
    std::shared_ptr<void>& MatchCache() { return matchCache_; }
    // The memory the engine's elements, words and blanks may still take in the document being
    // built (counted as TPageCost counts it); past it, text is no longer split into words and the
    // document is told too large.
    void SetMemoryAllowance(std::size_t bytes) {
        memoryLeft_ = bytes;
        overAllowance_ = false;
    }
    bool OverAllowance() const { return overAllowance_; }
    // Steps of layout (elements laid out, levels of the engine's walks up the tree) the document
    // may take in one layout; past them ETooLarge is thrown.
    void SetLayoutBudget(unsigned long steps) { layoutLeft_ = steps; }
    void LayoutStep();
    // Style rules kept of the document's sheets.
    std::size_t& SelectorsLeft() { return selectorsLeft_; }

    std::function<void(const std::string& href, const std::string& target)> onAnchorClick;
    std::function<bool(const std::string& expanded)> isVisited;

    // document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                   const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x, bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    // The engine's own splitting, without its round trip of every word through wide characters.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override;

private:
    bool DrawBackgrounds() const { return !print_ || settings_.PrintTableBackground; }
    std::string ReadText(const std::string& path) const;

    TViewSettings settings_;
    TContentSource source_;
    bool print_;
    std::string base_;
    std::string defaultFont_;
    QString title_;
    QString cursor_;
    int clientW_ = 800;
    int clientH_ = 600;
    QPainter* painter_ = nullptr;
    int clipDepth_ = 0;
    std::map<litehtml::uint_ptr, std::unique_ptr<Font>> fonts_;
    // ExactFont's fonts, by the whole font and the size in 1/64 pixels.
    std::map<std::pair<litehtml::uint_ptr, long>, std::unique_ptr<Font>> exactFonts_;
    std::map<std::string, QImage> images_;
    std::map<std::string, QSize> controls_;
    TLayerState layer_;
    std::shared_ptr<void> buildCache_;
    std::shared_ptr<void> matchCache_;
    unsigned long layoutLeft_ = kMaxLayoutWork;
    std::size_t memoryLeft_ = kMaxPageMemory;
    bool overAllowance_ = false;
    std::size_t selectorsLeft_ = kMaxPageSelectors;
    bool Made(std::size_t memory) {
        if (memoryLeft_ >= memory) {
            memoryLeft_ -= memory;
            return true;
        }
        overAllowance_ = true;
        return false;
    }
    bool authorStyles_ = true;
    bool quirks_ = true;
    bool clippedDraw_ = false;
};

// The element factory of the presentational-attribute layer (nullptr: the engine's own element).
std::shared_ptr<litehtml::element> CreateFidelityElement(const std::string& tag, const litehtml::string_map& attributes,
                                                         const std::shared_ptr<litehtml::document>& doc, TDocContainer* container);
// A new cache for the elements of a document to share while it is built (null with the load
// shortcuts off).
std::shared_ptr<void> NewBuildCache();
// Selector matches kept while it lives (no element may change state meanwhile); matching past
// `budget` steps throws ETooLarge. Null with the load shortcuts off.
std::shared_ptr<void> NewMatchCache(unsigned long budget);
// After a layout: every element of the tree notes the rows its drawing and its descendants' can
// reach, in the coordinates the engine draws it in, and whether one of them is positioned (drawn
// from its stacking context, not from its parent). A clipped draw then skips the descendants of
// the elements whose rows miss the clip.
void NoteDrawExtents(const std::shared_ptr<litehtml::element>& root);
// Every link of the tree takes the colour of its visited state again (no new layout: colours only).
void RemarkVisitedLinks(const std::shared_ptr<litehtml::element>& root);
// Current text and reserved-box key of a form-control element (empty for other elements), and the
// font of its widget.
QString ControlText(const litehtml::element* el);
std::string ControlKey(const litehtml::element* el);
QFont ControlFont(const litehtml::element* el);

}  // namespace eb::html
