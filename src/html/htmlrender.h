#pragma once
// A page rendered headless, the whole page height, as a pane shows it.
#include <QImage>

#include <string>

#include "html/htmlengine.h"

namespace eb::html {

// Pages taller than this are cut: a taller picture would only exhaust memory (800 px wide it is
// already about 100 MB).
inline constexpr int kMaxRenderHeight = 30000;

// The presentation of the book's HTML panes before the reader changes it.
TViewSettings PaneDefaults();

// Renders the page a content path names at a width; frame sets are rendered at frameSetHeight.
// Throws ELoadError when the page exists nowhere. Needs a QApplication.
QImage RenderPage(const std::string& contentPath, int width, const TViewSettings& settings = PaneDefaults(),
                  const TContentSource& source = StoreContentSource(), int frameSetHeight = 600);

}  // namespace eb::html
