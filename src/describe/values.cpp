/*
 * Turns the text of description lines into numbers, strings, colours, styles, lists, outlines and
 * full paths. The position-based readers take a 1-based start, convert it through Index0 and work
 * on 0-based indexes from there. Unreadable input gives a fallback such as -1, an empty string or
 * black instead of an exception. ReadListValue moves the caller's line index and also serves
 * ReadVertexRegion. ResolvePath completes list elements and command arguments, passing relative
 * text to CombinePath. No state is kept between calls.
 */
#include "describe/values.h"

#include <charconv>
#include <limits>

namespace eb {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters: Windows-1251 letters lie above 127 and would be negative in a signed char, so
// Trim would cut them off as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// 0-based index of a 1-based start position (a position before the first character counts as 1).
std::size_t Index0(std::size_t start) { return start == 0 ? 0 : start - 1; }

// The run of "-" and digits at or after start (0-based) and where it begins; empty at the end.
std::string_view IntRun(std::string_view line, std::size_t i, std::size_t& runStart) {
    // A start beyond the end is pulled back, so substr cannot throw and the run comes out empty.
    if (i > line.size()) i = line.size();
    while (i < line.size() && !(line[i] == '-' || IsDigit(line[i]))) ++i;
    runStart = i;
    std::size_t e = i;
    while (e < line.size() && (line[e] == '-' || IsDigit(line[e]))) ++e;
    return line.substr(i, e - i);
}

std::int32_t ConvertRun(std::string_view run) {
    // The -1 for a missing or bad number looks the same as a written "-1"; callers cannot tell
    // them apart.
    if (run.empty()) return -1;
    std::size_t digits = run[0] == '-' ? 1 : 0;
    if (digits == run.size()) return -1;
    for (std::size_t k = digits; k < run.size(); ++k)
        if (!IsDigit(run[k])) return -1;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(run.data(), run.data() + run.size(), v);
    // Overflow lands here too: "3000000000" does not fit 32 bits and gives -1.
    if (ec != std::errc() || p != run.data() + run.size()) return -1;
    return v;
}

// ReadIntValue from a 0-based index, also telling where the digits began.
std::int32_t IntAt(std::string_view line, std::size_t i, std::size_t& runStart) {
    return ConvertRun(IntRun(line, i, runStart));
}

std::size_t DecimalLength(std::int32_t v) { return std::to_string(v).size(); }

// Strict decimal conversion of a point coordinate: optional blanks, optional sign, digits.
std::optional<std::int32_t> StrictInt(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::int32_t v = 0;
    // from_chars takes neither leading blanks nor "+", hence the stripping above. Anything left
    // after the digits fails, even a blank: "10, 20" is read as a point, "10 ,20" is not.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::size_t FindKey(std::string_view line, std::string_view key) {
    std::size_t p = line.find(key);
    // Test for 0 before passing the result on: Index0 maps 0 to the line's first character, so a
    // reader would start there.
    return p == std::string_view::npos ? 0 : p + 1;
}

std::int32_t ReadIntValue(std::string_view line, std::size_t start) {
    std::size_t runStart = 0;
    return IntAt(line, Index0(start), runStart);
}

std::string ReadStringValue(std::string_view line, std::size_t start) {
    std::size_t b = Index0(start);
    if (b >= line.size()) return {};
    std::size_t e = b;
    while (e < line.size() && line[e] != ';' && line[e] != '\0') ++e;
    return std::string(Trim(line.substr(b, e - b)));
}

TColor ReadColorValue(std::string_view line, std::size_t start) {
    std::size_t i = Index0(start);
    while (i < line.size() && !IsDigit(line[i])) ++i;
    if (i >= line.size()) return 0;  // no digit: black
    TColor c = 0;
    // For "255,128,0" the runs start at 0, 4 and 8, giving 255 + 128 * 256 + 0 = 33023. A
    // component with no number reads as -1, whose low 8 bits are 255.
    for (int k = 0; k < 3; ++k) {
        std::size_t runStart = line.size();
        std::int32_t v = IntAt(line, i, runStart);
        c |= TColor(std::uint32_t(v) & 0xFF) << (8 * k);
        // The next component starts one character after this one's decimal text.
        i = runStart + DecimalLength(v) + 1;
    }
    return c;
}

TFontStyles FontStylesFromText(std::string_view text) {
    TFontStyles s = 0;
    // Plain substring tests, so the words may come in any order with any separator, but must be in
    // lower case.
    if (text.find("bold") != std::string_view::npos) s |= fsBold;
    if (text.find("italic") != std::string_view::npos) s |= fsItalic;
    if (text.find("underline") != std::string_view::npos) s |= fsUnderline;
    if (text.find("strikeout") != std::string_view::npos) s |= fsStrikeOut;
    return s;
}

TFontStyles ReadFontStyleValue(std::string_view line, std::size_t start) {
    return FontStylesFromText(ReadStringValue(line, start));
}

bool ReadOnOffValue(std::string_view line, std::size_t start) { return ReadStringValue(line, start) == "on"; }

TDynamicStringArray ReadListValue(const std::vector<std::string>& lines, std::size_t& index,
                                  const RFolders& folders) {
    TDynamicStringArray list;
    if (index >= lines.size()) return list;
    std::size_t open = lines[index].find('[');
    if (open == std::string::npos) return list;
    std::size_t li = index;
    std::size_t i = open + 1;
    // Reads past the end as NUL, so the end of a line and a NUL byte stop the loops below in the
    // same way.
    auto at = [&](std::size_t k) -> char {
        const std::string& s = lines[li];
        return k < s.size() ? s[k] : '\0';
    };
    while (at(i) != ']') {
        std::string element;
        while (at(i) != ';' && at(i) != ']' && at(i) != '\0') element += lines[li][i++];
        // Empty elements are kept: "[a;;b]" gives three. "[a;b;]" gives two, because the "]" right
        // after ";" ends the outer loop first. A ";" that ends a line does add an empty element
        // before the next line is read.
        list.push_back(std::string(Trim(element)));
        char stop = at(i);
        if (stop == '\0') {
            // A line break ends the element; a list whose "]" is missing ends with the file.
            if (li + 1 >= lines.size()) break;
            ++li;
            i = 0;
        } else if (stop == ';') {
            ++i;
        }
    }
    index = li;
    for (std::string& e : list) e = ResolvePath(e, folders);
    return list;
}

std::optional<std::vector<RPoint>> ReadVertexRegion(const std::vector<std::string>& lines, std::size_t& index,
                                                    const RFolders& folders) {
    // The elements have been through ResolvePath, which leaves "10,20" alone because it holds
    // neither "." nor "\".
    TDynamicStringArray list = ReadListValue(lines, index, folders);
    std::vector<RPoint> points;
    bool ok = true;
    for (const std::string& e : list) {
        std::size_t comma = e.find(',');
        std::optional<std::int32_t> x, y;
        if (comma != std::string::npos) {
            x = StrictInt(std::string_view(e).substr(0, comma));
            y = StrictInt(std::string_view(e).substr(comma + 1));
        }
        if (!x || !y) {
            ok = false;  // keep reading the list so the caller's line index is right
            continue;
        }
        // Points past the limit are dropped but were still checked, so a malformed one there also
        // refuses the whole outline.
        if (points.size() < kMaxVertexPoints) points.push_back({*x, *y});
    }
    if (!ok) return std::nullopt;
    // A line without "[" ends here with an empty vector, not nullopt, so callers must handle both.
    return points;
}

std::string CombinePath(std::string base, std::string_view relative) {
    // The floor: the backslash that ends the first folder below the drive root.
    std::size_t floor;
    std::size_t drive = base.find(":\\");
    if (drive != std::string::npos) {
        // For "d:\run\pages\" drive is 1 and next is 6, the backslash after "run". For "d:\" there
        // is no next, and the floor is the drive's own backslash at 2.
        std::size_t next = base.find('\\', drive + 2);
        floor = next != std::string::npos ? next : drive + 1;
    } else {
        std::size_t first = base.find('\\');
        if (first != std::string::npos) {
            floor = first;
        } else {
            base += '\\';
            floor = base.size() - 1;
        }
    }
    if (base.empty() || base.back() != '\\') base += '\\';
    std::string_view rel = Trim(relative);
    std::string s;
    // A leading "\" means relative to the floor, not to base: "\p.htm" on "d:\run\pages\" gives
    // "d:\run\p.htm".
    if (!rel.empty() && rel.front() == '\\')
        s = base.substr(0, floor + 1) + std::string(rel.substr(1));
    else
        s = base + std::string(rel);
    for (;;) {
        std::size_t q = s.find("\\..\\");
        if (q == std::string::npos) break;
        // In "d:\run\a\..\p.htm" the floor is 6, q is 8 and r is 6, so "a\..\" is erased. In
        // "d:\run\..\p.htm" q equals the floor and just "..\" goes. Both branches shorten s, so
        // the loop ends.
        if (q > floor) {
            std::size_t r = s.rfind('\\', q - 1);
            if (r == std::string::npos) break;
            s.erase(r + 1, q + 4 - (r + 1));
        } else {
            s.erase(q + 1, 3);
        }
    }
    return s;
}

std::string ResolvePath(const std::string& text, const RFolders& folders) {
    // The tests run in order and the first hit decides. Text with "<cd>" is returned right after
    // the swap, without being joined to the program folder; a second "<cd>" would stay.
    std::size_t cd = text.find("<cd>");
    if (cd != std::string::npos) {
        std::string s = text;
        s.replace(cd, 4, folders.exeDrive);
        return s;
    }
    if (text.find(":\\") != std::string::npos) return text;
    if (text.find('.') == std::string::npos && text.find('\\') == std::string::npos) return text;
    std::size_t eq = text.rfind('=');
    if (eq == std::string::npos) return CombinePath(folders.exeFolder, text);
    return text.substr(0, eq + 1) + CombinePath(folders.exeFolder, std::string_view(text).substr(eq + 1));
}

std::string ValueBetweenEquals(const std::string& text, const RFolders& folders) {
    std::size_t first = text.find('=');
    if (first == std::string::npos) return {};
    std::size_t last = text.rfind('=');
    // "html=p.htm=2" gives "p.htm" and "html=p.htm" gives the same, since a single "=" makes first
    // equal last.
    std::string v = first == last ? text.substr(first + 1) : text.substr(first + 1, last - first - 1);
    return ResolvePath(v, folders);
}

std::string ValueAfterLastEquals(const std::string& text, const RFolders& folders) {
    std::size_t first = text.find('=');
    std::size_t last = text.rfind('=');
    if (first == std::string::npos || first == last) return {};
    return ResolvePath(text.substr(last + 1), folders);
}

bool FindIntInArray(const TDynamicIntegerArray& array, std::int32_t value, std::size_t& index) {
    for (std::size_t k = 0; k < array.size(); ++k)
        if (array[k] == value) {
            // index is written on a hit alone; after false it still holds the caller's old value.
            index = k;
            return true;
        }
    return false;
}

bool StringInArray(const TDynamicStringArray& array, std::string_view text) {
    for (const std::string& e : array) {
        // Equal lengths are also what keeps text[k] in range below.
        if (e.size() != text.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < e.size() && same; ++k) same = LowerAscii(e[k]) == LowerAscii(text[k]);
        if (same) return true;
    }
    return false;
}

}  // namespace eb
