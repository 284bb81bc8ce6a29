/*
 * Builds HTML in memory by adding whole paragraphs or table rows until the asked size is reached.
 * The result depends on the size alone, so two programs asking for the same size measure the same
 * bytes.
 */
#pragma once
// The pages the HTML benches measure: a chapter of text, and the tables books are full of.
#include <cstddef>
#include <string>

inline std::string TextPage(std::size_t size) {
    std::string s = "<html><head><title>Chapter</title></head><body bgcolor=#ffffee><h2>Chapter one</h2>";
    // The size is tested before each paragraph and the closing tags come after, so the page ends a
    // little over the target.
    while (s.size() < size)
        s += "<p><font face=Arial size=2>Text of the chapter with <b>bold</b> and <a href=next.htm>a link</a> "
             "and a few more words to fill the line.</font></p>";
    return s + "</body></html>";
}

inline std::string TablePage(std::size_t size) {
    std::string s = "<html><body><table border=1 cellpadding=3 cellspacing=0 width=100%>";
    for (int row = 0; s.size() < size; ++row) {
        s += "<tr bgcolor=" + std::string(row % 2 ? "#eeeeee" : "#ffffff") + ">";
        for (int c = 0; c < 6; ++c) s += "<td>cell " + std::to_string(row) + "." + std::to_string(c) + " text</td>";
        s += "</tr>";
    }
    return s + "</table></body></html>";
}
