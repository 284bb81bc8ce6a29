// Start-up and memory: the demo book against an empty Qt Widgets program, alternating in one run.
// For each program: time from the process start to its first shown window, the peak resident
// memory (VmHWM) on that window, and the peak after one click (on the book's cover: "Читать",
// which opens the reading screen and plays the button's sound). The probe preloaded into both
// programs takes the figures (probe.cpp). "app" is the time until the application object exists
// (loading and linking the libraries, static start-up), "shown" until the first shown window. The book runs with the start clip and the music off:
// playing those needs the media framework, which is what the button sounds must do without.
//
// Every start comes after the same pause (the previous program gone and its X connection
// closed: a client started right after another waits for the server), the order alternates
// from run to run (empty first, then the book first), and the ratios are medians of the ratios
// of the two programs of each run.
//
// A desktop has a sound server; when pulseaudio is installed the bench runs a private one with a
// null sink (paced by its clock like a sound card) so that sounds really play. Without it the
// figures say so.
//
//   bench_startup [--runs N]   (QT_QPA_PLATFORM=xcb under xvfb-run works too; default offscreen)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(dirs, d, ':'))
        if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
    return {};
}

// The environment of this process with some variables replaced.
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        if (!overrides.count(key)) env.push_back(kv);
    }
    for (const auto& [k, v] : overrides) env.push_back(k + "=" + v);
    return env;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Waits for the child; its CPU time (user + system, ms) goes to cpuMs.
bool WaitFor(pid_t pid, int seconds, double* cpuMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    rusage ru{};
    while (std::chrono::steady_clock::now() < end) {
        const pid_t r = wait4(pid, &status, WNOHANG, &ru);
        if (r == pid) {
            *cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

struct Sample {
    double appMs = 0;  // until the application object exists (loading and linking included)
    double shownMs = 0;
    double cpuMs = 0;  // the whole run: start, the click, the end
    double coverMiB = 0, clickMiB = 0;
    int coverLibs = 0, clickLibs = 0;
    bool coverGst = false, clickGst = false;
};

bool ReadSample(const std::string& file, long long startNs, Sample* s) {
    std::ifstream in(file);
    std::map<std::string, long long> v;
    std::string kv;
    while (in >> kv) {
        const auto eq = kv.find('=');
        if (eq != std::string::npos) v[kv.substr(0, eq)] = std::atoll(kv.c_str() + eq + 1);
    }
    if (!v.count("shown_ns") || !v.count("click_kib")) return false;
    s->shownMs = (v["shown_ns"] - startNs) / 1e6;
    s->appMs = (v["app_ns"] - startNs) / 1e6;
    s->coverMiB = v["cover_kib"] / 1024.0;
    s->clickMiB = v["click_kib"] / 1024.0;
    s->coverLibs = static_cast<int>(v["cover_libs"]);
    s->clickLibs = static_cast<int>(v["click_libs"]);
    s->coverGst = v["cover_gst"] != 0;
    s->clickGst = v["click_gst"] != 0;
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Program {
    const char* name;
    std::vector<std::string> argv;
    std::string click;
    std::vector<Sample> samples;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 9, gapMs = 250;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--gap-ms") == 0) gapMs = std::max(0, std::atoi(argv[i + 1]));
    }

    char tmpl[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path tmp = tmpl;
    fs::create_directories(tmp / "config/Quillstone");
    // The runtime folder (the book's lock, the instance bus's sockets) is a tmpfs in a desktop
    // session (/run/user/<uid>); on a disk each start would wait for the lock file's sync.
    fs::path runtime = tmp / "runtime";
    char shm[] = "/dev/shm/bench_startup.XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(shm)) runtime = shm;
    fs::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    {
        // The reader's settings: no start clip, no music (they would need the media framework).
        std::ofstream conf(tmp / "config/Quillstone/Солнечная система.conf");
        conf << "[General]\nClip=0\nBGSound=0\nAutoStartPlayer=0\n";
    }
    const std::string log = (tmp / "log.txt").string();

    std::map<std::string, std::string> env{
        {"XDG_CONFIG_HOME", (tmp / "config").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"LD_PRELOAD", EB_PROBE},
        {"EB_PROBE_SETTLE_MS", "1000"},
        {"EB_PROBE_AFTER_MS", "1500"},
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    env["QT_QPA_PLATFORM"] = platform && *platform ? platform : "offscreen";

    pid_t pulse = -1;
    std::string sound = "no sound server (pulseaudio not installed): sounds have no device";
    if (const std::string pa = FindOnPath("pulseaudio"); !pa.empty()) {
        const fs::path socket = tmp / "pulse-native";
        {
            std::ofstream cfg(tmp / "default.pa");
            cfg << "load-module module-null-sink sink_name=bench norewinds=1\n"
                << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket.string() << "\n";
        }
        pulse = Spawn({pa, "-n", "-F", (tmp / "default.pa").string(), "--daemonize=no", "--exit-idle-time=-1",
                       "--use-pid-file=no", "--log-level=error"},
                      Environment({{"HOME", tmp.string()}}), log);
        for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fs::exists(socket)) {
            env["PULSE_SERVER"] = "unix:" + socket.string();
            sound = "private pulseaudio with a null sink";
        }
    }
    if (!env.count("PULSE_SERVER")) env["GST_PLUGIN_FEATURE_RANK"] = "fakeaudiosink:MAX";

    Program empty{"empty Qt Widgets program", {EB_EMPTY}, "400,280", {}};
    // "Читать" on the cover: the reading screen and the button's sound.
    Program book{"demo book", {EB_SHELL, "--book", EB_DEMO_BOOK}, "130,430", {}};

    int failures = 0;
    std::vector<double> shownRatios, cpuRatios;
    for (int run = -1; run < runs; ++run) {  // run -1 warms the caches and is not counted
        Sample got[2];
        bool ok[2] = {false, false};
        const bool emptyFirst = run % 2 == 0;
        Program* const order[2] = {emptyFirst ? &empty : &book, emptyFirst ? &book : &empty};
        for (Program* p : order) {
            const std::string out = (tmp / "probe.txt").string();
            fs::remove(out);
            // The probe ends each program without its shutdown: what a normal exit removes (the
            // book's lock, the instance bus) goes here, so that no run starts on a stale lock.
            for (const auto& entry : fs::directory_iterator(runtime)) fs::remove_all(entry.path());
            auto e = env;
            e["EB_PROBE_OUT"] = out;
            e["EB_PROBE_CLICK"] = p->click;
            const std::vector<std::string> childEnv = Environment(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            const long long start = NowNs();
            const pid_t pid = Spawn(p->argv, childEnv, log);
            Sample s;
            if (pid < 0 || !WaitFor(pid, 60, &s.cpuMs) || !ReadSample(out, start, &s)) {
                ++failures;
                std::fprintf(stderr, "%s: run %d gave no figures (see %s)\n", p->name, run, log.c_str());
                continue;
            }
            const int k = p == &book;
            got[k] = s, ok[k] = true;
            if (run >= 0) p->samples.push_back(s);
        }
        if (run >= 0 && ok[0] && ok[1] && got[0].shownMs > 0 && got[0].cpuMs > 0) {
            shownRatios.push_back(got[1].shownMs / got[0].shownMs);
            cpuRatios.push_back(got[1].cpuMs / got[0].cpuMs);
        }
    }
    if (pulse > 0) {
        kill(pulse, SIGTERM);
        waitpid(pulse, nullptr, 0);
    }

    std::printf("start-up and memory, medians of %d runs of alternating order, %d ms before every start (%s, %s)\n",
                runs, gapMs, env["QT_QPA_PLATFORM"].c_str(), sound.c_str());
    std::printf("runtime folder %s\n", runtime.c_str());
    struct Medians {
        double app, shown, cpu, cover, click;
        int coverLibs, clickLibs;
        bool coverGst, clickGst;
    };
    auto medians = [](const Program& p) {
        std::vector<double> z, a, u, b, c;
        for (const Sample& s : p.samples)
            z.push_back(s.appMs), a.push_back(s.shownMs), u.push_back(s.cpuMs), b.push_back(s.coverMiB),
                c.push_back(s.clickMiB);
        Medians m{Median(z), Median(a), Median(u), Median(b), Median(c), 0, 0, false, false};
        if (!p.samples.empty()) {
            const Sample& last = p.samples.back();
            m.coverLibs = last.coverLibs, m.clickLibs = last.clickLibs;
            m.coverGst = last.coverGst, m.clickGst = last.clickGst;
        }
        return m;
    };
    const Medians me = medians(empty), mb = medians(book);
    std::printf("%-26s %9s %11s %9s %12s %14s %10s %10s\n", "", "app (ms)", "shown (ms)", "CPU (ms)", "cover (MiB)",
                "clicked (MiB)", "libs", "gstreamer");
    for (const auto& [name, m] : {std::pair{empty.name, me}, std::pair{book.name, mb}})
        std::printf("%-26s %9.1f %11.1f %9.1f %12.1f %14.1f %4d/%-5d %5s/%-4s\n", name, m.app, m.shown, m.cpu, m.cover,
                    m.click, m.coverLibs, m.clickLibs, m.coverGst ? "yes" : "no", m.clickGst ? "yes" : "no");
    if (!shownRatios.empty() && me.cover > 0 && me.click > 0) {
        std::printf("ratio start-up book / empty (pairs):  %6.2f  (goal at most 1.20)\n", Median(shownRatios));
        std::printf("ratio CPU of a run book / empty:      %6.2f  (start, one click, end)\n", Median(cpuRatios));
        std::printf("ratio memory on the cover / empty:    %6.2f\n", mb.cover / me.cover);
        std::printf("ratio memory after the click / empty: %6.2f  (goal at most 1.50)\n", mb.click / me.click);
    }
    if (runtime != tmp / "runtime") fs::remove_all(runtime);
    if (failures) std::printf("%d runs failed (log: %s)\n", failures, log.c_str());
    else fs::remove_all(tmp);
    return failures ? 1 : 0;
}
