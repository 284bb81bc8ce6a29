#pragma once
// The HTML viewer as assistive technology sees it: a document with its page's text (caret and
// selection) and, as its children, the page's headings and its links, which can be followed.

namespace eb::html {

// Makes the viewer's accessible interface known to Qt (once; harmless again).
void InstallHtmlAccessibility();

}  // namespace eb::html
