/*
 * Turns a word into a page address and hands it to a window found by its caption, or else starts
 * another copy of the program on it. The object enters itself in Owners() when built, which is how
 * a lookup can reach it.
 */
#include "shell/Thesaurus.h"

#include "content/index/IndexCommon.h"
#include "content/index/MakeTesaurusFindUsingIndex.h"
#include "describe/thesaurus.h"
#include "platform/instance_bus.h"
#include "platform/qtext.h"
#include "platform/system_shell.h"
#include "store/stream.h"

namespace eb {

QString ThesaurusCaption() { return FromCp1251(kThesaurusTitle1251); }

TThesaurusLookUp::TThesaurusLookUp(QWidget* window, std::string exeFolder, InstanceBus* bus, SystemShell* shell)
    : QObject(window), window_(window), exeFolder_(std::move(exeFolder)), bus_(bus), shell_(shell) {
    Owners().thesaurus = this;
}

TThesaurusLookUp::~TThesaurusLookUp() {
    // A later object may have taken the slot, so only the current holder clears it.
    if (Owners().thesaurus == this) Owners().thesaurus = nullptr;
}

void TThesaurusLookUp::LookUpThesaurus(const std::string& word) {
    TMakeTesaurusFind find;
    find.SetIndexFolder(exeFolder_);
    std::string target;
    if (!find.FindTarget(index::TrimBlanks(word), target)) return;
    const std::string page = exeFolder_ + target;

    if (bus_) {
        if (auto w = bus_->FindWindowByCaption(ThesaurusCaption())) {
            bus_->RestoreAndActivate(*w);
            InstanceRecord r;
            r.kind = InstanceRecord::kOpenPage;
            r.count = 1;
            r.text[0] = page;
            bus_->SendRecord(*w, window_ ? bus_->HandleOf(window_) : WindowHandle{}, r);
            return;
        }
    }
    // The check drops the anchor: for "a.htm#b" it sees "a.htm", while the whole address is passed
    // on.
    if (!ContentExists(page.substr(0, page.find('#')))) return;
    if (shell_) shell_->StartSelf({FromCp1251(page), QStringLiteral("/t")});
}

}  // namespace eb
