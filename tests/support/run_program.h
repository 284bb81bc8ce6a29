#pragma once
// Programs run as their users run them: an argument list, no shell in between.
#include <filesystem>
#include <string>
#include <vector>

namespace eb::testsupport {

struct ProgramResult {
    int code = -1;  // the exit code; -1 when the program did not start or did not exit normally
    std::string out, err;
};

// stdout and stderr are caught in files "out" and "err" of the folder io (overwritten each run).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& io);

// stdout and stderr stay the test's own; only the exit code comes back (-1 as above).
int RunProgramCode(const std::string& program, const std::vector<std::string>& args);

}  // namespace eb::testsupport
