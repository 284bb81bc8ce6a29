#pragma once
// Helpers of the HTML engine tests: pages rendered into images, elements found by selector.
#include <litehtml.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "html/htmlengine.h"

namespace eb::html::test {

// Content held in memory: path -> bytes.
inline TContentSource MemorySource(std::shared_ptr<std::map<std::string, std::string>> files) {
    TContentSource s;
    // Both functions share ownership of the map, so it lives as long as they do. Paths must match
    // a key exactly, letter case and separators included.
    s.exists = [files](const std::string& p) { return files->count(p) > 0; };
    s.read = [files](const std::string& p) {
        auto it = files->find(p);
        if (it == files->end()) throw std::runtime_error("missing " + p);
        return it->second;
    };
    return s;
}

// Every file below `dir` as the content store would give it: under `root` (as "d:\\run\\"),
// with Windows separators.
inline std::shared_ptr<std::map<std::string, std::string>> FolderFiles(const std::filesystem::path& dir,
                                                                       const std::string& root) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string rel = std::filesystem::relative(e.path(), dir).generic_string();
        for (char& c : rel)
            if (c == '/') c = '\\';
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        (*files)[root + rel] = bytes.str();
    }
    return files;
}

struct Rendered {
    std::unique_ptr<THtmlDocument> doc;
    QImage image;
    std::shared_ptr<litehtml::element> El(const char* selector) const { return doc->Doc()->root()->select_one(selector); }
    QRect Rect(const char* selector) const { return ElementRect(El(selector)); }
    QColor At(int x, int y) const { return image.pixelColor(x, y); }
    // The first run whose text is exactly this word.
    const TTextRun* Run(const QString& word) const {
        // The pointer leads into the document's runs, so the Rendered must outlive it.
        for (auto& r : doc->Runs())
            if (r.text == word) return &r;
        return nullptr;
    }
};

inline Rendered Render(const std::string& page, int width = 600, TViewSettings settings = {},
                       TContentSource source = MemorySource(std::make_shared<std::map<std::string, std::string>>()),
                       const std::string& base = "d:\\run\\page.htm") {
    Rendered r;
    r.doc = std::make_unique<THtmlDocument>(settings, std::move(source));
    r.doc->Load(page, base);
    // An empty page still gets one row, because a QImage of height 0 is null and cannot be painted
    // on.
    const int h = std::max(1, r.doc->Render(width));
    // Elements below row 8000 keep their rectangles but have no pixels, so HasColor finds nothing
    // there.
    r.image = QImage(width, std::min(h, 8000), QImage::Format_RGB32);
    r.image.fill(r.doc->Background());
    QPainter p(&r.image);
    r.doc->Draw(&p, QRect(0, 0, width, h), QPoint(0, 0));
    return r;
}

// True when some pixel of the rectangle has roughly this colour.
inline bool HasColor(const QImage& img, const QRect& rect, const QColor& c, int tolerance = 40) {
    const QRect r = rect.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // The tolerance covers the three differences added up: at 40, (235, 10, 10) still
            // passes for pure red and (235, 10, 11) does not.
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <= tolerance) return true;
        }
    return false;
}

// The pane's defaults the Chromium measurements were taken with (Arial 11 px).
inline TViewSettings Pane() {
    TViewSettings s;
    s.DefFontSize = 8;  // 11 px
    return s;
}

}  // namespace eb::html::test
