// The main window as the owner of the print preview: the pane hands over the viewer to print, the
// window makes the preview for its document, shows it modally and frees it.
#include "html/frameviewer.h"
#include "platform/nested_loop.h"
#include "print/PreviewForm.h"
#include "shell/MainForm.h"

namespace eb {

void TMainForm::ShowPrintPreview(html::TFrameViewer& viewer, bool asPicture, QSize pictureSize) {
    html::THTMLViewer* doc = viewer.ActiveViewer();
    if (!doc) return;
    try {
        RPreviewHooks hooks;
        hooks.printHeader = viewer.OnPrintHeader;
        TPreviewForm preview(this, pictureSize.width(), pictureSize.height(), asPicture, *doc, std::move(hooks));
        if (!preview.Aborted()) RunNestedLoop([&] { return preview.exec(); });
    } catch (...) {
    }
}

}  // namespace eb
