#pragma once
// Whole-process timing for the benches: a command started with posix_spawn (no shell), its wall
// time from the spawn to the reaping, its CPU time (user + system) from wait4, and its exit code.
// Two commands are compared in pairs whose order alternates (A B, B A, ...), with the same pause
// before every start, and the ratio is taken pair by pair, so that a machine whose speed drifts
// during the run (other jobs) shifts both sides of a pair alike.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

struct RunFigures {
    double wallMs = 0, cpuMs = 0;
    int exitCode = -1;  // -1: not started or ended by a signal
};

inline RunFigures RunProcess(const std::vector<std::string>& argv, const char* output = "/dev/null") {
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    RunFigures f;
    pid_t pid = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return f;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return f;
    f.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    f.cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    f.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct PairFigures {
    double wallA = 0, wallB = 0, cpuA = 0, cpuB = 0;  // medians, ms
    double wallRatio = 0, cpuRatio = 0;                // medians of the per-pair ratios A / B
    bool ok = true;                                    // every run ended with an accepted exit code
};

// okA / okB: whether an exit code is a valid run (grep's 1 "no line selected" is one).
template <class OkA, class OkB>
PairFigures ComparePairs(const std::vector<std::string>& a, const std::vector<std::string>& b, int pairs, OkA okA,
                         OkB okB, int gapMs = 20, int warmup = 1) {
    std::vector<double> wa, wb, ca, cb, rw, rc;
    PairFigures out;
    for (int i = -warmup; i < pairs; ++i) {
        RunFigures fa, fb;
        auto runA = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            fa = RunProcess(a);
        };
        auto runB = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            fb = RunProcess(b);
        };
        if (i % 2 == 0) runA(), runB();
        else runB(), runA();
        if (!okA(fa.exitCode) || !okB(fb.exitCode)) {
            out.ok = false;
            std::fprintf(stderr, "%s exited %d, %s exited %d\n", a[0].c_str(), fa.exitCode, b[0].c_str(), fb.exitCode);
            continue;
        }
        if (i < 0) continue;
        wa.push_back(fa.wallMs), wb.push_back(fb.wallMs), ca.push_back(fa.cpuMs), cb.push_back(fb.cpuMs);
        rw.push_back(fa.wallMs / fb.wallMs);
        if (fb.cpuMs > 0) rc.push_back(fa.cpuMs / fb.cpuMs);
    }
    out.wallA = Median(wa), out.wallB = Median(wb), out.cpuA = Median(ca), out.cpuB = Median(cb);
    out.wallRatio = Median(rw), out.cpuRatio = Median(rc);
    return out;
}

}  // namespace bench
