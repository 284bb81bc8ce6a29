/*
 * Derives the drive and the book root from the program folder by text alone, without asking the
 * file system. Only the drive is lower-cased; the two folders keep their spelling.
 */
#include "describe/folders.h"

namespace eb {

namespace {
char AsciiLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string DrivePart(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share
        std::size_t server = path.find('\\', 2);
        if (server == std::string::npos) return path;
        std::size_t share = path.find('\\', server + 1);
        return share == std::string::npos ? path : path.substr(0, share);
    }
    return {};
}
}  // namespace

RFolders FoldersFromProgramFolder(std::string exeFolder) {
    if (exeFolder.empty() || exeFolder.back() != '\\') exeFolder += '\\';
    RFolders f;
    f.exeFolder = exeFolder;
    std::string drive = DrivePart(exeFolder);
    for (char& c : drive) c = AsciiLowerChar(c);
    f.exeDrive = drive + "\\";
    // Book root: the first "run\" removed, compared without case.
    std::string lower = exeFolder;
    for (char& c : lower) c = AsciiLowerChar(c);
    // Lowering keeps the length, so a position found in the copy fits the original: "D:\Run\"
    // matches at 3, and erasing 4 characters leaves "D:\".
    std::size_t run = lower.find("run\\");
    f.bookRoot = exeFolder;
    if (run != std::string::npos) f.bookRoot.erase(run, 4);
    return f;
}

}  // namespace eb
