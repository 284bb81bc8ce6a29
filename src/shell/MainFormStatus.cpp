// The main window's status widgets: text lines painted on its face, the blinking status
// message, the search progress bar of the skinned dialog.
#include <QPainter>

#include "shell/MainForm.h"
#include "owners/Owners.h"

namespace eb {

namespace {

// Makes the window's status widgets, publishes them as plain pointers in Owners() while the window
// keeps ownership, and withdraws them before freeing. The text lines and progress bar also draw on
// the dialog's surface, which is null without a dialog. RepaintRect restores part of the face by
// editing its layers.
TSkinSurface* DialogSurface() {
    ISkinnedDialog* d = Owners().dialog;
    return d ? d->Surface() : nullptr;
}

}  // namespace

void TMainForm::CreateStatusLine() {
    if (statusLine_) return;
    statusLine_ = std::make_unique<TStatusLine>(textMsg_.get());
    Owners().statusLine = statusLine_.get();
}

void TMainForm::CreateTextMessages() {
    if (textMsg_ || catalogue_.texts.empty()) return;
    textMsg_ = std::make_unique<TTextMsg>(catalogue_.texts);
    textMsg_->SetSurfaces(this, DialogSurface());
    textMsg_->SetChanged([this] { NotifyTextLines(); });
    // Either creation order works: a status line made earlier got a null text pointer and receives
    // the texts here.
    if (statusLine_) statusLine_->SetTexts(textMsg_.get());
    Owners().textMsg = textMsg_.get();
}

void TMainForm::CreateScaleBar() {
    if (scaleBar_) return;
    scaleBar_ = std::make_unique<TScaleBar>(folders_.exeFolder, [this] { return currentScreen_; });
    scaleBar_->SetDialog(DialogSurface());
    scaleBar_->RebuildScaleBar();
    Owners().scaleBar = scaleBar_.get();
}

void TMainForm::AttachDialogSurface() {
    TSkinSurface* dialog = DialogSurface();
    if (textMsg_) textMsg_->SetSurfaces(this, dialog);
    if (scaleBar_) scaleBar_->SetDialog(dialog);
}

void TMainForm::ReleaseStatusWidgets() {
    ROwners& o = Owners();
    // Clears the shared pointer only if it still refers to this window's widget.
    if (o.scaleBar == scaleBar_.get()) o.scaleBar = nullptr;
    if (o.statusLine == statusLine_.get()) o.statusLine = nullptr;
    if (o.textMsg == textMsg_.get()) o.textMsg = nullptr;
    scaleBar_.reset();
    // Goes before the texts, whose raw pointer it was given.
    statusLine_.reset();
    textMsg_.reset();
}

void TMainForm::PaintTextMessages(QPainter& p) {
    if (textMsg_) textMsg_->PaintTexts(p, currentScreen_, false);
}

void TMainForm::RepaintRect(const QRect& r) {
    if (faceSize_ != size() || faceSize_.isEmpty()) {
        FormPaint();
        return;
    }
    // On an 800x600 face, a 20x20 rectangle at (790, 590) is cut to 10x10.
    const QRect area = r.intersected(QRect(QPoint(), faceSize_));
    if (area.isEmpty()) return;
    // The rectangle comes back from the background picture with the texts over it.
    for (RFaceLayer& l : layers_) {
        if (l.texts) l.shown += area;
        else l.shown -= area;
    }
    // A fully covered picture layer is dropped; text layers stay even when empty.
    std::erase_if(layers_, [](const RFaceLayer& l) { return !l.texts && l.shown.isEmpty(); });
    update(area);
}

}  // namespace eb
