// The private folders for locks, endpoints and written-out media: never a name under the shared
// temporary folder that another user could make first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture_book.h"
#include "platform/runtime_folder.h"

namespace eb {
namespace {

namespace fs = std::filesystem;

// Sets variables for one test and puts the old values back.
class ScopedEnv {
public:
    void Set(const char* name, const QByteArray& value) {
        // The old value has to be read before it is overwritten.
        Keep(name);
        qputenv(name, value);
    }
    void Unset(const char* name) {
        Keep(name);
        qunsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value, had] : old_) had ? qputenv(name, value) : qunsetenv(name);
    }

private:
    void Keep(const char* name) { old_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)}); }
    struct Old {
        const char* name;
        QByteArray value;
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so this
        // flag tells the two apart.
        bool had;
    };
    std::vector<Old> old_;
};

// Permission bits without the file type. lstat looks at a link itself, not at its target, and a
// path that cannot be read gives 0, which fails a comparison with 0700.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Set("TMPDIR", QFile::encodeName(Path("tmp")));
        // Only named here, not created: the code under test has to make the cache folder itself
        // when it is missing.
        env_.Set("XDG_CACHE_HOME", QFile::encodeName(Path("cache")));
        QDir().mkpath(Path("tmp"));
    }
    QString Path(const char* rel) const { return QString::fromStdString((dir_.Path() / rel).string()); }
    // What another local user leaves under the shared temporary folder before the book starts.
    void PlantForeignTempFolder() {
        const QString taken = QDir(Path("tmp")).filePath(QStringLiteral("ebook-shell-%1").arg(geteuid()));
        ASSERT_TRUE(QDir().mkpath(taken));
        if (geteuid() == 0) ASSERT_EQ(chown(QFile::encodeName(taken).constData(), 4242, 4242), 0);
        else ASSERT_EQ(chmod(QFile::encodeName(taken).constData(), 0777), 0);  // not ours to trust either
    }

    testsupport::TempDir dir_;
    // Declared after dir_ and so destroyed first: TMPDIR and XDG_CACHE_HOME stop naming the test's
    // folders while dir_ still exists.
    ScopedEnv env_;
};

TEST_F(RuntimeFolderTest, WithoutAPrivateRuntimeDirTheCacheFolderServesAndANameUnderTmpCannotBlockIt) {
    PlantForeignTempFolder();
    const QString shared = Path("shared");
    QDir().mkpath(shared);
    chmod(QFile::encodeName(shared).constData(), 0755);
    // The empty entry stands for an unset variable. The first pass finds no folder in the cache;
    // the later ones find the one already made and must accept it again.
    for (const QByteArray& xdg : {QByteArray(), QFile::encodeName(Path("tmp")), QFile::encodeName(shared)}) {
        SCOPED_TRACE(xdg.toStdString());
        if (xdg.isEmpty()) env_.Unset("XDG_RUNTIME_DIR");
        else env_.Set("XDG_RUNTIME_DIR", xdg);
        QString error;
        const QString folder = PrivateRuntimeFolder(&error);
        ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
        EXPECT_TRUE(folder.startsWith(Path("cache") + "/ebook-shell/run-")) << folder.toStdString();
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(ModeOf(Path("cache/ebook-shell")), 0700u);
    }
    // A private runtime folder of the session is taken as it is.
    const QString session = Path("session");
    QDir().mkpath(session);
    // mkpath leaves the mode to the umask, so it is set outright; 0700 is what sets this folder
    // apart from the 0755 one refused above.
    chmod(QFile::encodeName(session).constData(), 0700);
    env_.Set("XDG_RUNTIME_DIR", QFile::encodeName(session));
    EXPECT_EQ(PrivateRuntimeFolder(), session);
    // The folder for written-out media falls back the same way.
    QString error;
    // XDG_RUNTIME_DIR still names the private session folder here, yet written-out media goes
    // under the cache.
    const QString temp = PrivateTempFolder(&error);
    EXPECT_TRUE(temp.startsWith(Path("cache") + "/ebook-shell/tmp-")) << temp.toStdString() << error.toStdString();
    EXPECT_EQ(ModeOf(temp), 0700u);
}

TEST_F(RuntimeFolderTest, SomethingElseInTheCacheFolderIsRefusedWithItsReason) {
    env_.Unset("XDG_RUNTIME_DIR");
    const QString own = Path("cache/ebook-shell");
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* reason;
        bool asRoot = false;  // needs the right to give a folder away
    } cases[] = {
        {"a file", [&] { testsupport::WriteNativeFile(own.toStdString(), "x"); }, "not a folder"},
        {"a link to a folder", [&] {
             QDir().mkpath(Path("elsewhere"));
             // The target is private and our own, so being a link is the only ground for refusal.
             chmod(QFile::encodeName(Path("elsewhere")).constData(), 0700);
             fs::create_directory_symlink(Path("elsewhere").toStdString(), own.toStdString());
         }, "not a folder"},
        {"a folder open to others", [&] {
             QDir().mkpath(own);
             chmod(QFile::encodeName(own).constData(), 0777);
         }, "open to other users"},
        {"a folder of another user", [&] {
             QDir().mkpath(own);
             // With the mode already private, the owner is all that is wrong, and the reason must
             // say so.
             chmod(QFile::encodeName(own).constData(), 0700);
             ASSERT_EQ(chown(QFile::encodeName(own).constData(), 4242, 4242), 0);
         }, "owned by another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRoot && geteuid() != 0) continue;
        // Each case plants its own thing at the same path, so the previous one has to go first.
        // Removing a link leaves its target in place. Only the parent is made again, since the
        // file and the link need a free name inside an existing folder.
        fs::remove_all(Path("cache").toStdString());
        QDir().mkpath(Path("cache"));
        c.plant();
        QString error;
        // A refusal is an empty path, with no fallback to another place, and the message names
        // both the folder and the reason.
        EXPECT_EQ(PrivateRuntimeFolder(&error), QString());
        EXPECT_TRUE(error.contains(own)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
}

}  // namespace
}  // namespace eb
