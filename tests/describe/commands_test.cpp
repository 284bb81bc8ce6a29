/*
 * Checks how a command string is sorted into a dispatch step, and which word and screen number
 * come with it. The case list goes through ClassifyCommand() as a whole, while the later tests
 * look separately at the word list, its order, the matching forms and the text before "=". The
 * popup menu's own verbs come last; they are compared by a stricter rule, and None leaves the
 * command to the executor. A new dispatch word has to be added to the expected order and, if it
 * needs a "=", to the prefix-word condition.
 */
#include "describe/commands.h"

#include <gtest/gtest.h>
#include "support/case_names.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using eb::ClassifyCommand;
using eb::TCommandStep;

struct CommandCase {
    const char* command;
    TCommandStep step;
    const char* word;       // "" when none
    // Zero-based, so "4d" gives 3. A real screen step can also give -1, as "0" does, so this field
    // says nothing without the step beside it.
    std::int32_t screen;    // -1 when not a screen step
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase; without it a failed case would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class ClassifyCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ClassifyCommandTest, ReachesTheDispatchStep) {
    const CommandCase& c = GetParam();
    const eb::RCommandClass r = ClassifyCommand(c.command);
    EXPECT_EQ(r.step, c.step);
    // The std::string makes this a comparison of text; two character pointers would be compared by
    // address.
    EXPECT_EQ(std::string(r.word), c.word);
    EXPECT_EQ(r.screen, c.screen);
}

// GoogleTest wants unique test names of letters, digits and underscores, while these commands hold
// "=" and "\" and one is empty, so the name function gets the index along with the command.
// "tree1html=x.htm" fits both "tree1" and "html" and shows that the earlier word in dispatch order
// is taken.
INSTANTIATE_TEST_SUITE_P(
    Commands, ClassifyCommandTest,
    ::testing::Values(
        // "exit" is exact and case-sensitive.
        CommandCase{"exit", TCommandStep::Exit, "exit", -1},
        CommandCase{"Exit", TCommandStep::Nothing, "", -1},
        CommandCase{"exit=1", TCommandStep::ScreenNumber, "", 0},
        // The "screen" form reads the screen from the lower-cased prefix only.
        CommandCase{"screen2=page.htm", TCommandStep::Screen, "screen", 1},
        CommandCase{"SCREEN3=d:\\run\\p1.htm", TCommandStep::Screen, "screen", 2},
        CommandCase{"screen=p5.htm", TCommandStep::Screen, "screen", -2},
        CommandCase{"screen", TCommandStep::Nothing, "", -1},
        // Prefix words need a "=": without one the prefix is empty.
        CommandCase{"html20=chapter1.htm", TCommandStep::Word, "html", -1},
        CommandCase{"html20", TCommandStep::ScreenNumber, "", 19},
        CommandCase{"copyhtml", TCommandStep::Word, "copyhtml", -1},
        CommandCase{"printhtml", TCommandStep::Word, "printhtml", -1},
        CommandCase{"run=setup.exe", TCommandStep::Word, "run", -1},
        CommandCase{"rerun=setup.exe", TCommandStep::Nothing, "", -1},
        CommandCase{"runtime=setup.exe", TCommandStep::Nothing, "", -1},
        CommandCase{"run", TCommandStep::Nothing, "", -1},
        CommandCase{"clip=a.avi=b.htm", TCommandStep::Word, "clip", -1},
        // Exact words are tested before the screen-number rule.
        CommandCase{"2d", TCommandStep::Word, "2d", -1},
        CommandCase{"3d", TCommandStep::Word, "3d", -1},
        CommandCase{"4d", TCommandStep::ScreenNumber, "", 3},
        // Contained words match anywhere; the first in dispatch order wins.
        CommandCase{"contextmenu3", TCommandStep::Word, "contextmenu", -1},
        CommandCase{"mytree1", TCommandStep::Word, "tree1", -1},
        CommandCase{"tree1html=x.htm", TCommandStep::Word, "tree1", -1},
        CommandCase{"findnext2", TCommandStep::Word, "findnext", -1},
        CommandCase{"installfonts", TCommandStep::Word, "installfonts", -1},
        // Playlist words have no action; with a digit they become screen numbers.
        CommandCase{"nextsong", TCommandStep::Nothing, "", -1},
        CommandCase{"list2", TCommandStep::ScreenNumber, "", 1},
        CommandCase{"1", TCommandStep::ScreenNumber, "", 0},
        CommandCase{"0", TCommandStep::ScreenNumber, "", -1},
        CommandCase{"frobnicate", TCommandStep::Nothing, "", -1},
        CommandCase{"", TCommandStep::Nothing, "", -1}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return eb::testsupport::CaseName(i.param.command, i.index, true); });

TEST(CommandTable, DispatchTakesEveryTableWordButThePlaylistWords) {
    const std::vector<std::string> playlist = {"list",       "openpl",         "savepl",   "addsong", "addallsongs",
                                               "removesong", "removeallsongs", "nextsong", "prevsong"};
    std::vector<std::string> dispatched;
    for (const eb::RCommandWord& w : eb::DispatchWords()) dispatched.emplace_back(w.word);
    for (std::string_view word : eb::kCommandTable) {
        const bool isPlaylist = std::find(playlist.begin(), playlist.end(), word) != playlist.end();
        const bool inDispatch = std::find(dispatched.begin(), dispatched.end(), word) != dispatched.end();
        // "exit" has its own step before the others.
        if (word == "exit") {
            EXPECT_FALSE(inDispatch);
            continue;
        }
        EXPECT_EQ(inDispatch, !isPlaylist) << word;
        // Every other table word reaches its own step (the prefix words need a "=").
        if (!isPlaylist) {
            // A bare "run", "html" or "clip" has no prefix to match and would not reach its word,
            // so "=x" is added; what follows the "=" plays no part.
            const bool prefixWord = word == "run" || word == "html" || word == "clip";
            const std::string command = std::string(word) + (prefixWord ? "=x" : "");
            EXPECT_EQ(std::string(ClassifyCommand(command).word), std::string(word)) << command;
        }
    }
    // Two fixed positions pin the table's own order, which is not the dispatch order: "run" is
    // first here but third there. A word inserted between the two moves "prevpic" off index 31.
    EXPECT_EQ(eb::kCommandTable[0], "run");
    EXPECT_EQ(eb::kCommandTable[31], "prevpic");
}

// The first matching word wins, so moving a word can change what a command does even when none is
// added or removed. That is why the whole sequence is compared and not just its contents.
TEST(CommandTable, WordsAreTestedInDispatchOrder) {
    const std::vector<std::string> order = {
        "2d",          "3d",           "run",         "about",      "minimize",    "tree1",
        "tree2",       "ontree",       "offtree",     "historyback", "historyforward", "showfavorite",
        "addtofavorite", "deletefromfavorite", "tesaurus", "contextmenu", "back",     "forward",
        "html",        "copyhtml",     "printhtml",   "tophtml",    "nextchapter", "prevchapter",
        "findnext",    "findtxtall",   "findtxtlimit", "caseon",    "caseoff",     "bgsound",
        "standartwin", "options",      "help",        "unarc",      "play",        "stop",
        "pause",       "stepforward",  "stepback",    "clip",       "nextpic",     "prevpic",
        "installfonts"};
    std::vector<std::string> got;
    for (const eb::RCommandWord& w : eb::DispatchWords()) got.emplace_back(w.word);
    EXPECT_EQ(got, order);
}

// The prefix is the text before the first "=". In "a=b=back" it is "a", so the Prefix form does
// not see "back"; without a "=" it is empty and both prefix forms fail, even for the bare word.
// PrefixEqual wants the whole prefix, which keeps "rerun=x" away from "run".
TEST(CommandMatches, EachFormTestsItsOwnPartOfTheCommand) {
    struct Case {
        const char* command;
        eb::RCommandWord word;
        bool match;
    } cases[] = {
        {"back", {"back", eb::TCommandForm::Exact}, true},
        {"goback", {"back", eb::TCommandForm::Exact}, false},
        {"goback", {"back", eb::TCommandForm::Contained}, true},
        {"x=back", {"back", eb::TCommandForm::Prefix}, false},
        {"back=x", {"back", eb::TCommandForm::Prefix}, true},
        {"a=b=back", {"back", eb::TCommandForm::Prefix}, false},
        {"back", {"back", eb::TCommandForm::Prefix}, false},
        {"run=x", {"run", eb::TCommandForm::PrefixEqual}, true},
        {"rerun=x", {"run", eb::TCommandForm::PrefixEqual}, false},
        {"run", {"run", eb::TCommandForm::PrefixEqual}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(eb::CommandMatches(c.command, c.word), c.match) << c.command;
    EXPECT_EQ(eb::CommandPrefix("html20=a=b"), "html20");
    EXPECT_EQ(eb::CommandPrefix("nothing"), "");
}

// "printhtml" and "addtofavorite" are dispatch words as well, so these cases also show that the
// popup's own verb comes first for them.
TEST(PopupCommands, OwnVerbsBeforeTheExecutor) {
    struct Case {
        const char* command;
        eb::TPopupVerb verb;
    } cases[] = {
        {"history=3", eb::TPopupVerb::History},
        {"html=d:\\run\\a.htm", eb::TPopupVerb::Html},
        {"htmlpos=d:\\run\\a.htm=400", eb::TPopupVerb::HtmlPos},
        // Whole-prefix comparison: a pane number makes it the executor's "html".
        {"html20=d:\\run\\a.htm", eb::TPopupVerb::None},
        {"copyclipboardhtml", eb::TPopupVerb::CopyClipboard},
        {"addtofavorite", eb::TPopupVerb::AddToFavorite},
        {"deffonthtml", eb::TPopupVerb::DefFont},
        {"selectallhtml", eb::TPopupVerb::SelectAll},
        {"printhtml", eb::TPopupVerb::PrintHtml},
        {"exit", eb::TPopupVerb::None},
        {"contextmenu2", eb::TPopupVerb::None},
    };
    for (const Case& c : cases) EXPECT_EQ(eb::ClassifyPopupCommand(c.command), c.verb) << c.command;
}

}  // namespace
