// Start-up steps whose parts are not built yet. Each part that arrives moves its step into a file
// of its own and removes it here.
#include "shell/MainForm.h"

namespace eb {

// The contents trees.
void TMainForm::CreateContentsTrees() {}

// Whether the book has two contents trees.
bool TMainForm::TreesVisible() const { return false; }

}  // namespace eb
