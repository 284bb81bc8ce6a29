// The program itself: started as real processes on the offscreen platform.
#include <QApplication>
#include <QWidget>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture_book.h"
#include "platform/instance_lock.h"
#include "platform/local_instance_bus.h"
#include "store/container_format.h"
#include "skin_book.h"

namespace eb::test {
namespace {

// The title as the lock names it (titles here start with "a").
QString Capitalised(const std::string& t) { return QString::fromStdString("A" + t.substr(1)); }

// Gives each test its own runtime and home folders, so the locks and settings of the started
// programs stay apart from the user's session and from other tests. Processes made by Start are
// kept in procs_ and stopped in TearDown.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("XDG_RUNTIME_DIR", Runtime());
        env_.insert("XDG_CONFIG_HOME", QString::fromStdString((home_.Path() / "config").string()));
        env_.insert("HOME", QString::fromStdString(home_.Path().string()));
    }
    void TearDown() override {
        // Only the processes this test started.
        for (auto& p : procs_) {
            if (p->state() != QProcess::NotRunning) {
                // A copy that already ended is left alone. The others are killed and waited for,
                // so none outlives its test.
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QString Runtime() const { return QString::fromStdString(runtime_.Path().string()); }

    // Returns once the process exists, which is before its window is up; callers that need the
    // window wait for the lock. The check is an EXPECT because an ASSERT can't be used in a
    // function that returns a value.
    QProcess& Start(const testsupport::FixtureBook& book, QStringList extra = {}) {
        procs_.push_back(std::make_unique<QProcess>());
        QProcess& p = *procs_.back();
        p.setProcessEnvironment(env_);
        // Both outputs come through readAll, so a failure message shows what the program wrote to
        // either of them.
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"--book", QString::fromStdString(book.Root().string())};
        args += extra;
        p.start(QStringLiteral(EB_SHELL_EXE), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }

    // A skin book of this title started; true once it holds the title's lock (its window is up).
    bool StartTitled(testsupport::FixtureBook& book, const std::string& title, QProcess** started = nullptr) {
        WriteSkinBook(book, Titled(title));
        QProcess& p = Start(book);
        // Handed out before the wait, so the caller has the process even when the lock never
        // appears.
        if (started) *started = &p;
        // Capitalised puts "A" in place of the first letter, so a title given here must start with
        // "a". With any other letter the wait would look for the wrong lock and run out.
        const bool locked = WaitForLock(Capitalised(title));
        if (!locked) ADD_FAILURE() << p.readAll().toStdString();
        return locked;
    }

    // Waits (bounded) until a running copy holds the lock of the title.
    bool WaitForLock(const QString& title) {
        // Only the existence of the lock file is tested. That is enough because the runtime folder
        // belongs to this test alone, so no earlier run can have left a file there.
        const QString file = SingleInstanceLock::FileNameFor(title, Runtime());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            if (QFileInfo::exists(file)) return true;
            QThread::msleep(20);
        }
        return false;
    }

    testsupport::TempDir runtime_, home_;
    QProcessEnvironment env_;
    // Held by pointer so that the references Start returns stay valid when the vector grows.
    std::vector<std::unique_ptr<QProcess>> procs_;
};

TEST_F(AppTest, SecondCopyOfABookEndsQuietlyWhileAnotherBookRuns) {
    // The time in milliseconds makes the title differ from run to run.
    const std::string title = "app book " + std::to_string(QDateTime::currentMSecsSinceEpoch());
    testsupport::FixtureBook book;
    QProcess* firstCopy = nullptr;
    ASSERT_TRUE(StartTitled(book, title, &firstCopy));
    QProcess& first = *firstCopy;

    // The same book again, while its lock is held: this copy must end by itself with code 0 and
    // leave the first one running.
    QProcess& second = Start(book);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // A different title has a lock of its own, so this copy must stay up beside the first.
    testsupport::FixtureBook other;
    QProcess* third = nullptr;
    ASSERT_TRUE(StartTitled(other, "another " + title, &third));
    EXPECT_EQ(third->state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// What a cover does not use is not loaded with it: archives, sounds and clips bring their
// libraries when first opened.
TEST_F(AppTest, ACoverMapsNoLibraryItDoesNotUse) {
    const std::string title = "a lean book " + std::to_string(QDateTime::currentMSecsSinceEpoch());
    testsupport::FixtureBook book;
    QProcess* p = nullptr;
    ASSERT_TRUE(StartTitled(book, title, &p));
    // On Linux this lists every file mapped into the process. It is read after the lock appeared,
    // so it shows what opening the cover brought in.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Without this check an empty or foreign map would pass all the negative checks below.
    ASSERT_TRUE(mapped.contains("libQt6Widgets")) << "the map of the program itself";
    for (const char* lib : {"libarchive.so", "libQt6Multimedia", "libgstreamer", "libpulse"})
        EXPECT_FALSE(mapped.contains(lib)) << lib;
}

// Runs the program to its end with the arguments and an environment; output and code.
struct RRun {
    // Stays -1 when the program did not start, ran out of time or crashed, so no expected exit
    // code can match by accident.
    int code = -1;
    QString out, err;
};
// Standard output and standard error stay separate here, unlike in Start, because the tests check
// which of the two a message goes to. After 30 seconds the program is killed and the result comes
// back with code -1 and empty texts.
RRun RunToEnd(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EB_SHELL_EXE), args);
    RRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_F(AppTest, HelpAndVersionAnswerWithoutADisplay) {
    QProcessEnvironment bare = env_;
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) bare.remove(v);
    const RRun help = RunToEnd({"--help"}, bare);
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("usage: ebook-shell [--book <folder>]")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("/t")) << help.out.toStdString();
    const RRun version = RunToEnd({"--version"}, bare);
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith("ebook-shell ")) << version.out.toStdString();
    // A book without a display: one line and a code, not Qt's abort.
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled("no display " + std::to_string(QDateTime::currentMSecsSinceEpoch())));
    const RRun none = RunToEnd({"--book", QString::fromStdString(book.Root().string())}, bare);
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err.count('\n'), 1) << none.err.toStdString();
    EXPECT_TRUE(none.err.startsWith(QString::fromUtf8("ebook-shell: нет экрана, на котором открыть окно книги")))
        << none.err.toStdString();
}

// A mistyped option is refused with the usage line before anything else (no window, no display
// asked for); every form the copies and the reader use goes on to the book, which here stops at the
// missing display.
TEST_F(AppTest, UnknownOptionsAreRefusedWithTheUsageLine) {
    QProcessEnvironment bare = env_;
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) bare.remove(v);
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled("options " + std::to_string(QDateTime::currentMSecsSinceEpoch())));
    book.Write("run/pics/earth.bmp", BmpBytes(SolidImage(20, 10, Qt::blue)));
    book.Write("run/-dash.bmp", BmpBytes(SolidImage(20, 10, Qt::blue)));
    const QString root = QString::fromStdString(book.Root().string());
    const QString program = QString::fromStdString(book.ProgramFolder().string());
    const QString picture = QString::fromStdString((book.ProgramFolder() / "pics" / "earth.bmp").string());
    const QString dashed = QString::fromStdString((book.ProgramFolder() / "-dash.bmp").string());
    struct Case {
        const char* name;
        QStringList args;
        const char* says;  // nullptr: accepted
    } cases[] = {
        {"unknown long option", {"--frobnicate"}, "unknown option --frobnicate"},
        {"unknown option after the book", {"--book", root, "--frobnicate"}, "unknown option --frobnicate"},
        {"unknown short option", {"-x", picture}, "unknown option -x"},
        {"book without a folder", {"--book"}, "--book needs"},
        {"empty book folder", {"--book="}, "--book needs"},
        {"the book", {"--book", root}, nullptr},
        {"the book in one argument", {"--book=" + program, "--verbose"}, nullptr},
        {"a book folder alone", {root}, nullptr},
        {"a picture window", {"--book", root, picture}, nullptr},
        {"a picture whose name begins with a dash", {"--book", root, dashed}, nullptr},
        {"a help window", {"--book", root, picture, "/h"}, nullptr},
        {"a thesaurus window", {"--book", root, "d:\\run\\page.htm", "/t"}, nullptr},
        {"a joined help command line", {"--book", root, picture + " /h"}, nullptr},
        {"a Qt option", {"-platform", "xcb", "--book", root}, nullptr},
    };
    for (const Case& c : cases) {
        const RRun r = RunToEnd(c.args, bare);
        if (c.says) {
            EXPECT_EQ(r.code, 2) << c.name;
            EXPECT_TRUE(r.err.startsWith("ebook-shell: " + QString::fromUtf8(c.says))) << c.name << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("\nusage: ebook-shell [--book <folder>]")) << c.name << ": " << r.err.toStdString();
            EXPECT_EQ(r.out, QString()) << c.name;
        } else {
            EXPECT_EQ(r.code, 2) << c.name;
            EXPECT_TRUE(r.err.contains(QString::fromUtf8("нет экрана"))) << c.name << ": " << r.err.toStdString();
            EXPECT_FALSE(r.err.contains("usage")) << c.name << ": " << r.err.toStdString();
        }
    }
}

TEST_F(AppTest, ABookThatCannotOpenEndsWithItsReason) {
    testsupport::FixtureBook empty;
    testsupport::FixtureBook garbage;
    garbage.Write("run/interface.dat", "not a container at all");
    // A header that claims a directory of two gigabytes.
    testsupport::FixtureBook bomb;
    auto le = [](std::uint32_t v) {
        std::string b;
        for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
        return b;
    };
    bomb.Write("run/interface.dat", le(0x7FFFFFF0u ^ container::kMaskA) + le(16 ^ container::kMaskB) + std::string(16, '\x77'));
    testsupport::FixtureBook fifo;
    std::filesystem::create_directories(fifo.ProgramFolder());
    ASSERT_EQ(mkfifo((fifo.ProgramFolder() / "interface.dat").c_str(), 0600), 0);
    testsupport::FixtureBook noScreen{{"run/Struct.txt", "title=no screens\r\n"}};
    // Past the read cap (sparse: it takes no room on the disk).
    testsupport::FixtureBook huge{{"run/Struct.txt", "title=huge\r\n"}};
    std::filesystem::resize_file(huge.ProgramFolder() / "Struct.txt", (std::uintmax_t(256) << 20) + 1);
    struct Case {
        std::string name;
        std::filesystem::path folder;
        const char* says;
    } cases[] = {
        {"missing folder", empty.Root() / "nowhere", "не найдена"},
        {"no description", empty.Root(), "Struct.txt"},
        {"damaged container", garbage.Root(), "повреждён или не читается (это не файл книги, или он испорчен)."},
        {"FIFO in the container's place", fifo.Root(), "повреждён или не читается (на его месте не файл)."},
        {"no screen", noScreen.Root(), "экрана"},
        {"Struct.txt over the read cap", huge.Root(), "Struct.txt слишком велико"},
        {"directory bomb", bomb.Root(), "повреждён или не читается (его оглавление испорчено или слишком велико)."},
    };
    for (const Case& c : cases) {
        const RRun r = RunToEnd({"--book", QString::fromStdString(c.folder.string())}, env_);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.name << ": " << r.err.toStdString();
    }
    // A help or picture window of a book whose container or description cannot be read says why
    // as well (without a description at all it opens untitled).
    for (const Case& c : {cases[2], cases[3], cases[5]}) {
        for (const QStringList& window : {QStringList{"help.htm", "/h"}, QStringList{"picture.bmp"}}) {
            const RRun r = RunToEnd(QStringList{"--book", QString::fromStdString(c.folder.string())} + window, env_);
            EXPECT_EQ(r.code, 1) << c.name << " " << window.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.name << ": " << r.err.toStdString();
        }
    }
    // So does the thesaurus window of a damaged book (it reads no Struct.txt).
    for (const Case& c : {cases[2], cases[3]}) {
        const RRun r = RunToEnd({"--book", QString::fromStdString(c.folder.string()), "d:\\run\\page.htm", "/t"}, env_);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.name << ": " << r.err.toStdString();
    }
}

TEST_F(AppTest, ANormalRunPrintsNothing) {
    const std::string title = "quiet book " + std::to_string(QDateTime::currentMSecsSinceEpoch());
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled(title));
    QProcessEnvironment env = env_;
    env.remove("XDG_RUNTIME_DIR");  // Qt would complain about it on the terminal
    env.remove("XDG_CACHE_HOME");
    const std::filesystem::path tmp = home_.Path() / "tmp";
    env.insert("TMPDIR", QString::fromStdString(tmp.string()));
    // Another local user made the name under the shared temporary folder first: no matter.
    const std::filesystem::path taken = tmp / ("ebook-shell-" + std::to_string(geteuid()));
    std::filesystem::create_directories(taken);
    if (geteuid() == 0) ASSERT_EQ(chown(taken.c_str(), 4242, 4242), 0);
    else ASSERT_EQ(chmod(taken.c_str(), 0777), 0);
    procs_.push_back(std::make_unique<QProcess>());
    QProcess& p = *procs_.back();
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EB_SHELL_EXE), {"--book", QString::fromStdString(book.Root().string())});
    ASSERT_TRUE(p.waitForStarted(10000));
    EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
    p.terminate();
    p.waitForFinished(10000);
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    // The private runtime folder it made in place of the missing one, below the user's own cache
    // folder, is open to no one else.
    QStringList made;
    for (const auto& e : std::filesystem::directory_iterator(home_.Path() / ".cache" / "ebook-shell")) {
        made << QString::fromStdString(e.path().filename().string());
        struct stat st {};
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
    ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
    EXPECT_TRUE(made[0].startsWith("run-")) << made[0].toStdString();
}

// A display of our own (Xvfb) for what only a reader at a real screen would see; empty when the
// server cannot start.
class TPrivateDisplay {
public:
    TPrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", QString::number(fds[1]), "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        server_.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
        server_.start();
        ::close(fds[1]);
        if (!server_.waitForStarted(10000)) {
            ::close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        char buffer[16] = {};
        std::size_t got = 0;
        while (got < sizeof buffer - 1) {
            const ssize_t n = ::read(fds[0], buffer + got, 1);
            if (n <= 0 || buffer[got] == '\n') break;
            ++got;
        }
        ::close(fds[0]);
        buffer[got] = 0;
        if (got > 0) name_ = QStringLiteral(":") + QString::fromLatin1(buffer).trimmed();
    }
    ~TPrivateDisplay() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }
    const QString& Name() const { return name_; }
    // Windows whose title holds the text (xdotool's answer), waiting up to ms for one.
    QStringList WindowsNamed(const QString& text, int ms) const {
        QElapsedTimer t;
        t.start();
        do {
            QProcess search;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", name_);
            search.setProcessEnvironment(env);
            search.start(QStringLiteral("xdotool"), {"search", "--name", text});
            search.waitForFinished(10000);
            const QStringList ids = QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            if (!ids.isEmpty()) return ids;
            QThread::msleep(100);
        } while (t.elapsed() < ms);
        return {};
    }

private:
    QProcess server_;
    QString name_;
};

TEST_F(AppTest, ARefusedRuntimeFolderIsShownInAMessageBox) {
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled("a refused book " + std::to_string(QDateTime::currentMSecsSinceEpoch())));
    // Where the folder would go, a file stands: the book cannot have a private folder.
    const std::filesystem::path cache = home_.Path() / "cache";
    testsupport::WriteNativeFile(cache / "ebook-shell", "not a folder");
    QProcessEnvironment env = env_;
    env.remove("XDG_RUNTIME_DIR");
    env.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));

    // Without a display a tool or a script gets the line on stderr and the code.
    const RRun quiet = RunToEnd({"--book", QString::fromStdString(book.Root().string())}, env);
    EXPECT_EQ(quiet.code, 2);
    EXPECT_TRUE(quiet.err.contains("no private runtime folder")) << quiet.err.toStdString();

    const TPrivateDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb did not start";
    env.insert("DISPLAY", display.Name());
    env.insert("QT_QPA_PLATFORM", "xcb");
    // libxkbcommon-x11 hands strndup a bound past its unterminated buffers: strict string checks
    // would stop the program inside the X connection's set-up, which is not ours to mend.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS").replace("strict_string_checks=1", "strict_string_checks=0"));
    procs_.push_back(std::make_unique<QProcess>());
    QProcess& p = *procs_.back();
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EB_SHELL_EXE), {"--book", QString::fromStdString(book.Root().string())});
    ASSERT_TRUE(p.waitForStarted(10000));
    const QStringList boxes = display.WindowsNamed(QString::fromUtf8("Книга не открывается"), 30000);
    ASSERT_FALSE(boxes.isEmpty()) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.state(), QProcess::Running) << "the box waits for the reader";
    // The reader closes the box; the program ends with its code.
    QProcess key;
    QProcessEnvironment keyEnv = QProcessEnvironment::systemEnvironment();
    keyEnv.insert("DISPLAY", display.Name());
    key.setProcessEnvironment(keyEnv);
    key.start(QStringLiteral("xdotool"), {"windowfocus", "--sync", boxes.front(), "key", "Return"});
    key.waitForFinished(10000);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2) << p.readAllStandardError().toStdString();
}

// Waits (bounded) for a condition while this process serves its own bus.
template <typename F>
bool WaitFor(F&& ready, int ms = 20000) {
    // Replies to this process arrive through its own event loop, so a plain sleep would never see
    // them. Each round handles events and then pauses for 20 ms.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (ready()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    // One last look, for a condition that came true during the final round.
    return ready();
}

// Copies that cannot have their endpoints say so; the book runs on.
TEST_F(AppTest, ABusThatCannotStartIsSaid) {
    const std::string title = "a lonely book " + std::to_string(QDateTime::currentMSecsSinceEpoch());
    testsupport::FixtureBook book;
    // A file where the endpoints' folder goes.
    testsupport::WriteNativeFile(runtime_.Path() / "quillstone-bus", "not a folder");
    QProcess* p = nullptr;
    ASSERT_TRUE(StartTitled(book, title, &p));
    ASSERT_TRUE(WaitFor([&] { return p->bytesAvailable() > 0 || p->state() != QProcess::Running; }));
    EXPECT_EQ(p->state(), QProcess::Running);
    const QString said = QString::fromLocal8Bit(p->readAll());
    EXPECT_TRUE(said.startsWith("ebook-shell: no endpoint for the program's copies in " + Runtime() + "/quillstone-bus"))
        << said.toStdString();
}

TEST_F(AppTest, CopiesTheBookStartedEndWhenItIsKilled) {
    const std::string title = "a killed book " + std::to_string(QDateTime::currentMSecsSinceEpoch());
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled(title));
    book.Write("run/pics/scheme.bmp", BmpBytes(SolidImage(60, 40, Qt::blue)));
    book.Write("run/help/topic.htm", "<p>help</p>");
    QProcess& first = Start(book);
    ASSERT_TRUE(WaitForLock(Capitalised(title))) << first.readAll().toStdString();
    // The environment the book's copy hands to the copies it starts.
    const QProcessEnvironment outer = env_;
    env_.insert("EB_BOOK_COPY", QString::number(first.processId()));
    QProcess& picture = Start(book, {QString::fromStdString((book.ProgramFolder() / "pics" / "scheme.bmp").string())});
    QProcess& help = Start(book, {QString::fromStdString((book.ProgramFolder() / "help" / "topic.htm").string()), "/h"});
    // A copy the reader started by hand is nobody's.
    env_ = outer;
    QProcess& own = Start(book, {QString::fromStdString((book.ProgramFolder() / "help" / "topic.htm").string()), "/h"});

    LocalInstanceBus bus(Runtime() + QStringLiteral("/quillstone-bus"));
    ASSERT_TRUE(bus.Start());
    ASSERT_TRUE(WaitFor([&] { return bus.FindWindowByCaption(QStringLiteral("Увеличенная картинка")).has_value(); }))
        << picture.readAll().toStdString();
    ASSERT_TRUE(WaitFor([&] { return bus.FindAllWindowsByCaption(QStringLiteral("Помощь")).size() == 2; }))
        << help.readAll().toStdString();

    // The book dies without its closing sequence.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(picture.waitForFinished(20000)) << "the picture window stayed";
    EXPECT_TRUE(help.waitForFinished(20000)) << "the help window stayed";
    EXPECT_EQ(picture.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(own.state(), QProcess::Running);
}

TEST_F(AppTest, APictureCopyCarriesItsOwnCaptionAnswersQueriesAndClosesWithTheBook) {
    const std::string title = "a picture book " + std::to_string(QDateTime::currentMSecsSinceEpoch());
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled(title));
    book.Write("run/pics/scheme.bmp", BmpBytes(SolidImage(60, 40, Qt::blue)));
    const QString picture = QString::fromStdString((book.ProgramFolder() / "pics" / "scheme.bmp").string());
    QProcess& first = Start(book);
    // The book must hold its lock before the copy with the picture starts; otherwise it would be
    // open which of the two came first.
    ASSERT_TRUE(WaitForLock(Capitalised(title))) << first.readAll().toStdString();
    QProcess& copy = Start(book, {picture});

    // The bus lies in the runtime folder given to both copies, so this process can find their
    // windows.
    LocalInstanceBus bus(Runtime() + QStringLiteral("/quillstone-bus"));
    ASSERT_TRUE(bus.Start());
    std::optional<WindowHandle> pictureWindow;
    ASSERT_TRUE(WaitFor([&] { return (pictureWindow = bus.FindWindowByCaption(QStringLiteral("Увеличенная картинка"))).has_value(); }))
        << copy.readAll().toStdString();
    std::vector<WindowHandle> books;
    ASSERT_TRUE(WaitFor([&] { return !(books = bus.FindAllWindowsByCaption(Capitalised(title))).empty(); }));
    // "exit" and the closing sequence look for the book by its title: only the book's window has it.
    ASSERT_EQ(books.size(), 1u);
    EXPECT_NE(books[0].endpoint, pictureWindow->endpoint);

    QWidget asker;
    std::vector<qint64> answers;
    InstanceHandlers h;
    // Runs inside WaitFor while events are handled. Messages with other codes are ignored, so only
    // picture replies are counted.
    h.user = [&](quint32 code, qint64 param, const WindowHandle&) {
        if (code == kMsgPictureReply) answers.push_back(param);
    };
    const WindowHandle self = bus.RegisterWindow(&asker, h);
    InstanceRecord query;
    query.kind = InstanceRecord::kPictureQuery;
    // Only the case of the file name changes, so the second query names a different file on a
    // case-sensitive disk.
    QString differentCase = picture;
    differentCase.replace(QStringLiteral("scheme.bmp"), QStringLiteral("Scheme.bmp"));
    for (const QString& text : {picture, differentCase}) {
        query.text[0] = text.toStdString();
        EXPECT_TRUE(bus.SendRecord(*pictureWindow, self, query));
    }
    ASSERT_TRUE(WaitFor([&] { return answers.size() >= 2; }, 10000));
    // Order matters: 1 answers the exact path sent first, 0 the path in another case.
    EXPECT_EQ(answers, (std::vector<qint64>{1, 0}));

    // Closing the book closes the picture window, and both copies end.
    // A close request while the book's window still opens is refused: asked again until it ends.
    QElapsedTimer asked;
    EXPECT_TRUE(WaitFor([&] {
        if (first.state() == QProcess::NotRunning) return true;
        // The timer is not valid before the first round, so the first request goes out at once and
        // later ones at least half a second apart.
        if (!asked.isValid() || asked.elapsed() > 500) {
            bus.SendClose(books[0]);
            asked.start();
        }
        return false;
    }, 60000)) << first.readAll().toStdString();
    // No request is sent to the picture window. It has to close because the book did, and with
    // code 0.
    EXPECT_TRUE(WaitFor([&] { return copy.state() == QProcess::NotRunning; })) << copy.readAll().toStdString();
    EXPECT_EQ(copy.exitCode(), 0);
}

}  // namespace
}  // namespace eb::test

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // a window of its own receives the other copies' replies
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
