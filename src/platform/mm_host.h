#pragma once
// Inside the multimedia module: the makers of its backends and what the program gave it.
#include "platform/multimedia_module.h"

namespace eb {

ModuleMediaDevice* MakeModuleMediaDevice();
ModuleSoundPlayer* MakeModuleSoundPlayer();

// The program's hook, run before the media framework is first made.
void BeforeMediaFramework();

}  // namespace eb
