// Arbitrary bytes as a page: decoded, bounded, laid out, painted, read as text and as a frame set.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <string>

#include "html/frameviewer.h"
#include "html/htmlengine.h"
#include "html/htmltext.h"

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    App();
    if (size > 256 * 1024) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string page = eb::html::DecodePage(bytes);
    {
        eb::html::THtmlDocument doc(eb::html::TViewSettings{}, Files());
        doc.Load(page, "d:\\run\\fuzz.htm");
        const int h = doc.Render(400);
        (void)doc.AnchorTop("a");
        // Parse and layout are the attack surface of every page; painting, hover and the text
        // and frame-set readers cost several times as much, so one input in eight takes them
        // (chosen by its first byte, so a finding always reproduces).
        if (size > 0 && data[0] % 8 == 0) {
            QImage img(200, 150, QImage::Format_RGB32);
            QPainter p(&img);
            doc.Draw(&p, QRect(0, 0, 200, std::min(h, 150)), QPoint(0, 0));
            doc.MouseMove(50, 50);
            doc.Render(400);
        }
    }
    if (size > 0 && data[0] % 8 == 1) {
        (void)eb::html::ExtractText(page);
        (void)eb::html::ParseFrameSet(page);
    }
    if (size > 0 && data[0] % 8 == 0) QCoreApplication::processEvents();  // font caches are trimmed by timers
    return 0;
}
