// bookpack check <book-folder>: reads the book the way the shell does (container first, then
// disk) and reports, one line each with file and line, what the shell would silently fail on:
// files the description names that exist nowhere, commands that do nothing, screen numbers
// beyond the last screen, element blocks that run to the end of the file for lack of a key, tree
// entries and page links whose targets are missing; the same for the pictures and sounds of
// Dialog.txt, Tesaurus.txt (the thesaurus window) and About.txt (the About box). Exit code 0 when clean, 1 otherwise.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command.h"

#if defined(HAVE_EB_DESCRIBE) && defined(HAVE_EB_STORE) && defined(HAVE_EB_CONTENT_INDEX)
#include "content/index/PageLinks.h"
#include "describe/book.h"
#include "describe/about.h"
#include "describe/catalogue.h"
#include "describe/commands.h"
#include "describe/dialog.h"
#include "describe/thesaurus.h"
#include "describe/values.h"
#include "store/bookpath.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace {

namespace fs = std::filesystem;
using eb::RFolders;
using eb::TDynamicStringArray;

// One reported fault. The text stays in Windows-1251 because names from the descriptions are
// joined into it unchanged; RunCheck converts it once, when printing. A line of 0 is used for a
// page that cannot be read.
struct RFinding {
    std::string file;  // as shown to the author (UTF-8)
    std::size_t line = 0;
    std::string text;  // Windows-1251 bytes; printed as UTF-8
};

// Collects the findings for one description file and the catalogue parsed from it.
// CheckDescription has to run before CheckTrees, because it gathers the tree files that CheckTrees
// opens. Folders and catalogue are held by reference and must outlive the checker. The thesaurus
// has a catalogue of its own, so RunCheck gives it a second checker and merges the findings.
class TChecker {
public:
    TChecker(const RFolders& folders, const eb::RCatalogue& catalogue, std::string structName)
        : folders_(folders), catalogue_(catalogue), structName_(std::move(structName)) {}

    // In the order found; RunCheck sorts them in place before printing.
    std::vector<RFinding> findings;

    void Report(const std::string& file, std::size_t line, std::string text) {
        findings.push_back({file, line, std::move(text)});
    }

    static std::string Quote(const std::string& s) { return "\"" + s + "\""; }

    // A file the shell opens through the content store.
    bool Exists(const std::string& bookPath) const { return eb::ContentExists(bookPath); }

    // A name the shell puts after the program folder.
    void CheckInProgramFolder(const std::string& what, const std::string& name, std::size_t line,
                              const std::string& owner) {
        // Findings about the main description go under the name given to the constructor; the
        // other files pass their own name.
        CheckInProgramFolderOf(structName_, what, name, line, owner);
    }
    void CheckInProgramFolderOf(const std::string& file, const std::string& what, const std::string& name,
                                std::size_t line, const std::string& owner) {
        // Callers hand over optional names unfiltered; an empty one means there is nothing to look
        // up. Folder and name are joined as they are, so exeFolder must end with its separator.
        if (name.empty()) return;
        if (!Exists(folders_.exeFolder + name))
            Report(file, line, what + " " + Quote(name) + " (" + owner + ") is neither in the container nor on disk");
    }

    // Dialog.txt: pictures and sounds of every dialog, elements that name no dialog or run to
    // the end of the file, dialogs without a background (the shell shows nothing for them).
    void CheckDialogs(const std::string& file, const eb::RDialogCatalogue& dialogs,
                      const std::vector<eb::RDialogSource>& sources) {
        // Dialogs that have a "_picture" line, against the first line of each dialog met below:
        // the difference is reported at the end. Dialog numbers count from zero here and from one
        // in the messages.
        std::set<std::int32_t> withPicture;
        std::map<std::int32_t, std::size_t> firstLine;
        for (const eb::RDialogSource& e : sources) {
            const std::string word = eb::DialogElementWord(e.kind);
            const std::string owner = word + " of line " + std::to_string(e.line);
            if (e.ranToEnd)
                Report(file, e.line,
                       Quote(word) + " lacks the key " + Quote(e.missing) + ": its block runs to the end of the file");
            // Such an element has no dialog to look up: cast to an unsigned index, a negative
            // number would make at() throw.
            if (e.dialog < 0) {
                Report(file, e.line, Quote(word) + " line names no dialog number; the element is dropped");
                continue;
            }
            // emplace leaves an existing entry alone, so the dialog keeps the line of the first
            // element met.
            firstLine.emplace(e.dialog, e.line);
            const eb::RDialog& d = dialogs.dialogs.at(std::size_t(e.dialog));
            // Each missing file is reported at the line of its own key, while owner tells which
            // element the key belongs to.
            auto pictures = [&](std::initializer_list<RNamed> names, const std::string& wav) {
                for (const RNamed& n : names)
                    CheckInProgramFolderOf(file, "picture", n.value, eb::KeyLine(e.keys, n.key), owner);
                if (IsSound(wav)) CheckInProgramFolderOf(file, "sound", wav, eb::KeyLine(e.keys, "wav"), owner);
            };
            switch (e.kind) {
                case eb::TDialogElement::Picture: {
                    withPicture.insert(e.dialog);
                    const bool last = std::none_of(sources.begin(), sources.end(), [&](const eb::RDialogSource& o) {
                        return o.kind == e.kind && o.dialog == e.dialog && o.line > e.line;
                    });
                    if (!last) break;  // a later "_picture" line replaces it
                    if (d.picture.empty())
                        Report(file, e.line, "\"_picture\" names no background picture");
                    else
                        CheckInProgramFolderOf(file, "background", d.picture, e.line, owner);
                    break;
                }
                case eb::TDialogElement::Button: {
                    // e.index is the element's place in its dialog's own list of that kind;
                    // sources and dialogs must therefore come from the same parse.
                    const eb::RDialogBtn& b = d.buttons.at(e.index);
                    pictures({{"fn1", b.fn1}, {"fn2", b.fn2}, {"fn3", b.fn3}}, b.wav);
                    break;
                }
                case eb::TDialogElement::SwitchGrp: {
                    const eb::RSwthGrp& m = d.switches.at(e.index);
                    pictures({{"fn1", m.fn1}, {"fn2", m.fn2}, {"fn3", m.fn3}, {"fn4", m.fn4}}, m.wav);
                    break;
                }
                case eb::TDialogElement::Text: break;
            }
        }
        // The map is sorted, so dialogs are reported by number, each at the first line that
        // mentions it.
        for (const auto& [dialog, line] : firstLine)
            if (!withPicture.count(dialog))
                Report(file, line,
                       "dialog " + std::to_string(dialog + 1) +
                           " has no \"_picture\" line, so the shell never shows it");
    }

    // About.txt: background, button pictures and sounds, unfinished items, links the box cannot open.
    void CheckAbout(const std::string& file, const eb::RAboutDescription& about, const eb::RAboutSources& sources) {
        if (about.picture.empty())
            Report(file, 1, "no \"picture\" line: the About box has no background and shows as an empty window");
        else
            CheckInProgramFolderOf(file, "background", about.picture, sources.picture, "picture");
        auto unfinished = [&](const eb::RItemSource& src, const char* word) {
            if (src.ranToEnd)
                Report(file, src.line,
                       Quote(word) + " lacks the key " + Quote(src.missing) + ": its block runs to the end of the file");
        };
        for (std::size_t k = 0; k < about.buttons.size(); ++k) {
            const eb::RAboutBtn& b = about.buttons[k];
            // Sources run parallel to the parsed items: entry k of one describes entry k of the
            // other. at() throws if the source list is shorter.
            const eb::RItemSource& src = sources.buttons.at(k);
            const std::string owner = "button of line " + std::to_string(src.line);
            unfinished(src, "button");
            CheckInProgramFolderOf(file, "picture", b.fn1, eb::KeyLine(src.keys, "fn1"), owner);
            CheckInProgramFolderOf(file, "picture", b.fn2, eb::KeyLine(src.keys, "fn2"), owner);
            if (IsSound(b.wav)) CheckInProgramFolderOf(file, "sound", b.wav, eb::KeyLine(src.keys, "wav"), owner);
        }
        for (std::size_t k = 0; k < about.texts.size(); ++k) {
            const eb::RItemSource& src = sources.texts.at(k);
            unfinished(src, "text");
            const auto link = eb::AboutLinkOf(about.texts[k]);
            // A text without a link needs no more than the check for an unfinished block.
            if (!link) continue;
            const std::string& t = link->target;
            const bool opens = t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0 || t.rfind("mailto:", 0) == 0;
            if (!opens)
                Report(file, eb::KeyLine(src.keys, "value"),
                       "link " + Quote(t) + " is neither http, https nor mailto: the About box does not open it");
        }
    }

    // For paths that are already complete, unlike CheckInProgramFolder, which adds the folder. The
    // anchor is left out of the lookup but kept in the message: for "d:\run\x.htm#a" the file
    // looked up is "d:\run\x.htm".
    void CheckResolved(const std::string& what, const std::string& path, std::size_t line, const std::string& owner) {
        if (path.empty()) return;
        if (!Exists(CutAnchor(path)))
            Report(structName_, line, what + " " + Quote(path) + " (" + owner + ") is neither in the container nor on disk");
    }

    // Without a "#" find gives npos and the whole path comes back; a path that is only an anchor
    // becomes empty.
    static std::string CutAnchor(const std::string& path) { return path.substr(0, path.find('#')); }

    // The word "no" in place of a file name stands for no sound and must not be looked up as a
    // file.
    static bool IsSound(const std::string& wav) { return !wav.empty() && wav != "no"; }

    // Works in two stages. An item of a popup menu is first tried as a popup verb, and only
    // without such a verb does it go on to the general classes. There a command is accepted,
    // reported as dead, tested as a screen jump, or, when it is a table word, followed to the
    // page, clip, file or popup it names. screen is the zero-based screen of the element and
    // matters for "contextmenu" alone.
    void CheckCommand(const std::string& command, std::size_t line, const std::string& owner, std::int32_t screen,
                      bool popupItem) {
        if (command.empty()) return;  // an empty command does nothing on purpose
        if (popupItem) {
            const eb::TPopupVerb verb = eb::ClassifyPopupCommand(command);
            if (verb == eb::TPopupVerb::Html || verb == eb::TPopupVerb::HtmlPos) {
                CheckResolved("page", eb::ValueBetweenEquals(command, folders_), line, owner);
                return;
            }
            // The remaining popup verbs are complete as they are; no file is looked up for them.
            if (verb != eb::TPopupVerb::None) return;
        }
        const eb::RCommandClass c = eb::ClassifyCommand(command);
        const std::size_t screens = catalogue_.screens.size();
        // Only Word leaves the switch for the code below; the other cases return.
        switch (c.step) {
            case eb::TCommandStep::Exit: return;
            case eb::TCommandStep::Screen:
            case eb::TCommandStep::ScreenNumber:
                // c.screen counts from zero and the messages from one, so the value 12 is printed
                // as screen 13. A negative value must be caught first, because it has no number to
                // print.
                if (c.screen < 0)
                    Report(structName_, line,
                           "command " + Quote(command) + " (" + owner + ") names no screen (its number is below 1)");
                else if (!eb::ScreenInRange(c.screen, screens))
                    Report(structName_, line,
                           "command " + Quote(command) + " (" + owner + ") names screen " +
                               std::to_string(c.screen + 1) + ", but the screens are 1 to " + std::to_string(screens));
                return;
            case eb::TCommandStep::Nothing: {
                // Chooses only the wording: a word from the table that is still classed as Nothing
                // is known but has no action, while other text matched nothing at all.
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
            // Panes are matched by the number they declare, not by their position in the list.
            const bool paneFound = std::any_of(catalogue_.htmls.begin(), catalogue_.htmls.end(),
                                               [&](const eb::RHTML& h) { return h.number == pane; });
            if (!paneFound)
                Report(structName_, line,
                       "command " + Quote(command) + " (" + owner + ") opens pane " + std::to_string(pane) +
                           ", but no _html element has that number");
            // Checked even when the pane is missing, so one command can give two findings.
            CheckResolved("page", eb::ValueBetweenEquals(command, folders_), line, owner);
        } else if (c.word == "clip") {
            // Clip and page are checked independently, and CheckResolved passes over whichever is
            // empty.
            CheckResolved("clip", eb::ValueBetweenEquals(command, folders_), line, owner);
            CheckResolved("page", eb::ValueAfterLastEquals(command, folders_), line, owner);
        } else if (c.word == "run") {
            CheckResolved("file", eb::ValueBetweenEquals(command, folders_), line, owner);
        } else if (c.word == "contextmenu" && screen >= 0) {
            const std::int32_t number = eb::ReadIntValue(command, 11);
            // The empty TPopupData makes the conditional yield a temporary copy, which the const
            // reference keeps alive to the end of this branch. A screen beyond the catalogue thus
            // counts as one without popups.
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

    // Pictures, sound and commands of a skin control, each at the line of its key.
    struct RNamed {
        const char* key;
        // A reference, not a copy: the string must outlive the list it is passed in, as the fields
        // of the catalogue do.
        const std::string& value;
    };
    // The common part of buttons and both kinds of switch. The last argument of CheckCommand is
    // false here, so these commands skip the popup verbs.
    void CheckControl(const eb::RElementSource& e, const std::string& owner, std::initializer_list<RNamed> pictures,
                      const std::string& wav, std::initializer_list<RNamed> commands) {
        for (const RNamed& p : pictures) CheckInProgramFolder("picture", p.value, eb::KeyLine(e.keys, p.key), owner);
        if (IsSound(wav)) CheckInProgramFolder("sound", wav, eb::KeyLine(e.keys, "wav"), owner);
        for (const RNamed& c : commands) CheckCommand(c.value, eb::KeyLine(e.keys, c.key), owner, e.screen, false);
    }

    // Checks the header first, then walks the elements in the order of sources and finds the
    // parsed value of each through its screen and index. sources must come from the same parse as
    // catalogue_, since at() throws where the two do not fit. Along the way it notes which screens
    // have a "_screen" line and which tree files exist, for the checks after the loop and for
    // CheckTrees.
    void CheckDescription(const eb::RSourceMap& sources) {
        const eb::RInterfaceHeader& h = catalogue_.header;
        const eb::RHeaderSource& hs = sources.header;
        const std::pair<const char*, const eb::RItemSource*> items[] = {
            {"helpwin", &hs.helpwin}, {"minimize", &hs.minimize}, {"close", &hs.close}};
        for (const auto& [word, it] : items)
            if (it->ranToEnd)
                Report(structName_, it->line,
                       Quote(word) + " lacks the key " + Quote(it->missing) +
                           ": its reading runs to the end of the file and the header pass stops there");

        // The window keeps the last icon that loads; only an icon that never loads is a fault.
        if (!h.icon.empty() && std::none_of(h.icon.begin(), h.icon.end(), [&](const std::string& icon) {
                // An empty name would test the program folder's own path, so it does not count as
                // an icon that loads.
                return !icon.empty() && Exists(folders_.exeFolder + icon);
            }))
            CheckInProgramFolder("icon", h.icon.back(), hs.icon.back(), "icon");
        if (IsSound(h.rolic)) CheckInProgramFolder("start clip", h.rolic, eb::KeyLine(hs.keys, "rolic"), "rolic");
        for (const std::string& song : h.bgsounddef) {
            // A song without folder or dot is taken in the program folder.
            const bool bare = song.find('\\') == std::string::npos && song.find('.') == std::string::npos;
            // With this rule "theme" is looked up in the program folder, while "music\theme.mp3"
            // is passed on as written.
            CheckResolved("song", bare ? folders_.exeFolder + song : song, eb::KeyLine(hs.keys, "bgsounddef"),
                          "bgsounddef");
        }
        if (hs.helpwin.line != 0 && !hs.helpwin.ranToEnd)
            CheckResolved("help file", h.helpwinFn, eb::KeyLine(hs.helpwin.keys, "fn"), "helpwin");
        // The minimize and close buttons show only on screens that have a "_screen" line.
        const bool anyScreenLine = std::any_of(sources.elements.begin(), sources.elements.end(), [](const auto& e) {
            return e.kind == eb::TElementKind::Screen && e.screen >= 0;
        });
        // Pairs each parsed button with its source, so that both go through the same checks under
        // the right name.
        const std::pair<const char*, std::pair<const eb::RBtn*, const eb::RItemSource*>> buttons[] = {
            {"minimize", {&h.minimize, &hs.minimize}}, {"close", {&h.close, &hs.close}}};
        for (const auto& [name, button] : buttons) {
            const auto& [b, src] = button;
            // Pictures that are not shown cannot be missed, so a book without any "_screen" line
            // gets no finding here.
            if (src->line == 0 || src->ranToEnd || !anyScreenLine) continue;
            for (const RNamed& p : {RNamed{"fn1", b->fn1}, RNamed{"fn2", b->fn2}, RNamed{"fn3", b->fn3}})
                CheckInProgramFolder("picture", p.value, eb::KeyLine(src->keys, p.key), name);
            if (IsSound(b->wav)) CheckInProgramFolder("sound", b->wav, eb::KeyLine(src->keys, "wav"), name);
        }

        // Screens with a "_screen" line, and the first line of any element on each screen. A
        // screen in the second but not in the first is reported after the loop.
        std::set<std::int32_t> screensWithLine;
        std::map<std::int32_t, std::size_t> firstLineOfScreen;
        std::size_t trees = 0;
        for (const eb::RElementSource& e : sources.elements) {
            const std::string word(eb::ElementWord(e.kind));
            const std::string owner = word + " of line " + std::to_string(e.line);
            if (e.ranToEnd)
                Report(structName_, e.line,
                       Quote(word) + " lacks the key " + Quote(e.missing) + ": its block runs to the end of the file");
            // A dropped element has no place in the catalogue, so nothing below could look it up.
            if (e.screen < 0) {
                Report(structName_, e.line, Quote(word) + " line names no screen number; the element is dropped");
                continue;
            }
            // Only the first call for a screen has an effect; later elements do not move the line.
            firstLineOfScreen.emplace(e.screen, e.line);
            const eb::RScreen& screen = catalogue_.screens.at(std::size_t(e.screen));
            switch (e.kind) {
                case eb::TElementKind::Screen:
                    // Noted before the test for a later line, so that a replaced "_screen" line
                    // still counts as one.
                    screensWithLine.insert(e.screen);
                    // A later "_screen" line of the same screen replaces the background.
                    if (sources.Find(e.kind, e.screen, e.index + 1)) break;
                    if (screen.background.empty())
                        Report(structName_, e.line, "\"_screen\" names no background picture");
                    else
                        CheckInProgramFolder("background", screen.background, e.line, owner);
                    break;
                case eb::TElementKind::Button: {
                    // Controls and popups are indexed within their screen, whereas panes, images
                    // and trees below are indexed in lists of the whole catalogue. e.index always
                    // counts in the list that fits e.kind.
                    const eb::RBtn& b = screen.buttons.at(e.index);
                    CheckControl(e, owner, {{"fn1", b.fn1}, {"fn2", b.fn2}, {"fn3", b.fn3}}, b.wav, {{"go", b.go}});
                    break;
                }
                case eb::TElementKind::SwitchOne: {
                    const eb::RSwthOne& r = screen.switchOnes.at(e.index);
                    // A switch has two commands, each checked at the line of its own key.
                    CheckControl(e, owner, {{"fn1", r.fn1}, {"fn2", r.fn2}, {"fn3", r.fn3}, {"fn4", r.fn4}}, r.wav,
                                 {{"goup", r.goup}, {"godown", r.godown}});
                    break;
                }
                case eb::TElementKind::SwitchGrp: {
                    const eb::RSwthGrp& r = screen.switchGroups.at(e.index);
                    CheckControl(e, owner, {{"fn1", r.fn1}, {"fn2", r.fn2}, {"fn3", r.fn3}, {"fn4", r.fn4}}, r.wav,
                                 {{"go", r.go}});
                    break;
                }
                case eb::TElementKind::Html:
                    CheckResolved("page", catalogue_.htmls.at(e.index).fn, eb::KeyLine(e.keys, "fn"), owner);
                    break;
                case eb::TElementKind::Image:
                    // A line of 0 means that the element has no "dir" key, and then no folder is
                    // checked.
                    if (const std::size_t line = eb::KeyLine(e.keys, "dir"))
                        CheckFolder(catalogue_.images.at(e.index).dir, line, owner);
                    break;
                case eb::TElementKind::Popup: {
                    const eb::RPopupData& p = screen.popups.at(e.index);
                    CheckInProgramFolder("picture", p.fnfon, eb::KeyLine(e.keys, "fnfon"), owner);
                    // One key holds a list of pictures, so each missing one is reported at the
                    // same line. The pairs refer to the lists without copying them. These names
                    // are looked up as complete paths, unlike "fnfon", which is taken in the
                    // program folder.
                    for (const auto& [key, list] :
                         {std::pair<const char*, const TDynamicStringArray&>{"fnbtnup", p.fnbtnup},
                          {"fnbtnmove", p.fnbtnmove},
                          {"fnbtndown", p.fnbtndown}})
                        for (const std::string& f : list) CheckResolved("picture", f, eb::KeyLine(e.keys, key), owner);
                    // The built-in lists fill their own items; only menus run their "go" entries.
                    if (p.type >= 0 || p.type == eb::kPopupContextHtml)
                        for (const std::string& cmd : p.go)
                            CheckCommand(cmd, eb::KeyLine(e.keys, "go"), owner, e.screen, true);
                    break;
                }
                case eb::TElementKind::Tree: {
                    ++trees;
                    // Equality, not "more than two", gives a single finding however many trees
                    // follow.
                    if (trees == 3)
                        Report(structName_, e.line,
                               "a third \"_tree\" element: with more than two the shell builds no tree");
                    const std::string& fn = catalogue_.trees.at(e.index).fn;
                    // Without a file name there is nothing to look up and no entries to read.
                    if (fn.empty()) break;
                    // CheckInProgramFolder repeats the lookup and words the finding. Only files
                    // that exist are kept, because CheckTrees opens them.
                    if (!Exists(folders_.exeFolder + fn))
                        CheckInProgramFolder("tree file", fn, eb::KeyLine(e.keys, "fn"), owner);
                    else
                        treeFiles_.push_back(fn);
                    break;
                }
                case eb::TElementKind::FindTxt:
                case eb::TElementKind::Path:
                case eb::TElementKind::Clip:
                case eb::TElementKind::Text:
                case eb::TElementKind::Splitter: break;
            }
        }
        // A screen that no element mentions has no line to point at and is passed over. The count
        // test also keeps operator[] from adding an entry.
        for (std::size_t s = 0; s < catalogue_.screens.size(); ++s)
            if (!screensWithLine.count(std::int32_t(s)) && firstLineOfScreen.count(std::int32_t(s)))
                Report(structName_, firstLineOfScreen[std::int32_t(s)],
                       "screen " + std::to_string(s + 1) + " has no \"_screen\" line, so it has no background");
        // No tree is built in this case, so broken entries in the tree files would be findings
        // about something never shown.
        if (trees > 2) treeFiles_.clear();
    }

    // Looks for the folder on disk, then for a container file whose path begins with it. Container
    // paths are relative to the book root, so the root is cut off first: with root "d:\", the
    // folder "d:\run\pics" is searched as "run\pics" in its normalized form. Both strings go
    // through the same normalization, or the root would not match at the front.
    void CheckFolder(std::string folder, std::size_t line, const std::string& owner) {
        // A plain name stays unresolved; the shell lists it from its current folder, the program
        // folder.
        if (folder.find(":\\") == std::string::npos && (folder.empty() || folder[0] != '\\'))
            folder = folders_.exeFolder + folder;
        std::error_code ec;
        // With an error_code, is_directory reports failure as false instead of throwing, and the
        // search goes on in the container.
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
        // Holds only files that CheckDescription found to exist; after more than two trees the
        // list is empty.
        for (const std::string& name : treeFiles_) {
            eb::TComprStream stream(folders_.exeFolder + name);
            std::string line;
            std::size_t n = 0;
            const std::string shown = programDirName + "/" + eb::Cp1251ToUtf8(Slashes(name));
            while (eb::ReadTextLine(stream, line)) {
                // Counts every line, also those skipped below, so that the number agrees with the
                // file.
                ++n;
                // A line without ";" is taken whole as the page, because find then gives npos.
                std::string ref = line.substr(0, line.find(';'));
                // Removes the tabs that indent the entry; left in, they would become part of the
                // path.
                ref = Trim(ref);
                if (ref.empty()) continue;
                const std::string file = CutAnchor(ref);
                // An entry such as "#a" has only an anchor and names no file.
                if (file.empty()) continue;
                // A drive path stands for itself; anything else is joined to the program folder.
                // "d:\run\x.htm" is looked up unchanged.
                const std::string path = file.find(":\\") != std::string::npos ? file : eb::CombinePath(folders_.exeFolder, file);
                if (!Exists(path)) Report(shown, n, "page " + Quote(ref) + " is neither in the container nor on disk");
            }
        }
    }

    // Cuts bytes up to 32 at both ends, which covers tabs and other control characters as well as
    // spaces. The unsigned cast matters for Cyrillic letters: as negative signed chars they would
    // count as blank and be cut.
    static std::string Trim(const std::string& s) {
        std::size_t b = 0, e = s.size();
        while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
        while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
        return s.substr(b, e - b);
    }
    // Runs on Windows-1251 bytes, where a backslash byte is never part of another character. For
    // display only: lookups keep the backslashes.
    static std::string Slashes(std::string s) {
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    }

    // Expands a link against the folder of its page (Windows form, ends with "\").
    static std::string Expand(const std::string& pageFolder, std::string link) {
        // Three forms follow: a link with a drive replaces the page folder, one that starts with a
        // backslash goes to the root of the page's drive, and any other is appended to the folder.
        // From "d:\run\a\" the link "../pic/x.gif" first gives "d:\run\a\..\pic\x.gif"; the ".."
        // then removes "a", and the result is "d:\run\pic\x.gif".
        std::replace(link.begin(), link.end(), '/', '\\');
        std::string base;
        if (link.size() >= 2 && link[1] == ':') {
            base = link;
        } else if (!link.empty() && link[0] == '\\') {
            // Keeps the drive with its backslash, such as "d:\", and drops the link's own leading
            // backslash.
            base = pageFolder.substr(0, pageFolder.find('\\') + 1) + link.substr(1);
        } else {
            base = pageFolder + link;
        }
        // Fold "." and ".." steps; nothing climbs above the drive.
        std::vector<std::string> parts;
        std::size_t start = 0;
        std::string drive;
        const std::size_t first = base.find('\\');
        // The drive stays out of parts, so that no ".." can remove it. Without any backslash first
        // + 1 wraps to 0: the drive is empty and the whole text is one part.
        drive = base.substr(0, first + 1);
        start = first + 1;
        while (start <= base.size()) {
            std::size_t end = base.find('\\', start);
            // The last part ends at the end of the string, which moves start one past it and ends
            // the loop.
            if (end == std::string::npos) end = base.size();
            const std::string part = base.substr(start, end - start);
            if (part == "..") {
                // With no part left the step is ignored: "d:\..\x.htm" becomes "d:\x.htm".
                if (!parts.empty()) parts.pop_back();
            } else if (part != "." && !part.empty()) {
                parts.push_back(part);
            }
            start = end + 1;
        }
        std::string out = drive;
        // The first part needs no backslash before it, because the drive already ends with one.
        for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "\\" : "") + parts[k];
        return out;
    }

    // Reads the whole page, takes out its links and looks up each one that leads to a file of the
    // book, relative to the page's own folder. bookPath is used for lookups, shown only for the
    // findings.
    void CheckPage(const std::string& bookPath, const std::string& shown) {
        std::string html;
        // One unreadable page becomes a finding, and the remaining pages are still checked.
        try {
            html = eb::TComprStream(bookPath).Bytes();
        } catch (const std::exception&) {
            Report(shown, 0, "the page cannot be read");
            return;
        }
        // The + 1 keeps the closing backslash, which Expand relies on when it appends the link.
        const std::string folder = bookPath.substr(0, bookPath.rfind('\\') + 1);
        for (const eb::index::RPageLink& link : eb::index::ExtractPageLinks(html)) {
            const eb::index::RLinkTarget t = eb::index::ClassifyPageLink(link.value);
            // Only these three kinds are followed to a file; links of other kinds are not looked
            // up.
            if (t.kind != eb::index::TLinkKind::File && t.kind != eb::index::TLinkKind::PrintHtml &&
                t.kind != eb::index::TLinkKind::Copy)
                continue;
            // A link that names no file would expand to the page's folder and be looked up by
            // mistake.
            if (t.file.empty()) continue;
            const std::string full = Expand(folder, t.file);
            if (Exists(full)) continue;
            // Tells the author which tag and attribute to search for on that line; a link into a
            // new window is marked as well.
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
    // Names as the description gives them, relative to the program folder; filled by
    // CheckDescription and read by CheckTrees.
    std::vector<std::string> treeFiles_;
};

// Ignores case, so "INDEX.HTM" is a page too. The size test has to come before compare, because
// the subtraction would wrap around for a name shorter than the extension.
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
    // Container names that were already listed; the disk pass below compares its own normalized
    // names with them, so a page present in both places is checked once.
    std::set<std::string> seen;
    for (const std::string& f : eb::ListContainerFiles()) {
        if (!IsPageName(f)) continue;
        seen.insert(f);
        std::string shown = f;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        // Container names are relative, so the book root goes in front to give the path that
        // CheckPage opens.
        pages.push_back({folders.bookRoot + f, eb::Cp1251ToUtf8(shown)});
    }
    std::error_code ec;
    std::vector<fs::path> disk;
    for (fs::recursive_directory_iterator it(book.root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsPageName(it->path().filename().string())) disk.push_back(it->path());
    // Directory iteration has no fixed order; sorting makes the report the same on each run.
    std::sort(disk.begin(), disk.end());
    for (const fs::path& p : disk) {
        const std::string bookPath = eb::bookpath::ToBookPath(p);
        // Cuts the root to get a name relative to the book. The min keeps substr from throwing
        // when the path is shorter than the root.
        std::string key = bookPath.substr(std::min(bookPath.size(), folders.bookRoot.size()));
        eb::NormalizeContainerPath(key);
        if (seen.count(key)) continue;  // the shell reads the container's copy
        pages.push_back({bookPath, fs::relative(p, book.root, ec).generic_string()});
    }
    return pages;
}

// Opens the book, checks Struct.txt, then Dialog.txt, Tesaurus.txt and About.txt where they exist,
// and last the tree entries and the links of all pages. The findings of all steps end up in one
// list, which is sorted and printed. Returns 2 for wrong arguments or a folder that is no book, 1
// with findings and 0 without.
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
    // Must come before anything is read through the content store. Its result is not kept: the
    // description is parsed again below, this time with a source map that gives the line of each
    // element and key.
    eb::ReadBookCatalogue(args[0], &folders);  // opens the book: drive root and container
    eb::RSourceMap sources;
    const eb::RCatalogue catalogue =
        eb::ParseStruct(eb::ReadDescriptionLines(folders.exeFolder + "Struct.txt"), folders, &sources);
    const std::string programDir = book->program.filename().string();

    TChecker checker(folders, catalogue, programDir + "/Struct.txt");
    // Lines end at CR only; a file written with bare LF endings reads as one long line.
    {
        // The bytes are read a second time because the split lines no longer show which line ends
        // the file had.
        const eb::TComprStream raw(folders.exeFolder + "Struct.txt");
        const std::string& bytes = raw.Bytes();
        if (bytes.find('\n') != std::string::npos && bytes.find('\r') == std::string::npos)
            checker.Report(programDir + "/Struct.txt", 1,
                           "the file has no CR line ends, so the shell reads it as one single line");
    }
    checker.CheckDescription(sources);
    // The file is optional: a book without it gets no finding.
    if (eb::ContentExists(folders.exeFolder + "Dialog.txt")) {
        const std::string dialogName = programDir + "/Dialog.txt";
        std::vector<eb::RDialogSource> dialogSources;
        const eb::RDialogCatalogue dialogs =
            eb::ParseDialogs(eb::ReadDescriptionLines(folders.exeFolder + "Dialog.txt"), folders, &dialogSources);
        const eb::TComprStream raw(folders.exeFolder + "Dialog.txt");
        const std::string& bytes = raw.Bytes();
        if (bytes.find('\n') != std::string::npos && bytes.find('\r') == std::string::npos)
            checker.Report(dialogName, 1, "the file has no CR line ends, so the shell reads it as one single line");
        checker.CheckDialogs(dialogName, dialogs, dialogSources);
    }
    // Tesaurus.txt is read like Struct.txt on its reduced element set, its findings under its own name.
    for (const char* name : {"Tesaurus.txt", "About.txt"}) {
        // Both files are optional as well, and a missing one is passed over.
        if (!eb::ContentExists(folders.exeFolder + name)) continue;
        const std::string shown = programDir + "/" + name;
        const std::vector<std::string> lines = eb::ReadDescriptionLines(folders.exeFolder + name);
        const eb::TComprStream raw(folders.exeFolder + name);
        if (raw.Bytes().find('\n') != std::string::npos && raw.Bytes().find('\r') == std::string::npos)
            checker.Report(shown, 1, "the file has no CR line ends, so the shell reads it as one single line");
        if (std::string_view(name) == "About.txt") {
            eb::RAboutSources aboutSources;
            // The source map is filled by the parse, which has to finish before CheckAbout reads
            // it. Both are arguments of one call: the map is bound by reference, so CheckAbout
            // sees it filled.
            checker.CheckAbout(shown, eb::ParseAbout(lines, folders, &aboutSources), aboutSources);
            continue;
        }
        eb::RSourceMap thesaurusSources;
        const eb::RCatalogue thesaurus = eb::ParseThesaurus(lines, folders, nullptr, &thesaurusSources);
        // CheckDescription looks up elements in the checker's own catalogue, so the thesaurus
        // cannot go through the main checker. Its findings are copied out because sub ends with
        // this pass of the loop.
        TChecker sub(folders, thesaurus, shown);
        sub.CheckDescription(thesaurusSources);
        checker.findings.insert(checker.findings.end(), sub.findings.begin(), sub.findings.end());
    }
    // Depends on the CheckDescription call above, which filled the list of tree files.
    checker.CheckTrees(programDir);
    for (const auto& [path, shown] : BookPages(*book, folders)) checker.CheckPage(path, shown);

    // One file after the other in the order first met, lines in order within a file.
    std::map<std::string, std::size_t> order;
    // A new file gets the next number, and a file already present keeps its own: findings in A, B,
    // A give A = 0 and B = 1.
    for (const RFinding& f : checker.findings) order.emplace(f.file, order.size());
    // A stable sort, so that several findings on one line stay in the order in which they were
    // made. Every file is already in order, so the lookups add nothing while the sort runs.
    std::stable_sort(checker.findings.begin(), checker.findings.end(), [&](const RFinding& a, const RFinding& b) {
        if (order[a.file] != order[b.file]) return order[a.file] < order[b.file];
        return a.line < b.line;
    });
    for (const RFinding& f : checker.findings) {
        // Only the text is converted; the file name is UTF-8 already, and a second conversion
        // would garble it.
        const std::string text = f.file + ":" + std::to_string(f.line) + ": " + eb::Cp1251ToUtf8(f.text) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    // Findings go to stdout and the closing summary to stderr, so redirected output holds nothing
    // but findings.
    if (checker.findings.empty()) {
        std::fprintf(stderr, "bookpack check: clean\n");
        return 0;
    }
    std::fprintf(stderr, "bookpack check: %zu problem(s)\n", checker.findings.size());
    return 1;
}

}  // namespace

// Lies inside the #if with the rest of the code, so a build without one of the three macros has no
// "check" command.
BOOKPACK_COMMAND("check", "check <book-folder>",
                 "report missing files, dead commands, bad screen numbers, unfinished blocks and broken links",
                 RunCheck);
#endif
