#pragma once
// The folders every description value is resolved against. One value object handed to the
// readers (no process-wide globals), so tests and tools can set them freely.
// All folders are Windows-form book paths (see store/bookpath.h) and end with "\".
#include <string>

namespace eb {

struct RFolders {
    std::string exeDrive;       // drive of the program folder, lower case, with "\" ("d:\"): the "<cd>" marker
    std::string exeFolder;      // program folder ("d:\run\"): every file named in a description is relative to it
    std::string bookRoot;       // program folder without its first "run\" step ("d:\"): base of the content store
    std::string systemFolder;   // filled by the platform layer where known; empty otherwise
    std::string windowsFolder;
    std::string tempFolder;
};

// Works out the drive and the book root from a program folder such as "D:\Run\" (a missing
// trailing "\" is added). The drive is "x:\" for "x:..." paths, the "\\server\share\" part for
// network paths, and "\" otherwise. The other folders stay empty.
RFolders FoldersFromProgramFolder(std::string exeFolder);

}  // namespace eb
