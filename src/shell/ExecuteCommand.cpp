// The command executor: every action of the skin arrives here as a short command string, and
// the screen switch that most of them end in.
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QTimer>
#include <array>
#include <string_view>

#include "describe/commands.h"
#include "describe/values.h"
#include "store/bookpath.h"
#include "platform/busy.h"
#include "platform/instance_bus.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/system_shell.h"
#include "shell/MainForm.h"
#include "owners/Owners.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb {

namespace {

// The vocabulary and its dispatch order are shared with the book checker.
constexpr const std::array<std::string_view, 32>& T = kCommandTable;

// ---- fixed values of the actions ----

// Where the 3D clip plays on the first screen, and what.
const QRect k3DClipRect(QPoint(31, 135), QPoint(687 - 1, 394 - 1));
const char* const k3DClipFile = "car.avi";
constexpr int kClipTimerMs = 100;
const char* const kChooseFileToUnpack = "Выберите файл для распаковки.";

// Nested screen switches (a switch's command switching screens again) stop at this depth, so a
// description whose switches keep sending each other back cannot exhaust the stack.
constexpr int kMaxSwitchDepth = 4;

template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

// Whether some switch of the screen that is down (or group member selected) runs "3d".
bool ScreenKeeps3D(const RScreen& scr) {
    for (const RSwthOne& s : scr.switchOnes)
        if (s.state && s.godown == "3d") return true;
    for (const RSwthGrp& s : scr.switchGroups)
        if (s.state && s.go == "3d") return true;
    return false;
}

}  // namespace

void TMainForm::ExecuteCommand(const std::string& command, const std::string& sound, int index, int kind, int silent) {
    try {
        if (IsBusy()) return;
        emit commandIssued(FromCp1251(command), index, kind, silent);
        ROwners& o = Owners();
        const RCommandClass c = ClassifyCommand(command);
        // The switches the first screen starts with may choose the picture kind before the
        // waiting parts are there; every other command may need them.
        if (!(c.step == TCommandStep::Word && (c.word == "2d" || c.word == "3d"))) CreateLateParts();

        if (c.step == TCommandStep::Exit) {
            if (o.clip3d && o.clip3d->IsClipActive() && !o.clip3d->IsClipStill()) o.clip3d->FreezeClip();
            if (kind == kKindButton) exitButton_ = index;
            bool asked = false;
            if (services_.bus) {
                if (auto w = services_.bus->FindWindowByCaption(bookTitle_)) asked = services_.bus->SendClose(*w);
            }
            // Without a bus (or before this window is registered) the window of that caption is
            // this one.
            if (!asked && CaptionMatches(windowTitle(), bookTitle_)) close();
            return;
        }

        if (silent != 1 && services_.sound) PlayButtonSound(*services_.sound, folders_.exeFolder, sound, options_.wav);

        switch (c.step) {
            case TCommandStep::Screen: {
                if (o.secondaryTree) o.secondaryTree->SetPendingTreePage(ValueBetweenEquals(command, folders_));
                if (ScreenInRange(c.screen, catalogue_.screens.size())) SwitchScreen(c.screen, index, kind);
                return;
            }
            case TCommandStep::Word: RunCommandWord(c.word, command, index, kind); return;
            case TCommandStep::ScreenNumber: {
                if (!ScreenInRange(c.screen, catalogue_.screens.size())) return;
                if (o.pageSearch && o.dialog && o.dialog->IsDialogVisible()) {
                    o.pageSearch->SetSearchIdle(true);
                    o.dialog->CloseDialog();
                }
                SwitchScreen(c.screen, index, kind);
                return;
            }
            default: return;
        }
    } catch (...) {
        // the executor raises nothing to its callers
    }
}

void TMainForm::RunCommandWord(std::string_view word, const std::string& command, int index, int kind) {
    ROwners& o = Owners();
    auto is = [&](std::string_view w) { return word == w; };

    if (is("2d")) {
        if (o.clip3d) o.clip3d->SetClipActive(false);
    } else if (is("3d")) {
        if (!o.clip3d && o.create3DClip) {
            if (services_.shell)
                if (auto dir = bookpath::ToNative(folders_.exeFolder))
                    services_.shell->SetCurrentFolder(QString::fromStdString(dir->string()));
            o.clip3d = o.create3DClip(*this, k3DClipRect, folders_.exeFolder + k3DClipFile);
        }
        if (o.clip3d) o.clip3d->SetClipActive(true);
    } else if (is(T[0])) {  // run
        const std::string file = ValueBetweenEquals(command, folders_);
        const std::string params = ValueAfterLastEquals(command, folders_);
        const auto native = bookpath::ToNative(file);
        if (!native || !services_.shell) return;
        const QString path = QString::fromStdString(native->string());
        services_.shell->SetCurrentFolder(QFileInfo(path).absolutePath());
        // A program starts with its parameters as an argument list (no text is ever handed to a
        // command shell); a document opens in the system's handler, which takes no parameters.
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable()) {
            if (!services_.shell->StartProgram(path, QProcess::splitCommand(FromCp1251(params))))
                ShowStatus(QStringLiteral("Не удалось запустить программу"));
        } else if (!services_.shell->OpenFile(path)) {
            ShowStatus(QStringLiteral("Не удалось открыть файл"));
        }
    } else if (is(T[1])) {  // about
        if (!o.about && o.createAboutBox && ContentExists(folders_.exeFolder + "About.txt")) o.about = o.createAboutBox();
        if (o.about) o.about->ShowAboutModal();
    } else if (is(T[2])) {  // minimize
        showMinimized();
        if (kind == kKindButton && index >= 0 && static_cast<std::size_t>(index) < btnPics_.size()) {
            btnPics_[static_cast<std::size_t>(index)].pointerOver = false;
            btnPics_[static_cast<std::size_t>(index)].pressed = false;
        }
    } else if (is("tree1")) {
        if (o.trees) o.trees->SelectMainTree();
    } else if (is("tree2")) {
        if (o.trees) o.trees->SelectSecondaryTree();
    } else if (is("ontree")) {
        if (o.trees) o.trees->ExpandTreeColumn();
    } else if (is("offtree")) {
        if (o.trees) o.trees->CollapseTreeColumn();
    } else if (is("historyback")) {
        ShowPopupAtButton(kPopupHistoryBack, kind == kKindButton ? index : -1, true);
    } else if (is("historyforward")) {
        ShowPopupAtButton(kPopupHistoryForward, kind == kKindButton ? index : -1, false);
    } else if (is("showfavorite")) {
        ShowPopupAtButton(kPopupFavorite, kind == kKindButton ? index : -1, false);
    } else if (is("addtofavorite")) {
        if (o.favorites) o.favorites->AddFavorite();
    } else if (is("deletefromfavorite")) {
        ShowPopupAtButton(kPopupFavoriteDelete, kind == kKindButton ? index : -1, false);
    } else if (is("tesaurus")) {
        if (o.thesaurus) o.thesaurus->LookUpThesaurus(std::string());
    } else if (is("contextmenu")) {
        if (kind == kKindButton && o.popups) {
            // A key's press is a click at the control's centre: the menu opens there.
            const THitControl* key = THitControl::KeyPressed();
            o.popups->ShowPopup(ReadIntValue(command, 11), key ? key->mapToGlobal(key->rect().center()) : QCursor::pos());
        }
    } else if (is(T[4]) || is(T[5])) {  // back, forward
        RScreen* scr = Screen();
        if (!o.htmlPane || !scr) return;
        if (is(T[4]))
            o.htmlPane->GoBack(scr->switchOnes, scr->switchGroups);
        else
            o.htmlPane->GoForward(scr->switchOnes, scr->switchGroups);
        FormPaint();  // the switches may have followed the page
    } else if (is(T[6])) {  // html
        if (!o.htmlPane) return;
        const std::string page = ValueBetweenEquals(command, folders_);
        o.htmlPane->NoteChapterStart(page);
        o.htmlPane->OpenPage(ReadIntValue(command, 5), page);
    } else if (is("copyhtml")) {
        if (o.htmlPane) o.htmlPane->SavePageCopy();
    } else if (is("printhtml")) {
        if (o.htmlPane) o.htmlPane->PrintPage(std::string());
    } else if (is("tophtml")) {
        if (o.htmlPane) o.htmlPane->ScrollToTop();
    } else if (is("nextchapter")) {
        if (o.htmlPane) o.htmlPane->NextChapter();
    } else if (is("prevchapter")) {
        if (o.htmlPane) o.htmlPane->PrevChapter();
    } else if (is(T[7])) {  // findnext
        if (runMode_ == TRunMode::Thesaurus) {
            if (o.pageSearch) o.pageSearch->FindNext(ReadIntValue(command, 9));
        } else if (o.dialog) {
            o.dialog->ShowDialog(1, std::string());
        }
    } else if (is("findtxtall")) {
        if (o.pageSearch) o.pageSearch->SetSearchScope(true);
    } else if (is("findtxtlimit")) {
        if (o.pageSearch) o.pageSearch->SetSearchScope(false);
    } else if (is(T[8])) {  // caseon
        matchCase_ = true;
    } else if (is(T[9])) {  // caseoff
        matchCase_ = false;
    } else if (is(T[10])) {  // bgsound
        if (kind == kKindButton) ToggleBackgroundSound();
    } else if (is(T[11])) {  // standartwin
        if (o.standardWindow) o.standardWindow->EnterStandardWindow();
    } else if (is(T[12])) {  // options
        if (o.optionsDialog) o.optionsDialog->ShowOptionsDialog();
    } else if (is(T[13])) {  // help
        if (o.help) o.help->HelpKeyPressed();
    } else if (is(T[14])) {  // unarc
        if (o.htmlPane && o.htmlPane->IsArchiveListing()) {
            if (o.extractor) o.extractor->ExtractArchive(true, false);
        } else if (o.dialog) {
            o.dialog->ShowDialog(0, *Utf8ToCp1251(kChooseFileToUnpack));
        }
    } else if (is(T[22])) {  // play
        if (o.clipPlayer) o.clipPlayer->PlayMedia(std::string(), std::string(), TPlayKind::Player);
    } else if (is(T[23])) {  // stop
        if (o.clipPlayer) o.clipPlayer->Stop();
    } else if (is(T[24])) {  // pause
        if (o.clipPlayer) {
            o.clipPlayer->SetNotify(false);
            o.clipPlayer->Pause();
        }
    } else if (is(T[25])) {  // stepforward
        if (o.clipPlayer) o.clipPlayer->StepForward();
    } else if (is(T[26])) {  // stepback
        if (o.clipPlayer) o.clipPlayer->StepBack();
    } else if (is(T[29])) {  // clip
        if (o.clipPlayer)
            o.clipPlayer->PlayMedia(ValueBetweenEquals(command, folders_), ValueAfterLastEquals(command, folders_),
                                    TPlayKind::Clip);
    } else if (is(T[30])) {  // nextpic
        if (o.slideShow) o.slideShow->NextPicture();
    } else if (is(T[31])) {  // prevpic
        if (o.slideShow) o.slideShow->PrevPicture();
    } else if (is("installfonts")) {
        if (o.fontInstaller) o.fontInstaller->InstallFonts();
    }
}

// The history and favorites lists open under the pressed button: the back list with its right
// edge at the button's right, the others with their left edge at the button's left.
void TMainForm::ShowPopupAtButton(int popup, int index, bool rightEdge) {
    IPopupController* popups = Owners().popups;
    RScreen* scr = Screen();
    if (!popups || !scr || index < 0 || static_cast<std::size_t>(index) >= scr->buttons.size()) return;
    const RBtn& b = scr->buttons[static_cast<std::size_t>(index)];
    popups->ShowPopup(popup, mapToGlobal(QPoint(rightEdge ? b.right : b.vx, b.bottom)));
}

void TMainForm::ToggleBackgroundSound() {
    ROwners& o = Owners();
    if (options_.bgSound) {
        options_.bgSound = false;
        StopBackgroundMusic(true);
    } else {
        if (o.clipPlayer) o.clipPlayer->CloseDevice();
        options_.bgSound = true;
        StartBackgroundMusic();
    }
    // A failed write leaves the state in memory only.
    if (settings_) Guarded([&] { settings_->WriteBool(QStringLiteral("BGSound"), options_.bgSound); });
}

void TMainForm::StartBackgroundMusic() {
    if (IBackgroundMusic* m = Owners().backgroundMusic) m->StartBackgroundMusic();
}

void TMainForm::StopBackgroundMusic(bool fade) {
    if (IBackgroundMusic* m = Owners().backgroundMusic) m->StopBackgroundMusic(fade);
}

void TMainForm::HideAllPopups() {
    if (IPopupController* p = Owners().popups) p->HideAllPopups();
}

void TMainForm::NotifyScreenChanged() {
    ROwners& o = Owners();
    if (o.pageSearch) Guarded([&] { o.pageSearch->ShowScreenFields(); });
    if (o.extractor) Guarded([&] { o.extractor->ShowScreenPathBoxes(); });
    if (o.clipPlayer) Guarded([&] { o.clipPlayer->ShowScreenClips(); });
    if (o.slideShow) Guarded([&] { o.slideShow->ShowScreenImages(); });
    if (o.popups) Guarded([&] { o.popups->RebuildPopups(); });
    Guarded([&] { FocusNewScreen(); });
}

void TMainForm::ClipTimerTick() {
    if (clipTimer_) clipTimer_->stop();
    if (currentScreen_ == 0)
        if (IClip3D* clip = Owners().clip3d) clip->ResumeClipUnlessUserFrozen();
}

void TMainForm::SwitchScreen(int target, int index, int kind) {
    if (target < 0 || target >= static_cast<int>(catalogue_.screens.size())) return;
    if (switchDepth_ >= kMaxSwitchDepth) return;
    CreateLateParts();
    // A switch of the screen being built that asks for that same screen would only start the
    // same build again.
    if (switchDepth_ > 0 && target == currentScreen_) return;
    ++switchDepth_;
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{switchDepth_};
    ROwners& o = Owners();

    if (clipTimer_) clipTimer_->stop();

    // Clear the transient marks of the element that issued the command, on the screen left.
    if (RScreen* old = Screen()) {
        const auto i = static_cast<std::size_t>(index);
        if (index >= 0) {
            if (kind == kKindButton && i < btnPics_.size()) {
                btnPics_[i].pointerOver = false;
                btnPics_[i].pressed = false;
                Guarded([&] { btnPics_[i].fade->CancelCrossFade(); });
            } else if (kind == kKindSwitchOne && i < old->switchOnes.size()) {
                old->switchOnes[i].pointerOver = false;
            } else if (kind == kKindSwitchGroup && i < old->switchGroups.size()) {
                old->switchGroups[i].pointerOver = false;
            }
        }
    }

    currentScreen_ = target;
    // The 3D clip belongs to the first screen: any other freezes and hides it.
    if (target != 0 && o.clip3d) Guarded([&] { o.clip3d->FreezeClip(); });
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

    if (o.htmlPane) Guarded([&] { o.htmlPane->ShowScreenPane(); });
    if (o.mainTree) Guarded([&] { o.mainTree->ScreenChanged(); });
    if (o.secondaryTree) Guarded([&] { o.secondaryTree->ScreenChanged(); });

    // Bring the program in line with the switches of the new screen, silently. Copies: a
    // command may rebuild the records.
    const auto t = static_cast<std::size_t>(target);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < catalogue_.screens[t].switchOnes.size(); ++i) {
            const RSwthOne s = catalogue_.screens[t].switchOnes[i];
            if (s.godown == "3d") continue;
            ExecuteCommand(s.state ? s.godown : s.goup, s.wav, static_cast<int>(i), kKindSwitchOne, 1);
        }
    }
    for (std::size_t i = 0; i < catalogue_.screens[t].switchGroups.size(); ++i) {
        const RSwthGrp s = catalogue_.screens[t].switchGroups[i];
        if (!s.state || s.go == "3d") continue;
        ExecuteCommand(s.go, s.wav, static_cast<int>(i), kKindSwitchGroup, 1);
    }

    if (o.clip3d) Guarded([&] { o.clip3d->PaintClipSnapshot(background_); });

    if (target == 0 && o.clip3d && o.clip3d->IsClipStill() && o.clip3d->IsClipActive() &&
        ScreenKeeps3D(catalogue_.screens[0])) {
        if (!clipTimer_) {
            clipTimer_ = new QTimer(this);
            clipTimer_->setSingleShot(true);
            clipTimer_->setInterval(kClipTimerMs);
            connect(clipTimer_, &QTimer::timeout, this, [this] { Guarded([this] { ClipTimerTick(); }); });
        }
        clipTimer_->start();
    }

    FormPaint();
}

}  // namespace eb
