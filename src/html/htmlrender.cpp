/*
 * Turns a content path into an image without showing a window. Pictures, text files and HTML are
 * first brought to one form, page text, and then take one of two ways: a frame set is loaded into
 * a hidden TFrameViewer and grabbed, anything else is laid out and painted directly by
 * THtmlDocument.
 */
#include "html/htmlrender.h"

#include <QApplication>
#include <QPainter>

#include "html/frameviewer.h"
#include "html/htmlpath.h"
#include "html/htmlviewer.h"
#include "platform/nested_loop.h"
#include "store/container.h"

namespace eb::html {

TViewSettings PaneDefaults() {
    TViewSettings s;
    s.DefFontName = QStringLiteral("Arial");
    s.DefFontSize = 8;
    s.DefFontColor = QColor(0, 0, 0);
    s.DefHotSpotColor = QColor(0x66, 0x33, 0x00);  // the colour value $3366 (blue, green, red from the high byte)
    s.DefBackground = QColor(255, 255, 255);
    s.DefOverLinkColor = QColor(255, 0, 0);
    s.OverLinksActive = true;
    return s;
}

QImage RenderPage(const std::string& rawPath, int width, const TViewSettings& settings, const TContentSource& source, int frameSetHeight) {
    // The source is asked for the file alone, so an anchor has to go before the lookup.
    const std::string path = StripFragment(rawPath);
    if (path.empty() || !source.exists || !source.exists(path)) throw ELoadError("page not found: " + path);
    width = std::clamp(width, 16, 10000);
    std::string page;
    try {
        switch (PageKindOf(path)) {
            case TPageKind::Picture: page = PictureAsPage(path); break;
            case TPageKind::Text: page = TextAsPage(source.read(path)); break;
            case TPageKind::Html: page = DecodePage(source.read(path)); break;
        }
    } catch (const EContentTooLarge&) {
        // An oversized file still gives an image, of the TooLargePage text, while other read
        // failures reach the caller as ELoadError.
        page = TooLargePage();
    } catch (const std::exception& e) {
        throw ELoadError(e.what());
    }
    if (ParseFrameSet(page)) {
        TFrameViewer fv;
        fv.Settings() = settings;
        fv.SetContentSource(source);
        // Set before show(), so that the viewer becomes visible to Qt without appearing on the
        // screen.
        fv.setAttribute(Qt::WA_DontShowOnScreen);
        fv.resize(width, std::clamp(frameSetHeight, 16, 10000));
        fv.show();
        fv.LoadFromFile(path);
        // Lets queued events run before the viewer is grabbed.
        RunNestedLoop([] { QApplication::processEvents(); });
        return fv.grab().toImage();
    }
    THtmlDocument doc(settings, source);
    doc.Load(page, path);
    // The floor of 1 keeps the image valid for a page with no height.
    const int height = std::clamp(doc.Render(width), 1, kMaxRenderHeight);
    QImage img(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before anything is drawn.
    img.fill(doc.Background());
    QPainter p(&img);
    doc.Draw(&p, QRect(0, 0, width, height), QPoint(0, 0));
    p.end();
    return img;
}

}  // namespace eb::html
