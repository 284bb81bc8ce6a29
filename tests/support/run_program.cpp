/*
 * Starts a program with posix_spawn, waits for it to end and returns its exit code, with its
 * output caught in files if asked.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "fixture_book.h"

extern char** environ;

namespace eb::testsupport {

namespace {

int Spawn(const std::string& program, const std::vector<std::string>& args,
          const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must be complete before this loop and
    // outlive the spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn takes a path and does not search PATH for a bare name.
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& io) {
    const std::filesystem::path out = io / "out", err = io / "err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramResult r;
    r.code = Spawn(program, args, &fa);
    posix_spawn_file_actions_destroy(&fa);
    // Read only after Spawn has waited, when the program itself has finished writing.
    r.out = ReadNativeFile(out);
    r.err = ReadNativeFile(err);
    return r;
}

int RunProgramCode(const std::string& program, const std::vector<std::string>& args) {
    return Spawn(program, args, nullptr);
}

}  // namespace eb::testsupport
