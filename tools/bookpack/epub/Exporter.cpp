/*
 * Turns a book folder into one EPUB file. The constructor reads the book's catalogue; Run then
 * finds the fonts, discovers the pages, converts them to XHTML, builds the navigation and writes
 * the archive. Discovery has to finish before conversion, because a link to a page is kept only
 * when pages_ already holds its target. Pictures and style sheets are carried when a reference to
 * them is first mapped, so items_ grows during conversion. epubOf_ gives a book file the same EPUB
 * name at each mention, and failed_ keeps a file that could not be read from being tried or
 * reported again.
 */
#include "epub/Exporter.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "content/tree/TreeFile.h"
#include "describe/book.h"
#include "describe/catalogue.h"
#include "describe/commands.h"
#include "describe/thesaurus.h"
#include "describe/values.h"
#include "epub/EpubZip.h"
#include "epub/Xhtml.h"
#include "html/htmlengine.h"
#include "html/htmlpath.h"
#include "platform/caption_text.h"
#include "store/bookpath.h"
#include "store/container.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb::epub {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRoot = "EPUB/";  // every file of the book below this folder of the EPUB
// Bounds frame sets nested in frame sets, both while Place reads them and while ShownPage follows
// their first frames.
constexpr int kMaxFrameDepth = 8;

// The identity of a book file in the maps and sets below, which makes lookups blind to case and to
// the kind of slash: "tez/sun.htm" and "TEZ\Sun.htm" both give "TEZ\SUN.HTM". Look up paths in
// pages_, fonts_ and failed_ by this key, not by the path as written.
std::string Key(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return UpperCase1251(path);
}

// An empty folder matches nothing. Without that test the search for an empty prefix would succeed
// at 0 and every path would seem to lie in the folder.
bool StartsWithKey(const std::string& path, const std::string& folder) {
    return !folder.empty() && Key(path).rfind(Key(folder), 0) == 0;
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes back
// whole.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::string Ext(const std::string& path) { return html::ExtensionOf(path); }

bool OneOf(const std::string& s, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

// What a link to a file of the book leads to.
enum class TTarget { Page, TextPage, Picture, Archive, Sound, Clip, Program, Other };

// Judged by the extension alone, without opening the file. A path with no extension counts as a
// page, and an extension in none of the lists gives Other.
TTarget TargetOf(const std::string& path) {
    const std::string e = Ext(path);
    if (e.empty() || OneOf(e, {".htm", ".html", ".shtml", ".xhtml", ".hta", ".asp", ".php"})) return TTarget::Page;
    if (OneOf(e, {".txt", ".inf", ".diz"})) return TTarget::TextPage;
    if (OneOf(e, {".bmp", ".gif", ".jpg", ".jpeg", ".png"})) return TTarget::Picture;
    if (OneOf(e, {".rar", ".zip", ".7z", ".arj", ".cab", ".lzh", ".gz", ".tar"})) return TTarget::Archive;
    if (OneOf(e, {".wav", ".mp3", ".mid", ".midi", ".rmi", ".wma", ".ogg", ".au", ".aif", ".aiff"})) return TTarget::Sound;
    if (OneOf(e, {".avi", ".mpg", ".mpeg", ".wmv", ".mov", ".mp4", ".asf", ".flv", ".swf", ".dat"})) return TTarget::Clip;
    if (OneOf(e, {".exe", ".com", ".bat", ".cmd", ".msi", ".pif", ".lnk", ".scr", ".class", ".jar"})) return TTarget::Program;
    return TTarget::Other;
}

// The note that stands after the text of a link the EPUB cannot follow.
std::string NoteFor(TTarget t, const std::string& nameUtf8) {
    const std::string q = "«" + nameUtf8 + "»";
    switch (t) {
        case TTarget::Archive: return "архив " + q + " есть только в исходной книге";
        case TTarget::Sound: return "звук " + q + " есть только в исходной книге";
        case TTarget::Clip: return "клип " + q + " есть только в исходной книге";
        case TTarget::Program: return "программа " + q + " запускается только из исходной книги";
        default: return "файл " + q + " есть только в исходной книге";
    }
}

// Lower-case Windows-1251 letters in Latin letters, for file names an e-reader takes.
const char* Translit(unsigned char c) {
    static const char* table[32] = {"a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
                                    "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya"};
    // The table covers the 32 letters from 0xE0 to 0xFF: 0xE6 is index 6, "zh". The letter at 0xB8
    // lies outside that run and has its own line. An empty string means a letter that is dropped,
    // while nullptr tells NameFor that the byte is no such letter and must be judged otherwise.
    // Capitals are not handled, so the caller lowers the name first.
    if (c >= 0xE0) return table[c - 0xE0];
    if (c == 0xB8) return "e";
    return nullptr;
}

// Drops the folders both names share, climbs out of what is left of from's folder and descends to
// the target. From "EPUB/a/b.xhtml" to "EPUB/img/c.png" one folder is common, one is climbed, and
// the result is "../img/c.png".
std::string Relative(const std::string& from, const std::string& to) {
    // Both are EPUB names ("EPUB/a/b.xhtml"); the link is relative to from's folder.
    std::vector<std::string> a, b;
    auto split = [](const std::string& s, std::vector<std::string>& parts) {
        std::size_t at = 0;
        for (std::size_t p; (p = s.find('/', at)) != std::string::npos; at = p + 1) parts.push_back(s.substr(at, p - at));
        parts.push_back(s.substr(at));
    };
    split(from, a);
    split(to, b);
    a.pop_back();  // from's file name
    // The test on b leaves its last part, the file name, out of the common run, so the result is
    // never empty: a link from "EPUB/a/b.xhtml" to itself is "b.xhtml".
    std::size_t common = 0;
    while (common < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
    std::string out;
    for (std::size_t i = common; i < a.size(); ++i) out += "../";
    for (std::size_t i = common; i < b.size(); ++i) out += (i > common ? "/" : "") + b[i];
    return out;
}

std::string Hex(const QByteArray& b) { return b.toHex().toStdString(); }

// Characters a URL may not hold as written.
std::string UrlSafe(const std::string& url) {
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : url) {
        // The percent sign is not in the list, so a URL that is already escaped passes without
        // being escaped twice. Bytes from 0x7f up are written one by one, each as % and two hex
        // digits.
        if (c <= ' ' || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
            c == '|' || c == '}') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One file of the EPUB, kept in memory until Write. The package document, the navigation documents
// and the container files are not items; Write makes those itself.
struct RItem {
    std::string name;       // in the EPUB ("EPUB/img/a.png")
    std::string mediaType;  // empty while the item is still being made
    std::string properties;
    std::string bytes;
};

// What discovery learns about a page. The text itself is not kept: Convert reads it again, so the
// whole book's HTML does not stay in memory between the two passes.
struct RPage {
    std::string path;   // content path
    std::string epub;   // EPUB name of its document ("" for a frame set)
    bool frameSet = false;
    std::vector<std::string> frames;  // keys of the frames' pages
    RPageScan scan;
};

// A node of the table of contents. It owns its children, so NavTree can move a finished branch
// into its parent in one step.
struct RNavEntry {
    std::string caption;  // UTF-8
    std::string href;     // relative to the EPUB root folder; empty when the page is not in the book
    std::vector<RNavEntry> children;
};

class TExporter {
public:
    // Callers get a single exception type for a book that cannot be opened: EBookUnreadable passes
    // through as it is, and other standard exceptions are wrapped in one with the folder's name.
    // The first FindBookFolders call is the check that allows the unguarded dereference further
    // down.
    TExporter(const fs::path& book, const TExportLog& log) : log_(log) {
        try {
            if (!FindBookFolders(book))
                throw EBookUnreadable("not a book folder (neither Struct.txt, interface.dat nor run/ in it): " + book.string());
            catalogue_ = ReadBookCatalogue(book, &folders_);
            book_ = *FindBookFolders(book);
        } catch (const EBookUnreadable&) {
            throw;
        } catch (const std::exception& e) {
            throw EBookUnreadable("cannot read the book " + book.string() + ": " + e.what());
        }
    }

    RExportReport Run(const fs::path& out) {
        FindFonts();
        Discover();
        if (order_.empty()) throw EBookUnreadable("the book has no page that can be read");
        // Has to run after Discover, which collects the pages' languages, and before Cover and
        // Convert, which write lang_ and title_ into their documents.
        Language();
        // The used marks are set by NoteFonts while Discover reads pages and sheets, so this is
        // known only now. Convert needs it to decide whether pages link fonts.css.
        for (const auto& [key, font] : fonts_)
            if (font.used) fontsUsed_ = true;

        // Fixed documents first, so the pages link them.
        Reserve("EPUB/eb-epub.css");
        // The sheets get their content after the conversion, but their names are taken now: a
        // sheet of the book that would also be "EPUB/fonts.css" is then named "EPUB/fonts-2.css"
        // and does not replace this one.
        if (fontsUsed_) Reserve("EPUB/fonts.css");
        Cover();
        std::size_t n = 0;
        for (const std::string& key : order_) {
            Convert(pages_.at(key));
            ++n;
            // Books of up to 50 pages convert without progress messages. Larger ones report about
            // every tenth of the way and at the last page: with 120 pages, after each 12.
            if (order_.size() > 50 && (n % std::max<std::size_t>(1, order_.size() / 10) == 0 || n == order_.size()))
                log_("converted " + std::to_string(n) + " of " + std::to_string(order_.size()) + " pages");
        }
        Item("EPUB/eb-epub.css").mediaType = "text/css";
        Item("EPUB/eb-epub.css").bytes = OwnSheet();
        if (fontsUsed_) {
            // Built into a local first. FontSheet carries the fonts, which appends to items_ and
            // may move its elements, so a reference from Item taken before the call could dangle.
            std::string sheet = FontSheet();  // carries the fonts: items grow
            Item("EPUB/fonts.css").mediaType = "text/css";
            Item("EPUB/fonts.css").bytes = std::move(sheet);
        }
        BuildNav();
        Write(out);
        // Counts the book pages written. Frame sets, picture pages and the cover are not in order_
        // and so not in this number.
        report_.pages = order_.size();
        return report_;
    }

private:
    // Held by reference, so the caller's log function must outlive the exporter; ExportBook meets
    // this by keeping the exporter local to the call.
    const TExportLog& log_;
    RFolders folders_;
    RCatalogue catalogue_;
    RBookFolders book_;
    RExportReport report_;

    // A vector, so adding an item may move the others: a reference from Reserve or Item is good
    // only until the next Reserve. itemByName_ stores indices instead, which stay right because
    // items are appended and never removed.
    std::vector<RItem> items_;
    std::map<std::string, std::size_t> itemByName_;
    // The prefixes are "page:", "file:" and "picturepage:". They let one book file have several
    // EPUB names, as a picture does that is both carried and shown on a page of its own.
    std::map<std::string, std::string> epubOf_;  // key (with a kind prefix) -> EPUB name
    std::set<std::string> taken_;                 // EPUB names in use
    std::set<std::string> failed_;                // keys reported already

    // Holds frame sets as well as ordinary pages. Frame sets get no document in the EPUB and are
    // absent from order_; they stay here so that links to them can be led to a frame's page.
    std::map<std::string, RPage> pages_;
    std::vector<std::string> order_;   // keys of the pages written, reading order
    // Filled by Convert, one name per call, so it follows order_.
    std::vector<std::string> spine_;   // EPUB names in the spine
    std::set<std::string> nonLinear_;  // picture pages
    std::string cover_;                // EPUB name of the cover page, if any
    std::string lang_ = "ru";
    std::string title_;

    struct RFont {
        std::string path;
        std::string family;  // UTF-8
        bool used = false;
        std::string epub;
    };
    std::map<std::string, RFont> fonts_;  // by key
    bool fontsUsed_ = false;

    // ---- names ----

    std::string Shown(const std::string& path) const {
        // Gives the form a path takes in log messages: below the book root when it lies there,
        // with forward slashes, in UTF-8.
        std::string rel = path;
        if (StartsWithKey(path, folders_.bookRoot)) rel = path.substr(folders_.bookRoot.size());
        std::replace(rel.begin(), rel.end(), '\\', '/');
        return Cp1251ToUtf8(rel);
    }

    // The EPUB name of a book file: its path below the program folder, lower case, Latin letters.
    std::string NameFor(const std::string& kind, const std::string& path, const std::string& newExt) {
        // The first call for a kind and path settles the name, and later calls return it whatever
        // newExt they pass. Links written early therefore stay right.
        const std::string key = kind + Key(path);
        if (auto it = epubOf_.find(key); it != epubOf_.end()) return it->second;
        std::string rel;
        // Files outside the program folder go under "_root/" or "_ext/", which keeps them apart
        // from files of the same name inside it. For the latter only the file name is kept, since
        // the path has no known base.
        if (StartsWithKey(path, folders_.exeFolder)) rel = path.substr(folders_.exeFolder.size());
        else if (StartsWithKey(path, folders_.bookRoot)) rel = "_root/" + path.substr(folders_.bookRoot.size());
        else rel = "_ext/" + FileNameOf(path);
        std::replace(rel.begin(), rel.end(), '\\', '/');
        rel = LowerCase1251(rel);
        std::string safe;
        // With the name already lowered, "Tez\Солнце.htm" in the program folder becomes
        // "tez/solntse.htm", and with the page extension "tez/solntse.xhtml". A blank or another
        // character outside the allowed set becomes "_".
        for (unsigned char c : rel) {
            if (const char* t = Translit(c)) safe += t;
            else if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '/') safe += static_cast<char>(c);
            else safe += '_';
        }
        // No step of an EPUB name climbs or stands still: readers unpack them as paths.
        std::string steps;
        // Steps that are empty, "." or ".." become "_": "a/../b" gives "a/_/b". The bound includes
        // the size so that a name ending in a slash still gets a last step, "_".
        for (std::size_t at = 0; at <= safe.size();) {
            std::size_t slash = safe.find('/', at);
            if (slash == std::string::npos) slash = safe.size();
            std::string step = safe.substr(at, slash - at);
            if (step.empty() || step == "." || step == "..") step = "_";
            steps += (steps.empty() ? "" : "/") + step;
            at = slash + 1;
        }
        safe = steps;
        if (!newExt.empty()) {
            // A dot counts as the start of the extension only after the last slash. "v1.2/readme"
            // thus becomes "v1.2/readme.xhtml" and keeps its folder whole.
            const std::size_t slash = safe.rfind('/');
            const std::size_t dot = safe.rfind('.');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) safe.resize(dot);
            safe += newExt;
        }
        std::string name = kRoot + safe;
        // Different book files can shrink to one safe name: "a b.gif" and "a_b.gif" both give
        // "a_b.gif". The later one gets a number before its extension, here "a_b-2.gif", and the
        // count goes on until a name is free.
        for (int k = 2; taken_.count(name); ++k) {
            const std::size_t dot = safe.rfind('.');
            name = kRoot + (dot == std::string::npos ? safe + "-" + std::to_string(k)
                                                     : safe.substr(0, dot) + "-" + std::to_string(k) + safe.substr(dot));
        }
        taken_.insert(name);
        epubOf_[key] = name;
        return name;
    }

    // Returns the item of that name, adding an empty one on first use, so calling it again does no
    // harm. The reference lasts until the next new item is added.
    RItem& Reserve(const std::string& name) {
        taken_.insert(name);
        if (auto it = itemByName_.find(name); it != itemByName_.end()) return items_[it->second];
        itemByName_[name] = items_.size();
        items_.push_back({name, "", "", ""});
        return items_.back();
    }
    // For a name reserved earlier; at() throws when it was not. Use it to fetch an item again
    // after a call that may have added others.
    RItem& Item(const std::string& name) { return items_.at(itemByName_.at(name)); }

    void Skip(const std::string& path, const std::string& why, const std::string& what = "page") {
        // The insertion both keeps the message and the count to one per file and bars the file
        // from then on: Read, Place and the carrying methods look in failed_ first.
        if (!failed_.insert(Key(path)).second) return;
        ++report_.skipped;
        log_("skipped " + what + " " + Shown(path) + ": " + why);
    }

    // ---- reading ----

    std::optional<std::string> Read(const std::string& path, const std::string& what) {
        // A file that failed before gives nothing without a second message. Other failures here go
        // through Skip, so a caller that gets nullopt need not report anything itself.
        if (failed_.count(Key(path))) return std::nullopt;
        if (!ContentExists(path)) {
            Skip(path, "it is neither in the container nor on disk", what);
            return std::nullopt;
        }
        try {
            return TComprStream(path).Bytes();
        } catch (const std::exception& e) {
            Skip(path, std::string("it cannot be read (") + e.what() + ")", what);
            return std::nullopt;
        }
    }

    // A link of a page (UTF-8 as written) as a content path and its fragment (UTF-8).
    std::pair<std::string, std::string> Resolve(const std::string& page, const std::string& link) const {
        // The fragment is split off after the expansion, so the path that comes back can be passed
        // straight to Key or ContentExists. For a link to "tez\sun.htm#top" the pair is the
        // expanded path of sun.htm and "top"; without "#" the second part is empty.
        const std::string expanded = html::ExpandLink(page, html::LinkToPathBytes(link));
        const std::size_t hash = expanded.find('#');
        if (hash == std::string::npos) return {expanded, {}};
        return {expanded.substr(0, hash), Cp1251ToUtf8(expanded.substr(hash + 1))};
    }

    static std::string Scheme(const std::string& link) {
        if (!html::HasScheme(link)) return {};
        return AsciiLower(link.substr(0, link.find(':')));
    }

    // The page's text as UTF-8 HTML, or nothing when it cannot be had.
    std::optional<std::string> PageText(const std::string& path) {
        // Runs twice for a page that is converted, once for the scan in Place and once in Convert.
        // Both passes must see the same text, or the ids and links noted by the scan would not fit
        // the document written.
        auto bytes = Read(path, "page");
        if (!bytes) return std::nullopt;
        if (TargetOf(path) == TTarget::TextPage) return html::TextAsPage(*bytes);
        std::string utf8 = html::DecodePage(*bytes);
        // Measured on the decoded text, while the message gives the size of the file in whole
        // megabytes, bytes shifted right by 20.
        if (html::PageTooLarge(utf8)) {
            Skip(path, "it is too large to lay out (" + std::to_string(bytes->size() >> 20) + " MB)");
            return std::nullopt;
        }
        return utf8;
    }

    // Reads one page and records it. Frames are placed at once by recursion, while links are put
    // in the queue, so depth counts frame nesting and not the distance in links from the start.
    void Place(const std::string& path, std::deque<std::string>& queue, int depth) {
        const std::string key = Key(path);
        // The queue may name a page many times; this test makes the repeats cheap and gives each
        // page one place in order_.
        if (pages_.count(key) || failed_.count(key)) return;
        // Trees and frames may name pictures, archives or programs: none of them is a page.
        if (const TTarget t = TargetOf(path); t != TTarget::Page && t != TTarget::TextPage) return;
        auto text = PageText(path);
        if (!text) return;
        RPage page;
        page.path = path;
        page.scan = ScanPage(*text);
        NoteFonts(*text);
        if (page.scan.frameSet) {
            page.frameSet = true;
            pages_[key] = page;  // before its frames: a frame naming its own set ends here
            std::vector<std::string> frames;
            for (const std::string& src : page.scan.frames) {
                if (!Scheme(src).empty()) continue;
                const std::string framePath = Resolve(path, src).first;
                if (depth < kMaxFrameDepth) Place(framePath, queue, depth + 1);
                // Keeps only frames that became pages or sets of their own. One with a missing
                // file, a non-page type or too deep a nesting is left out, and ShownPage can then
                // take the first of the rest.
                if (pages_.count(Key(framePath))) frames.push_back(Key(framePath));
            }
            // Written to the map's copy: the local page was copied into pages_ before the
            // recursion filled the list.
            pages_[key].frames = frames;
            if (frames.empty()) {
                // Taken out again so that links to this set count as missing, and marked as failed
                // by Skip so that it is not read a second time.
                pages_.erase(key);
                Skip(path, "it is a frame set none of whose frames can be read");
            }
            return;
        }
        page.epub = NameFor("page:", path, ".xhtml");
        for (const RPageRef& r : page.scan.refs) {
            // A font may be named in a style sheet and nowhere in the page, so the linked sheets
            // are searched as well.
            if (r.kind == TRefKind::StyleSheet) NoteFontsInSheet(Resolve(path, r.value).first);
            if (r.kind != TRefKind::Link && r.kind != TRefKind::Frame) continue;
            std::string link = r.value;
            // "printhtml:a.htm" is followed as "a.htm", and a "file" link as written. Links with
            // other schemes, such as http, lead out of the book and add no page. MapLink draws the
            // same line, and the two should agree.
            const std::string scheme = Scheme(link);
            if (scheme == "printhtml") link = link.substr(link.find(':') + 1);
            else if (!scheme.empty() && scheme != "file") continue;
            if (link.empty() || link[0] == '#') continue;
            const std::string target = Resolve(path, link).first;
            const TTarget t = TargetOf(target);
            // Queued without asking whether the page is known or exists; Place decides that when
            // its turn comes.
            if (t == TTarget::Page || t == TTarget::TextPage) queue.push_back(target);
        }
        // The order of these calls becomes the reading order of the EPUB.
        order_.push_back(key);
        pages_[key] = std::move(page);
    }

    // Tree entries with their content paths.
    struct RTreeRef {
        RTreeEntry entry;
        std::string path;      // empty when the entry names no page
        std::string fragment;  // UTF-8
    };
    std::vector<std::vector<RTreeRef>> trees_;

    // Gives trees_ one list for each tree of the catalogue. A tree that is missing or cannot be
    // read leaves an empty list, which BuildNav passes over, and does not stop the export.
    void ReadTrees() {
        for (const RTree& t : catalogue_.trees) {
            std::vector<RTreeRef> refs;
            if (!t.fn.empty() && ContentExists(folders_.exeFolder + t.fn)) {
                try {
                    TComprStream stream(folders_.exeFolder + t.fn);
                    for (const RTreeEntry& e : ReadTreeStream(stream)) {
                        RTreeRef r{e, {}, {}};
                        std::string ref = e.page;
                        // "tez\sun.htm#top" leaves the path "tez\sun.htm" and the fragment "top".
                        // A reference that is only a fragment leaves the path empty, so the entry
                        // counts as a heading without a page.
                        if (auto h = ref.find('#'); h != std::string::npos) {
                            r.fragment = Cp1251ToUtf8(ref.substr(h + 1));
                            ref.resize(h);
                        }
                        // A reference that holds ":\" already names a full path; others are
                        // relative to the program folder.
                        if (!ref.empty()) r.path = ref.find(":\\") != std::string::npos ? ref : CombinePath(folders_.exeFolder, ref);
                        // An entry without a page is stored too. NavTree uses entry.parent as an
                        // index into this list, so dropping one would attach later entries to the
                        // wrong parents.
                        refs.push_back(std::move(r));
                    }
                } catch (const std::exception& e) {
                    log_("the contents tree " + Shown(folders_.exeFolder + t.fn) + " cannot be read: " + e.what());
                }
            }
            trees_.push_back(std::move(refs));
        }
    }

    // Gathers the starting pages in order of weight: the contents trees, the panes, the pages
    // opened by screen commands, the help window and the thesaurus. That order matters, since
    // Place appends pages to order_ as it reads them and the spine follows it.
    void Discover() {
        ReadTrees();
        std::vector<std::string> seeds;
        for (const auto& tree : trees_)
            for (const RTreeRef& r : tree)
                if (!r.path.empty()) seeds.push_back(r.path);
        for (const RHTML& h : catalogue_.htmls)
            if (!h.fn.empty()) seeds.push_back(h.fn);
        // Only commands whose word is "html" open a page; the rest of them add no seed.
        auto command = [&](const std::string& go) {
            if (ClassifyCommand(go).word == "html") {
                const std::string page = ValueBetweenEquals(go, folders_);
                if (!page.empty()) seeds.push_back(page);
            }
        };
        for (const RScreen& s : catalogue_.screens) {
            for (const RBtn& b : s.buttons) command(b.go);
            for (const RSwthOne& w : s.switchOnes) {
                command(w.goup);
                command(w.godown);
            }
            for (const RSwthGrp& g : s.switchGroups) command(g.go);
            for (const RPopupData& p : s.popups)
                for (const std::string& go : p.go) command(go);
        }
        if (!catalogue_.header.helpwinFn.empty()) seeds.push_back(catalogue_.header.helpwinFn);
        // The thesaurus window's panes start on pages of their own.
        if (ContentExists(folders_.exeFolder + "Tesaurus.txt")) {
            try {
                const RCatalogue thesaurus =
                    ParseThesaurus(ReadDescriptionLines(folders_.exeFolder + "Tesaurus.txt"), folders_);
                for (const RHTML& h : thesaurus.htmls)
                    if (!h.fn.empty()) seeds.push_back(h.fn);
            } catch (const std::exception& e) {
                log_("the thesaurus window's description cannot be read: " + std::string(e.what()));
            }
        }

        std::deque<std::string> queue;
        std::size_t seen = 0;
        auto place = [&](const std::string& p) {
            Place(p, queue, 0);
            // The counter counts calls, repeats among them, while the message gives the pages held
            // so far, so the two numbers differ.
            if (++seen % 200 == 0) log_("read " + std::to_string(pages_.size()) + " pages");
        };
        // The seeds are all placed before the queue is touched. Pages the book lists itself thus
        // come first in the reading order, and those reached only through links follow, nearest
        // first.
        for (const std::string& s : seeds) place(s);
        while (!queue.empty()) {
            const std::string p = queue.front();
            queue.pop_front();
            place(p);
        }
    }

    void Language() {
        std::map<std::string, std::size_t> count;
        for (const auto& [key, page] : pages_)
            if (!page.scan.lang.empty()) ++count[AsciiLower(page.scan.lang)];
        // Takes the language that more than half of the pages declare, counting pages that declare
        // none against it. With 10 pages, 6 marked "en" give "en", while 5 are not enough and "ru"
        // stays.
        std::size_t best = 0;
        for (const auto& [lang, n] : count)
            if (n > best && n * 2 > pages_.size()) {
                best = n;
                lang_ = lang;
            }
        title_ = Cp1251ToUtf8(catalogue_.header.title);
        // A book without a title in its description is named after its folder, so the title
        // element is not left empty.
        if (title_.empty()) title_ = book_.root.filename().string();
    }

    // ---- fonts ----

    void FindFonts() {
        // Fonts come from two places, the container's listing and the program folder with its
        // subfolders. A path that turns up in both has one key and is loaded once.
        std::vector<std::string> paths;
        for (const std::string& f : ListContainerFiles()) {
            const std::string e = Ext(f);
            if (e == ".ttf" || e == ".otf") paths.push_back(folders_.bookRoot + f);
        }
        std::error_code ec;
        for (fs::recursive_directory_iterator it(book_.program, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string e = AsciiLower(it->path().extension().string());
            if ((e == ".ttf" || e == ".otf") && it->is_regular_file(ec)) paths.push_back(bookpath::ToBookPath(it->path()));
        }
        for (const std::string& p : paths) {
            if (fonts_.count(Key(p))) continue;
            std::string bytes;
            try {
                bytes = TComprStream(p).Bytes();
            } catch (const std::exception&) {
                continue;
            }
            // The font is loaded here to check it and to learn its family name, which is what
            // pages use to ask for it. A file Qt cannot load is passed over without a message and
            // does not count as skipped.
            const QRawFont raw(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), 12);
            if (!raw.isValid() || raw.familyName().isEmpty()) continue;
            fonts_[Key(p)] = {p, raw.familyName().toStdString(), false, {}};
            // The shell registers the book's fonts for its run; the cover's captions need them too.
            QFontDatabase::addApplicationFontFromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
    }

    void NoteFonts(const std::string& utf8) {
        if (fonts_.empty()) return;
        // Searches the whole text, markup included, for the family name. This can mark a font that
        // is named only in running text, which costs space but loses nothing. Lowering through
        // QString also matches Cyrillic names whatever their case.
        const std::string lower = QString::fromStdString(utf8).toLower().toStdString();
        for (auto& [key, f] : fonts_)
            if (!f.used && lower.find(QString::fromStdString(f.family).toLower().toStdString()) != std::string::npos) f.used = true;
    }
    std::set<std::string> sheetsNoted_;
    void NoteFontsInSheet(const std::string& path) {
        // A sheet is searched once, however many pages link it. An unreadable one is left alone
        // here; CarrySheet reports it if a page then needs it.
        if (fonts_.empty() || !sheetsNoted_.insert(Key(path)).second || !ContentExists(path)) return;
        try {
            NoteFonts(SheetText(TComprStream(path).Bytes()));
        } catch (const std::exception&) {
        }
    }

    std::string FontSheet() {
        std::string css = "/* The fonts the book ships, for the pages that name them. */\n";
        for (auto& [key, f] : fonts_) {
            if (!f.used) continue;
            // This is where a font file enters the EPUB, so fonts no page names are left out. An
            // empty name means the file could not be carried, and no rule is written for it.
            const std::string epub = CarryFile(f.path, "font");
            if (epub.empty()) continue;
            std::string family;
            // A quote would end the quoted CSS string and a backslash would escape what follows,
            // so both are left out of the name.
            for (char c : f.family)
                if (c != '\'' && c != '\\') family += c;
            css += "@font-face { font-family: '" + family + "'; src: url(\"" + Relative("EPUB/fonts.css", epub) + "\"); }\n";
        }
        return css;
    }

    // ---- carried files ----

    static std::string SheetText(const std::string& bytes) {
        std::string text = bytes;
        // A byte order mark settles the matter as UTF-8 and is removed. Otherwise the text goes
        // through QString and back: bytes that return unchanged were valid UTF-8, and if they
        // differ the sheet is taken as Windows-1251.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        else if (QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8().toStdString() != text)
            text = Cp1251ToUtf8(text);  // not UTF-8: the books' code page
        // The EPUB's sheets are UTF-8; a charset rule would say otherwise.
        if (AsciiLower(text.substr(0, 8)) == "@charset") {
            // Removes the rule up to and with its semicolon. If there is none, the rule has no end
            // and the whole text goes.
            const std::size_t end = text.find(';');
            text.erase(0, end == std::string::npos ? text.size() : end + 1);
        }
        return text;
    }

    // A picture as e-readers take it: JPEG, PNG and GIF as they are (known by their bytes, since
    // books name them wrongly at times; ext is then the right one), any other format Qt reads as
    // PNG. False when the bytes are no picture.
    static bool ShowablePicture(std::string& bytes, const std::string& fileExt, std::string& type, std::string& ext) {
        // Compares only the first bytes. ext stays empty when the file's own extension fits, and
        // NameFor then keeps the name: PNG bytes in "a.jpg" set ext to ".png" and the file is
        // carried as "a.png".
        auto starts = [&](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
        if (starts("\xFF\xD8\xFF")) type = "image/jpeg", ext = fileExt == ".jpg" || fileExt == ".jpeg" ? "" : ".jpg";
        else if (starts("\x89PNG\r\n\x1A\n")) type = "image/png", ext = fileExt == ".png" ? "" : ".png";
        else if (starts("GIF87a") || starts("GIF89a")) type = "image/gif", ext = fileExt == ".gif" ? "" : ".gif";
        if (!type.empty()) return true;
        QImage img;
        if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) return false;
        // The caller's bytes are replaced by the new PNG, so type, extension and content change
        // together.
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        bytes = png.toStdString();
        type = "image/png";
        ext = ".png";
        return true;
    }

    // The EPUB name of a picture or font of the book, carried on first use; "" when it cannot be.
    std::string CarryFile(const std::string& path, const char* what = "picture") {
        const std::string e = Ext(path);
        if (e == ".css") return CarrySheet(path, 0);
        const bool picture = OneOf(e, {".jpg", ".jpeg", ".png", ".gif", ".svg", ".bmp", ".ico", ".tif", ".tiff", ".pcx",
                                       ".tga", ".webp", ".xpm", ".pbm", ".pgm", ".ppm"});
        const bool font = OneOf(e, {".ttf", ".otf", ".woff", ".woff2"});
        // A file of another type is refused without a message, so a caller that wants one has to
        // give it.
        if (!picture && !font) return {};
        if (auto it = epubOf_.find("file:" + Key(path)); it != epubOf_.end()) return it->second;
        if (failed_.count(Key(path))) return {};
        auto bytes = Read(path, font ? "font" : what);
        if (!bytes) return {};
        std::string type, ext;
        // SVG and font files are taken by their extension, without decoding. The other pictures go
        // by their bytes, and one that cannot be decoded is reported and left out.
        if (e == ".svg") type = "image/svg+xml";
        else if (e == ".ttf") type = "font/ttf";
        else if (e == ".otf") type = "font/otf";
        else if (e == ".woff") type = "font/woff";
        else if (e == ".woff2") type = "font/woff2";
        else if (!ShowablePicture(*bytes, e, type, ext)) {
            Skip(path, "the picture cannot be decoded", what);
            return {};
        }
        const std::string name = NameFor("file:", path, ext);
        RItem& item = Reserve(name);
        item.mediaType = type;
        item.bytes = std::move(*bytes);
        // Reached once per file, since later calls return at the lookup in epubOf_; the report
        // counts files and not references.
        if (font) ++report_.fonts;
        else ++report_.pictures;
        return name;
    }

    std::string CarrySheet(const std::string& path, int depth) {
        if (auto it = epubOf_.find("file:" + Key(path)); it != epubOf_.end()) return it->second;
        // Ends chains of imports that never repeat a file; a sheet that comes round again is
        // caught by the lookup above, because its name is set before its imports are followed.
        if (failed_.count(Key(path)) || depth > 8) return {};
        auto bytes = Read(path, "style sheet");
        if (!bytes) return {};
        const std::string name = NameFor("file:", path, "");
        Reserve(name);  // before its imports: a sheet that imports itself ends here
        // The sheet is decoded and cleaned first, then its URLs are replaced. Targets are resolved
        // against the sheet's path in the book, and the new links are relative to its name in the
        // EPUB. An empty answer from the function means there is nothing to link to.
        const std::string css = RewriteCssUrls(CleanStyleSheet(SheetText(*bytes)), [&](const std::string& url, bool import) -> std::string {
            if (url.empty() || !Scheme(url).empty() || url[0] == '#') return url.empty() ? std::string() : UrlSafe(url);
            const std::string target = Resolve(path, url).first;
            const std::string epub = import ? CarrySheet(target, depth + 1) : CarryFile(target);
            return epub.empty() ? std::string() : Relative(name, epub);
        });
        // Fetched by name again, since the imports and pictures carried above may have moved
        // items_.
        RItem& item = Item(name);
        item.mediaType = "text/css";
        item.bytes = css;
        ++report_.sheets;
        return name;
    }

    // A picture a link opens in a window of its own: a page that shows it.
    std::string PicturePage(const std::string& path) {
        const std::string key = "picturepage:" + Key(path);
        if (auto it = epubOf_.find(key); it != epubOf_.end()) return it->second;
        // The picture is carried first; if that fails, no page is made and the caller sees an
        // empty name.
        const std::string picture = CarryFile(path);
        if (picture.empty()) return {};
        // The extension changes to ".xhtml", so the picture "a.gif" would want the name that the
        // page "a.htm" got during discovery. NameFor then gives it "a-2.xhtml".
        const std::string name = NameFor("picturepage:", path, ".xhtml");
        const std::string file = Cp1251ToUtf8(FileNameOf(path));
        RItem& item = Reserve(name);
        item.mediaType = "application/xhtml+xml";
        item.bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" + lang_ + "\" xml:lang=\"" + lang_ +
                     "\">\n<head>\n<title>" + XmlEscape(file) + "</title>\n</head>\n<body style=\"margin:0\">\n<div><img src=\"" +
                     XmlEscape(Relative(name, picture)) + "\" alt=\"" + XmlEscape(file) +
                     "\" style=\"max-width:100%\"/></div>\n</body>\n</html>\n";
        nonLinear_.insert(name);
        // Package puts these pages at the end of the spine as non-linear: they are declared as
        // documents a link can open, but are not part of the reading order.
        pictureSpine_.push_back(name);
        return name;
    }
    std::vector<std::string> pictureSpine_;

    // ---- pages ----

    // The page a link to key shows: a frame set's first frame, followed down nested sets.
    const RPage* ShownPage(const std::string& key, int depth = 0) const {
        // Returns nullptr for a page the book does not have. The depth test ends the descent when
        // a set's first frame leads back to the set itself.
        auto it = pages_.find(key);
        if (it == pages_.end()) return nullptr;
        if (!it->second.frameSet) return &it->second;
        if (depth > kMaxFrameDepth || it->second.frames.empty()) return nullptr;
        return ShownPage(it->second.frames.front(), depth + 1);
    }

    // Empty when the target is not in the book, which callers turn into a note or a plain text.
    // The fragment is added only when the page shown has that id; otherwise the link goes to the
    // top of the page, since a link to a missing id is an error in an EPUB.
    std::string PageHref(const std::string& from, const std::string& path, const std::string& fragment) const {
        const RPage* p = ShownPage(Key(path));
        if (!p) return {};
        std::string href = Relative(from, p->epub);
        const std::string id = XmlId(fragment);
        if (!id.empty() && p->scan.ids.count(id)) href += "#" + id;
        return href;
    }

    RRefOut MapLink(const RPage& page, const std::string& value) {
        using W = RRefOut::TWay;
        std::string link = value;
        const std::string scheme = Scheme(link);
        // Reading the first character relies on MapRef having turned empty values away. A fragment
        // the page has is kept in its XmlId form; for an unknown one, or a bare "#", the link
        // becomes the page's own file name.
        if (link[0] == '#') {
            const std::string id = XmlId(link.substr(1));
            if (!id.empty() && page.scan.ids.count(id)) return {W::Keep, "#" + id};
            return {W::Keep, FileNameOf(page.epub)};
        }
        if (OneOf(scheme, {"http", "https", "ftp", "mailto", "news"})) return {W::Keep, UrlSafe(link)};
        // Links of this kind name a file to be copied, which a page in an e-reader cannot do. The
        // 5 characters cut off are "copy:", so "copy:a.doc" yields a note about "a.doc".
        if (scheme == "copy") {
            const std::string file = Resolve(page.path, link.substr(5)).first;
            return {W::Note, "файл «" + Cp1251ToUtf8(FileNameOf(file)) + "» копируется только из исходной книги"};
        }
        // Mirrors the test in Place: "printhtml" and "file" lead to book pages. Any remaining
        // scheme, such as javascript, keeps no link and gets no note.
        if (scheme == "printhtml") link = link.substr(link.find(':') + 1);
        else if (!scheme.empty() && scheme != "file") return {W::Text, {}};
        if (link.empty()) return {W::Text, {}};
        const auto [target, fragment] = Resolve(page.path, link);
        const TTarget t = TargetOf(target);
        const std::string name = Cp1251ToUtf8(FileNameOf(target));
        if (t == TTarget::Page || t == TTarget::TextPage) {
            // Discovery has ended by now, so an empty answer means that the page was not found or
            // could not be read, and the reader gets a note in place of a dead link.
            const std::string href = PageHref(page.epub, target, fragment);
            if (!href.empty()) return {W::Keep, href};
            return {W::Note, "страницы «" + name + "» нет в этой книге"};
        }
        if (t == TTarget::Picture) {
            const std::string p = PicturePage(target);
            if (!p.empty()) return {W::Keep, Relative(page.epub, p)};
            return {W::Note, "картинки «" + name + "» нет в этой книге"};
        }
        return {W::Note, NoteFor(t, name)};
    }

    // The function ToXhtml asks about each reference of a page. Its answer is a link to keep, a
    // note to show, or neither; and since it may carry files or make picture pages, calling it can
    // add items.
    RRefOut MapRef(const RPage& page, TRefKind kind, const std::string& value) {
        using W = RRefOut::TWay;
        if (value.empty()) return {W::Text, {}};
        switch (kind) {
            case TRefKind::Link: return MapLink(page, value);
            case TRefKind::Frame: {
                if (!Scheme(value).empty()) return {W::Text, {}};
                const auto [target, fragment] = Resolve(page.path, value);
                const std::string href = PageHref(page.epub, target, fragment);
                return href.empty() ? RRefOut{W::Text, {}} : RRefOut{W::Keep, href};
            }
            case TRefKind::Embed: {
                const std::string target = Resolve(page.path, value).first;
                TTarget t = TargetOf(target);
                // Sounds and programs keep their own wording. Whatever else is embedded, a file of
                // unknown type included, is described as a clip.
                if (t != TTarget::Sound && t != TTarget::Program) t = TTarget::Clip;
                return {W::Note, NoteFor(t, Cp1251ToUtf8(FileNameOf(target)))};
            }
            case TRefKind::Picture:
            case TRefKind::StyleSheet: {
                // Pictures and sheets from the network are not fetched, so references to them are
                // given up; relative and "file" references are looked for in the book.
                if (!Scheme(value).empty() && Scheme(value) != "file") return {W::Text, {}};
                const std::string target = Resolve(page.path, value).first;
                const std::string epub = kind == TRefKind::StyleSheet ? CarrySheet(target, 0) : CarryFile(target);
                return epub.empty() ? RRefOut{W::Text, {}} : RRefOut{W::Keep, Relative(page.epub, epub)};
            }
        }
        return {W::Text, {}};
    }

    void Convert(const RPage& page) {
        // If the text cannot be had this time, an empty document is written all the same, because
        // other pages and the navigation may already link to this name.
        auto text = PageText(page.path);
        RItem& reserved = Reserve(page.epub);
        reserved.mediaType = "application/xhtml+xml";
        spine_.push_back(page.epub);
        RXhtmlOptions options;
        options.lang = lang_;
        // A page without a title is named after its file.
        options.title = page.scan.title.empty() ? Cp1251ToUtf8(FileNameOf(page.path)) : page.scan.title;
        options.styleSheets.push_back(Relative(page.epub, "EPUB/eb-epub.css"));
        if (fontsUsed_) options.styleSheets.push_back(Relative(page.epub, "EPUB/fonts.css"));
        std::string xhtml = ToXhtml(text ? *text : std::string(),
                                    [&](TRefKind kind, const std::string& value) { return MapRef(page, kind, value); }, options);
        // Looked up again and not through reserved: mapping the references may have added items
        // and moved the vector.
        Item(page.epub).bytes = std::move(xhtml);
    }

    static std::string OwnSheet() {
        return "/* What the pages' old markup meant, for readers that know only CSS. */\n"
               "div.eb-center { text-align: center; }\n"
               "div.eb-center table { margin-left: auto; margin-right: auto; }\n"
               "div.eb-p { margin: 1em 0; }\n"
               "div.eb-h1, div.eb-h2, div.eb-h3, div.eb-h4, div.eb-h5, div.eb-h6 { font-weight: bold; margin: 0.8em 0; }\n"
               "div.eb-h1 { font-size: 2em; } div.eb-h2 { font-size: 1.5em; } div.eb-h3 { font-size: 1.17em; }\n"
               "li.eb-bare { list-style: none; }\n"
               "span.eb-note { font-size: smaller; color: #606060; }\n";
    }

    // ---- cover ----

    QImage LoadPicture(const std::string& name) {
        // A null image stands for every failure: no name, no file, or bytes Qt cannot read. None
        // is reported, and FirstScreen just leaves that control out.
        QImage img;
        if (name.empty()) return img;
        const std::string path = folders_.exeFolder + name;
        if (!ContentExists(path)) return img;
        try {
            const std::string bytes = TComprStream(path).Bytes();
            img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
        } catch (const std::exception&) {
        }
        return img;
    }

    // A skin caption as the window draws it (the caption text is the description's bytes).
    static void DrawCaption(QImage& picture, const std::string& caption, int left, int top, int right, int bottom,
                            const std::string& fontName, int pointSize, TFontStyles style, TColor color) {
        // A null picture has nothing to draw on, so a control whose picture is missing loses its
        // caption too.
        if (caption.empty() || picture.isNull()) return;
        if (picture.format() != QImage::Format_ARGB32_Premultiplied)
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        DrawCaptionChars(picture, QString::fromStdString(Cp1251ToUtf8(caption)), left, top, right, bottom,
                         QString::fromStdString(Cp1251ToUtf8(fontName)), pointSize, style, color);
    }

    // The first screen as the reader sees it when the book opens: its background with every
    // control's picture and caption on it (switches as the description starts them), cut to the
    // window's outline.
    QImage FirstScreen(const QImage& background) {
        QImage screen = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Relies on the catalogue having at least one screen, which Cover checks before it calls.
        // Buttons are drawn first, then single switches, then group switches, so where they
        // overlap the later ones lie on top.
        const RScreen& s = catalogue_.screens[0];
        QPainter p(&screen);
        for (const RBtn& b : s.buttons) {
            QImage up = LoadPicture(b.fn1);
            if (!TrimBlanks(b.textcaption).empty())
                DrawCaption(up, b.textcaption, b.texttx, b.textty, b.textbx, b.textby, b.textfontname, b.textfontsize,
                            b.textfontstyleup, b.textfontcolorup);
            if (!up.isNull()) p.drawImage(b.vx, b.vy, up);
        }
        for (const RSwthOne& w : s.switchOnes) {
            // A switch that starts switched on is drawn with fn4 and its "dn" caption, one that
            // starts off with fn1 and the "up" caption.
            QImage pic = LoadPicture(w.state ? w.fn4 : w.fn1);
            if (w.state)
                DrawCaption(pic, w.textcaptiondn, w.texttxdn, w.texttydn, w.textbxdn, w.textbydn, w.textfontname,
                            w.textfontsize, w.textfontstyledn, w.textfontcolordn);
            else
                DrawCaption(pic, w.textcaptionup, w.texttxup, w.texttyup, w.textbxup, w.textbyup, w.textfontname,
                            w.textfontsize, w.textfontstyleup, w.textfontcolorup);
            if (!pic.isNull()) p.drawImage(w.vx, w.vy, pic);
        }
        for (const RSwthGrp& g : s.switchGroups) {
            QImage pic = LoadPicture(g.state ? g.fn4 : g.fn1);
            std::string caption = g.state ? g.textcaptiondn : g.textcaptionup;
            // These two captions are drawn with a capital D, however the description writes them.
            if (SameText1251(caption, "2d")) caption = "2D";
            else if (SameText1251(caption, "3d")) caption = "3D";
            DrawCaption(pic, caption, g.texttx, g.textty, g.textbx, g.textby, g.textfontname, g.textfontsize,
                        g.state ? g.textfontstyledn : g.textfontstyleup, g.state ? g.textfontcolordn : g.textfontcolorup);
            if (!pic.isNull()) p.drawImage(g.vx, g.vy, pic);
        }
        p.end();
        const auto& outline = catalogue_.header.vertexmain;
        // Fewer than three points enclose no area, so clipping to them would leave the cover
        // blank; the full rectangle is used instead.
        if (!outline || outline->size() < 3) return screen;
        QPolygon polygon;
        for (const RPoint& pt : *outline) polygon << QPoint(pt.x, pt.y);
        QPainterPath path;
        // With the winding rule, parts that an outline crossing itself covers twice stay filled;
        // the default odd-even rule would cut them out.
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(QPolygonF(polygon));
        QImage shaped(screen.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first. What lies outside the
        // outline then stays transparent in the PNG.
        shaped.fill(Qt::transparent);
        QPainter q(&shaped);
        q.setClipPath(path);
        q.drawImage(0, 0, screen);
        return shaped;
    }

    void Cover() {
        // A book without a first screen or background gets no cover, and cover_ stays empty, which
        // tells Package to write no spine entry for it.
        if (catalogue_.screens.empty() || catalogue_.screens[0].background.empty()) return;
        const std::string path = folders_.exeFolder + catalogue_.screens[0].background;
        auto bytes = Read(path, "cover picture");
        if (!bytes) return;
        QImage background;
        if (!background.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()))) {
            Skip(path, "the picture cannot be decoded", "cover picture");
            return;
        }
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        FirstScreen(background).save(&buf, "PNG");
        const std::string name = "EPUB/cover.png";
        // Filled completely before the next Reserve, which may move items_ and leave this
        // reference dangling.
        RItem& item = Reserve(name);
        item.mediaType = "image/png";
        item.properties = "cover-image";
        item.bytes = png.toStdString();
        cover_ = "EPUB/cover.xhtml";
        RItem& page = Reserve(cover_);
        page.mediaType = "application/xhtml+xml";
        page.bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"" +
                     lang_ + "\" xml:lang=\"" + lang_ + "\">\n<head>\n<title>" + XmlEscape(title_) +
                     "</title>\n</head>\n<body style=\"margin:0;text-align:center\">\n<section epub:type=\"cover\"><img src=\"" +
                     FileNameOf(name) + "\" alt=\"" + XmlEscape(title_) + "\" style=\"max-width:100%;max-height:100%\"/></section>\n"
                     "</body>\n</html>\n";
    }

    // ---- navigation ----

    std::vector<RNavEntry> toc_, index_;

    // Turns the flat list of entries into nested ones, leaving out branches that lead nowhere. It
    // may create picture pages, so it has to run before Write lists the items.
    std::vector<RNavEntry> NavTree(const std::vector<RTreeRef>& tree) {
        // Children of each entry in file order; a tree's entries come parents first.
        std::vector<RNavEntry> nodes(tree.size());
        std::vector<std::vector<std::size_t>> kids(tree.size());
        std::vector<std::size_t> top;
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const RTreeRef& r = tree[i];
            nodes[i].caption = Cp1251ToUtf8(r.entry.caption);
            if (!r.path.empty()) {
                nodes[i].href = PageHref("EPUB/nav.xhtml", r.path, r.fragment);
                // An entry may name a picture and not a page. It then links to a page made for
                // that picture, and stays without a link if the picture cannot be carried.
                if (nodes[i].href.empty() && TargetOf(r.path) == TTarget::Picture)
                    if (const std::string p = PicturePage(r.path); !p.empty()) nodes[i].href = Relative("EPUB/nav.xhtml", p);
                // The caption falls back in steps: the entry's own, the title of the page it
                // shows, the file name. An entry with no page and no caption gets a dash further
                // down, because a navigation entry needs some text.
                if (nodes[i].caption.empty())
                    if (const RPage* p = ShownPage(Key(r.path))) nodes[i].caption = p->scan.title;
                if (nodes[i].caption.empty()) nodes[i].caption = Cp1251ToUtf8(FileNameOf(r.path));
            }
            // A parent counts only if it stands earlier in the list. Entries that name themselves,
            // a later entry or nothing go to the top level, so no cycle can form.
            const int parent = r.entry.parent;
            if (parent >= 0 && std::size_t(parent) < i) kids[std::size_t(parent)].push_back(i);
            else top.push_back(i);
        }
        // Children are complete once every later entry is placed: build from the end.
        std::vector<bool> keep(tree.size());
        // Take a heading 0, a page 1 under it, and an entry 2 under that with no link. Going
        // backwards, 2 has neither link nor children and is dropped, 1 is kept for its link, and 0
        // is kept because it has 1. Moving a node is fine at this point, since its own children
        // were added in an earlier round.
        for (std::size_t i = tree.size(); i-- > 0;) {
            for (std::size_t k : kids[i])
                if (keep[k]) nodes[i].children.push_back(std::move(nodes[k]));
            keep[i] = !nodes[i].href.empty() || !nodes[i].children.empty();
            if (nodes[i].caption.empty()) nodes[i].caption = "—";
        }
        std::vector<RNavEntry> out;
        for (std::size_t i : top)
            if (keep[i]) out.push_back(std::move(nodes[i]));
        return out;
    }

    // The first tree with usable entries becomes the table of contents and the second the index;
    // further ones are not used.
    void BuildNav() {
        for (const auto& tree : trees_) {
            std::vector<RNavEntry> nav = NavTree(tree);
            if (nav.empty()) continue;
            if (toc_.empty()) toc_ = std::move(nav);
            else if (index_.empty()) index_ = std::move(nav);
        }
        // Without a usable tree the contents become a flat list of the pages in reading order,
        // since an EPUB must have a table of contents with at least one entry.
        if (toc_.empty())
            for (const std::string& key : order_) {
                const RPage& p = pages_.at(key);
                toc_.push_back({p.scan.title.empty() ? Cp1251ToUtf8(FileNameOf(p.path)) : p.scan.title,
                                Relative("EPUB/nav.xhtml", p.epub), {}});
            }
    }

    // Writes nested ordered lists, as EPUB navigation demands. An entry without a link becomes a
    // span, and a sublist is written only when there are children, because an empty list is not
    // allowed. The depth grows by two since a sublist sits inside both a list and an item.
    static void NavList(const std::vector<RNavEntry>& entries, std::string& out, int depth) {
        const std::string pad(std::size_t(depth) * 2, ' ');
        out += pad + "<ol>\n";
        for (const RNavEntry& e : entries) {
            out += pad + "  <li>";
            if (!e.href.empty()) out += "<a href=\"" + XmlEscape(e.href) + "\">" + XmlEscape(e.caption) + "</a>";
            else out += "<span>" + XmlEscape(e.caption) + "</span>";
            if (!e.children.empty()) {
                out += "\n";
                NavList(e.children, out, depth + 2);
                out += pad + "  ";
            }
            out += "</li>\n";
        }
        out += pad + "</ol>\n";
    }

    std::string NavDocument() const {
        std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"" +
                          lang_ + "\" xml:lang=\"" + lang_ + "\">\n<head>\n<title>" + XmlEscape(title_) +
                          "</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + XmlEscape(title_) + "</h1>\n";
        NavList(toc_, doc, 0);
        doc += "</nav>\n";
        // The second tree goes into the same document, marked hidden so that it is not shown as
        // page content next to the table of contents.
        if (!index_.empty()) {
            doc += "<nav epub:type=\"index\" id=\"index\" hidden=\"hidden\">\n<h1>" + XmlEscape(title_) + "</h1>\n";
            NavList(index_, doc, 0);
            doc += "</nav>\n";
        }
        doc += "</body>\n</html>\n";
        return doc;
    }

    // Finds a link for a heading that has none, by taking the first one below it, depth first. A
    // point in the NCX must have a target, unlike an entry in the navigation document. NavTree
    // drops entries with no link in their whole branch, so a tree from there always yields one.
    static std::string FirstHref(const RNavEntry& e) {
        if (!e.href.empty()) return e.href;
        for (const RNavEntry& c : e.children)
            if (auto h = FirstHref(c); !h.empty()) return h;
        return {};
    }
    static void NcxPoints(const std::vector<RNavEntry>& entries, std::string& out, int& order, int depth, int& maxDepth) {
        maxDepth = std::max(maxDepth, depth);
        for (const RNavEntry& e : entries) {
            const std::string pad(std::size_t(depth) * 2, ' ');
            // Raised before the children are written and shared through the recursion, so the
            // numbers follow the order of the document and each id occurs once.
            ++order;
            out += pad + "<navPoint id=\"p" + std::to_string(order) + "\" playOrder=\"" + std::to_string(order) + "\">\n" + pad +
                   "  <navLabel><text>" + XmlEscape(e.caption) + "</text></navLabel>\n" + pad + "  <content src=\"" +
                   XmlEscape(FirstHref(e)) + "\"/>\n";
            NcxPoints(e.children, out, order, depth + 1, maxDepth);
            out += pad + "</navPoint>\n";
        }
    }

    std::string Ncx(const std::string& uid) const {
        std::string points;
        int order = 0, depth = 1;
        NcxPoints(toc_, points, order, 1, depth);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"" + lang_ +
               "\">\n<head>\n<meta name=\"dtb:uid\" content=\"" + uid + "\"/>\n<meta name=\"dtb:depth\" content=\"" +
               std::to_string(depth) +
               "\"/>\n<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
               "</head>\n<docTitle><text>" + XmlEscape(title_) + "</text></docTitle>\n<navMap>\n" + points + "</navMap>\n</ncx>\n";
    }

    // ---- package ----

    // A name-based identifier from the container's bytes (or the description's, for a book of
    // plain files): the same book gives the same identifier.
    std::pair<std::string, std::time_t> Identity() const {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        std::time_t when = 0;
        std::error_code ec;
        fs::path source;
        // The names are compared in lower case, since the file's name may be in any case on disk.
        // The description is looked for only when there is no container.
        for (fs::directory_iterator it(book_.program, ec), end; !ec && it != end; it.increment(ec))
            if (AsciiLower(it->path().filename().string()) == "interface.dat") source = it->path();
        if (source.empty())
            for (fs::directory_iterator it(book_.program, ec), end; !ec && it != end; it.increment(ec))
                if (AsciiLower(it->path().filename().string()) == "struct.txt") source = it->path();
        std::ifstream in(source, std::ios::binary);
        std::vector<char> buf(1 << 16);
        while (in) {
            in.read(buf.data(), std::streamsize(buf.size()));
            // The last block is usually shorter than the buffer, and reading it also sets the
            // stream's fail state; gcount gives the bytes that really arrived, so the tail is
            // hashed before the loop ends.
            if (in.gcount() > 0) hash.addData(QByteArrayView(buf.data(), qsizetype(in.gcount())));
        }
        hash.addData(QByteArrayView(catalogue_.header.title.data(), qsizetype(catalogue_.header.title.size())));
        const auto mtime = fs::last_write_time(source, ec);
        // The date is the source file's own, not the current time, so a second export of an
        // unchanged book carries the same dates. If it cannot be read, when stays 0 and the
        // fallback below applies.
        if (!ec)
            when = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(mtime));
        if (when <= 0) when = 315532800;  // 1980-01-01, the earliest a ZIP can say
        // SHA-1 gives 40 hex digits, of which a UUID takes the first 32.
        std::string h = Hex(hash.result()).substr(0, 32);
        h[12] = '5';  // version 5 (name-based, SHA-1)
        // The variant digit must be 8, 9, a or b, so the two low bits of the hash digit choose
        // among them: "e" is 14, 14 & 3 is 2, and the digit becomes "a".
        h[16] = "89ab"[std::stoi(h.substr(16, 1), nullptr, 16) & 3];
        const std::string uuid =
            "urn:uuid:" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20, 12);
        return {uuid, when};
    }

    std::string Package(const std::string& uid, std::time_t when) const {
        char date[32];
        std::tm tm{};
        // The modification date must be written in UTC, which the "Z" in the format states, so the
        // local time zone stays out of it.
        gmtime_r(&when, &tm);
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &tm);
        std::string opf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"uid\" xml:lang=\"" +
                          lang_ + "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<dc:identifier id=\"uid\">" +
                          uid + "</dc:identifier>\n<dc:title>" + XmlEscape(title_) + "</dc:title>\n<dc:language>" + lang_ +
                          "</dc:language>\n<meta property=\"dcterms:modified\">" + date + "</meta>\n";
        std::map<std::string, std::string> ids;
        std::size_t n = 0;
        // Ids come from an item's position, "i1", "i2" and so on, because file names may hold
        // characters an XML id cannot, such as a slash. They cannot clash with "nav" and "ncx".
        for (const RItem& item : items_) ids[item.name] = "i" + std::to_string(++n);
        // Repeats the cover in the older meta form, for readers that do not know the cover-image
        // property.
        for (const RItem& item : items_)
            if (item.properties == "cover-image") opf += "<meta name=\"cover\" content=\"" + ids[item.name] + "\"/>\n";
        opf += "</metadata>\n<manifest>\n"
               "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
               "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
        for (const RItem& item : items_) {
            // The package document lies in the EPUB folder itself, so the manifest's links drop
            // that prefix: "EPUB/img/a.png" is listed as "img/a.png".
            opf += "<item id=\"" + ids[item.name] + "\" href=\"" + XmlEscape(item.name.substr(std::strlen(kRoot))) +
                   "\" media-type=\"" + item.mediaType + "\"";
            if (!item.properties.empty()) opf += " properties=\"" + item.properties + "\"";
            opf += "/>\n";
        }
        opf += "</manifest>\n<spine toc=\"ncx\">\n";
        // The cover comes first, then the pages in reading order, then the picture pages outside
        // it. at() throws if a spine name has no item, so a broken package is not written.
        if (!cover_.empty()) opf += "<itemref idref=\"" + ids.at(cover_) + "\"/>\n";
        for (const std::string& s : spine_) opf += "<itemref idref=\"" + ids.at(s) + "\"/>\n";
        for (const std::string& s : pictureSpine_) opf += "<itemref idref=\"" + ids.at(s) + "\" linear=\"no\"/>\n";
        opf += "</spine>\n</package>\n";
        return opf;
    }

    void Write(const fs::path& out) {
        // The same identifier goes into the package and the NCX, which have to agree, and the same
        // time stamps the archive's entries.
        const auto [uid, when] = Identity();
        TEpubZip zip(out.string(), when);
        // Must stay the first entry: TEpubZip stores the first file uncompressed, as EPUB requires
        // of "mimetype", and deflates the rest.
        zip.Add("mimetype", "application/epub+zip");
        zip.Add("META-INF/container.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n<rootfiles>\n"
                "<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
                "</rootfiles>\n</container>\n");
        zip.Add("EPUB/package.opf", Package(uid, when));
        zip.Add("EPUB/nav.xhtml", NavDocument());
        zip.Add("EPUB/toc.ncx", Ncx(uid));
        // Moves the contents out, so items_ is spent afterwards. The package was built before this
        // point.
        for (RItem& item : items_) zip.Add(item.name, std::move(item.bytes));
        zip.Close();
    }
};

}  // namespace

// One exporter serves one export, since Run fills its state and then empties the items. An
// unreadable book ends in EBookUnreadable, and a failure to write the archive in
// std::runtime_error from TEpubZip.
RExportReport ExportBook(const fs::path& book, const fs::path& out, const TExportLog& log) {
    TExporter exporter(book, log);
    return exporter.Run(out);
}

}  // namespace eb::epub
