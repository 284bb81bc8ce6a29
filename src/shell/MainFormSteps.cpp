// Start-up steps whose parts are not built yet. Each part that arrives moves its step into a file
// of its own and removes it here.
#include "shell/MainForm.h"

namespace eb {

// The picture areas of the slide show.
void TMainForm::CreatePictureAreas() {}

// The start clip; false: none plays, the start routine runs at once.
bool TMainForm::StartStartClip() { return false; }

}  // namespace eb
