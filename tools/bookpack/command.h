#pragma once
// Sub-command registry of the authors' tool. Each command lives in its own cmd_*.cpp
// and registers itself with BOOKPACK_COMMAND, so commands are added without touching main.cpp.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bookpack {

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
    std::string usage;  // "pack <book-root> <interface.dat>"
    std::string help;   // one line
    CommandFn run;
};

std::map<std::string, Command>& commands();

struct Registrar {
    Registrar(const std::string& name, Command c) { commands()[name] = std::move(c); }
};

}  // namespace bookpack

#define BOOKPACK_CAT2(a, b) a##b
#define BOOKPACK_CAT(a, b) BOOKPACK_CAT2(a, b)
#define BOOKPACK_COMMAND(name, usage, help, fn) \
    static ::bookpack::Registrar BOOKPACK_CAT(bookpack_reg_, __LINE__)(name, ::bookpack::Command{usage, help, fn})
