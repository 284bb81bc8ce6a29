// The built demo book, read the way the shell reads it: the container mounted from the program
// folder, book paths in Windows form under the virtual drive. Every file the descriptions, the
// contents trees, the thesaurus list and the pages name must exist, and in the place the shell
// opens it from: pictures, pages and descriptions in interface.dat; sounds, clips, the slide
// folder, archives and programs on disk.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "store/bookpath.h"
#include "content/index/MakeFindUsingIndex.h"
#include "describe/book.h"
#include "content/index/MakeTesaurusFindUsingIndex.h"
#include "store/container.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBook = EB_DEMO_BOOK;  // holds run/
const fs::path kWork = EB_DEMO_WORK;

// Container means an entry of interface.dat, Disk a regular file below kBook. The two are checked
// apart, so a file needed in both places takes two calls of Expect.
enum class Where { Container, Disk };

// The container is mounted once for the whole suite and the tests only read it, so they can run in
// any order. DemoCatalogue at the end stands outside this fixture and closes the container itself.
class DemoBook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        eb::bookpath::SetVirtualRoot(kBook, 'd');
        eb::OpenContainer((kBook / "run" / "interface.dat").string());
        eb::SetContainerBase("d:\\");
    }
    static void TearDownTestSuite() { eb::CloseContainer(); }

    static std::string Book(const std::string& rel) { return "d:\\run\\" + rel; }
    static bool InContainer(const std::string& rel) { return eb::FindContainerEntry(Book(rel)) >= 0; }
    // A path that cannot be mapped gives no native path and counts as missing. A folder of the
    // same name does not pass either.
    static bool OnDisk(const std::string& rel) {
        auto native = eb::bookpath::ToNative(Book(rel));
        return native && fs::is_regular_file(*native);
    }
    // Lowers ASCII letters only, so keys can be matched in any case while Cyrillic bytes stay as
    // they are. Values are lowered too: whatever is compared with these lines has to be written in
    // lower case.
    static std::vector<std::string> Lines(const std::string& rel) {
        eb::TComprStream s(Book(rel));
        std::vector<std::string> lines;
        std::string line;
        while (eb::ReadTextLine(s, line)) lines.push_back(eb::AsciiLower(line));
        return lines;
    }
    static std::string Bytes(const std::string& rel) { return eb::TComprStream(Book(rel)).Bytes(); }

    // Where the shell opens each kind of reference from.
    void Expect(const std::string& rel, Where where, const std::string& from) {
        // EXPECT rather than ASSERT, so a missing file does not stop the scan and one run reports
        // all the bad references. The trace adds the place that named the file.
        SCOPED_TRACE(from + " names " + rel);
        if (where == Where::Container)
            EXPECT_TRUE(InContainer(rel)) << rel << " is not in interface.dat";
        else
            EXPECT_TRUE(OnDisk(rel)) << rel << " is not on disk next to interface.dat";
    }
};

// Strips bytes up to 32 at both ends, which covers spaces, tabs, CR and LF. The cast matters:
// where char is signed, a Windows-1251 letter such as 0xCF is negative and would be trimmed as a
// blank.
std::string Trim(std::string s) {
    while (!s.empty() && std::uint8_t(s.back()) <= 32) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::uint8_t(s[i]) <= 32) ++i;
    return s.substr(i);
}
// The argument at is the offset just past the "=", so Value("_screen=bg.bmp;x", 8) gives "bg.bmp".
// Without a ";" the value runs to the end of the line. Callers test the key as a prefix first,
// which keeps at within the line.
std::string Value(const std::string& line, std::size_t at) {
    std::size_t end = line.find(';', at);
    return Trim(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
}
// Bracketed list starting in line i, read as the shell reads it: elements end at ";", at "]"
// and at the end of a line, and empty elements are kept (a ";" that ends a line makes one).
std::vector<std::string> List(const std::vector<std::string>& lines, std::size_t i) {
    std::vector<std::string> out;
    // Takes the first "[" of the line, whichever key it belongs to. A line without one gives an
    // empty list, so loops over the result simply do nothing.
    std::size_t pos = lines[i].find('[');
    if (pos == std::string::npos) return out;
    ++pos;
    // The lines "go=[a;b;" and "c]" give a, b, an empty element and c: after the last ";" pos
    // equals the line's size, and the loop runs once more to add the empty element. A "]" straight
    // after "[" or ";" ends the list without adding one. A list never closed runs to the last
    // line.
    while (i < lines.size() && (pos >= lines[i].size() || lines[i][pos] != ']')) {
        std::size_t end = lines[i].find_first_of(";]", pos);
        if (end == std::string::npos) end = lines[i].size();
        out.push_back(Trim(lines[i].substr(pos, end - pos)));
        // Has to be tested before the ";" case. At the end of a line lines[i][end] is the
        // terminating null, which would fall through to the break and cut the list off after its
        // first line.
        if (end == lines[i].size()) {
            ++i;
            pos = 0;
        } else if (lines[i][end] == ';') {
            pos = end + 1;
        } else {
            break;
        }
    }
    return out;
}

// Checks the encoding and line ends that the other tests rely on when they split these files with
// Lines(). A missing file ends the test at once, before anything is read from it.
TEST_F(DemoBook, DescriptionFilesArePackedAsWindows1251Lines) {
    for (const char* name : {"Struct.txt", "Dialog.txt", "About.txt", "Tesaurus.txt", "contents.txt",
                             "alphabet.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(InContainer(name));
        auto lines = Lines(name);
        EXPECT_GT(lines.size(), 5u);  // CR LF line ends, not one long LF line
        std::string bytes = Bytes(name);
        // D0 A1 is the UTF-8 form of the capital letter "С". In Windows-1251 the same bytes read
        // as "Р" followed by "Ў", a pair Russian text does not use. Only this one letter is
        // probed.
        EXPECT_EQ(bytes.find("\xD0\xA1"), std::string::npos) << "UTF-8 text left in " << name;
        // Only asks that the conversion there and back gives a result; the bytes are not compared
        // with the original.
        EXPECT_TRUE(eb::Utf8ToCp1251(eb::Cp1251ToUtf8(bytes)).has_value());
    }
    auto lines = Lines("Struct.txt");
    // The title is Cyrillic in Windows-1251 ("Солнечная система").
    EXPECT_EQ(lines.front(), "title=" + *eb::Utf8ToCp1251("Солнечная система"));
}

// Walks Struct.txt line by line with patterns of its own instead of the shell's reader, so a wrong
// name is reported with its line number. HoldsEveryElementOfTheBook covers what the reader makes
// of the same file.
TEST_F(DemoBook, MainDescriptionNamesOnlyExistingFiles) {
    auto lines = Lines("Struct.txt");
    std::string element;  // last element word, for the "fn" keys
    std::set<std::string> seen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        std::string from = "Struct.txt line " + std::to_string(i + 1);
        // A key may stand several lines below its element, so the word is kept from line to line.
        // The loop has no break: if a line holds several of the words, the one latest in this list
        // wins.
        for (const char* w : {"_html", "_tree", "helpwin", "button", "switch", "_popup", "minimize", "close"})
            if (l.find(w) != std::string::npos) element = w;
        std::smatch m;
        // A key counts only at the start of a line or after a space or ";", so it is not found
        // inside a longer word. The value stops before the ";", leaving it to open the next match:
        // "fn1=a.bmp;fn2=b.bmp" yields both pictures.
        static const std::regex pic(R"((?:^|[ ;])(fn[1-4]|fnfon|icon)=([^; ]+))");
        for (auto it = std::sregex_iterator(l.begin(), l.end(), pic); it != std::sregex_iterator(); ++it)
            Expect((*it)[2], Where::Container, from);
        static const std::regex wav(R"((?:^|[ ;])(wav|rolic)=([^; ]+))");
        // The value "no" stands in place of a file name, so there is nothing to look up.
        if (std::regex_search(l, m, wav) && m[2] != "no") Expect(m[2], Where::Disk, from);
        if (l.rfind("_screen=", 0) == 0) Expect(Value(l, 8), Where::Container, from);
        if (l.rfind("fn=", 0) == 0) {
            std::string f = Value(l, 3);
            // the help file is opened from disk by the help viewer and in the help window from the container
            Expect(f, Where::Container, from);
            if (element == "helpwin") Expect(f, Where::Disk, from);
        }
        for (const char* key : {"fnbtnup=", "fnbtnmove=", "fnbtndown="})
            if (l.find(key) != std::string::npos)
                for (const auto& f : List(lines, i)) Expect(f, Where::Container, from);
        // An empty element is easy to make by accident, since a ";" at the end of a line adds one:
        // "go=[a;" followed by "b]" has three elements, not two. In lists matched by position,
        // such as caption and go, every later element would then shift by one.
        for (const char* key : {"caption=[", "go=[", "bgsounddef=[", "vertexmain=[", "vertex=[", "nofiles=["})
            if (l.find(key) != std::string::npos)
                for (const auto& e : List(lines, i)) {
                    EXPECT_FALSE(e.empty()) << from << ": empty list element";
                }
        if (l.find("bgsounddef=") != std::string::npos) {
            auto songs = List(lines, i);
            EXPECT_EQ(songs.size(), 2u);
            for (const auto& f : songs) Expect(f, Where::Disk, from);
        }
        if (l.rfind("dir=", 0) == 0) {
            auto native = eb::bookpath::ToNative(Book(Value(l, 4)));
            // Must be fatal, because directory_iterator throws on a folder that is not there.
            ASSERT_TRUE(native && fs::is_directory(*native)) << from;
            int pictures = 0;
            for (const auto& e : fs::directory_iterator(*native)) {
                auto ext = eb::AsciiLower(e.path().extension().string());
                // The comparison yields a bool, so each picture adds one. The extension is lowered
                // first and ".JPG" counts as well.
                pictures += ext == ".bmp" || ext == ".jpg" || ext == ".jpeg";
            }
            EXPECT_GE(pictures, 3) << from;
        }
        // A clip command names two files: in "go=clip=a.avi=b.htm" the first group is a.avi,
        // wanted on disk, and the second is b.htm, wanted in the container.
        static const std::regex clip(R"(go=clip=([^=;]+)=([^;]+))");
        if (std::regex_search(l, m, clip)) {
            Expect(m[1], Where::Disk, from);
            Expect(m[2], Where::Container, from);
        }
        // Matches only commands that carry a page: "go=screen2=top.htm" gives top.htm, while a
        // plain "go=screen2" has no second "=" and is passed over.
        static const std::regex html(R"(go=(?:html\d+|screen\d+)=([^;]+))");
        if (std::regex_search(l, m, html)) Expect(Trim(m[1]), Where::Container, from);
        seen.insert(element);
    }
    // the 3D view plays car.avi from the program folder; the search progress bar's pictures
    Expect("car.avi", Where::Disk, "the \"3d\" command");
    Expect("status_up.bmp", Where::Container, "the progress bar");
    Expect("status_dn.bmp", Where::Container, "the progress bar");
}

// Qt detects the format from the bytes themselves. Data it cannot decode gives a null image, so
// callers check isNull() before using the size.
QImage Picture(const std::string& bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
}

// The state pictures of one control are drawn over each other and cross-faded, so they must
// share one size; every screen has the window's size, and the outline lies on the window.
TEST_F(DemoBook, PicturesFitTheirControlsAndTheWindow) {
    auto lines = Lines("Struct.txt");
    std::vector<std::vector<std::string>> controls;  // fn1..fn4 of each element block
    QSize window;
    static const std::regex fn(R"((?:^|[ ;])fn[1-4]=([^; ]+))");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // The block is opened before the picture key is looked for, so a key on the element's own
        // line lands in the new block. A block collects pictures until the next of these words;
        // pictures ahead of the first block are ignored.
        if (l.rfind("button", 0) == 0 || l.rfind("switch", 0) == 0 || l == "minimize" || l == "close")
            controls.emplace_back();
        std::smatch m;
        if (std::regex_search(l, m, fn) && !controls.empty()) controls.back().push_back(m[1]);
        if (l.rfind("_screen=", 0) == 0) {
            QImage bg = Picture(Bytes(Value(l, 8)));
            ASSERT_FALSE(bg.isNull()) << l;
            // The first screen sets the size that the later ones are compared with.
            if (window.isEmpty()) window = bg.size();
            EXPECT_EQ(bg.size(), window) << l;
        }
    }
    // Also fails when no screen was found, since window is then still empty. The outline check
    // below depends on this size.
    ASSERT_EQ(window, QSize(800, 560));
    // Keeps the loop below from passing on an empty or nearly empty list, should the block words
    // stop matching.
    ASSERT_GT(controls.size(), 40u);
    for (const auto& pics : controls) {
        ASSERT_GE(pics.size(), 3u);
        QSize size;
        for (const auto& f : pics) {
            QImage img = Picture(Bytes(f));
            ASSERT_FALSE(img.isNull()) << f;
            if (size.isEmpty()) size = img.size();
            EXPECT_EQ(img.size(), size) << f << " differs from " << pics.front();
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("vertexmain=", 0) == 0)
            for (const auto& point : List(lines, i)) {
                // A point is written "x,y": "800,0" gives 800 and 0. The limits are inclusive
                // because the outline may run along the right and bottom edges, where x equals 800
                // or y equals 560. An empty element would make stoi throw.
                int x = std::stoi(point.substr(0, point.find(','))), y = std::stoi(point.substr(point.find(',') + 1));
                EXPECT_TRUE(x >= 0 && x <= window.width() && y >= 0 && y <= window.height()) << point;
            }
}

// Every control's picture stands on the sky where it sits: its corners, outside the control's
// shape, are the window's own picture there (no dark box around a round button).
TEST_F(DemoBook, ControlPicturesShowTheWindowsPictureAroundTheirShape) {
    for (const char* file : {"Struct.txt", "Tesaurus.txt"}) {
        SCOPED_TRACE(file);
        auto lines = Lines(file);
        static const std::regex place(R"(vx=(\d+)\s+vy=(\d+))");
        static const std::regex fn(R"((?:^|[ ;])fn[1-4]=([^; ]+))");
        QImage background;
        bool header = true;  // minimize and close come first and serve every screen
        int x = -1, y = -1, checked = 0;
        for (const std::string& l : lines) {
            if (l.rfind("_screen=", 0) == 0) {
                background = Picture(Bytes(Value(l, 8))).convertToFormat(QImage::Format_RGB32);
                header = false;
                continue;
            }
            std::smatch m;
            if (std::regex_search(l, m, place)) x = std::stoi(m[1]), y = std::stoi(m[2]);
            if (header || background.isNull() || x < 0 || !std::regex_search(l, m, fn)) continue;
            const QImage pic = Picture(Bytes(m[1])).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(pic.isNull()) << m[1];
            for (const QPoint corner : {QPoint(0, 0), QPoint(pic.width() - 1, 0), QPoint(0, pic.height() - 1),
                                        QPoint(pic.width() - 1, pic.height() - 1)}) {
                const QPoint on = QPoint(x, y) + corner;
                if (!background.rect().contains(on)) continue;
                EXPECT_EQ(QColor(pic.pixel(corner)), QColor(background.pixel(on)))
                    << m[1] << " corner " << corner.x() << "," << corner.y() << " at " << on.x() << "," << on.y();
                ++checked;
            }
        }
        EXPECT_GT(checked, 30);
    }
}

// A star of the sky at the edge of a title's letter reads as a diacritic («Солнёчная»): the
// screens' titles stand on a sky without stars. A star pixel lifts blue with red (it is grey);
// the title's gold lifts red alone.
TEST_F(DemoBook, TheScreensTitlesStandOnASkyWithoutStars) {
    for (const char* screen : {"skin\\screen1.bmp", "skin\\screen2.bmp", "skin\\screen3.bmp"}) {
        SCOPED_TRACE(screen);
        const QImage img = Picture(Bytes(screen)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull());
        // Inside the window's gold frame (its cut corners too), above the screens' gold wells.
        auto gold = [&](int x, int y) {
            if (x < 20 || y < 8 || x >= img.width() - 20 || y >= 86) return false;
            const QColor c = img.pixelColor(x, y);
            return c.red() > 200 && c.green() > 150 && c.blue() < 150;
        };
        // The title: the widest run of columns with gold ink in the window's upper band (the
        // cover's sun is gold too, apart from it).
        std::vector<bool> inked(std::size_t(img.width()));
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < 120 && !inked[std::size_t(x)]; ++y) inked[std::size_t(x)] = gold(x, y);
        int best = -1, bestWidth = 0;
        for (int x = 0; x < img.width();) {
            if (!inked[std::size_t(x)]) {
                ++x;
                continue;
            }
            int end = x, gap = 0;
            for (int k = x; k < img.width() && gap <= 30; ++k) {
                gap = inked[std::size_t(k)] ? 0 : gap + 1;
                if (!gap) end = k;
            }
            if (end - x + 1 > bestWidth) best = x, bestWidth = end - x + 1;
            x = end + 31;
        }
        ASSERT_GT(bestWidth, 100);
        QRect ink;
        for (int y = 0; y < 120; ++y)
            for (int x = best; x < best + bestWidth; ++x)
                if (gold(x, y)) ink |= QRect(x, y, 1, 1);
        int stars = 0;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) {
                // The sky around: the darkest of the neighbourhood.
                int r0 = 255, b0 = 255;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx) {
                        const QColor n = img.pixelColor(std::clamp(x + dx, 0, img.width() - 1),
                                                        std::clamp(y + dy, 0, img.height() - 1));
                        r0 = std::min(r0, n.red());
                        b0 = std::min(b0, n.blue());
                    }
                const QColor c = img.pixelColor(x, y);
                const int dr = c.red() - r0, db = c.blue() - b0;
                if (dr > 40 && db * 10 > dr * 4) ++stars;
            }
        EXPECT_EQ(stars, 0) << "star pixels on the title " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                            << ink.height();
    }
}

TEST_F(DemoBook, DialogAboutAndThesaurusDescriptionsNameExistingFiles) {
    // The leading group allows only the start of the line, a space or ";", so "_picture" is not
    // matched through "picture" and needs its own alternative. One key per line is read.
    static const std::regex key(R"((?:^|[ ;])(fn[1-4]|icon|picture|_picture|_screen|wav)=([^; ]+))");
    for (const char* name : {"Dialog.txt", "About.txt", "Tesaurus.txt"}) {
        auto lines = Lines(name);
        int found = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            if (!std::regex_search(lines[i], m, key)) continue;
            ++found;
            Expect(m[2], m[1] == "wav" ? Where::Disk : Where::Container,
                   std::string(name) + " line " + std::to_string(i + 1));
        }
        // Without a minimum count, a file whose keys no longer match the pattern would pass with
        // nothing checked.
        EXPECT_GT(found, 3) << name;
    }
    // every dialog the system shows has its picture: message, search, no printer, printer unavailable
    auto dialog = Lines("Dialog.txt");
    // Compares whole lines, so each of these keys must stand alone on its line. The text is in
    // lower case because Lines() lowers the file.
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(std::find(dialog.begin(), dialog.end(), "_picture=dlg\\dlg" + std::to_string(n) + ".bmp"),
                  dialog.end());
}

// Tree files: page reference, ";", caption; a reference may carry an anchor.
TEST_F(DemoBook, ContentsTreesPointAtPagesAndAnchors) {
    for (const char* tree : {"contents.txt", "alphabet.txt"}) {
        auto lines = Lines(tree);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string from = std::string(tree) + " line " + std::to_string(i + 1);
            if (Trim(lines[i]).empty()) continue;  // the tree skips empty lines
            std::string ref = Trim(lines[i].substr(0, lines[i].find(';')));
            ASSERT_NE(lines[i].find(';'), std::string::npos) << from;
            EXPECT_FALSE(Trim(lines[i].substr(lines[i].find(';') + 1)).empty()) << from;
            // Without a "#" find gives npos and the whole reference is the page. "small.htm#part"
            // splits into small.htm and the anchor part.
            std::string page = ref.substr(0, ref.find('#'));
            // bare file names: the trees find pages by file name, and open them from the program folder
            EXPECT_EQ(page.find('\\'), std::string::npos) << from;
            Expect(page, Where::Container, from);
            if (ref.find('#') != std::string::npos) {
                std::string anchor = ref.substr(ref.find('#') + 1);
                // The tag must be written exactly so in the page: double quotes and no other
                // attribute. The anchor comes from a lowered line but the page's bytes are not
                // lowered, so anchor names in pages have to be in lower case.
                EXPECT_NE(Bytes(page).find("<a name=\"" + anchor + "\">"), std::string::npos) << from;
            }
        }
    }
}

// The result keeps its trailing backslash, so a name can be appended directly: "gallery\clip.htm"
// gives "gallery\", and a page of the program folder gives an empty string.
std::string ParentOf(const std::string& rel) {
    std::size_t s = rel.rfind('\\');
    return s == std::string::npos ? std::string() : rel.substr(0, s + 1);
}
// Folds "..\" steps of a page-relative link.
std::string Resolve(const std::string& folder, std::string link) {
    // Slashes are turned first because the loop looks for "..\" only. Steps in the middle of a
    // link are left as written.
    std::replace(link.begin(), link.end(), '/', '\\');
    std::string base = folder;
    while (link.rfind("..\\", 0) == 0) {
        link = link.substr(3);
        // The trailing backslash is cut off first, or ParentOf would return the same folder again.
        // From "tezaurus\" the link "../small.htm" becomes "small.htm". Steps above the program
        // folder are dropped.
        if (!base.empty()) base = ParentOf(base.substr(0, base.size() - 1));
    }
    return base + link;
}

TEST_F(DemoBook, EveryLinkOfEveryPageLeadsSomewhere) {
    std::vector<std::string> pages;
    // Takes only names listed in upper case with the ending .HTM, and drops the first four
    // characters, the length of "run\", which Book() puts back later.
    for (const auto& f : eb::ListContainerFiles())
        if (f.size() > 4 && f.substr(f.size() - 4) == ".HTM") pages.push_back(eb::LowerCase1251(f.substr(4)));
    ASSERT_GE(pages.size(), 20u);

    static const std::regex tag(R"(<(a|img|link)\s[^>]*>)", std::regex::icase);
    // The delimiter "re" is needed because the pattern itself contains )" and would end a plain
    // raw string early. Only attributes in double quotes are seen.
    static const std::regex attr(R"re((href|src|target|name)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::map<std::string, int> kinds;
    for (const auto& page : pages) {
        std::string html = Bytes(page);
        std::string folder = ParentOf(page);
        EXPECT_NE(html.find("charset=windows-1251"), std::string::npos) << page;
        for (auto t = std::sregex_iterator(html.begin(), html.end(), tag); t != std::sregex_iterator(); ++t) {
            // Needs to be a named string: the iterator below keeps positions inside it while the
            // attributes are read.
            std::string text = (*t)[0];
            std::map<std::string, std::string> a;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), attr); it != std::sregex_iterator(); ++it)
                a[eb::AsciiLower((*it)[1].str())] = (*it)[2];
            // An href wins over a src. A tag with neither, such as a bare anchor, gives an empty
            // link and is skipped.
            std::string link = a.count("href") ? a["href"] : a["src"];
            if (link.empty()) continue;
            std::string from = page + ": " + link;
            std::string low = eb::AsciiLower(link);
            // Outside addresses are only counted by scheme; nothing is fetched.
            if (low.rfind("http:", 0) == 0 || low.rfind("mailto:", 0) == 0) {
                ++kinds[low.substr(0, low.find(':'))];
                continue;
            }
            if (low.rfind("copylist:", 0) == 0) {
                ++kinds["copylist"];
                // The rest of the link names a list that must be on the same page: "copylist:x"
                // needs a select tag whose name is x, written exactly in this form.
                EXPECT_NE(html.find("<select name=\"" + link.substr(9) + "\">"), std::string::npos) << from;
                continue;
            }
            if (low.rfind("copy:", 0) == 0) {
                ++kinds["copy"];
                Expect(Resolve(folder, link.substr(5)), Where::Disk, from);
                continue;
            }
            if (low.rfind("printhtml:", 0) == 0) {
                ++kinds["printhtml"];
                Expect(Resolve(folder, link.substr(10)), Where::Container, from);
                continue;
            }
            std::string file = link.substr(0, link.find('#'));
            std::string anchor = link.find('#') == std::string::npos ? "" : link.substr(link.find('#') + 1);
            // A link such as "#top" has no file part and points into the page it stands on.
            // Otherwise the file is taken relative to the page's own folder.
            std::string target = file.empty() ? page : Resolve(folder, file);
            std::string ext = eb::AsciiLower(fs::path(file).extension().string());
            if (ext == ".wav" || ext == ".rar" || ext == ".zip" || ext == ".exe") {
                ++kinds[ext];
                Expect(target, Where::Disk, from);
                continue;
            }
            if (eb::AsciiLower(a["target"]) == "_blank") ++kinds["_blank"];
            if (file.empty()) ++kinds["anchor"];
            Expect(target, Where::Container, from);
            // Expect has already reported a missing target, so its bytes are read only when it is
            // there.
            if (!anchor.empty() && InContainer(target)) {
                EXPECT_NE(Bytes(target).find("<a name=\"" + anchor + "\">"), std::string::npos) << from;
            }
        }
    }
    for (const char* kind : {"http", "mailto", "copylist", "copy", "printhtml", ".wav", ".rar", ".zip",
                             ".exe", "_blank", "anchor"})
        EXPECT_GE(kinds[kind], 1) << "no page has a link of kind " << kind;
}

TEST_F(DemoBook, ThesaurusListPointsAtPagesAndAnchors) {
    std::ifstream in(kWork / "tezaurus.lst", std::ios::binary);
    ASSERT_TRUE(in);
    std::string line;
    int entries = 0;
    while (std::getline(in, line)) {
        // The file is opened in binary mode and getline leaves the CR in place; Trim removes it.
        // The reference is what follows the first "~" of the line.
        line = Trim(line);
        if (line.empty()) continue;
        ++entries;
        auto tilde = line.find('~');
        ASSERT_NE(tilde, std::string::npos) << line;
        std::string ref = Trim(line.substr(tilde + 1));
        std::string page = ref.substr(0, ref.find('#'));
        Expect(page, Where::Container, "tezaurus.lst");
        if (ref.find('#') != std::string::npos) {
            EXPECT_NE(Bytes(page).find("<a name=\"" + ref.substr(ref.find('#') + 1) + "\">"), std::string::npos)
                << ref;
        }
    }
    EXPECT_GE(entries, 5);
}

// Dereferences the result without a check, so the literals passed in must be representable in
// Windows-1251.
std::string W(const char* utf8) { return *eb::Utf8ToCp1251(utf8); }

// The packed indexes answer the book's own words the way the search and the thesaurus ask.
TEST_F(DemoBook, IndexesAnswerTheBooksWords) {
    for (const char* idx : {"keywords.idx", "index.idx", "files.idx", "tezaurus.idx"})
        EXPECT_TRUE(InContainer(idx)) << idx;
    struct Case {
        const char* word;
        const char* page;   // must be among the results
        const char* title;  // its title in files.idx
    } cases[] = {
        {"Юпитер", "jupiter.htm", "Юпитер"},
        {"КОЛЬЦА", "saturn.htm", "Сатурн"},
        {"титан", "saturn.htm", "Сатурн"},
        {"хвост", "small.htm", "Малые тела"},
        {"клипе", "gallery\\clip.htm", "Клип об орбитах"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // A new finder for each word, so no result depends on the word asked before it.
        eb::TMakeFind find;
        find.SetIndexFolder(Book(""));
        eb::TFindResults results;
        ASSERT_TRUE(find.FindWord(W(c.word), results, false));
        auto it = std::find(results.fileNames.begin(), results.fileNames.end(), c.page);
        ASSERT_NE(it, results.fileNames.end());
        // fileNames and titles run in parallel, so the position of the page gives its title. The
        // assertion above makes sure the position is a real one.
        EXPECT_EQ(results.titles[std::size_t(it - results.fileNames.begin())], W(c.title));
        for (const auto& f : results.fileNames) EXPECT_TRUE(InContainer(f)) << f;
    }
    struct Term {
        const char* word;
        const char* target;
    } terms[] = {
        {"", "tezaurus\\index.htm"},
        {"Кометы", "tezaurus\\terms.htm#comet"},
        {"астероиды", "tezaurus\\terms.htm#asteroid"},
        {"звёзды", nullptr},  // "звезд" is not in "звёзды": ё is its own letter
        {"Звезда", "tezaurus\\terms.htm#star"},
    };
    for (const Term& t : terms) {
        SCOPED_TRACE(t.word);
        eb::TMakeTesaurusFind find;
        find.SetIndexFolder(Book(""));
        std::string target;
        bool found = find.FindTarget(W(t.word), target);
        // A null target in the table means the word must not be found; the target text is then
        // left unchecked.
        EXPECT_EQ(found, t.target != nullptr);
        if (t.target) {
            EXPECT_EQ(target, t.target);
        }
    }
}

TEST_F(DemoBook, ShippedArchivesListWithLibarchive) {
    struct Case {
        const char* archive;
        bool folderEntries;
    } cases[] = {{"files\\planets.rar", true}, {"files\\notes.rar", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        auto native = eb::bookpath::ToNative(Book(c.archive));
        ASSERT_TRUE(native);
        archive* a = archive_read_new();
        // Only the RAR reader is switched on, so an archive of another format under this name does
        // not pass.
        archive_read_support_format_rar(a);
        ASSERT_EQ(archive_read_open_filename(a, native->c_str(), 10240), ARCHIVE_OK);
        std::vector<std::string> names;
        int folders = 0;
        archive_entry* e = nullptr;
        int r;
        while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
            // The name is copied into a string at once, because the entry belongs to the archive
            // and is reused by the next header.
            names.push_back(archive_entry_pathname(e));
            folders += archive_entry_filetype(e) == AE_IFDIR;
            archive_read_data_skip(a);
        }
        // The loop stops at any result other than OK. This tells the normal end of the archive
        // from a damaged one.
        EXPECT_EQ(r, ARCHIVE_EOF);
        archive_read_free(a);
        for (const char* want : {"readme.txt", "planets/inner.txt", "planets/outer.txt", "tables/orbits.txt"})
            EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
        // Both archives hold the same four files. One also lists "planets" and "tables" as entries
        // of their own, which makes two; in the other, folders appear only inside file paths.
        EXPECT_EQ(folders, c.folderEntries ? 2 : 0);
    }
}

TEST_F(DemoBook, ContainerVerifiesWithBookpack) {
    // The paths are quoted so that spaces in the build folder do not split them. The tool's normal
    // output is dropped and only its exit status counts.
    std::string cmd = std::string("\"") + EB_BOOKPACK + "\" verify \"" +
                      (kBook / "run" / "interface.dat").string() + "\" > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// The catalogue the shell builds from Struct.txt holds every element the book means to show:
// a block that ran on for lack of a key, or a key read from the wrong line, changes it.
TEST(DemoCatalogue, HoldsEveryElementOfTheBook) {
    eb::RCatalogue c = eb::ReadBookCatalogue(kBook / "run");
    auto W = [](const char* s) { return *eb::Utf8ToCp1251(s); };
    EXPECT_EQ(c.header.title, W("Солнечная система"));
    EXPECT_EQ(c.header.rolic, "clips\\rolic.avi");
    EXPECT_EQ(c.header.bgsounddef.size(), 2u);
    EXPECT_EQ(c.header.helpwinFn, "d:\\run\\help\\index.htm");
    ASSERT_TRUE(c.header.vertexmain.has_value());
    EXPECT_EQ(c.header.vertexmain->size(), 8u);
    EXPECT_EQ(c.header.minimize.go, "minimize");
    EXPECT_EQ(c.header.close.go, "exit");

    ASSERT_EQ(c.screens.size(), 3u);
    std::vector<std::size_t> buttons, captions;
    std::set<std::string> groupCaptions;
    for (const auto& s : c.screens) {
        EXPECT_FALSE(s.background.empty());
        buttons.push_back(s.buttons.size());
        std::size_t captioned = 0;
        for (const auto& b : s.buttons) {
            SCOPED_TRACE(b.fn1 + " " + b.go);
            EXPECT_FALSE(b.fn3.empty());
            EXPECT_FALSE(b.go.empty());
            EXPECT_FALSE(b.wav.empty());  // the last key: the block was read to its end
            captioned += !b.textcaption.empty();
        }
        captions.push_back(captioned);
        for (const auto& sw : s.switchOnes) {
            EXPECT_FALSE(sw.wav.empty());
            EXPECT_FALSE(sw.textcaptionup.empty());
        }
        for (const auto& sw : s.switchGroups) {
            EXPECT_FALSE(sw.wav.empty());
            groupCaptions.insert(sw.textcaptionup);
        }
    }
    // minimize and close on every screen, plus the book's own buttons
    EXPECT_EQ(buttons, (std::vector<std::size_t>{10, 23, 18}));
    // The files screen unpacks archives and installs the fonts of the page shown.
    std::multiset<std::string> filesCommands;
    for (const auto& b : c.screens[2].buttons) filesCommands.insert(b.go);
    EXPECT_EQ(filesCommands.count("unarc"), 1u);
    EXPECT_EQ(filesCommands.count("installfonts"), 1u);
    // Its pane has a way back out of a listing or any page it was led to.
    EXPECT_EQ(filesCommands.count("back"), 1u);
    EXPECT_EQ(captions, (std::vector<std::size_t>{8, 0, 1}));
    EXPECT_EQ(c.screens[1].switchOnes.size(), 2u);
    EXPECT_EQ(c.screens[0].switchGroups.size(), 2u);
    EXPECT_EQ(c.screens[1].switchGroups.size(), 2u);
    EXPECT_TRUE(groupCaptions.count("2d") && groupCaptions.count("3d"));

    std::multiset<int> popupTypes;
    for (const auto& s : c.screens)
        for (const auto& p : s.popups) {
            popupTypes.insert(p.type);
            EXPECT_EQ(p.caption.size(), p.go.size());
        }
    // A page menu on the reading screen and on the gallery's.
    EXPECT_EQ(popupTypes, (std::multiset<int>{1, eb::kPopupHistoryBack, eb::kPopupHistoryForward,
                                              eb::kPopupFavorite, eb::kPopupContextHtml, eb::kPopupContextHtml}));
    EXPECT_EQ(c.screens[0].popups.at(0).caption.size(), 9u);

    ASSERT_EQ(c.htmls.size(), 2u);
    EXPECT_EQ(c.htmls[0].number, 20);
    EXPECT_EQ(c.htmls[0].screen, 1);
    EXPECT_EQ(c.htmls[1].number, 30);
    ASSERT_EQ(c.findTxts.size(), 1u);
    EXPECT_EQ(c.findTxts[0].number, 1);
    ASSERT_EQ(c.pathInputs.size(), 1u);
    ASSERT_EQ(c.clips.size(), 1u);
    EXPECT_EQ(c.clips[0].html, 30);
    ASSERT_EQ(c.images.size(), 1u);
    EXPECT_EQ(c.images[0].dir, "d:\\run\\slides\\");
    ASSERT_EQ(c.trees.size(), 2u);
    EXPECT_EQ(c.trees[0].fn, "contents.txt");
    EXPECT_EQ(c.trees[1].fn, "alphabet.txt");
    EXPECT_EQ(c.splitters.size(), 1u);
    bool status = false, titleText = false;
    for (const auto& t : c.texts) {
        status = status || t.ident == "statusline";
        titleText = titleText || t.number == 1;
    }
    EXPECT_TRUE(status);
    EXPECT_TRUE(titleText);
    eb::CloseContainer();
}

}  // namespace
