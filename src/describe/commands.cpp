/*
 * Sorts a command string into the dispatch step it reaches, without running anything.
 * ClassifyCommand tries exit, then the screen prefix, then an ordered word table through
 * CommandMatches, and falls back to a number in the text. ClassifyPopupCommand is a separate,
 * smaller sorter for popup items, and both cut the command at its "=" with CommandPrefix. The code
 * keeps no mutable state, so the outcome depends on the command and the order of the tests.
 */
#include "describe/commands.h"

#include "describe/values.h"
#include "store/text1251.h"

namespace eb {

namespace {

// The indexes below are positions in kCommandTable, so inserting or moving a word there silently
// changes what these entries match.
constexpr const std::array<std::string_view, 32>& T = kCommandTable;

// First match wins, and Contained words also see the text after "=". "run=tree1.htm" reaches run
// only because that entry stands before "tree1".
constexpr RCommandWord kDispatch[] = {
    {"2d", TCommandForm::Exact},
    {"3d", TCommandForm::Exact},
    {T[0], TCommandForm::PrefixEqual},  // run: "rerun=" or "runtime=" start nothing
    {T[1], TCommandForm::Exact},   // about
    {T[2], TCommandForm::Exact},   // minimize
    {"tree1", TCommandForm::Contained},
    {"tree2", TCommandForm::Contained},
    {"ontree", TCommandForm::Contained},
    {"offtree", TCommandForm::Contained},
    {"historyback", TCommandForm::Exact},
    {"historyforward", TCommandForm::Exact},
    {"showfavorite", TCommandForm::Exact},
    {"addtofavorite", TCommandForm::Exact},
    {"deletefromfavorite", TCommandForm::Exact},
    {"tesaurus", TCommandForm::Exact},
    {"contextmenu", TCommandForm::Contained},
    {T[4], TCommandForm::Exact},   // back
    {T[5], TCommandForm::Exact},   // forward
    {T[6], TCommandForm::Prefix},  // html
    {"copyhtml", TCommandForm::Exact},
    {"printhtml", TCommandForm::Exact},
    {"tophtml", TCommandForm::Exact},
    {"nextchapter", TCommandForm::Exact},
    {"prevchapter", TCommandForm::Exact},
    {T[7], TCommandForm::Contained},  // findnext
    {"findtxtall", TCommandForm::Contained},
    {"findtxtlimit", TCommandForm::Contained},
    {T[8], TCommandForm::Exact},   // caseon
    {T[9], TCommandForm::Exact},   // caseoff
    {T[10], TCommandForm::Exact},  // bgsound
    {T[11], TCommandForm::Exact},  // standartwin
    {T[12], TCommandForm::Exact},  // options
    {T[13], TCommandForm::Exact},  // help
    {T[14], TCommandForm::Exact},  // unarc
    {T[22], TCommandForm::Exact},  // play
    {T[23], TCommandForm::Exact},  // stop
    {T[24], TCommandForm::Exact},  // pause
    {T[25], TCommandForm::Exact},  // stepforward
    {T[26], TCommandForm::Exact},  // stepback
    {T[29], TCommandForm::Prefix},  // clip
    {T[30], TCommandForm::Exact},  // nextpic
    {T[31], TCommandForm::Exact},  // prevpic
    {"installfonts", TCommandForm::Exact},
};

}  // namespace

std::span<const RCommandWord> DispatchWords() { return kDispatch; }

// The result views the caller's text, so it must not outlive command. "a=b=c" gives "a"; "=x" and
// "x" both give an empty prefix.
std::string_view CommandPrefix(std::string_view command) {
    const auto eq = command.find('=');
    return eq == std::string_view::npos ? std::string_view() : command.substr(0, eq);
}

bool CommandMatches(std::string_view command, const RCommandWord& word) {
    switch (word.form) {
        case TCommandForm::Exact: return command == word.word;
        case TCommandForm::Contained: return command.find(word.word) != std::string_view::npos;
        // Without "=" the prefix is empty and no table word is found in it, so "copyhtml" passes
        // the "html" entry and reaches its own.
        case TCommandForm::Prefix: return CommandPrefix(command).find(word.word) != std::string_view::npos;
        case TCommandForm::PrefixEqual: return command.find('=') != std::string_view::npos && CommandPrefix(command) == word.word;
    }
    return false;
}

RCommandClass ClassifyCommand(std::string_view command) {
    if (command == T[3]) return {TCommandStep::Exit, T[3], -1};
    // Only the screen test ignores case; the table words are compared with the command as written.
    const std::string prefix = AsciiLower(CommandPrefix(command));
    // The number comes from the prefix, not the value: "Screen3=7" gives screen 2.
    if (prefix.find("screen") != std::string::npos)
        return {TCommandStep::Screen, "screen", ReadIntValue(prefix, 1) - 1};
    for (const RCommandWord& w : kDispatch)
        if (CommandMatches(command, w)) return {TCommandStep::Word, w.word, -1};
    const std::int32_t number = ReadIntValue(command, 1);
    // -1 is both "no number" and a written "-1"; only a run of digits makes it a number.
    bool digit = false;
    // "12" gives screen 11, and "-1" gives -2, which ScreenInRange rejects; "abc" ends as Nothing.
    for (char c : command) digit = digit || (c >= '0' && c <= '9');
    if (!digit) return {TCommandStep::Nothing, {}, -1};
    return {TCommandStep::ScreenNumber, {}, number - 1};
}

TPopupVerb ClassifyPopupCommand(std::string_view command) {
    // The prefix verbs compare the whole prefix: "htmlpos" would never be reached if "html" were
    // searched in it.
    const std::string_view prefix = CommandPrefix(command);
    // A bare "history" or "html" has an empty prefix and so ends as None.
    if (prefix == "history") return TPopupVerb::History;
    if (prefix == "html") return TPopupVerb::Html;
    if (prefix == "htmlpos") return TPopupVerb::HtmlPos;
    if (command == "copyclipboardhtml") return TPopupVerb::CopyClipboard;
    if (command == "addtofavorite") return TPopupVerb::AddToFavorite;
    if (command == "deffonthtml") return TPopupVerb::DefFont;
    if (command == "selectallhtml") return TPopupVerb::SelectAll;
    if (command == "printhtml") return TPopupVerb::PrintHtml;
    return TPopupVerb::None;
}

}  // namespace eb
