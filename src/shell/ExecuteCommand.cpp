// The command executor: every action of the skin arrives here as a short command string.
#include <QApplication>
#include <array>
#include <string_view>

#include "describe/values.h"
#include <QLabel>
#include <QMovie>

#include "platform/busy.h"
#include "platform/instance_bus.h"
#include "platform/qtext.h"
#include "platform/sound.h"
#include "shell/MainForm.h"
#include "store/text1251.h"

namespace eb {

namespace {

// The fixed command table; the dispatch takes its words from here.
constexpr std::array<std::string_view, 32> kCommands = {
    "run",     "about",      "minimize",    "exit",           "back",     "forward",  "html",
    "findnext", "caseon",    "caseoff",     "bgsound",        "standartwin", "options", "help",
    "unarc",   "list",       "openpl",      "savepl",         "addsong",  "addallsongs", "removesong",
    "removeallsongs", "play", "stop",       "pause",          "stepforward", "stepback", "nextsong",
    "prevsong", "clip",      "nextpic",     "prevpic"};

enum class Form { Exact, Contained, Prefix };

// Text before the first "=", empty without one.
std::string PrefixOf(const std::string& command) {
    const auto eq = command.find('=');
    return eq == std::string::npos ? std::string() : command.substr(0, eq);
}

bool Matches(const std::string& command, const std::string& prefix, std::string_view word, Form form) {
    switch (form) {
        case Form::Exact: return command == word;
        case Form::Contained: return command.find(word) != std::string::npos;
        case Form::Prefix: return prefix.find(word) != std::string::npos;
    }
    return false;
}

// Nested screen switches (a switch's command switching screens again) stop at this depth, so a
// description whose switches keep sending each other back cannot exhaust the stack.
constexpr int kMaxSwitchDepth = 4;

}  // namespace

void TMainForm::ExecuteCommand(const std::string& command, const std::string& sound, int index, int kind, int silent) {
    try {
        if (IsBusy()) return;
        emit commandIssued(FromCp1251(command), index, kind, silent);

        if (command == kCommands[3]) {  // "exit"
            bool asked = false;
            if (services_.bus) {
                if (auto w = services_.bus->FindWindowByCaption(bookTitle_)) asked = services_.bus->SendClose(*w);
            }
            if (!asked && CaptionMatches(windowTitle(), bookTitle_)) close();
            if (kind == kKindButton) exitButton_ = index;
            return;
        }

        if (silent != 1 && services_.sound) PlayButtonSound(*services_.sound, folders_.exeFolder, sound, options_.wav);

        const std::string prefix = AsciiLower(PrefixOf(command));
        if (prefix.find("screen") != std::string::npos) {
            const int target = ReadIntValue(prefix, 1) - 1;
            pendingTreePage_ = ValueBetweenEquals(command, folders_);  // for the secondary tree
            if (target >= 0 && target < static_cast<int>(catalogue_.screens.size())) SwitchScreen(target, index, kind);
            return;
        }

        // The vocabulary, in the order it is tested. Actions of parts not built yet do nothing
        // here; they must not fall through to the screen-number rule below.
        struct Word {
            std::string_view word;
            Form form;
        };
        static const Word words[] = {
            {"2d", Form::Exact},          {"3d", Form::Exact},
            {kCommands[0], Form::Prefix},  // run
            {kCommands[1], Form::Exact},   // about
            {kCommands[2], Form::Exact},   // minimize
            {"tree1", Form::Contained},   {"tree2", Form::Contained},
            {"ontree", Form::Contained},  {"offtree", Form::Contained},
            {"historyback", Form::Exact}, {"historyforward", Form::Exact},
            {"showfavorite", Form::Exact}, {"addtofavorite", Form::Exact},
            {"deletefromfavorite", Form::Exact}, {"tesaurus", Form::Exact},
            {"contextmenu", Form::Contained},
            {kCommands[4], Form::Exact},   // back
            {kCommands[5], Form::Exact},   // forward
            {kCommands[6], Form::Prefix},  // html
            {"copyhtml", Form::Exact},    {"printhtml", Form::Exact},
            {"tophtml", Form::Exact},     {"nextchapter", Form::Exact},
            {"prevchapter", Form::Exact},
            {kCommands[7], Form::Contained},  // findnext
            {"findtxtall", Form::Contained}, {"findtxtlimit", Form::Contained},
            {kCommands[8], Form::Exact},   // caseon
            {kCommands[9], Form::Exact},   // caseoff
            {kCommands[10], Form::Exact},  // bgsound
            {kCommands[11], Form::Exact},  // standartwin
            {kCommands[12], Form::Exact},  // options
            {kCommands[13], Form::Exact},  // help
            {kCommands[14], Form::Exact},  // unarc
            {kCommands[22], Form::Exact},  // play
            {kCommands[23], Form::Exact},  // stop
            {kCommands[24], Form::Exact},  // pause
            {kCommands[25], Form::Exact},  // stepforward
            {kCommands[26], Form::Exact},  // stepback
            {kCommands[29], Form::Prefix},  // clip
            {kCommands[30], Form::Exact},  // nextpic
            {kCommands[31], Form::Exact},  // prevpic
            {"installfonts", Form::Exact},
        };
        for (const Word& w : words) {
            if (!Matches(command, prefix, w.word, w.form)) continue;
            if (w.word == kCommands[2]) {  // minimize
                showMinimized();
                if (kind == kKindButton && index >= 0 && static_cast<std::size_t>(index) < btnPics_.size()) {
                    btnPics_[static_cast<std::size_t>(index)].pointerOver = false;
                    btnPics_[static_cast<std::size_t>(index)].pressed = false;
                }
            }
            return;
        }

        // Any other command: a screen number.
        const int target = ReadIntValue(command, 1) - 1;
        if (target < 0 || target >= static_cast<int>(catalogue_.screens.size())) return;
        SwitchScreen(target, index, kind);
    } catch (...) {
        // the executor raises nothing to its callers
    }
}

void TMainForm::SwitchScreen(int target, int index, int kind) {
    if (target < 0 || target >= static_cast<int>(catalogue_.screens.size())) return;
    if (switchDepth_ >= kMaxSwitchDepth) return;
    // A switch of the screen being built that asks for that same screen would only start the
    // same build again.
    if (switchDepth_ > 0 && target == currentScreen_) return;
    ++switchDepth_;
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{switchDepth_};

    // Clear the transient marks of the element that issued the command, on the screen left.
    if (RScreen* old = Screen()) {
        const auto i = static_cast<std::size_t>(index);
        if (index >= 0) {
            if (kind == kKindButton && i < btnPics_.size()) {
                btnPics_[i].pointerOver = false;
                btnPics_[i].pressed = false;
                try {
                    btnPics_[i].fade->CancelCrossFade();
                } catch (...) {
                }
            } else if (kind == kKindSwitchOne && i < old->switchOnes.size()) {
                old->switchOnes[i].pointerOver = false;
            } else if (kind == kKindSwitchGroup && i < old->switchGroups.size()) {
                old->switchGroups[i].pointerOver = false;
            }
        }
    }

    currentScreen_ = target;
    unsetCursor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorGuard {
        ~CursorGuard() { QApplication::restoreOverrideCursor(); }
    } cursorGuard;

    BuildScreenSkin(false);
    PaintRestLooks();
    NotifyScreenChanged();

    if (pistonLabel_) {
        if (target == 1) {
            if (piston_) piston_->stop();
            pistonLabel_->hide();
        } else {
            pistonLabel_->show();
            if (piston_ && piston_->isValid()) piston_->start();
        }
    }

    // Bring the program in line with the switches of the new screen, silently.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < catalogue_.screens[static_cast<std::size_t>(target)].switchOnes.size(); ++i) {
            const RSwthOne s = catalogue_.screens[static_cast<std::size_t>(target)].switchOnes[i];
            if (s.godown == "3d") continue;
            ExecuteCommand(s.state ? s.godown : s.goup, s.wav, static_cast<int>(i), kKindSwitchOne, 1);
        }
    }
    for (std::size_t i = 0; i < catalogue_.screens[static_cast<std::size_t>(target)].switchGroups.size(); ++i) {
        const RSwthGrp s = catalogue_.screens[static_cast<std::size_t>(target)].switchGroups[i];
        if (!s.state || s.go == "3d") continue;
        ExecuteCommand(s.go, s.wav, static_cast<int>(i), kKindSwitchGroup, 1);
    }

    FormPaint();
}

}  // namespace eb
