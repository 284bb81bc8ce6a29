// bookpack check <book-folder>: reads the book the way the shell does (container first, then
// disk) and reports, one line each with file and line, what the shell would silently fail on:
// files the description names that exist nowhere, commands that do nothing, screen numbers
// beyond the last screen, element blocks that run to the end of the file for lack of a key, tree
// entries and page links whose targets are missing. Exit code 0 when clean, 1 otherwise.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"

#if defined(HAVE_EB_DESCRIBE) && defined(HAVE_EB_STORE) && defined(HAVE_EB_CONTENT_INDEX)
#include "content/index/PageLinks.h"
#include "describe/book.h"
#include "describe/catalogue.h"
#include "describe/commands.h"
#include "describe/keyblock.h"
#include "describe/values.h"
#include "platform/bookpath.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using eb::RFolders;
using eb::TDynamicStringArray;

struct RFinding {
    std::string file;  // as shown to the author (UTF-8)
    std::size_t line = 0;
    std::string text;  // Windows-1251 bytes; printed as UTF-8
};

// ---- the description, walked with the line of every value ----
// The catalogue keeps values, not lines; this walk follows the same passes with the same readers
// and key orders and notes where each value stood.

enum class TReader { Skip, Str, Path, List };

struct RKeySpec {
    std::string_view key;
    TReader reader = TReader::Skip;
    std::size_t off = 0;  // value start counted from the key's first character
};

struct RValueAt {
    bool read = false;
    std::size_t line = 0;  // 1-based
    std::string value;
    TDynamicStringArray list;
};

struct RItemAt {
    std::string word;
    std::size_t line = 0;  // 1-based header line
    std::int32_t screen = -1;
    bool complete = true;
    std::string missing;  // first key not found when incomplete
    std::map<std::string, RValueAt, std::less<>> values;
    std::int32_t popupType = 0;

    const RValueAt* Get(std::string_view key) const {
        auto it = values.find(key);
        return it == values.end() || !it->second.read ? nullptr : &it->second;
    }
};

// Reads one item with ReadKeyBlock; keys listed in the order the shell reads them.
void ReadItem(const Lines& lines, std::size_t& i, const std::vector<RKeySpec>& specs, const RFolders& folders,
              RItemAt& item) {
    std::vector<eb::RKeyReader> readers;
    readers.reserve(specs.size());
    for (const RKeySpec& s : specs) {
        RValueAt* at = &item.values[std::string(s.key)];
        readers.push_back({s.key, [at, s, &folders, &item](const Lines& l, std::size_t& idx, std::size_t pos) {
                               at->read = true;
                               at->line = idx + 1;
                               switch (s.reader) {
                                   case TReader::Skip: break;
                                   case TReader::Str: at->value = eb::ReadStringValue(l[idx], pos + s.off); break;
                                   case TReader::Path:
                                       at->value = eb::ResolvePath(eb::ReadStringValue(l[idx], pos + s.off), folders);
                                       break;
                                   case TReader::List: at->list = eb::ReadListValue(l, idx, folders); break;
                               }
                               if (s.key == "type") {
                                   const std::string v = eb::ReadStringValue(l[idx], pos + 5);
                                   item.popupType = v == "historyback"      ? eb::kPopupHistoryBack
                                                    : v == "historyforward" ? eb::kPopupHistoryForward
                                                    : v == "favorite"       ? eb::kPopupFavorite
                                                    : v == "contexthtml"    ? eb::kPopupContextHtml
                                                                            : eb::ReadIntValue(l[idx], pos);
                               }
                           }});
    }
    item.complete = eb::ReadKeyBlock(lines, i, readers);
    if (!item.complete)
        for (const RKeySpec& s : specs)
            if (!item.values[std::string(s.key)].read) {
                item.missing = std::string(s.key);
                break;
            }
}

constexpr TReader S = TReader::Str, P = TReader::Path, L = TReader::List;

const std::vector<RKeySpec> kBtnSubKeys = {{"vx"}, {"vy"}, {"fn1", S, 4}, {"fn2", S, 4}, {"fn3", S, 4},
                                           {"hint"}, {"wav", S, 4}};

const std::vector<std::pair<std::string_view, std::vector<RKeySpec>>> kElements = {
    {"button",
     {{"vx"}, {"vy"}, {"fn1", S, 4}, {"fn2", S, 4}, {"fn3", S, 4}, {"go", S, 3}, {"hint"}, {"wav", S, 4}}},
    {"switchone",
     {{"vx"}, {"vy"}, {"fn1", S, 4}, {"fn2", S, 4}, {"fn3", S, 4}, {"fn4", S, 4}, {"state"}, {"store"},
      {"goup", P, 5}, {"godown", P, 7}, {"hint"}, {"wav", S, 4}}},
    {"switchgrp",
     {{"vx"}, {"vy"}, {"fn1", S, 4}, {"fn2", S, 4}, {"fn3", S, 4}, {"fn4", S, 4}, {"state"}, {"store"},
      {"group"}, {"go", P, 3}, {"hint"}, {"wav", S, 4}}},
    {"_html", {{"vx"}, {"vy"}, {"vw"}, {"vh"}, {"fn", P, 3}, {"number"}}},
    {"_findtxt", {{"vx"}, {"vy"}, {"vw"}, {"vh"}, {"frame"}, {"nofiles", L}, {"number"}, {"hint"}}},
    {"_path", {{"vx"}, {"vy"}, {"vw"}, {"vh"}, {"pathdef"}, {"hint"}}},
    {"_clip", {{"vx"}, {"vy"}, {"vw"}, {"vh"}, {"bgcolor"}, {"html"}}},
    {"_text",
     {{"vx"}, {"vy"}, {"vw"}, {"font"}, {"size"}, {"style"}, {"color"}, {"value"}, {"ident"}, {"number"}}},
    {"_image", {{"vx"}, {"vy"}, {"vw"}, {"vh"}, {"dir", P, 4}}},
    {"_popup",
     {{"xfon"},    {"yfon"},    {"fnfon", S, 6}, {"xbtn"},      {"ybtn"},      {"fnbtnup", L},
      {"fnbtnmove", L},         {"fnbtndown", L}, {"fontup"},   {"sizeup"},    {"styleup"},
      {"colorup"}, {"fontmv"},  {"sizemv"},      {"stylemv"},   {"colormv"},   {"caption", L},
      {"go", L},   {"parent"},  {"type"},        {"vertex", L}}},
    {"_tree", {{"vw"}, {"vh"}, {"colorselect"}, {"colorselecttext"}, {"fn", S, 3}}},
    {"_splitter", {{"color"}}},
    {"_screen", {}},
};

struct RWalk {
    // Header items: the last reading of each, as the shell keeps it.
    std::map<std::string, RItemAt, std::less<>> header;  // "helpwin", "minimize", "close"
    std::vector<RValueAt> icons;                           // every "icon" value
    std::optional<RValueAt> rolic, bgsounddef;
    std::vector<RItemAt> incompleteHeader;  // header items that ran to the end of the file
    std::vector<RItemAt> elements;          // in file order, also those on no screen
};

RWalk Walk(const Lines& lines, const RFolders& folders) {
    RWalk w;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t pos;
        if ((pos = eb::FindKey(lines[i], "rolic")) != 0)
            w.rolic = RValueAt{true, i + 1, eb::ReadStringValue(lines[i], pos + 6), {}};
        if ((pos = eb::FindKey(lines[i], "icon")) != 0)
            w.icons.push_back({true, i + 1, eb::ReadStringValue(lines[i], pos + 5), {}});
        bool stop = false;
        auto item = [&](std::string_view key, const std::vector<RKeySpec>& specs) {
            if (stop || eb::FindKey(lines[i], key) == 0) return;
            RItemAt it;
            it.word = std::string(key);
            it.line = i + 1;
            ReadItem(lines, i, specs, folders, it);
            if (!it.complete) {
                w.incompleteHeader.push_back(it);
                stop = true;
            }
            w.header[std::string(key)] = std::move(it);
        };
        item("helpwin", {{"vw"}, {"vh"}, {"fn", P, 3}});
        if (stop) break;
        if (eb::FindKey(lines[i], "bgsounddef") != 0) {
            RValueAt v{true, i + 1, {}, {}};
            v.list = eb::ReadListValue(lines, i, folders);
            w.bgsounddef = std::move(v);
        }
        if (eb::FindKey(lines[i], "vertexmain") != 0) eb::ReadListValue(lines, i, folders);
        item("minimize", kBtnSubKeys);
        if (stop) break;
        item("close", kBtnSubKeys);
        if (stop) break;
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::pair<std::string_view, std::vector<RKeySpec>>* found = nullptr;
        for (const auto& e : kElements)
            if (line.find(e.first) != std::string::npos) {
                found = &e;
                break;
            }
        if (!found) continue;
        RItemAt it;
        it.word = std::string(found->first);
        it.line = i + 1;
        const std::int32_t number = eb::ReadIntValue(line, 1);
        it.screen = number >= 1 && number <= eb::kMaxScreens ? number - 1 : -1;
        if (found->first == "_screen") {
            RValueAt& bg = it.values["background"];
            bg = {true, i + 1, eb::ReadStringValue(line, eb::FindKey(line, "screen") + 7), {}};
        } else {
            ReadItem(lines, i, found->second, folders, it);
        }
        w.elements.push_back(std::move(it));
    }
    return w;
}

// ---- the checks ----

class TChecker {
public:
    TChecker(const RFolders& folders, const eb::RCatalogue& catalogue, std::string structName)
        : folders_(folders), catalogue_(catalogue), structName_(std::move(structName)) {}

    std::vector<RFinding> findings;

    void Report(const std::string& file, std::size_t line, std::string text) {
        findings.push_back({file, line, std::move(text)});
    }

    static std::string Quote(const std::string& s) { return "\"" + s + "\""; }

    // A file the shell opens through the content store.
    bool Exists(const std::string& bookPath) const { return eb::ContentExists(bookPath); }

    // A name the shell puts after the program folder.
    void CheckInProgramFolder(const std::string& what, const RValueAt* v, const std::string& owner) {
        if (!v || v->value.empty()) return;
        if (!Exists(folders_.exeFolder + v->value))
            Report(structName_, v->line,
                   what + " " + Quote(v->value) + " (" + owner + ") is neither in the container nor on disk");
    }

    void CheckResolved(const std::string& what, const std::string& path, std::size_t line, const std::string& owner) {
        if (path.empty()) return;
        if (!Exists(CutAnchor(path)))
            Report(structName_, line, what + " " + Quote(path) + " (" + owner + ") is neither in the container nor on disk");
    }

    static std::string CutAnchor(const std::string& path) { return path.substr(0, path.find('#')); }

    static bool IsSound(const RValueAt* v) { return v && !v->value.empty() && v->value != "no"; }

    void CheckCommand(const std::string& command, std::size_t line, const std::string& owner, std::int32_t screen,
                      bool popupItem) {
        if (command.empty()) return;  // an empty command does nothing on purpose
        if (popupItem) {
            const eb::TPopupVerb verb = eb::ClassifyPopupCommand(command);
            if (verb == eb::TPopupVerb::Html || verb == eb::TPopupVerb::HtmlPos) {
                CheckResolved("page", eb::ValueBetweenEquals(command, folders_), line, owner);
                return;
            }
            if (verb != eb::TPopupVerb::None) return;
        }
        const eb::RCommandClass c = eb::ClassifyCommand(command);
        const std::size_t screens = catalogue_.screens.size();
        switch (c.step) {
            case eb::TCommandStep::Exit: return;
            case eb::TCommandStep::Screen:
            case eb::TCommandStep::ScreenNumber:
                if (c.screen < 0)
                    Report(structName_, line,
                           "command " + Quote(command) + " (" + owner + ") names no screen (its number is below 1)");
                else if (!eb::ScreenInRange(c.screen, screens))
                    Report(structName_, line,
                           "command " + Quote(command) + " (" + owner + ") names screen " +
                               std::to_string(c.screen + 1) + ", but the screens are 1 to " + std::to_string(screens));
                return;
            case eb::TCommandStep::Nothing: {
                const bool tableWord =
                    std::find(eb::kCommandTable.begin(), eb::kCommandTable.end(), command) != eb::kCommandTable.end();
                Report(structName_, line,
                       "command " + Quote(command) + " (" + owner + ") " +
                           (tableWord ? "is a playlist word without an action; it does nothing"
                                      : "matches no command word and holds no screen number; it does nothing"));
                return;
            }
            case eb::TCommandStep::Word: break;
        }
        if (c.word == "html") {
            const std::int32_t pane = eb::ReadIntValue(command, 5);
            const bool paneFound = std::any_of(catalogue_.htmls.begin(), catalogue_.htmls.end(),
                                               [&](const eb::RHTML& h) { return h.number == pane; });
            if (!paneFound)
                Report(structName_, line,
                       "command " + Quote(command) + " (" + owner + ") opens pane " + std::to_string(pane) +
                           ", but no _html element has that number");
            CheckResolved("page", eb::ValueBetweenEquals(command, folders_), line, owner);
        } else if (c.word == "clip") {
            CheckResolved("clip", eb::ValueBetweenEquals(command, folders_), line, owner);
            CheckResolved("page", eb::ValueAfterLastEquals(command, folders_), line, owner);
        } else if (c.word == "run") {
            CheckResolved("file", eb::ValueBetweenEquals(command, folders_), line, owner);
        } else if (c.word == "contextmenu" && screen >= 0) {
            const std::int32_t number = eb::ReadIntValue(command, 11);
            const auto& popups = std::size_t(screen) < screens ? catalogue_.screens[std::size_t(screen)].popups
                                                                : eb::TPopupData{};
            const bool found = std::any_of(popups.begin(), popups.end(),
                                           [&](const eb::RPopupData& p) { return p.type == number; });
            if (!found)
                Report(structName_, line,
                       "command " + Quote(command) + " (" + owner + ") shows popup " + std::to_string(number) +
                           ", but screen " + std::to_string(screen + 1) + " declares no popup of that type");
        }
    }

    void CheckDescription(const RWalk& w) {
        for (const RItemAt& it : w.incompleteHeader)
            Report(structName_, it.line,
                   Quote(it.word) + " lacks the key " + Quote(it.missing) +
                       ": its reading runs to the end of the file and the header pass stops there");

        // The window keeps the last icon that loads; only an icon that never loads is a fault.
        if (!w.icons.empty() && std::none_of(w.icons.begin(), w.icons.end(), [&](const RValueAt& v) {
                return !v.value.empty() && Exists(folders_.exeFolder + v.value);
            }))
            CheckInProgramFolder("icon", &w.icons.back(), "icon");
        if (w.rolic && IsSound(&*w.rolic)) CheckInProgramFolder("start clip", &*w.rolic, "rolic");
        if (w.bgsounddef)
            for (const std::string& song : w.bgsounddef->list) {
                // A song without folder or dot is taken in the program folder.
                const bool bare = song.find('\\') == std::string::npos && song.find('.') == std::string::npos;
                CheckResolved("song", bare ? folders_.exeFolder + song : song, w.bgsounddef->line, "bgsounddef");
            }
        if (const auto h = w.header.find("helpwin"); h != w.header.end() && h->second.complete)
            if (const RValueAt* fn = h->second.Get("fn")) CheckResolved("help file", fn->value, fn->line, "helpwin");
        const bool anyScreenLine = std::any_of(w.elements.begin(), w.elements.end(),
                                               [](const RItemAt& e) { return e.word == "_screen" && e.screen >= 0; });
        for (const char* name : {"minimize", "close"}) {
            const auto h = w.header.find(name);
            if (h == w.header.end() || !h->second.complete || !anyScreenLine) continue;
            for (const char* key : {"fn1", "fn2", "fn3"}) CheckInProgramFolder("picture", h->second.Get(key), name);
            if (IsSound(h->second.Get("wav"))) CheckInProgramFolder("sound", h->second.Get("wav"), name);
        }

        std::set<std::int32_t> screensWithLine;
        std::map<std::int32_t, std::size_t> firstLineOfScreen;
        std::size_t trees = 0;
        for (const RItemAt& e : w.elements) {
            const std::string owner = e.word + " of line " + std::to_string(e.line);
            if (!e.complete)
                Report(structName_, e.line,
                       Quote(e.word) + " lacks the key " + Quote(e.missing) +
                           ": its block runs to the end of the file");
            if (e.screen < 0) {
                Report(structName_, e.line, Quote(e.word) + " line names no screen number; the element is dropped");
                continue;
            }
            firstLineOfScreen.emplace(e.screen, e.line);
            if (e.word == "_screen") {
                screensWithLine.insert(e.screen);
                const RValueAt* bg = e.Get("background");
                if (bg && bg->value.empty())
                    Report(structName_, e.line, "\"_screen\" names no background picture");
                else
                    CheckInProgramFolder("background", bg, owner);
                continue;
            }
            for (const char* key : {"fn1", "fn2", "fn3", "fn4"}) CheckInProgramFolder("picture", e.Get(key), owner);
            if (IsSound(e.Get("wav"))) CheckInProgramFolder("sound", e.Get("wav"), owner);
            for (const char* key : {"go", "goup", "godown"})
                if (const RValueAt* v = e.Get(key); v && e.word != "_popup")
                    CheckCommand(v->value, v->line, owner, e.screen, false);
            if (e.word == "_html") {
                if (const RValueAt* fn = e.Get("fn")) CheckResolved("page", fn->value, fn->line, owner);
            } else if (e.word == "_image") {
                if (const RValueAt* dir = e.Get("dir")) {
                    std::string folder = dir->value;
                    if (folder.empty() || folder.back() != '\\') folder += '\\';
                    CheckFolder(folder, dir->line, owner);
                }
            } else if (e.word == "_popup") {
                CheckInProgramFolder("picture", e.Get("fnfon"), owner);
                for (const char* key : {"fnbtnup", "fnbtnmove", "fnbtndown"})
                    if (const RValueAt* v = e.Get(key))
                        for (const std::string& f : v->list) CheckResolved("picture", f, v->line, owner);
                // The built-in lists fill their own items; only menus run their "go" entries.
                if (const RValueAt* go = e.Get("go");
                    go && (e.popupType >= 0 || e.popupType == eb::kPopupContextHtml))
                    for (const std::string& cmd : go->list) CheckCommand(cmd, go->line, owner, e.screen, true);
            } else if (e.word == "_tree") {
                ++trees;
                if (trees == 3)
                    Report(structName_, e.line, "a third \"_tree\" element: with more than two the shell builds no tree");
                if (const RValueAt* fn = e.Get("fn"); fn && !fn->value.empty()) {
                    if (!Exists(folders_.exeFolder + fn->value))
                        CheckInProgramFolder("tree file", fn, owner);
                    else
                        treeFiles_.push_back(fn->value);
                }
            }
        }
        for (std::size_t s = 0; s < catalogue_.screens.size(); ++s)
            if (!screensWithLine.count(std::int32_t(s)) && firstLineOfScreen.count(std::int32_t(s)))
                Report(structName_, firstLineOfScreen[std::int32_t(s)],
                       "screen " + std::to_string(s + 1) + " has no \"_screen\" line, so it has no background");
        if (trees > 2) treeFiles_.clear();
    }

    void CheckFolder(std::string folder, std::size_t line, const std::string& owner) {
        // A plain name stays unresolved; the shell lists it from its current folder, the program
        // folder.
        if (folder.find(":\\") == std::string::npos && (folder.empty() || folder[0] != '\\'))
            folder = folders_.exeFolder + folder;
        std::error_code ec;
        if (auto native = eb::bookpath::ToNative(folder); native && fs::is_directory(*native, ec)) return;
        // A folder packed in the container counts when it holds files.
        std::string prefix = folder;
        eb::NormalizeContainerPath(prefix);
        std::string root = folders_.bookRoot;
        eb::NormalizeContainerPath(root);
        if (prefix.rfind(root, 0) == 0) prefix.erase(0, root.size());
        for (const std::string& f : eb::ListContainerFiles())
            if (f.rfind(prefix, 0) == 0) return;
        Report(structName_, line, "picture folder " + Quote(folder) + " (" + owner + ") is neither on disk nor in the container");
    }

    // Tree entries: "page;caption" with tab indentation; a page without a folder opens from the
    // program folder.
    void CheckTrees(const std::string& programDirName) {
        for (const std::string& name : treeFiles_) {
            eb::TComprStream stream(folders_.exeFolder + name);
            std::string line;
            std::size_t n = 0;
            const std::string shown = programDirName + "/" + eb::Cp1251ToUtf8(Slashes(name));
            while (eb::ReadTextLine(stream, line)) {
                ++n;
                std::string ref = line.substr(0, line.find(';'));
                ref = Trim(ref);
                if (ref.empty()) continue;
                const std::string file = CutAnchor(ref);
                if (file.empty()) continue;
                const std::string path = file.find(":\\") != std::string::npos ? file : eb::CombinePath(folders_.exeFolder, file);
                if (!Exists(path)) Report(shown, n, "page " + Quote(ref) + " is neither in the container nor on disk");
            }
        }
    }

    static std::string Trim(const std::string& s) {
        std::size_t b = 0, e = s.size();
        while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
        while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
        return s.substr(b, e - b);
    }
    static std::string Slashes(std::string s) {
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    }

    // Expands a link against the folder of its page (Windows form, ends with "\").
    static std::string Expand(const std::string& pageFolder, std::string link) {
        std::replace(link.begin(), link.end(), '/', '\\');
        std::string base;
        if (link.size() >= 2 && link[1] == ':') {
            base = link;
        } else if (!link.empty() && link[0] == '\\') {
            base = pageFolder.substr(0, pageFolder.find('\\') + 1) + link.substr(1);
        } else {
            base = pageFolder + link;
        }
        // Fold "." and ".." steps; nothing climbs above the drive.
        std::vector<std::string> parts;
        std::size_t start = 0;
        std::string drive;
        const std::size_t first = base.find('\\');
        drive = base.substr(0, first + 1);
        start = first + 1;
        while (start <= base.size()) {
            std::size_t end = base.find('\\', start);
            if (end == std::string::npos) end = base.size();
            const std::string part = base.substr(start, end - start);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (part != "." && !part.empty()) {
                parts.push_back(part);
            }
            start = end + 1;
        }
        std::string out = drive;
        for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "\\" : "") + parts[k];
        return out;
    }

    void CheckPage(const std::string& bookPath, const std::string& shown) {
        std::string html;
        try {
            html = eb::TComprStream(bookPath).Bytes();
        } catch (const std::exception&) {
            Report(shown, 0, "the page cannot be read");
            return;
        }
        const std::string folder = bookPath.substr(0, bookPath.rfind('\\') + 1);
        for (const eb::index::RPageLink& link : eb::index::ExtractPageLinks(html)) {
            const eb::index::RLinkTarget t = eb::index::ClassifyPageLink(link.value);
            if (t.kind != eb::index::TLinkKind::File && t.kind != eb::index::TLinkKind::PrintHtml &&
                t.kind != eb::index::TLinkKind::Copy)
                continue;
            if (t.file.empty()) continue;
            const std::string full = Expand(folder, t.file);
            if (Exists(full)) continue;
            std::string how = link.tag + " " + link.attribute;
            if (eb::AsciiLower(link.target) == "_blank") how += ", target _blank";
            Report(shown, link.line, "link " + Quote(link.value) + " (" + how + ") leads to " + Quote(full) +
                                         ", which is neither in the container nor on disk");
        }
    }

private:
    const RFolders& folders_;
    const eb::RCatalogue& catalogue_;
    std::string structName_;
    std::vector<std::string> treeFiles_;
};

bool IsPageName(std::string name) {
    name = eb::AsciiLower(name);
    auto ends = [&](const char* ext) {
        const std::string e = ext;
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    return ends(".htm") || ends(".html");
}

// Every page of the book: the container's first (as the shell reads them), then those only on disk.
std::vector<std::pair<std::string, std::string>> BookPages(const eb::RBookFolders& book, const RFolders& folders) {
    std::vector<std::pair<std::string, std::string>> pages;  // book path, name shown
    std::set<std::string> seen;
    for (const std::string& f : eb::ListContainerFiles()) {
        if (!IsPageName(f)) continue;
        seen.insert(f);
        std::string shown = f;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        pages.push_back({folders.bookRoot + f, eb::Cp1251ToUtf8(shown)});
    }
    std::error_code ec;
    std::vector<fs::path> disk;
    for (fs::recursive_directory_iterator it(book.root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsPageName(it->path().filename().string())) disk.push_back(it->path());
    std::sort(disk.begin(), disk.end());
    for (const fs::path& p : disk) {
        const std::string bookPath = eb::bookpath::ToBookPath(p);
        std::string key = bookPath.substr(std::min(bookPath.size(), folders.bookRoot.size()));
        eb::NormalizeContainerPath(key);
        if (seen.count(key)) continue;  // the shell reads the container's copy
        pages.push_back({bookPath, fs::relative(p, book.root, ec).generic_string()});
    }
    return pages;
}

int RunCheck(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bookpack check <book-folder>\n");
        return 2;
    }
    const auto book = eb::FindBookFolders(args[0]);
    if (!book) {
        std::fprintf(stderr, "bookpack check: not a book folder: %s\n", args[0].c_str());
        return 2;
    }
    eb::RFolders folders;
    const eb::RCatalogue catalogue = eb::ReadBookCatalogue(args[0], &folders);
    const Lines lines = eb::ReadDescriptionLines(folders.exeFolder + "Struct.txt");
    const std::string programDir = book->program.filename().string();

    TChecker checker(folders, catalogue, programDir + "/Struct.txt");
    // Lines end at CR only; a file written with bare LF endings reads as one long line.
    {
        const eb::TComprStream raw(folders.exeFolder + "Struct.txt");
        const std::string& bytes = raw.Bytes();
        if (bytes.find('\n') != std::string::npos && bytes.find('\r') == std::string::npos)
            checker.Report(programDir + "/Struct.txt", 1,
                           "the file has no CR line ends, so the shell reads it as one single line");
    }
    checker.CheckDescription(Walk(lines, folders));
    checker.CheckTrees(programDir);
    for (const auto& [path, shown] : BookPages(*book, folders)) checker.CheckPage(path, shown);

    // One file after the other in the order first met, lines in order within a file.
    std::map<std::string, std::size_t> order;
    for (const RFinding& f : checker.findings) order.emplace(f.file, order.size());
    std::stable_sort(checker.findings.begin(), checker.findings.end(), [&](const RFinding& a, const RFinding& b) {
        if (order[a.file] != order[b.file]) return order[a.file] < order[b.file];
        return a.line < b.line;
    });
    for (const RFinding& f : checker.findings) {
        const std::string text = f.file + ":" + std::to_string(f.line) + ": " + eb::Cp1251ToUtf8(f.text) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    if (checker.findings.empty()) {
        std::fprintf(stderr, "bookpack check: clean\n");
        return 0;
    }
    std::fprintf(stderr, "bookpack check: %zu problem(s)\n", checker.findings.size());
    return 1;
}

}  // namespace

BOOKPACK_COMMAND("check", "check <book-folder>",
                 "report missing files, dead commands, bad screen numbers, unfinished blocks and broken links",
                 RunCheck);
#endif
