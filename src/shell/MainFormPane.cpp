// The main window as host of the HTML pane: the pane is made in the start-up sequence and freed
// at destruction; what it asks of the window is answered here, what it asks of the owners beside
// the window goes through their references (nothing while an owner is absent).
#include "content/pane/HtmlFrame.h"
#include "platform/instance_bus.h"
#include "shell/MainForm.h"
#include "owners/Owners.h"

namespace eb {

void TMainForm::CreateHtmlPanes() {
    if (htmlPane_ || catalogue_.htmls.empty()) return;
    htmlPane_ = std::make_unique<THtmlFrame>(catalogue_.htmls, this);
}

QWidget* TMainForm::BackgroundPanel() {
    // The panel is shown by the contents trees' screen update; without a tree nothing would
    // ever show it, so the pane of the second screen then sits on the window itself (at the
    // same place: the panel covers the pane's rectangle).
    const ROwners& o = Owners();
    if (!o.mainTree && !o.secondaryTree) return nullptr;
    return panelBkgrd_;
}

void TMainForm::SkinMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    handedPress_ = true;
    try {
        FormMouseDown(button, shift, x, y);
    } catch (...) {
    }
    handedPress_ = false;
}

void TMainForm::SkinMouseMove(int x, int y) {
    try {
        FormMouseMove(x, y);
    } catch (...) {
    }
}

void TMainForm::SetTextMsg(const QString& text, int number) {
    if (textMsg_) textMsg_->SetTextMsg(text, number, true);
}

void TMainForm::ShowStatus(const QString& message) {
    if (statusLine_) statusLine_->ShowStatus(message);
}

bool TMainForm::HasStatusBar() const {
    const IStandardWindow* w = Owners().standardWindow;
    return w && w->HasStatusBar();
}

void TMainForm::SetStatusBarText(const QString& text) {
    if (IStandardWindow* w = Owners().standardWindow) w->SetStatusBarText(text);
}

void TMainForm::RefreshHistoryControls() {
    const ROwners& o = Owners();
    if (o.standardWindow) o.standardWindow->RefreshHistoryControls();
    if (htmlPane_ && o.popups && htmlPane_->CurrentViewer()) o.popups->RefillHistoryPopups();
}

void TMainForm::SyncToPage(const std::string& origin) {
    if (ITreeCommands* t = Owners().trees) t->SyncToPage(origin);
}

THtmlFrameTree* TMainForm::ActiveTree() {
    ITreeCommands* t = Owners().trees;
    return t ? t->ActiveTree() : nullptr;
}

void TMainForm::UpdateListingFlag(const std::string& file) {
    if (IExtractor* x = Owners().extractor) x->UpdateListingFlag(file);
}

void TMainForm::OpenArchive(const std::string& archive, const std::string& page) {
    if (IExtractor* x = Owners().extractor) x->OpenArchive(archive, page);
}

bool TMainForm::HasPathBoxes() const {
    const IExtractor* x = Owners().extractor;
    return x && x->HasPathBoxes();
}

std::string TMainForm::DestinationFolder() const {
    const IExtractor* x = Owners().extractor;
    return x ? x->DestinationFolder() : std::string();
}

void TMainForm::SetFontFolder(const std::string& file) {
    if (IFontInstaller* f = Owners().fontInstaller) f->SetFontFolder(file);
}

void TMainForm::FindFieldsEnter() {
    if (IPageSearch* s = Owners().pageSearch) s->FindFieldsEnter();
}

void TMainForm::UserMessage(quint32 code, qint64 param) {
    CreateLateParts();
    if (code == kMsgPictureReply) {
        pictureReplyReceived_ = true;
        pictureReplyPositive_ = param == 1;
    } else if (code == kMsgPrintStored) {
        PrintStoredFile();
    }
}

}  // namespace eb
