// Keys that work whichever control of the window has the focus, and files dropped on the window.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "content/pane/HtmlFrame.h"
#include "owners/Owners.h"
#include "platform/letter_keys.h"
#include "platform/qtext.h"
#include "shell/MainForm.h"
#include "store/bookpath.h"
#include "store/text1251.h"

namespace eb {

namespace {

constexpr Qt::KeyboardModifiers kCompared = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
constexpr int kMaxDroppedName = 199;

// One reading key: the key, its exact modifier set and what it does.
struct RReadingKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool consumed;
    void (*action)(TMainForm& form);
};

void RunKeyCommand(TMainForm& form, const char* command) { form.ExecuteCommand(command, std::string(), 0, kKindButton, 1); }

const RReadingKey kReadingKeys[] = {
    {Qt::Key_T, Qt::ShiftModifier, false,
     [](TMainForm&) {
         if (IThesaurus* t = Owners().thesaurus) t->LookUpThesaurus(std::string());
     }},
    {Qt::Key_Z, Qt::ShiftModifier, false, [](TMainForm& f) { f.PressSwitchesToTarget("tree1"); }},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, [](TMainForm& f) { f.PressSwitchesToTarget("offtree"); }},
    {Qt::Key_Up, Qt::ShiftModifier, true, [](TMainForm& f) { RunKeyCommand(f, "prevchapter"); }},
    {Qt::Key_Down, Qt::ShiftModifier, true, [](TMainForm& f) { RunKeyCommand(f, "nextchapter"); }},
    {Qt::Key_Home, Qt::ShiftModifier, false, [](TMainForm& f) { RunKeyCommand(f, "1"); }},
    {Qt::Key_I, Qt::ControlModifier, false,
     [](TMainForm&) {
         if (IFavorites* fav = Owners().favorites) fav->AddFavorite();
     }},
    {Qt::Key_P, Qt::ControlModifier, false,
     [](TMainForm&) {
         if (IHtmlPane* p = Owners().htmlPane) p->PrintPage(std::string());
     }},
    {Qt::Key_F, Qt::ControlModifier, false,
     [](TMainForm& f) {
         if (ISkinnedDialog* d = Owners().dialog; d && f.CurrentScreen() == 1) d->ShowDialog(1, std::string());
     }},
    {Qt::Key_A, Qt::ControlModifier, false,
     [](TMainForm& f) {
         if (f.HtmlPane()) f.HtmlPane()->SelectAllText();
     }},
};

bool ContainsAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (text.find(p) != std::string::npos) return true;
    return false;
}

}  // namespace

bool TMainForm::ReadingKeysEnabled() const { return htmlPane_ && (currentScreen_ == 1 || secondaryMode_); }

void TMainForm::PressSwitchesToTarget(std::string_view target) {
    RScreen* scr = Screen();
    if (!scr) return;
    const std::string wanted = LowerCase1251(std::string(target));
    // Positions first: a pressed switch may change the screen's records.
    std::vector<QPoint> presses;
    for (const RSwthOne& s : scr->switchOnes)
        if (LowerCase1251(s.goup) == wanted || LowerCase1251(s.godown) == wanted) presses.emplace_back(s.vx + 1, s.vy + 1);
    for (const QPoint& p : presses) FormMouseDown(Qt::LeftButton, Qt::NoModifier, p.x(), p.y());
}

bool TMainForm::FormKeyDown(QObject* sender, int key, Qt::KeyboardModifiers modifiers) {
    try {
        ROwners& o = Owners();
        if (key == Qt::Key_Escape) {
            if (helpFlag_ || secondaryMode_ || runMode_ != TRunMode::Main) {
                close();
                EndApplication();
            } else if (o.pageSearch && o.dialog && o.dialog->IsDialogVisible()) {
                if (o.pageSearch->IsSearchIdle()) o.dialog->CloseDialog();
                else o.pageSearch->SetSearchIdle(true);
            } else if (o.dialog && o.dialog->IsDialogVisible()) {
                o.dialog->CloseDialog();
            } else if (o.popups) {
                o.popups->HideAllPopups();
            }
            return false;
        }
        if (key == Qt::Key_F1) {
            const QObject* preview = sender;
            if (preview && preview->isWidgetType()) preview = static_cast<const QWidget*>(preview)->window();
            if (preview && preview != this) ShowHelpTopic(QStringLiteral("Topic18"));
            else if (currentScreen_ == 0) ShowHelpTopic(QStringLiteral("Topic12"));
            else if (currentScreen_ == 1) ShowHelpTopic(QStringLiteral("Topic13"));
            return false;
        }
        // A shown popup has the keys that walk and choose its items.
        if (o.popups && o.popups->PopupKey(key, modifiers)) return true;
        if (!ReadingKeysEnabled()) return false;
        const Qt::KeyboardModifiers mods = modifiers & kCompared;
        for (const RReadingKey& k : kReadingKeys) {
            if (k.key != key || k.modifiers != mods) continue;
            k.action(*this);
            return k.consumed;
        }
    } catch (...) {
    }
    return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    // The window sees every key of its own widgets before they do. A key the widgets ignore
    // travels up to their parents and passes here again: it is looked at once, until released.
    static const QEvent* seen = nullptr;
    static QPointer<QWidget> seenBy;
    // Whatever the reader does comes after the parts that wait for the first screen.
    if (!lateParts_.empty()) {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::DragEnter:
            case QEvent::Drop:
                CreateLateParts();
                break;
            default:
                break;
        }
    }
    if ((e->type() == QEvent::Resize || e->type() == QEvent::Move) && InStandardLayout()) {
        // Whatever places the pane (its own filling of the window among them), in the standard
        // layout it keeps the room below the toolbar.
        KeepStandardRoom(watched);
        return false;
    }
    const bool ours = (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
                      static_cast<QWidget*>(watched)->window() == this;
    if (!ours) return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::KeyRelease) {
        seen = nullptr;
        return false;
    }
    auto* w = static_cast<QWidget*>(watched);
    if (e == seen && seenBy && w != seenBy && w->isAncestorOf(seenBy)) return false;
    seen = e;
    seenBy = w;
    auto* k = static_cast<QKeyEvent*>(e);
    return FormKeyDown(watched, LayoutFreeKey(*k), k->modifiers());
}

void TMainForm::FileDropped(const QString& name) {
    // The type is read from the lower-cased name; the file itself keeps its spelling, since
    // names outside the book are matched exactly on this file system.
    const QString cut = name.left(kMaxDroppedName);
    if (cut.isEmpty() || !QFileInfo(cut).isFile()) return;
    const std::string lower = ToCp1251(cut.toLower());
    const std::string file = bookpath::ToBookPath(cut.toStdString());
    ROwners& o = Owners();
    if (ContainsAny(lower, {".htm", ".txt", ".bmp", ".jpg", ".jpeg", ".gif", ".png"})) {
        if (htmlPane_) htmlPane_->NavigateTo(file);
    } else if (ContainsAny(lower, {".rar"})) {
        if (o.extractor) o.extractor->OpenArchive(file, htmlPane_ ? htmlPane_->CurrentFile() : std::string());
    } else if (ContainsAny(lower, {".wav", ".mp3", ".mpa"})) {
        if (o.clipPlayer) o.clipPlayer->PlayMedia(file, std::string(), TPlayKind::InterruptingSound);
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    // Files beyond the first are ignored.
    if (!urls.isEmpty() && urls.front().isLocalFile()) {
        e->acceptProposedAction();
        FileDropped(urls.front().toLocalFile());
    }
}

}  // namespace eb
