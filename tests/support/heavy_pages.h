#pragma once
// Pages far heavier than their size, built in code: small in a container, each one takes the
// engine minutes or gigabytes when nothing bounds it. Shared by the tests, the bench and the
// fuzzers' seeds. All plain ASCII (UTF-8 as the engine takes it).
#include <string>
#include <vector>

namespace eb::test {

inline std::string RepeatText(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A rule of `steps` descendant steps "div div ... div" over `depth` nested blocks.
inline std::string DescendantRulePage(int steps, int depth = 150) {
    std::string rule;
    for (int i = 0; i < steps; ++i) rule += i ? " div" : "div";
    return "<html><head><style>" + rule + " {color:red}</style></head><body>" + RepeatText("<div>", depth) + "deep" +
           RepeatText("</div>", depth) + "</body></html>";
}

// Tables nested `depth` deep, the innermost cell holding a word.
inline std::string NestedTablesPage(int depth) {
    return "<html><body>" + RepeatText("<table><tr><td>", depth) + "inner" + RepeatText("</td></tr></table>", depth) + "</body></html>";
}

// `count` line breaks between two words.
inline std::string BreaksPage(int count) { return "<html><body>first" + RepeatText("<br>", count) + "last</body></html>"; }

// One paragraph with `count` attributes of distinct names.
inline std::string AttributesPage(int count) {
    std::string tag = "<p";
    tag.reserve(static_cast<std::size_t>(count) * 10 + 16);
    for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=x";
    return "<html><body>" + tag + ">text</p></body></html>";
}

// `bytes` of plain words in one paragraph.
inline std::string TextPage(std::size_t bytes) {
    std::string body;
    body.reserve(bytes + 64);
    static const char* const words[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet ", "consectetur ", "adipiscing ", "elit "};
    for (std::size_t i = 0; body.size() < bytes; ++i) body += words[i % 8];
    return "<html><body><p>" + body + "</p></body></html>";
}

// `count` paragraphs of one letter, never closed.
inline std::string ParagraphsPage(int count) { return "<html><body>" + RepeatText("<p>x", static_cast<std::size_t>(count)) + "</body></html>"; }

// `fonts` formatting tags left open, then `count` paragraphs: the parser opens all the fonts again
// in each paragraph.
inline std::string FormattingPage(int fonts, int count) {
    std::string open;
    for (int i = 0; i < fonts; ++i) open += "<font color=#" + std::to_string(100000 + i) + ">";
    return "<html><body>" + open + RepeatText("<p>x", static_cast<std::size_t>(count)) + "</body></html>";
}

// A frame set of `count` frames side by side, each showing `page`.
inline std::string FramesPage(int count, const std::string& page) {
    std::string cols;
    for (int i = 0; i < count; ++i) cols += i ? ",*" : "*";
    return "<html><frameset cols=\"" + cols + "\">" + RepeatText("<frame src=\"" + page + "\">", static_cast<std::size_t>(count)) +
           "</frameset></html>";
}

// Frame sets nested `levels` deep, `fanout` parts each, the innermost frames showing `page`.
inline std::string NestedFramesPage(int fanout, int levels, const std::string& page) {
    std::string sizes;
    for (int i = 0; i < fanout; ++i) sizes += i ? ",*" : "*";
    std::string inner = RepeatText("<frame src=\"" + page + "\">", static_cast<std::size_t>(fanout));
    for (int level = 1; level < levels; ++level) {
        const std::string set = std::string("<frameset ") + (level % 2 ? "rows" : "cols") + "=\"" + sizes + "\">" + inner + "</frameset>";
        inner = RepeatText(set, static_cast<std::size_t>(fanout));
    }
    return "<html><frameset cols=\"" + sizes + "\">" + inner + "</frameset></html>";
}

// Ordinary pages as dense as real books have them, for the bounds that must let them through.
// A long table of `bytes`: rows of six short cells, as price lists and catalogues have them.
inline std::string LongTablePage(std::size_t bytes) {
    std::string s = "<html><body><table border=1 cellpadding=3 cellspacing=0 width=100%>";
    s.reserve(bytes + 256);
    for (int row = 0; s.size() < bytes; ++row) {
        s += "<tr bgcolor=" + std::string(row % 2 ? "#eeeeee" : "#ffffff") + ">";
        for (int c = 0; c < 6; ++c) s += "<td>cell " + std::to_string(row) + "." + std::to_string(c) + " text</td>";
        s += "</tr>";
    }
    return s + "</table></body></html>";
}

// A dictionary of `bytes`: a head word in bold, its part of speech in italics and a short
// definition per entry, as a definition list (<dl><dt><dd>) or as paragraphs (<p><b>).
inline std::string DictionaryPage(std::size_t bytes, bool definitionList) {
    static const char* const words[] = {"a",      "thing",  "of",    "the",     "kind",  "used", "to",   "make",
                                        "or",     "hold",   "small", "part",    "which", "is",   "seen", "in",
                                        "common", "speech", "and",   "writing", "as",    "when", "one",  "says"};
    std::string s = definitionList ? "<html><body><dl>" : "<html><body>";
    s.reserve(bytes + 256);
    for (std::size_t entry = 0, w = 0; s.size() < bytes; ++entry) {
        std::string head;
        for (std::size_t k = entry + 26; k; k /= 26) head += static_cast<char>('a' + k % 26);
        s += definitionList ? "<dt><b>" + head + "</b></dt><dd><i>n.</i> " : "<p><b>" + head + "</b> <i>n.</i> ";
        for (std::size_t k = 0, n = 8 + entry % 9; k < n; ++k, ++w) s += std::string(k ? " " : "") + words[w % 24];
        s += definitionList ? ".</dd>\n" : ".</p>\n";
    }
    return s + (definitionList ? "</dl></body></html>" : "</body></html>");
}

}  // namespace eb::test
