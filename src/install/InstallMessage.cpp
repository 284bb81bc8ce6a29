/*
 * Tries the registered dialog first, then the status line; with neither registered the message is
 * dropped.
 */
#include "install/InstallMessage.h"

#include "owners/Owners.h"
#include "platform/qtext.h"
#include "skin/StatusWidgets.h"

namespace eb {

void ShowInstallMessage(const std::string& text) {
    if (ISkinnedDialog* d = Owners().dialog) d->ShowDialog(0, text);
    else if (TStatusLine* s = Owners().statusLine) s->ShowStatus(FromCp1251(text));
}

}  // namespace eb
