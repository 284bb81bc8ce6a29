// The heavy pages of tests/support/heavy_pages.h rendered as `bookpack render` and the pane render
// them (frame sets through the frame viewer), each in a child process of its own so that its peak
// resident size is its own. A child past the time or address-space limit is stopped and reported.
//   bench_bounds [seconds=60] [limit-MiB=4096] [name-filter]
#include <QApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../html/bench_pages.h"
#include "heavy_pages.h"
#include "html/frameviewer.h"
#include "html/htmlengine.h"
#include "html/htmlrender.h"

namespace {

using Files = std::map<std::string, std::string>;

// The page is held as a function, not as text, so the parent keeps only names and builders. Each
// child builds its own page after the fork, and no other case's page is inherited into its
// resident size.
struct Case {
    const char* name;
    std::function<Files()> files;  // "d:\page.htm" is the one rendered
};

// Each case has to supply this key, since RunChild fetches it with at(), which throws when it is
// absent.
const char* const kTop = "d:\\page.htm";

// The names are matched by substring, so one filter may pick several cases: "tables-10000" runs
// tables-100000 as well. TextPage is qualified wherever it is used, because both the global
// namespace and eb::test have one.
std::vector<Case> Cases() {
    using namespace eb::test;
    return {
        {"descendant-22", [] { return Files{{kTop, DescendantRulePage(22)}}; }},
        {"descendant-26", [] { return Files{{kTop, DescendantRulePage(26)}}; }},
        {"descendant-30", [] { return Files{{kTop, DescendantRulePage(30)}}; }},
        {"descendant-40", [] { return Files{{kTop, DescendantRulePage(40)}}; }},
        {"descendant-20000", [] { return Files{{kTop, DescendantRulePage(20000)}}; }},
        {"tables-5000", [] { return Files{{kTop, NestedTablesPage(5000)}}; }},
        {"tables-10000", [] { return Files{{kTop, NestedTablesPage(10000)}}; }},
        {"tables-100000", [] { return Files{{kTop, NestedTablesPage(100000)}}; }},
        {"br-20000", [] { return Files{{kTop, BreaksPage(20000)}}; }},
        {"br-100000", [] { return Files{{kTop, BreaksPage(100000)}}; }},
        {"attributes-200000", [] { return Files{{kTop, AttributesPage(200000)}}; }},
        {"text-31MiB", [] { return Files{{kTop, eb::test::TextPage(31u << 20)}}; }},
        {"paragraphs-999000", [] { return Files{{kTop, ParagraphsPage(999000)}}; }},
        {"formatting-140x10000", [] { return Files{{kTop, FormattingPage(140, 10000)}}; }},
        {"selectors-20000x2000",
         [] {
             // No element has a class, so none of the 20,000 rules applies, yet each ends in a "p"
             // that fits all 2,000 paragraphs: up to 40 million pairs to turn down.
             std::string css;
             for (int i = 0; i < 20000; ++i) css += ".c" + std::to_string(i) + " p {color:red}\n";
             std::string body;
             for (int i = 0; i < 2000; ++i) body += "<p id=p" + std::to_string(i) + ">x</p>";
             return Files{{kTop, "<html><head><style>" + css + "</style></head><body>" + body + "</body></html>"}};
         }},
        // A page of one's own (a fuzzer's finding): bench_bounds 60 4096 file, with BOUNDS_FILE set.
        {"file",
         [] {
             // With BOUNDS_FILE unset the stream does not open and the page is an empty string.
             std::ifstream in(qEnvironmentVariable("BOUNDS_FILE").toStdString(), std::ios::binary);
             return Files{{kTop, std::string(std::istreambuf_iterator<char>(in), {})}};
         }},
        // Ordinary pages, for the figures of work a real page takes.
        {"ordinary-text-512KB", [] { return Files{{kTop, ::TextPage(512 * 1024)}}; }},
        {"ordinary-table-512KB", [] { return Files{{kTop, ::TablePage(512 * 1024)}}; }},
        {"ordinary-text-5MB", [] { return Files{{kTop, ::TextPage(5 << 20)}}; }},
        {"ordinary-table-5MB", [] { return Files{{kTop, LongTablePage(5 << 20)}}; }},
        {"dictionary-dl-2MB", [] { return Files{{kTop, DictionaryPage(2 << 20, true)}}; }},
        {"dictionary-p-2MB", [] { return Files{{kTop, DictionaryPage(2 << 20, false)}}; }},
        {"paragraphs-100000", [] { return Files{{kTop, ParagraphsPage(100000)}}; }},
        {"frames-16x4MB", [] { return Files{{kTop, FramesPage(16, "text.htm")}, {"d:\\text.htm", eb::test::TextPage(4u << 20)}}; }},
        {"frames-64x64x64", [] { return Files{{kTop, NestedFramesPage(64, 3, "small.htm")}, {"d:\\small.htm", "<p>small</p>"}}; }},
    };
}

// The kernel's high-water mark of resident memory. atol starts after the six characters of
// "VmHWM:", skips the blanks and stops before the unit. The result is -1 when there is no such
// line.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Never returns: the one line of results goes to `out` and the process ends here, so the child
// does not run on into the parent's loop.
void RunChild(const Case& c, int out) {
    int argc = 1;
    char name[] = "bench_bounds";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const Files files = c.files();
    eb::html::TContentSource source;
    source.exists = [&files](const std::string& p) { return files.count(p) > 0; };
    source.read = [&files](const std::string& p) { return files.at(p); };
    // The document alone first (built and laid out, as the pane holds it), then the whole render
    // with its picture of up to kMaxRenderHeight rows.
    const long docBefore = PeakKiB();
    // Stays -1 for a frame set, which integer division by 1024 prints as 0 MiB.
    long docKiB = -1;
    bool refused = false;
    if (!eb::html::ParseFrameSet(files.at(kTop))) {
        eb::html::THtmlDocument doc(eb::html::PaneDefaults(), source);
        doc.Load(files.at(kTop), kTop);
        doc.Render(800);
        // Read while the document is still alive. It is the growth of the peak, so temporary
        // memory of loading and layout counts too.
        docKiB = PeakKiB() - docBefore;
        refused = doc.Refused();
    }
    // The document is gone by now, but its freed heap may still be resident. It is handed back
    // first, because the next line restarts the high-water mark from the current resident size.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = PeakKiB();
    // Both counters run on from the document pass above, so only their differences are reported.
    const unsigned long match0 = eb::html::MatchWork(), layout0 = eb::html::LayoutWork();
    const auto t0 = std::chrono::steady_clock::now();
    const QImage img = eb::html::RenderPage(kTop, 800, eb::html::PaneDefaults(), source, 600);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // What the bounds reckon the top page takes, beside what it took.
    const eb::html::TPageCost cost = eb::html::CountPage(files.at(kTop));
    char line[400];
    std::snprintf(line, sizeof line,
                  "%8.2f s  peak %6ld MiB (%ld before)  document %5ld MiB%s  reckoned %5zu MiB (%zu elements, %zu words and blanks)  %dx%d  "
                  "%lu selector steps  %lu layout steps",
                  s, PeakKiB() / 1024, before / 1024, docKiB / 1024, refused ? " refused" : "", cost.Memory() >> 20, cost.tags,
                  cost.texts, img.width(), img.height(), eb::html::MatchWork() - match0, eb::html::LayoutWork() - layout0);
    (void)!write(out, line, std::strlen(line));
    // _exit skips destructors and exit handlers and does not empty the stdio buffers, hence the
    // flush first.
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text that is not a number gives 0, and alarm(0) sets no time limit at all.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const long limitMiB = argc > 2 ? std::atol(argv[2]) : 4096;
    const std::string filter = argc > 3 ? argv[3] : "";
    for (const Case& c : Cases()) {
        if (!filter.empty() && std::string(c.name).find(filter) == std::string::npos) continue;
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Set after the fork, so it binds the child alone. It limits mapped address space, not
            // resident memory: 4096 becomes 4,294,967,296 bytes.
            rlimit as{static_cast<rlim_t>(limitMiB) << 20, static_cast<rlim_t>(limitMiB) << 20};
            setrlimit(RLIMIT_AS, &as);
            // Real time, counting the building of the page; the default action of SIGALRM ends the
            // child.
            alarm(static_cast<unsigned>(seconds));
            RunChild(c, fds[1]);
        }
        // The parent's copy of the write end must go before the loop below, or read would never
        // see the end of the pipe.
        close(fds[1]);
        std::string report;
        char buf[256];
        // Runs until the child ends, however it ends. A line of 300 characters arrives in at least
        // two reads, and buf is not terminated, hence the explicit length.
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The child writes only once its render is done, so an empty report means it ended
        // earlier.
        if (report.empty()) {
            const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            std::snprintf(buf, sizeof buf, "stopped after %.1f s: %s", s,
                          sig == SIGALRM ? "over the time limit" : sig ? strsignal(sig) : "no report");
            report = buf;
        }
        std::printf("%-20s %s\n", c.name, report.c_str());
        // Must come before the next fork: a child inherits unwritten output, and its own
        // fflush(nullptr) would print these rows again.
        std::fflush(stdout);
    }
    return 0;
}
