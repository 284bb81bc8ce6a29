// Start-up steps whose parts are not built yet. Each part that arrives moves its step into a file
// of its own and removes it here.
#include "shell/MainForm.h"

namespace eb {

}  // namespace eb
