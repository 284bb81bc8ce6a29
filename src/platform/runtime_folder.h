#pragma once
// The per-user folder for locks and the instance bus's endpoints. Another local user must not be
// able to plant or remove files there, so a shared fixed name under /tmp is never used for them.
#include <QString>

namespace eb {

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter; otherwise a folder
// below the user's cache folder ($XDG_CACHE_HOME or ~/.cache): ebook-shell/run-<host>, made with
// mode 0700 and checked after making it (owner, mode, not a link). Empty, with the reason in
// *error, when it cannot be had.
QString PrivateRuntimeFolder(QString* error = nullptr);
// A folder for files too large for the runtime folder's memory-backed file system (media written
// out of the container): ebook-shell-<uid> below the temporary folder, made and checked the same
// way; when another user holds that name, ebook-shell/tmp-<host> below the cache folder.
QString PrivateTempFolder(QString* error = nullptr);

}  // namespace eb
