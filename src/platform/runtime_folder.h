#pragma once
// The per-user folder for locks and the instance bus's endpoints. Another local user must not be
// able to plant or remove files there, so a shared fixed name under /tmp is never used as it is.
#include <QString>

namespace eb {

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter; otherwise a folder
// made for this user below the temporary folder (mode 0700, checked after making it: owner, mode,
// not a link). Empty, with the reason in *error, when neither can be had.
QString PrivateRuntimeFolder(QString* error = nullptr);
// That folder below the temporary folder, whatever $XDG_RUNTIME_DIR is: for files too large for
// the runtime folder's memory-backed file system (media written out of the container).
QString PrivateTempFolder(QString* error = nullptr);

}  // namespace eb
