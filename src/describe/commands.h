#pragma once
// The command vocabulary of the skin: the words the executor recognises, in the order it tests
// them, and a classifier that tells which step of the dispatch a command string reaches. The
// executor and the authors' checker both use it, so a book is checked the way it runs. Plain C++.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace eb {

// How a word is tested against a command.
enum class TCommandForm {
    Exact,      // the whole command equals the word (case-sensitive)
    Contained,  // the word occurs anywhere in the command
    Prefix,     // the word occurs in the text before the first "=" (empty without "=")
    PrefixEqual,  // the text before the first "=" is the word itself
};

struct RCommandWord {
    std::string_view word;
    TCommandForm form;
};

// The fixed command table, thirty-two words in this order. The playlist words ("list" ...
// "removeallsongs", "nextsong", "prevsong") have no action.
inline constexpr std::array<std::string_view, 32> kCommandTable = {
    "run",        "about",   "minimize",    "exit",     "back",        "forward",     "html",
    "findnext",   "caseon",  "caseoff",     "bgsound",  "standartwin", "options",     "help",
    "unarc",      "list",    "openpl",      "savepl",   "addsong",     "addallsongs", "removesong",
    "removeallsongs", "play", "stop",       "pause",    "stepforward", "stepback",    "nextsong",
    "prevsong",   "clip",    "nextpic",     "prevpic"};

// "exit" is tested first (exact) and "screen" next (in the lower-cased prefix); these are the
// words tested after them, in dispatch order.
std::span<const RCommandWord> DispatchWords();

// The text before the first "=", empty when the command holds none.
std::string_view CommandPrefix(std::string_view command);

// Whether word in its form matches command.
bool CommandMatches(std::string_view command, const RCommandWord& word);

// Which step of the dispatch a command reaches (the busy rule aside).
enum class TCommandStep {
    Exit,          // "exit"
    Screen,        // the "screen" prefix form: screen in the prefix, value = page for the tree
    Word,          // a word of DispatchWords()
    ScreenNumber,  // no word matched: the first number of the command names the screen
    Nothing,       // no word matched and the command holds no number: it does nothing
};

struct RCommandClass {
    TCommandStep step = TCommandStep::Nothing;
    std::string_view word;     // the matching word (Exit, Screen, Word), empty otherwise
    std::int32_t screen = -1;  // Screen, ScreenNumber: the 0-based target (may be out of range)
};

// Classifies a command as the executor dispatches it. word views static text, never command.
RCommandClass ClassifyCommand(std::string_view command);

// Whether a 0-based screen target is a described screen.
inline bool ScreenInRange(std::int32_t screen, std::size_t screenCount) {
    return screen >= 0 && std::size_t(screen) < screenCount;
}

// Popup items handle a few verbs themselves before handing a command to the executor.
enum class TPopupVerb {
    None,            // goes to the executor
    History,         // prefix "history": jump in the page history
    Html,            // prefix "html": open the page (value)
    HtmlPos,         // prefix "htmlpos": open the page and scroll to the second value
    CopyClipboard,   // "copyclipboardhtml"
    AddToFavorite,   // "addtofavorite"
    DefFont,         // "deffonthtml"
    SelectAll,       // "selectallhtml"
    PrintHtml,       // "printhtml"
};
TPopupVerb ClassifyPopupCommand(std::string_view command);

}  // namespace eb
