/*
 * Hosts litehtml on Qt: the engine calls back here for fonts, text widths, pictures, style sheets
 * and painting, and the answers come from Qt and the content source handed to the constructor.
 * Links pass through Resolve, which joins them with the page's base, before the source is asked
 * for their bytes. The engine holds fonts as integer handles that are the addresses of Font
 * objects owned by the container, so a handle is good only until delete_font. Pictures are kept
 * per container, while resolved families, word widths and shaped words sit in static maps shared
 * by all containers and keyed by font. Layout and text splitting are charged against allowances,
 * so that an oversized page is stopped instead of running on.
 */
#include "html/htmlcontainer.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QTextLayout>

#include <atomic>
#include <cmath>
#include <limits>

#include "html/htmlpath.h"
#include "platform/qimage_bytes.h"
#include "store/text1251.h"

Q_LOGGING_CATEGORY(lcHtml, "eb.html", QtWarningMsg)

namespace eb::html {

namespace {
// Shared by all containers and written by Picture alone. A failed load or an answer from the cache
// leaves the previous size standing.
QSize g_lastPicture;

QColor ToQColor(const litehtml::web_color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

bool ValidUtf8(const std::string& s) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)dec.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    return !dec.hasError();
}

// The installed families, read again after fonts are added or removed (a font installed or
// registered after the first page is used by the next one).
int g_fontGeneration = 0;
// Raises g_fontGeneration at each reading, which is how ResolveFamily learns that its answers are
// out of date. As long as there is no application object whose signal can be watched, the list is
// read again on every call; once connected, only a font database change marks it stale.
const QStringList& InstalledFamilies() {
    static QStringList families;
    static bool stale = true;
    static bool watching = false;
    if (!watching) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { stale = true; });
            watching = true;
        }
    }
    if (stale || !watching) {
        families = QFontDatabase::families();
        stale = false;
        ++g_fontGeneration;
    }
    return families;
}

// Gives back the database's own spelling, not the caller's: "ARIAL" yields "Arial" where that is
// the installed name. An empty string means not installed.
QString Installed(const QString& want) {
    for (const QString& f : InstalledFamilies())
        if (f.compare(want, Qt::CaseInsensitive) == 0) return f;
    return {};
}

// A generic family to an installed face.
QString GenericFace(const QString& generic) {
    // Anything other than serif and monospace takes the sans-serif list. The first installed name
    // wins, so the order of each list is an order of preference, and the system font ends the
    // search when none is there.
    const QString g = generic.toLower();
    QStringList tries;
    if (g == "serif") tries = {"Liberation Serif", "DejaVu Serif", "Times New Roman"};
    else if (g == "monospace") tries = {"Liberation Mono", "DejaVu Sans Mono", "Courier New"};
    else tries = {"Liberation Sans", "DejaVu Sans", "Arial"};
    for (const QString& t : tries)
        if (QString f = Installed(t); !f.isEmpty()) return f;
    return QFontDatabase::systemFont(g == "monospace" ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
}

// The family a face belongs to when the face itself is not installed.
QString FamilyOfFace(const QString& face) {
    const QString f = face.toLower();
    if (f == "serif" || f == "sans-serif" || f == "monospace") return f;
    if (f == "cursive" || f == "fantasy") return "sans-serif";
    // The order of these tests decides the mixed names: "DejaVu Sans Mono" must meet "mono" before
    // "sans", and "MS Sans Serif" must meet "sans" before "serif". A name that fits none gives an
    // empty string, which callers take as "no hint".
    if (f.contains("courier") || f.contains("mono") || f.contains("console") || f.contains("fixed") || f.contains("lucida console"))
        return "monospace";
    if (f.contains("sans") || f.contains("arial") || f.contains("helvetica") || f.contains("verdana") || f.contains("tahoma"))
        return "sans-serif";
    if (f.contains("times") || f.contains("serif") || f.contains("roman") || f.contains("georgia") || f.contains("garamond") ||
        f.contains("book") || f.contains("antiqua"))
        return "serif";
    return {};
}
}  // namespace

QSize LastPictureSize() { return g_lastPicture; }

TDocContainer::TDocContainer(const TViewSettings& settings, TContentSource source, bool print)
    : settings_(settings), source_(std::move(source)), print_(print) {
    // Held as a member because get_default_font_name hands out a bare pointer into it, which must
    // outlive that call.
    defaultFont_ = settings_.DefFontName.toStdString();
}

TDocContainer::~TDocContainer() = default;

// A baseurl given with the link is itself expanded against the page's base_ first, and the link is
// then expanded against the result. Without one, base_ alone is used. A null src counts as an
// empty link. The fragment is cut off last, so "a.htm#x" and "a.htm" ask the source for the same
// path.
std::string TDocContainer::Resolve(const char* src, const char* baseurl) const {
    std::string link = LinkToPathBytes(src ? src : "");
    std::string base = base_;
    if (baseurl && *baseurl) base = ExpandLink(base_, LinkToPathBytes(baseurl));
    return StripFragment(ExpandLink(base, link));
}

std::string TDocContainer::ReadText(const std::string& path) const {
    std::string bytes = source_.read(path);
    // The byte order mark is cut off here, otherwise it would stick to the first selector of a
    // sheet.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    if (ValidUtf8(bytes)) return bytes;
    return Cp1251ToUtf8(bytes);
}

// Decodes a path at most once per container: a missing, unreadable, undecodable or oversized
// picture is kept as a null image, so later calls do not go back to the source. Callers must test
// isNull(). The size limit is 64 Mi pixels: 8192 x 8192 just passes, one more column does not. The
// product is taken in 64 bits because two int sides could overflow.
const QImage& TDocContainer::Picture(const std::string& path) {
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    QImage img;
    try {
        if (source_.exists && source_.exists(path)) {
            img = ImageFromBytes(source_.read(path));
            if (img.isNull()) qCDebug(lcHtml) << "not a picture:" << QString::fromStdString(Cp1251ToUtf8(path));
        } else {
            qCDebug(lcHtml) << "picture not found:" << QString::fromStdString(Cp1251ToUtf8(path));
        }
    } catch (const std::exception& e) {
        qCDebug(lcHtml) << "picture unreadable:" << e.what();
    }
    // Pictures past any sensible size would only exhaust memory.
    if (!img.isNull() && (static_cast<qint64>(img.width()) * img.height() > 64ll * 1024 * 1024)) img = QImage();
    if (!img.isNull()) g_lastPicture = img.size();
    return images_.emplace(path, std::move(img)).first->second;
}

// Walks the comma-separated list from left to right and stops at the first generic name, installed
// face or well-known old face. Other missing faces only leave a hint. If the walk ends with
// nothing, the hint is used, then the default font of the settings, then that font's own kind, and
// at last sans-serif.
QString TDocContainer::ResolveFamily(const QString& faces) const {
    // The answer is shared by all documents until the installed fonts change.
    static std::map<std::pair<QString, QString>, QString> shared;
    static int generation = -1;
    // Called for its side effect: it must refresh the list and the generation before the
    // comparison below, or answers made for the old set of fonts would be returned.
    InstalledFamilies();
    if (generation != g_fontGeneration) {
        shared.clear();
        generation = g_fontGeneration;
    }
    // The default font is part of the key because it decides the answer when no face in the list
    // helps, and containers with different settings share this map.
    const auto key = std::make_pair(faces, settings_.DefFontName);
    auto cached = shared.find(key);
    if (cached != shared.end()) return cached->second;
    QString result;
    QString fallbackFamily;
    for (QString face : faces.split(',')) {
        face = face.trimmed();
        if (face.size() >= 2 && (face.front() == '"' || face.front() == '\'')) face = face.mid(1, face.size() - 2).trimmed();
        if (face.isEmpty()) continue;
        const QString lower = face.toLower();
        if (lower == "serif" || lower == "sans-serif" || lower == "monospace" || lower == "cursive" || lower == "fantasy") {
            result = GenericFace(FamilyOfFace(lower));
            break;
        }
        if (QString f = Installed(face); !f.isEmpty()) {
            result = f;
            break;
        }
        // The faces every system of the pages' time had stand for their look where they are not
        // installed, as browsers take them: "courier, sans-serif" is a typewriter face.
        if (lower == "courier" || lower == "courier new" || lower == "times" || lower == "times new roman" || lower == "arial" ||
            lower == "helvetica") {
            result = GenericFace(FamilyOfFace(lower));
            break;
        }
        // Only the first recognisable missing face is remembered, and the walk goes on, since a
        // later face may be installed. With neither face present, "Garamond, Verdana" ends as a
        // serif face; with Verdana installed, it ends as Verdana.
        if (fallbackFamily.isEmpty()) fallbackFamily = FamilyOfFace(face);
    }
    if (result.isEmpty() && !fallbackFamily.isEmpty()) result = GenericFace(fallbackFamily);
    if (result.isEmpty()) {
        const QString def = settings_.DefFontName;
        if (QString f = Installed(def); !f.isEmpty()) result = f;
        else result = GenericFace(FamilyOfFace(def).isEmpty() ? QStringLiteral("sans-serif") : FamilyOfFace(def));
    }
    if (shared.size() >= 4096) shared.clear();  // pages may name any number of faces
    shared[key] = result;
    return result;
}

QFont TDocContainer::ResolveFont(const QString& faces, int px, int weight, bool italic, unsigned decoration) const {
    QFont f(ResolveFamily(faces));
    // QFont wants a pixel size above 0 and a weight from 1 to 1000, so values from a page are
    // pulled into range: a font size of 0 becomes 1 pixel.
    f.setPixelSize(std::clamp(px, 1, 1000));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    f.setItalic(italic);
    f.setUnderline(decoration & litehtml::font_decoration_underline);
    f.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
    f.setOverline(decoration & litehtml::font_decoration_overline);
    f.setKerning(false);
    return f;
}

litehtml::uint_ptr TDocContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                              unsigned int decoration, litehtml::font_metrics* fm) {
    auto font = std::make_unique<Font>();
    font->font = ResolveFont(QString::fromUtf8(faceName ? faceName : ""), size, weight, italic == litehtml::fontStyleItalic, decoration);
    // Widths outlive the documents: a page that asks for the same QFont key again finds its words
    // already measured. Clearing the outer map drops only the map's share of each inner one.
    static std::map<QString, std::shared_ptr<std::unordered_map<std::string, int>>> widthsByFont;
    if (widthsByFont.size() >= 512) widthsByFont.clear();  // fonts in use keep their own share
    auto& widths = widthsByFont[font->font.key()];
    if (!widths) widths = std::make_shared<std::unordered_map<std::string, int>>();
    font->widths = widths;
    QFontMetrics m(font->font);
    font->ascent = m.ascent();
    font->height = m.height();
    if (fm) {
        fm->ascent = m.ascent();
        fm->descent = m.descent();
        fm->height = m.height();
        fm->x_height = m.xHeight();
        // A decorated font has its spaces drawn too, otherwise an underline would break off
        // between the words.
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    // Taken before the move, after which font.get() would be null. The Font itself stays at the
    // same address while fonts_ owns it, so the handle holds.
    auto h = reinterpret_cast<litehtml::uint_ptr>(font.get());
    fonts_[h] = std::move(font);
    return h;
}

// Gives a handle for a size between whole pixels, derived from the font behind whole. Sizes are
// told apart in steps of 1/64 pixel, and asking twice returns the same handle. A size outside 1 to
// 1000, or NaN, fails the range test as it is written and falls back to whole, in which case fm is
// not touched.
litehtml::uint_ptr TDocContainer::ExactFont(litehtml::uint_ptr whole, double px, litehtml::font_metrics* fm) {
    const Font* base = FontOf(whole);
    if (!base || !(px >= 1 && px <= 1000)) return whole;
    auto& slot = exactFonts_[{whole, std::lround(px * 64)}];
    if (!slot) {
        auto font = std::make_unique<Font>();
        font->font = base->font;
        // Eight times the size: Qt's glyph advances are kept in 1/64 pixels of the size drawn.
        font->scaled = base->font;
        font->scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(px * 8))));
        // The factor makes up for the rounding of the large size: 13.5 gives a size of 108 and a
        // scale of 0.125, while 13.3 gives 106 and about 0.1255. A scale above 0 is also the mark
        // by which text_width and draw_text know such a font.
        font->scale = px / font->scaled.pixelSize();
        static std::map<std::pair<QString, long>, std::shared_ptr<std::unordered_map<std::string, int>>> widthsByFont;
        if (widthsByFont.size() >= 512) widthsByFont.clear();
        auto& widths = widthsByFont[{font->scaled.key(), std::lround(px * 64)}];
        if (!widths) widths = std::make_shared<std::unordered_map<std::string, int>>();
        font->widths = widths;
        const QFontMetricsF m(font->scaled);
        font->ascent = static_cast<int>(std::lround(m.ascent() * font->scale));
        // The two parts are rounded separately and then added, so the baseline falls on a whole
        // pixel and ascent plus descent is exactly the height reported below.
        font->height = font->ascent + static_cast<int>(std::lround(m.descent() * font->scale));
        slot = std::move(font);
    }
    // Filled on every call, not only when the slot is new. draw_spaces is not set here and keeps
    // what the caller had in it.
    if (fm) {
        const QFontMetricsF m(slot->scaled);
        fm->ascent = slot->ascent;
        fm->descent = slot->height - slot->ascent;
        fm->height = slot->height;
        fm->x_height = static_cast<int>(std::lround(m.xHeight() * slot->scale));
    }
    return reinterpret_cast<litehtml::uint_ptr>(slot.get());
}

void TDocContainer::delete_font(litehtml::uint_ptr hFont) {
    // The exact sizes derived from a font go with it: the keys sort by handle first, so the range
    // from the smallest to the largest long covers them all. Handles that ExactFont returned for
    // this font are dead afterwards.
    exactFonts_.erase(exactFonts_.lower_bound({hFont, std::numeric_limits<long>::min()}),
                      exactFonts_.upper_bound({hFont, std::numeric_limits<long>::max()}));
    fonts_.erase(hFont);
}

// The engine measures the same words over and over, so the answer is looked up by the word's bytes
// first. A null text or unknown font is 0 wide.
int TDocContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    auto* f = const_cast<Font*>(FontOf(hFont));
    if (!f || !text) return 0;
    auto it = f->widths->find(text);
    if (it != f->widths->end()) return it->second;
    // An exact font is measured at its large size and scaled down before the one rounding: an
    // advance of 1003 at a scale of 0.125 is 125.375, so 125 pixels.
    const int w = f->scale > 0 ? static_cast<int>(std::lround(QFontMetricsF(f->scaled).horizontalAdvance(QString::fromUtf8(text)) * f->scale))
                               : QFontMetrics(f->font).horizontalAdvance(QString::fromUtf8(text));
    // The map may be shared with other fonts of the same key; clearing it costs them only a new
    // measurement.
    if (f->widths->size() >= 50000) f->widths->clear();
    f->widths->emplace(text, w);
    return w;
}

namespace {
// Words drawn keep their glyphs: shaping a word again for every screen is most of drawing text.
std::atomic<bool> g_keptGlyphs{true};
using TWordGlyphs = std::unordered_map<std::string, QList<QGlyphRun>>;
// Undecorated words are kept here as glyph runs; words with a line through, over or under them are
// kept in g_layoutsByFont as whole layouts, which draw the line themselves.
std::map<QString, std::shared_ptr<TWordGlyphs>> g_glyphsByFont;
using TWordLayouts = std::unordered_map<std::string, std::unique_ptr<QTextLayout>>;
std::map<QString, std::shared_ptr<TWordLayouts>> g_layoutsByFont;
// Counts the words of both kinds over all fonts. It must rise with each insertion and return to 0
// only when every map is emptied, or the limit below loses its meaning.
std::size_t g_keptWords = 0;
constexpr std::size_t kMaxKeptWords = 40000;  // about 12 MB across all fonts

// Every kept word goes (the fonts may have changed; or too many are kept); the maps of the
// fonts in use stay theirs, empty.
void DropKeptGlyphs() {
    auto drop = [](auto& byFont) {
        for (auto it = byFont.begin(); it != byFont.end();) {
            it->second->clear();
            // A count of 1 means that no Font holds the map any more, so the entry can go. A map
            // still held must stay listed: once out of the list, later drops could not reach its
            // words, and glyphs of a replaced font would go on being drawn.
            it = it->second.use_count() == 1 ? byFont.erase(it) : std::next(it);
        }
    };
    drop(g_glyphsByFont);
    drop(g_layoutsByFont);
    g_keptWords = 0;
}

template <class TWords>
std::shared_ptr<TWords> KeptOf(std::map<QString, std::shared_ptr<TWords>>& byFont, const QFont& font) {
    // One flag for each kind of word, as the function is a template. Either connection drops both
    // kinds, so the second does no harm.
    static bool watching = false;
    if (!watching) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { DropKeptGlyphs(); });
            watching = true;
        }
    }
    auto& words = byFont[font.key()];
    if (!words) words = std::make_shared<TWords>();
    return words;
}

// A word laid out on one line as QPainter::drawText lays it out.
std::unique_ptr<QTextLayout> LayOut(const QString& text, const QFont& font) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LayoutDirectionAuto);  // drawText's, as the painter's default
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

// The glyph runs QPainter::drawText draws for a word, relative to its baseline at x = 0.
QList<QGlyphRun> Shape(const QString& text, const QFont& font) {
    const auto layout = LayOut(text, font);
    const QTextLine line = layout->lineAt(0);
    if (!line.isValid()) return {};
    QList<QGlyphRun> runs = line.glyphRuns();
    // Glyph positions come measured from the top of the layout. Taking off the line's baseline
    // puts them around y = 0: with an ascent of 12, a glyph at y = 12 moves to 0, and draw_text
    // can then place the run by its baseline point alone.
    const qreal base = line.y() + line.ascent();
    for (QGlyphRun& run : runs) {
        QList<QPointF> at = run.positions();
        for (QPointF& pt : at) pt.ry() -= base;
        run.setPositions(at);
    }
    return runs;
}

// Tabs and line breaks are laid out by drawText apart from the words around them.
bool PlainWord(const char* text) {
    // The cast matters where char is signed: the bytes of non-ASCII UTF-8 letters would be
    // negative there and pass for control characters.
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) return false;
    return true;
}
}  // namespace

// Switching off also empties the kept words at once. Fonts keep their now empty maps, which fill
// again if the switch is turned back on.
void TDocContainer::SetKeptGlyphs(bool on) {
    g_keptGlyphs.store(on, std::memory_order_relaxed);
    if (!on) DropKeptGlyphs();
}

// Takes one of three ways: a kept layout for decorated words, kept glyph runs for plain ones, and
// drawText for everything the kept forms do not cover. All three put the baseline at pos.y plus
// the font's ascent, since pos is the top of the text box.
void TDocContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                              const litehtml::position& pos) {
    auto* p = reinterpret_cast<QPainter*>(hdc);
    const Font* f = FontOf(hFont);
    if (!p || !f || !text) return;
    // Kept glyphs draw the pixels of drawText where the painter draws glyphs the same way: on
    // pixels (a printer or a picture keeps the text itself), moved but not turned or scaled (nor
    // a size between whole pixels, drawn scaled), and without lines (Qt places the lines of glyph
    // runs apart from drawText's, wrongly once moved).
    const QFont& qf = f->font;
    if (g_keptGlyphs.load(std::memory_order_relaxed) && !print_ && f->scale <= 0 && p->paintEngine() &&
        p->paintEngine()->type() == QPaintEngine::Raster && p->transform().type() <= QTransform::TxTranslate &&
        p->layoutDirection() == Qt::LayoutDirectionAuto && PlainWord(text) &&
        (qf.underline() || qf.strikeOut() || qf.overline())) {
        auto* font = const_cast<Font*>(f);
        if (!font->layouts) font->layouts = KeptOf(g_layoutsByFont, font->font);
        auto it = font->layouts->find(text);
        if (it == font->layouts->end()) {
            // The drop may empty the very map in use, but cannot free it, as font->layouts holds a
            // share. The iterator found above is no longer valid then, which is why it is set anew
            // from the insertion.
            if (g_keptWords >= kMaxKeptWords) DropKeptGlyphs();
            auto layout = LayOut(QString::fromUtf8(text), font->font);
            layout->setCacheEnabled(true);  // else the draw shapes the word again
            // The word is laid out a second time because LayOut finished with the cache still off,
            // and QTextLayout throws most of its work away at endLayout in that case.
            layout->beginLayout();
            layout->createLine();
            layout->endLayout();
            it = font->layouts->emplace(text, std::move(layout)).first;
            ++g_keptWords;
        }
        const QTextLine line = it->second->lineAt(0);
        if (!line.isValid()) return;
        p->setPen(ToQColor(color));
        // A layout is placed by its top, not its baseline, so the line's own ascent is taken off
        // again: with pos.y 100, a font ascent of 15 and a line ascent of 14.6, the top goes to
        // 100.4 and the baseline to 115.
        it->second->draw(p, QPointF(pos.x, pos.y + f->ascent - line.ascent()));
        return;
    }
    if (g_keptGlyphs.load(std::memory_order_relaxed) && !print_ && f->scale <= 0 && !qf.underline() && !qf.strikeOut() && !qf.overline() &&
        p->paintEngine() &&
        p->paintEngine()->type() == QPaintEngine::Raster && p->transform().type() <= QTransform::TxTranslate &&
        p->layoutDirection() == Qt::LayoutDirectionAuto && PlainWord(text)) {
        auto* font = const_cast<Font*>(f);
        if (!font->glyphs) font->glyphs = KeptOf(g_glyphsByFont, font->font);
        auto it = font->glyphs->find(text);
        if (it == font->glyphs->end()) {
            if (g_keptWords >= kMaxKeptWords) DropKeptGlyphs();
            it = font->glyphs->emplace(text, Shape(QString::fromUtf8(text), font->font)).first;
            ++g_keptWords;
        }
        // The colour is set at drawing time and is no part of the kept word, so the same word in
        // two colours is shaped once.
        p->setPen(ToQColor(color));
        const QPointF at(pos.x, pos.y + f->ascent);
        for (const QGlyphRun& run : it->second) p->drawGlyphRun(at, run);
        return;
    }
    p->setPen(ToQColor(color));
    if (f->scale > 0) {
        p->save();
        p->setFont(f->scaled);
        // The move to the baseline must come before the scaling, or the position would be shrunk
        // along with the glyphs. The text is then drawn at the origin with the large font.
        p->translate(pos.x, pos.y + f->ascent);
        p->scale(f->scale, f->scale);
        p->drawText(QPointF(0, 0), QString::fromUtf8(text));
        p->restore();
        return;
    }
    p->setFont(f->font);
    p->drawText(QPoint(pos.x, pos.y + f->ascent), QString::fromUtf8(text));
}

// CSS counts 96 pixels and 72 points to the inch: 12 points are 16 pixels, and 11 points are
// 14.67, rounded to 15.
int TDocContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }

int TDocContainer::get_default_font_size() const { return pt_to_px(std::clamp(settings_.DefFontSize, 1, 200)); }

const litehtml::tchar_t* TDocContainer::get_default_font_name() const { return defaultFont_.c_str(); }

void TDocContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    auto* p = reinterpret_cast<QPainter*>(hdc);
    if (!p) return;
    const QRect r(marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height);
    // A marker picture that cannot be loaded falls through to the marker type below, so the item
    // still gets a sign.
    if (!marker.image.empty()) {
        const QImage& img = Picture(Resolve(marker.image.c_str(), marker.baseurl));
        if (!img.isNull()) {
            p->drawImage(r.topLeft(), img);
            return;
        }
    }
    const QColor c = ToQColor(marker.color);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            p->setPen(QPen(c, 1));
            p->setBrush(Qt::NoBrush);
            // Pulled in by half a pixel on each side, so that the one-pixel pen stays inside the
            // marker box.
            p->drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
            break;
        case litehtml::list_style_type_disc:
            p->setPen(Qt::NoPen);
            p->setBrush(c);
            p->drawEllipse(r);
            break;
        case litehtml::list_style_type_square:
            p->fillRect(r, c);
            break;
        case litehtml::list_style_type_none:
            break;
        default: {
            // Numbered markers: the text right-aligned before the item.
            const Font* f = FontOf(marker.font);
            QString text;
            const int n = marker.index;
            // Letters count without a zero, hence the decrement before each digit: 26 is "z" and
            // 27 is "aa". For 28, v becomes 27, giving "b" and leaving 1, which gives "a" in
            // front: "ab". Zero and negative numbers give an empty string.
            auto alpha = [](int v, bool upper) {
                QString s;
                while (v > 0) {
                    --v;
                    s.prepend(QChar((upper ? 'A' : 'a') + v % 26));
                    v /= 26;
                }
                return s;
            };
            // Takes the largest value that still fits, with the subtractive pairs in the table: 14
            // gives "x", then "iv". Outside 1 to 3999 the result is empty, and only the full stop
            // is drawn.
            auto roman = [](int v, bool upper) {
                static const int vals[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
                static const char* syms[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
                QString s;
                for (int i = 0; i < 13 && v > 0 && v < 4000; ++i)
                    while (v >= vals[i]) {
                        s += QString::fromLatin1(syms[i]);
                        v -= vals[i];
                    }
                return upper ? s.toUpper() : s;
            };
            switch (marker.marker_type) {
                case litehtml::list_style_type_lower_alpha:
                case litehtml::list_style_type_lower_latin: text = alpha(n, false); break;
                case litehtml::list_style_type_upper_alpha:
                case litehtml::list_style_type_upper_latin: text = alpha(n, true); break;
                case litehtml::list_style_type_lower_roman: text = roman(n, false); break;
                case litehtml::list_style_type_upper_roman: text = roman(n, true); break;
                default: text = QString::number(n); break;
            }
            text += '.';
            if (f) {
                p->setFont(f->font);
                p->setPen(c);
                QFontMetrics m(f->font);
                const int w = m.horizontalAdvance(text);
                // QRect::right() and bottom() name the last pixel inside, hence the + 1. For a box
                // at x = 10 that is 30 wide and a text of 12, drawing starts at 28 and ends on the
                // edge at 40.
                p->drawText(QPoint(r.right() - w + 1, r.bottom() + 1 - (r.height() - m.ascent()) / 2 - m.descent() / 2), text);
            }
            break;
        }
    }
    p->restore();
}

// Fills the picture cache ahead of layout and drawing, which then find the image by the same
// resolved path. Nothing is read for control sources or while pictures are switched off.
void TDocContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    if (!src || !*src) return;
    if (std::string(src).rfind("eb-control:", 0) == 0) return;
    if (!settings_.ViewImages) return;
    Picture(Resolve(src, baseurl));
}

void TDocContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
    // Zero is the answer for every early return below. A picture that could not be loaded is a
    // null image and also measures 0 x 0.
    sz.width = sz.height = 0;
    if (!src || !*src) return;
    // Controls come before the ViewImages test, so they keep their place in the layout when
    // pictures are switched off.
    if (auto c = controls_.find(src); c != controls_.end()) {
        sz.width = c->second.width();
        sz.height = c->second.height();
        return;
    }
    if (std::string(src).rfind("eb-control:", 0) == 0 || !settings_.ViewImages) return;
    const QImage& img = Picture(Resolve(src, baseurl));
    sz.width = img.width();
    sz.height = img.height();
}

void TDocContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    auto* p = reinterpret_cast<QPainter*>(hdc);
    if (!p || !DrawBackgrounds()) return;
    const QRect clip(bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
    if (bg.image.empty()) {
        if (bg.color.alpha > 0) p->fillRect(clip, ToQColor(bg.color));
        return;
    }
    if (bg.image.rfind("eb-control:", 0) == 0) return;  // form controls are real widgets
    // The colour lies under the picture: it shows through transparent pixels and stands in for a
    // picture that is missing or not shown.
    if (bg.color.alpha > 0) p->fillRect(clip, ToQColor(bg.color));
    if (!settings_.ViewImages) return;
    const QImage& img = Picture(Resolve(bg.image.c_str(), bg.baseurl.c_str()));
    if (img.isNull()) return;
    // A size of 0 or less from the engine means that none was set, and the picture's natural size
    // is used. The test that follows also guards the divisions by iw and ih.
    const int iw = bg.image_size.width > 0 ? bg.image_size.width : img.width();
    const int ih = bg.image_size.height > 0 ? bg.image_size.height : img.height();
    if (iw <= 0 || ih <= 0) return;
    QImage scaled = (iw == img.width() && ih == img.height()) ? img : img.scaled(iw, ih);
    const QRect origin(bg.position_x, bg.position_y, iw, ih);
    p->save();
    p->setClipRect(clip, Qt::IntersectClip);
    switch (bg.repeat) {
        case litehtml::background_repeat_no_repeat:
            p->drawImage(origin.topLeft(), scaled);
            break;
        case litehtml::background_repeat_repeat_x: {
            // Steps back by whole tiles to a start at or left of the clip edge, so the first tile
            // leaves no gap. With the origin at 50, the clip at 10 and a width of 30, it goes back
            // 2 tiles to -10.
            int x0 = origin.x() - ((origin.x() - clip.x()) / iw + 1) * iw;
            for (int x = x0; x < clip.right() + 1; x += iw) p->drawImage(QPoint(x, origin.y()), scaled);
            break;
        }
        case litehtml::background_repeat_repeat_y: {
            int y0 = origin.y() - ((origin.y() - clip.y()) / ih + 1) * ih;
            for (int y = y0; y < clip.bottom() + 1; y += ih) p->drawImage(QPoint(origin.x(), y), scaled);
            break;
        }
        default: {
            QPixmap pm = QPixmap::fromImage(scaled);
            // In C++ the remainder keeps the sign of the dividend, so iw is added and the
            // remainder taken again to get 0 to iw - 1. drawTiledPixmap wants the point of the
            // tile that lies at the clip's corner: with the origin at 50, the clip at 10 and a
            // width of 30, ox is 10 and the offset is 20, so a new tile starts at x = 20, in step
            // with 50.
            int ox = ((origin.x() - clip.x()) % iw + iw) % iw;
            int oy = ((origin.y() - clip.y()) % ih + ih) % ih;
            p->drawTiledPixmap(clip, pm, QPoint((iw - ox) % iw, (ih - oy) % ih));
            break;
        }
    }
    p->restore();
}

void TDocContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) {
    auto* p = reinterpret_cast<QPainter*>(hdc);
    if (!p) return;
    // Skips sides without width or style, and shades the raised and sunken styles as if light came
    // from the upper left: inset darkens the top and left and lightens the other two, outset does
    // the reverse. The remaining styles are filled in the plain colour.
    auto side = [&](const litehtml::border& br, bool topLeft, auto fill) {
        if (br.width <= 0 || br.style == litehtml::border_style_none || br.style == litehtml::border_style_hidden) return;
        QColor c = ToQColor(br.color);
        if (br.style == litehtml::border_style_inset || br.style == litehtml::border_style_groove)
            c = topLeft ? c.darker(160) : c.lighter(140);
        else if (br.style == litehtml::border_style_outset || br.style == litehtml::border_style_ridge)
            c = topLeft ? c.lighter(140) : c.darker(160);
        fill(br.width, c);
    };
    const int x = pos.x, y = pos.y, w = pos.width, h = pos.height;
    side(b.top, true, [&](int bw, QColor c) { p->fillRect(QRect(x, y, w, bw), c); });
    side(b.bottom, false, [&](int bw, QColor c) { p->fillRect(QRect(x, y + h - bw, w, bw), c); });
    // Left and right run over the full height and are painted after top and bottom, so the corners
    // take their colours.
    side(b.left, true, [&](int bw, QColor c) { p->fillRect(QRect(x, y, bw, h), c); });
    side(b.right, false, [&](int bw, QColor c) { p->fillRect(QRect(x + w - bw, y, bw, h), c); });
}

void TDocContainer::set_caption(const litehtml::tchar_t* caption) { title_ = QString::fromUtf8(caption ? caption : "").simplified(); }

void TDocContainer::set_base_url(const litehtml::tchar_t* base_url) {
    if (!base_url || !*base_url) return;
    std::string b = ExpandLink(base_, LinkToPathBytes(base_url));
    // A base with neither a closing separator nor an extension is taken for a directory and gets
    // the separator it already uses: "books\one" becomes "books\one\", while a base ending in
    // "one.htm" stays as it is.
    if (!b.empty() && b.back() != '\\' && b.back() != '/' && ExtensionOf(b).empty()) b.push_back(b.find('\\') != std::string::npos ? '\\' : '/');
    base_ = b;
}

void TDocContainer::link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) {
    if (!authorStyles_) return;
    const char* rel = el->get_attr("rel");
    const char* href = el->get_attr("href");
    // The whole value must be "stylesheet", in any case and with spaces around it; "alternate
    // stylesheet" is passed over.
    if (!rel || !href || QString::fromUtf8(rel).trimmed().compare("stylesheet", Qt::CaseInsensitive) != 0) return;
    const std::string path = Resolve(href, nullptr);
    try {
        if (!source_.exists || !source_.exists(path)) return;
        const std::string css = ReadText(path);
        // The href goes along as the sheet's base, so relative links inside the sheet come back to
        // Resolve with it as their baseurl.
        doc->add_stylesheet(css.c_str(), href, el->get_attr("media"));
        layer_.authorSheets = true;
    } catch (const std::exception& e) {
        qCDebug(lcHtml) << "style sheet unreadable:" << e.what();
    }
}

void TDocContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) {
    if (!onAnchorClick || !url) return;
    std::string target;
    if (el) {
        if (const char* t = el->get_attr("target")) target = t;
    }
    onAnchorClick(url, target);
}

void TDocContainer::set_cursor(const litehtml::tchar_t* cursor) { cursor_ = QString::fromUtf8(cursor ? cursor : ""); }

void TDocContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    // Goes through QString because the case of non-ASCII letters cannot be changed byte by byte in
    // UTF-8. The length may change on the way.
    QString s = QString::fromUtf8(text.c_str());
    switch (tt) {
        case litehtml::text_transform_uppercase: s = s.toUpper(); break;
        case litehtml::text_transform_lowercase: s = s.toLower(); break;
        case litehtml::text_transform_capitalize:
            if (!s.isEmpty()) s[0] = s[0].toUpper();
            break;
        default: break;
    }
    text = s.toStdString();
}

namespace {
// Sums the layout steps of all containers. Relaxed order is enough, since no other data depends on
// the count.
std::atomic<unsigned long> gLayoutSteps{0};
}  // namespace

unsigned long LayoutWork() { return gLayoutSteps.load(std::memory_order_relaxed); }

// Ends an overlong layout by an exception, which the code that started the layout has to expect.
// The test comes before the decrement, so the count stops at 0: with 1 step left, this call passes
// and the next one throws.
void TDocContainer::LayoutStep() {
    gLayoutSteps.fetch_add(1, std::memory_order_relaxed);
    if (layoutLeft_ == 0) throw ETooLarge("layout past its bound");
    --layoutLeft_;
}

void TDocContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
    const std::string path = Resolve(url.c_str(), baseurl.c_str());
    // Emptied first, so a sheet that is missing, unreadable or unwanted reaches the engine as an
    // empty one.
    text.clear();
    if (!authorStyles_) return;
    try {
        if (source_.exists && source_.exists(path)) text = ReadText(path);
    } catch (const std::exception& e) {
        qCDebug(lcHtml) << "imported style sheet unreadable:" << e.what();
    }
    std::size_t dropped = 0;
    text = BoundSheet(text, selectorsLeft_, dropped);
    if (dropped) qCDebug(lcHtml) << "style rules left out of" << path.c_str() << "(too many, or selectors too long):" << dropped;
    baseurl = url;
}

// Uses painter_, as the engine passes no drawing handle here; it must stay the same painter until
// the matching del_clip. Each call saves the painter's state and narrows the clip already set.
// Rounded corners are clipped as a plain rectangle.
void TDocContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) {
    if (!painter_) return;
    painter_->save();
    ++clipDepth_;
    painter_->setClipRect(QRect(pos.x, pos.y, pos.width, pos.height), Qt::IntersectClip);
}

void TDocContainer::del_clip() {
    // The depth lets through only restores that match a save made by set_clip, so a surplus call
    // cannot undo a state saved by someone else.
    if (!painter_ || clipDepth_ == 0) return;
    --clipDepth_;
    painter_->restore();
}

void TDocContainer::get_client_rect(litehtml::position& client) const {
    client.x = 0;
    client.y = 0;
    client.width = clientW_;
    client.height = clientH_;
}

std::shared_ptr<litehtml::element> TDocContainer::create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
                                                                 const std::shared_ptr<litehtml::document>& doc) {
    Made(kTagMemory);  // the engine makes the element anyway: the document is told too large once built
    return CreateFidelityElement(tag_name ? tag_name : "", attributes, doc, this);
}

void TDocContainer::get_media_features(litehtml::media_features& media) const {
    media.type = print_ ? litehtml::media_type_print : litehtml::media_type_screen;
    // Viewport and device share the size that get_client_rect reports, so width and device-width
    // queries in a sheet give the same answer.
    media.width = clientW_;
    media.height = clientH_;
    media.device_width = clientW_;
    media.device_height = clientH_;
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    media.resolution = 96;
}

namespace {

// The length of the well-formed UTF-8 character of one to three bytes at p (0: anything else,
// which the engine's own splitting reads its own way), and the character.
int Utf8Char(const unsigned char* p, char32_t& c) {
    if (p[0] < 0x80) {
        c = p[0];
        return 1;
    }
    auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    // Lead bytes below 0xC2 could only start overlong forms and are refused. Reading ahead stays
    // within the string: the closing zero is no continuation byte, and the tests stop at the first
    // that fails. The bytes D0 96 give 0x10 << 6 | 0x16, that is U+0416.
    if (p[0] >= 0xC2 && p[0] <= 0xDF && cont(p[1])) {
        c = static_cast<char32_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
        return 2;
    }
    if ((p[0] & 0xF0) == 0xE0 && cont(p[1]) && cont(p[2])) {
        c = static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        // Three bytes for a value below 0x800 are an overlong form, and D800 to DFFF are
        // surrogates, which UTF-8 does not allow.
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        return 3;
    }
    return 0;
}

}  // namespace

void TDocContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                               const std::function<void(const litehtml::tchar_t*)>& on_space) {
    // As the engine splits: every white-space character a space of its own, every CJK ideograph a
    // word of its own, the rest words; for text it would read back unchanged.
    // Past the allowance the rest of the text makes nothing: the document is refused.
    if (!text || overAllowance_) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // This first pass only checks and hands out nothing, so when it meets a character it cannot
    // take, the engine's own splitting can start from the beginning without repeating a word.
    // Four-byte characters go that way too.
    for (const unsigned char* p = bytes; *p;) {
        char32_t c = 0;
        const int n = Utf8Char(p, c);
        if (!n)
            return document_container::split_text(
                text, [&](const litehtml::tchar_t* w) { if (Made(kTextMemory)) on_word(w); },
                [&](const litehtml::tchar_t* w) { if (Made(kTextMemory)) on_space(w); });
        p += n;
    }
    std::string word;
    // Relies on the check above: n is never 0 here, otherwise p would stand still. "ab 漢c" gives
    // the word "ab", a space, the word "漢" and the word "c". The loop also ends as soon as the
    // allowance is used up.
    for (const unsigned char* p = bytes; *p && !overAllowance_;) {
        char32_t c = 0;
        const int n = Utf8Char(p, c);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            if (!word.empty()) {
                if (Made(kTextMemory)) on_word(word.c_str());
                word.clear();
            }
            const char space[2] = {static_cast<char>(c), 0};
            if (Made(kTextMemory)) on_space(space);
        } else if (c >= 0x4E00 && c <= 0x9FCC) {
            if (!word.empty()) {
                if (Made(kTextMemory)) on_word(word.c_str());
                word.clear();
            }
            const std::string one(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
            if (Made(kTextMemory)) on_word(one.c_str());
        } else {
            word.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        }
        p += n;
    }
    // The last word has no separator after it to send it off.
    if (!word.empty() && Made(kTextMemory)) on_word(word.c_str());
}

void TDocContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    // The same answer for every document, whatever language its own markup names.
    language = "ru";
    culture = "";
}

}  // namespace eb::html
