/*
 * Tests how QtSystemShell starts programs, hands links and files to their handlers and changes the
 * current folder, and what its fake records. The launch tests start the helper program named by
 * EB_PEER, telling it "args" and an output file; it writes its remaining arguments there, one per
 * line, and the test polls that file until enough lines have come. The self arguments, the URL
 * handlers and the current folder belong to the whole process, so they are put back after use.
 */
#include "platform/fake/fake_shell.h"
#include "platform/system_shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace eb {
namespace {

// QDesktopServices calls its handler by slot name, which needs a QObject with a slot. As the class
// lives in a .cpp file, the moc output is included at the end.
class UrlSink : public QObject {
  Q_OBJECT
public:
  QList<QUrl> urls;
public slots:
  void Handle(const QUrl& url) { urls.append(url); }
};

class ShellTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override {
    SetSelfArguments({});
    SetSelfExecutable({});
  }
  QStringList ReadLines(const QString& path) {
    QFile f(path);
    // While the helper has not yet made the file, this gives no lines and the polling simply goes
    // on.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // A closing newline leaves an empty last piece: "a\nb\n" splits into three, of which two are
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  QTemporaryDir dir_;
  QtSystemShell shell_;
};

TEST_F(ShellTest, ProgramsGetTheirArgumentsVerbatimWithoutAShell) {
  const QString out = dir_.filePath(QStringLiteral("args.txt"));
  const QString marker = dir_.filePath(QStringLiteral("marker"));
  // Backslashes, spaces, quotes, a command separator, a command substitution and Cyrillic: a shell
  // would split, strip or run some of these.
  const QStringList tricky = {QStringLiteral("d:\\run\\pic one.bmp"), QStringLiteral("/h"),
                              QStringLiteral("\"quoted\" 'single'"),
                              QStringLiteral("; touch ") + marker, QStringLiteral("$(touch ") + marker + u')',
                              QStringLiteral("Картинка")};
  ASSERT_TRUE(shell_.StartProgram(QStringLiteral(EB_PEER), QStringList{QStringLiteral("args"), out} + tricky,
                                  dir_.path()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ReadLines(out).size() == tricky.size(); }, 10000));
  EXPECT_EQ(ReadLines(out), tricky);
  // The marker would exist if either embedded touch command had been carried out.
  EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(ShellTest, CopiesOfOurselvesGetTheSelfArgumentsFirst) {
  const QString out = dir_.filePath(QStringLiteral("self.txt"));
  SetSelfExecutable(QStringLiteral(EB_PEER));
  // The helper uses up the first two entries itself, so the output starts with --book, followed by
  // the arguments given to StartSelf.
  SetSelfArguments({QStringLiteral("args"), out, QStringLiteral("--book"), QStringLiteral("/media/book")});
  ASSERT_TRUE(shell_.StartSelf({QStringLiteral("page.htm#a"), QStringLiteral("/t")}));
  const QStringList expected = {QStringLiteral("--book"), QStringLiteral("/media/book"),
                                QStringLiteral("page.htm#a"), QStringLiteral("/t")};
  ASSERT_TRUE(QTest::qWaitFor([&] { return ReadLines(out).size() == expected.size(); }, 10000));
  EXPECT_EQ(ReadLines(out), expected);
}

TEST_F(ShellTest, AProgramThatCannotStartReportsFailure) {
  EXPECT_FALSE(shell_.StartProgram(dir_.filePath(QStringLiteral("no-such-program")), {}));
  EXPECT_FALSE(shell_.StartProgram(QString(), {}));
}

TEST_F(ShellTest, LinksAndFilesGoToTheirHandlers) {
  UrlSink sink;
  // With the sink registered for both schemes, no mail program or viewer is opened on the machine
  // running the test.
  QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &sink, "Handle");
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "Handle");
  const QString page = dir_.filePath(QStringLiteral("doc one.pdf"));
  // Opening for writing creates an empty file; OpenFile refuses a path that does not exist, as the
  // missing.pdf line shows.
  QFile(page).open(QIODevice::WriteOnly);
  EXPECT_TRUE(shell_.OpenUrl(QUrl(QStringLiteral("mailto:author@example.org"))));
  EXPECT_TRUE(shell_.OpenFile(page));
  EXPECT_FALSE(shell_.OpenFile(dir_.filePath(QStringLiteral("missing.pdf"))));
  EXPECT_FALSE(shell_.OpenUrl(QUrl()));
  // Unregistered before the ASSERT, which may leave the test early, and before the local sink is
  // destroyed.
  QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  // Two, not four: the missing file and the empty URL were turned down before reaching a handler.
  ASSERT_EQ(sink.urls.size(), 2);
  EXPECT_EQ(sink.urls[0], QUrl(QStringLiteral("mailto:author@example.org")));
  EXPECT_EQ(sink.urls[1], QUrl::fromLocalFile(page));
}

TEST_F(ShellTest, TheCurrentFolderCanBeSet) {
  const QString before = QDir::currentPath();
  EXPECT_TRUE(shell_.SetCurrentFolder(dir_.path()));
  // Both sides are resolved, since the temporary path may run through a symbolic link that
  // currentPath() has already followed.
  EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(dir_.path()).canonicalFilePath());
  EXPECT_FALSE(shell_.SetCurrentFolder(dir_.filePath(QStringLiteral("none"))));
  EXPECT_FALSE(shell_.SetCurrentFolder(QString()));
  QDir::setCurrent(before);
}

TEST(FakeShell, RecordsWhatItWasAskedFor) {
  FakeSystemShell s;
  EXPECT_TRUE(s.StartSelf({QStringLiteral("/h")}));
  s.SetSucceed(false);
  EXPECT_FALSE(s.OpenFile(QStringLiteral("/tmp/x")));
  ASSERT_EQ(s.StartedPrograms().size(), 1u);
  EXPECT_TRUE(s.StartedPrograms()[0].self);
  // The failed call is recorded as well, so a test can see what was asked for even when the answer
  // was no.
  EXPECT_EQ(s.OpenedFiles(), QStringList{QStringLiteral("/tmp/x")});
}

}  // namespace
}  // namespace eb

#include "system_shell_test.moc"
