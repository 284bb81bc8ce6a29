// Arbitrary bytes as a page: decoded, bounded, built and laid out by the engine with the viewers'
// own container and attribute layer; painted and hovered on a sample of the inputs. (The readers
// that take pages without layout have a target of their own, fuzz_page_text.)
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "html/htmlcontainer.h"
#include "html/htmlengine.h"

// Font and platform libraries keep caches for the whole process; they are no leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\nleak:libglib\nleak:libgobject\nleak:libdbus\nleak:libxkbcommon\nleak:libEGL\nleak:libGLX\n";
}

namespace {
QGuiApplication* App() {
    static int argc = 1;
    static char name[] = "fuzz_html";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

eb::html::TContentSource Files() {
    // One picture and one style sheet, so that the page's references lead somewhere.
    static const std::string css = "p { color: red; padding: 3px } td:hover { background: blue }";
    eb::html::TContentSource s;
    s.exists = [](const std::string& p) { return p.find(".css") != std::string::npos; };
    s.read = [](const std::string&) { return css; };
    return s;
}

// The viewers' container with text measured by fixed metrics: loading a font engine and shaping
// every word would cost more than the whole layout, and the font caches it fills for the process
// would make every input look like a leak to the fuzzer (which then runs it a second time).
// Everything else (pictures, style sheets, links, drawing) is the container's own.
class TFixedMetricContainer : public eb::html::TDocContainer {
public:
    TFixedMetricContainer() : TDocContainer(eb::html::TViewSettings{}, Files(), false) {}

    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        auto font = std::make_unique<Font>();
        const int px = std::clamp(size, 1, 1000);
        font->font.setPixelSize(px);
        font->font.setBold(weight >= 600);
        font->font.setItalic(italic == litehtml::fontStyleItalic);
        font->ascent = px - px / 5;
        font->height = px + px / 8 + 1;
        if (fm) {
            fm->ascent = font->ascent;
            fm->descent = font->height - font->ascent;
            fm->height = font->height;
            fm->x_height = px / 2;
            fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
        }
        const auto h = reinterpret_cast<litehtml::uint_ptr>(font.get());
        fonts_[h] = std::move(font);
        return h;
    }
    void delete_font(litehtml::uint_ptr h) override { fonts_.erase(h); }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr h) override {
        const Font* f = FontOf(h);
        if (!f || !text) return 0;
        int chars = 0;
        for (const char* c = text; *c; ++c) chars += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
        return chars * std::max(1, f->font.pixelSize() / 2);
    }

private:
    std::map<litehtml::uint_ptr, std::unique_ptr<Font>> fonts_;
};

// A stable pick of one input in n, spread over all inputs (pages mostly start alike).
bool Sampled(const std::uint8_t* data, std::size_t size, unsigned n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h % n == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    App();
    if (size > 256 * 1024) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string page = eb::html::DecodePage(bytes);
    const bool paint = Sampled(data, size, 8);
    {
        eb::html::THtmlDocument doc(eb::html::TViewSettings{}, std::make_unique<TFixedMetricContainer>());
        doc.Load(page, "d:\\run\\fuzz.htm");
        const int h = doc.Render(400);
        (void)doc.AnchorTop("a");
        // Parse and layout are the attack surface of every page; painting and hover cost several
        // times as much, so a sample of the inputs takes them (chosen by content, so a finding
        // always reproduces).
        if (paint) {
            QImage img(200, 150, QImage::Format_RGB32);
            QPainter p(&img);
            doc.Draw(&p, QRect(0, 0, 200, std::min(h, 150)), QPoint(0, 0));
            doc.MouseMove(50, 50);
            doc.Render(400);
        }
    }
    if (paint) QCoreApplication::processEvents();  // font caches are trimmed by timers
    return 0;
}
