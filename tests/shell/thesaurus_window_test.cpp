// The thesaurus: the window of thesaurus mode built from Tesaurus.txt (its first screen only,
// panes on the page it was started with, one window per user), and the book's look-up, first in
// the window alone with a recording shell, then with the thesaurus as a real second process.
#include <QDir>
#include <functional>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <sys/stat.h>

#include "platform/instance_record.h"
#include "platform/local_instance_bus.h"
#include "platform/qtext.h"
#include "shell/Thesaurus.h"
#include "shell_fixture.h"
#include "store/container_writer.h"

namespace eb::test {
namespace {

const QColor kTezBack(240, 240, 200), kBtn(10, 120, 10);

std::string Crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The skin book with a thesaurus: Tesaurus.txt, its pictures, two pages and the index.
void WriteThesaurusBook(testsupport::FixtureBook& book, const std::string& title) {
    WriteSkinBook(book, Titled(title));
    book.Write("run/Tesaurus.txt",
               Crlf({"title=ignored", "close vx=270 vy=2", "fn1=tz\\c.bmp", "fn2=tz\\c.bmp", "fn3=tz\\c.bmp",
                     "hint=close", "wav=no", "_screen=tz\\back1.bmp", "button 1 vx=10 vy=10",
                     "fn1=tz\\b.bmp; fn2=tz\\b.bmp; fn3=tz\\b.bmp; go=back; hint=back; wav=no",
                     "button 2 vx=50 vy=10", "fn1=tz\\b.bmp; fn2=tz\\b.bmp; fn3=tz\\b.bmp; go=forward; hint=f; wav=no",
                     "_html 1", "vx=10 vy=40 vw=280 vh=150", "fn=tz\\other.htm", "number=1"}));
    book.Write("run/tz/back1.bmp", BmpBytes(SolidImage(300, 200, kTezBack)));
    book.Write("run/tz/b.bmp", BmpBytes(SolidImage(30, 20, kBtn)));
    book.Write("run/tz/c.bmp", BmpBytes(SolidImage(20, 20, kBtn)));
    book.Write("run/tz/index.htm", "<html><body><p>terms</p></body></html>");
    book.Write("run/tz/terms.htm", "<html><body><p id=comet>comet</p></body></html>");
    book.Write("run/tz/other.htm", "<html><body><p>other</p></body></html>");
    book.Write("run/tezaurus.idx", testsupport::Win1251("тезаурус~tz\\index.htm\r\nкомета~tz\\terms.htm#comet\r\n"
                                                        "пусто~tz\\gone.htm\r\n"));
}

class ThesaurusWindowTest : public OwnersTest {
protected:
    testsupport::FixtureBook book_;
};

TEST_F(ThesaurusWindowTest, TheSwitchComesOffThePageInWhateverFormItCame) {
    WriteThesaurusBook(book_, UniqueTitle("thesaurus switch"));
    for (const QStringList& args : {QStringList{"d:\\run\\tz\\terms.htm", "/t"}, QStringList{"d:\\run\\tz\\terms.htm /t"},
                                    QStringList{"\"d:\\run\\tz\\terms.htm\" /t"}}) {
        auto f = MakeForm(book_, args);
        ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running) << args.join('|').toStdString();
        EXPECT_EQ(f->RunMode(), TMainForm::TRunMode::Thesaurus);
        ASSERT_EQ(f->Catalogue().htmls.size(), 1u);
        EXPECT_EQ(f->Catalogue().htmls[0].fn, "d:\\run\\tz\\terms.htm") << args.join('|').toStdString();
        f.reset();
        Owners() = ROwners{};
    }
}

TEST_F(ThesaurusWindowTest, WindowIsBuiltFromTesaurusTxtOnTheGivenPage) {
    WriteThesaurusBook(book_, UniqueTitle("thesaurus mode"));
    auto f = MakeForm(book_, {"d:\\run\\tz\\terms.htm#comet", "/t"});
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
    EXPECT_EQ(f->RunMode(), TMainForm::TRunMode::Thesaurus);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Тезаурус"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->size(), QSize(300, 200));
    // Screen 1 only: its minimize (none described) and close buttons and its own button;
    // screen 2's button is not built.
    ASSERT_EQ(f->Catalogue().screens.size(), 2u);
    EXPECT_EQ(f->BtnPics().size(), 3u);
    EXPECT_EQ(f->Catalogue().screens[0].buttons.back().go, "back");
    EXPECT_EQ(Pixel(*f, 15, 15), kBtn);
    EXPECT_EQ(Pixel(*f, 55, 15), kTezBack);
    // The pane starts on the page of the command line, not on its "fn".
    ASSERT_EQ(f->Catalogue().htmls.size(), 1u);
    EXPECT_EQ(f->Catalogue().htmls[0].fn, "d:\\run\\tz\\terms.htm#comet");
    ASSERT_NE(f->HtmlPane(), nullptr);
    // The thesaurus window closes at once, and with it the copy.
    f->close();
    EXPECT_EQ(appEnds_, 1);
}

TEST_F(ThesaurusWindowTest, SecondThesaurusEndsQuietlyAndAMissingDescriptionGivesAnEmptyWindow) {
    WriteSkinBook(book_, Titled(UniqueTitle("thesaurus bare")));
    auto first = MakeForm(book_, {"/t"});
    ASSERT_EQ(first->FormCreate(), TMainForm::TCreateResult::Running);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->Catalogue().htmls.empty());
    auto second = MakeForm(book_, {"d:\\run\\p.htm", "/t"});
    EXPECT_EQ(second->FormCreate(), TMainForm::TCreateResult::EndQuietly);
    EXPECT_TRUE(second->AlreadyRunning());
    EXPECT_FALSE(second->isVisible());
}

// A description that is there but cannot be read, or a damaged book, is said as the book's own
// window says it; no window opens and the thesaurus is not taken, so a mended book's opens next.
TEST_F(ThesaurusWindowTest, ADescriptionThatCannotBeReadIsSaidAndOpensNoWindow) {
    struct Case {
        const char* name;
        std::function<void(testsupport::FixtureBook&)> spoil;
        const char* says;
    } cases[] = {
        {"over the read cap",
         [](testsupport::FixtureBook& b) {
             std::filesystem::resize_file(b.Native("run/Tesaurus.txt"), (std::uintmax_t(256) << 20) + 1);
         },
         "Описание окна Tesaurus.txt слишком велико"},
        {"damaged in the container",
         [](testsupport::FixtureBook& b) {
             container::TContainerWriter w;
             w.AddFile("run/Tesaurus.txt", std::string(5000, 't'));
             std::string bytes = w.Build();
             bytes[bytes.size() - 10] ^= 0x5A;  // inside the entry's compressed stream
             testsupport::WriteNativeFile(b.ProgramFolder() / "interface.dat", bytes);
         },
         "Описание окна Tesaurus.txt не читается"},
        {"damaged container",
         [](testsupport::FixtureBook& b) { b.Write("run/interface.dat", "not a container at all"); }, "повреждён"},
    };
    for (const Case& c : cases) {
        testsupport::FixtureBook book;
        WriteThesaurusBook(book, UniqueTitle("thesaurus spoilt"));
        c.spoil(book);
        auto f = MakeForm(book, {"d:\\run\\tz\\terms.htm", "/t"});
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::CannotOpen) << c.name;
        EXPECT_TRUE(f->OpenFailure().contains(QString::fromUtf8(c.says))) << c.name << ": " << f->OpenFailure().toStdString();
        EXPECT_FALSE(f->isVisible()) << c.name;
        testsupport::FixtureBook mended;
        WriteThesaurusBook(mended, UniqueTitle("thesaurus mended"));
        auto next = MakeForm(mended, {"d:\\run\\tz\\terms.htm", "/t"});
        EXPECT_EQ(next->FormCreate(), TMainForm::TCreateResult::Running) << c.name;
        next.reset();
        f.reset();
        Owners() = ROwners{};
    }
}

TEST_F(ThesaurusWindowTest, LookUpStartsACopyOnlyForAPageThatExists) {
    WriteThesaurusBook(book_, UniqueTitle("thesaurus look-up"));
    auto f = OpenBook(book_);
    IThesaurus* t = Owners().thesaurus;
    ASSERT_NE(t, nullptr);
    const std::string exe = f->Folders().exeFolder;
    struct Case {
        std::string word;
        std::string page;  // empty: no copy started
    } cases[] = {
        {"", exe + "tz\\index.htm"},
        {"  большая комета ", exe + "tz\\terms.htm#comet"},  // the key is in the word, Cyrillic case folded
        {"КОМЕТА", exe + "tz\\terms.htm#comet"},
        {"ничего", ""},
        {"пусто", ""},  // the page is not in the book
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::size_t before = shell_.StartedPrograms().size();
        t->LookUpThesaurus(testsupport::Win1251(c.word));
        if (c.page.empty()) {
            EXPECT_EQ(shell_.StartedPrograms().size(), before);
            continue;
        }
        ASSERT_EQ(shell_.StartedPrograms().size(), before + 1);
        const auto& s = shell_.StartedPrograms().back();
        EXPECT_TRUE(s.self);
        EXPECT_EQ(s.arguments, (QStringList{FromCp1251(c.page), "/t"}));
    }
    // Without an index nothing happens.
    book_.Remove("run/tezaurus.idx");
    const std::size_t before = shell_.StartedPrograms().size();
    f->ExecuteCommand("tesaurus", "", 0, kKindButton, 1);
    EXPECT_EQ(shell_.StartedPrograms().size(), before);
}

// ---- two processes ----

// Starts copies of the program as child processes whose output the test reads.
class ChildShell final : public SystemShell {
public:
    ChildShell(QStringList self, QProcessEnvironment env) : self_(std::move(self)), env_(std::move(env)) {}
    ~ChildShell() override {
        for (auto& p : procs_)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    bool OpenUrl(const QUrl&) override { return false; }
    bool OpenFile(const QString&) override { return false; }
    bool StartProgram(const QString&, const QStringList&, const QString&) override { return false; }
    bool StartSelf(const QStringList& arguments) override {
        procs_.push_back(std::make_unique<QProcess>());
        QProcess& p = *procs_.back();
        p.setProcessEnvironment(env_);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(EB_SHELL_EXE), self_ + arguments);
        return p.waitForStarted(10000);
    }
    bool SetCurrentFolder(const QString&) override { return false; }

    std::vector<std::unique_ptr<QProcess>> procs_;
    QString output;
    // Collects what the first child wrote so far.
    const QString& Output() {
        if (!procs_.empty()) output += QString::fromUtf8(procs_.front()->readAll());
        return output;
    }

private:
    QStringList self_;
    QProcessEnvironment env_;
};

template <class F>
bool WaitFor(F&& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return done();
}

class ThesaurusProcessTest : public OwnersTest {
protected:
    void SetUp() override {
        OwnersTest::SetUp();
        ::chmod(runtime_.Path().c_str(), 0700);
        const QString runtime = QString::fromStdString(runtime_.Path().string());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("XDG_RUNTIME_DIR", runtime);
        env_.insert("XDG_CONFIG_HOME", QString::fromStdString((home_.Path() / "config").string()));
        env_.insert("EB_VERBOSE", "1");  // the thesaurus tells which page it shows
        realBus_ = std::make_unique<LocalInstanceBus>(QDir(runtime).filePath("quillstone-bus"));
        ASSERT_TRUE(realBus_->Start());
    }
    void TearDown() override {
        form_.reset();
        child_.reset();
        realBus_.reset();
        OwnersTest::TearDown();
    }
    void Open(const std::string& title) {
        WriteThesaurusBook(book_, title);
        child_ = std::make_unique<ChildShell>(
            QStringList{"--book", QString::fromStdString(book_.ProgramFolder().string())}, env_);
        RShellServices s = Services();
        s.bus = realBus_.get();
        s.shell = child_.get();
        form_ = Opened(MakeForm(book_.ProgramFolder(), {}, s));
    }
    std::vector<WindowHandle> Thesauri() { return realBus_->FindAllWindowsByCaption(ThesaurusCaption()); }

    testsupport::TempDir runtime_, home_;
    QProcessEnvironment env_;
    std::unique_ptr<LocalInstanceBus> realBus_;
    std::unique_ptr<ChildShell> child_;
    std::unique_ptr<TMainForm> form_;
    testsupport::FixtureBook book_;
};

TEST_F(ThesaurusProcessTest, RunningThesaurusIsBroughtToTheFrontAndShownThePage) {
    Open(UniqueTitle("thesaurus processes"));
    // What the thesaurus's pane has loaded, as the copy reports it (its window is in another process).
    auto shown = [&] { return child_->Output().count("pane shows"); };
    auto lastShown = [&] { return child_->Output().section("pane shows", -1).section('\n', 0, 0); };
    // The first "tesaurus" starts the thesaurus window on its start page.
    form_->ExecuteCommand("tesaurus", "", 0, kKindButton, 1);
    ASSERT_EQ(child_->procs_.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Thesauri().size() == 1; })) << child_->Output().toStdString();
    ASSERT_TRUE(WaitFor([&] { return lastShown().contains("tz\\\\index.htm"); })) << child_->Output().toStdString();

    // A word of the index opens its page in the pane.
    const int beforeWord = int(shown());
    Owners().thesaurus->LookUpThesaurus(testsupport::Win1251("комета"));
    ASSERT_TRUE(WaitFor([&] { return shown() > beforeWord && lastShown().contains("tz\\\\terms.htm"); }))
        << child_->Output().toStdString();

    // Again, with the window open: no second copy, the start page shown in it again.
    const int before = int(shown());
    form_->ExecuteCommand("tesaurus", "", 0, kKindButton, 1);
    EXPECT_EQ(child_->procs_.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return shown() > before; })) << child_->Output().toStdString();
    EXPECT_TRUE(lastShown().contains("tz\\\\index.htm")) << child_->Output().toStdString();

    // A word that is not in the index: nothing is shown and nothing started.
    const int beforeMissing = int(shown());
    Owners().thesaurus->LookUpThesaurus(testsupport::Win1251("астероид"));
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(shown(), beforeMissing);
    EXPECT_EQ(child_->procs_.size(), 1u);
    EXPECT_EQ(Thesauri().size(), 1u);

    // A second thesaurus copy started beside the first ends quietly before showing a window.
    QProcess second;
    second.setProcessEnvironment(env_);
    second.start(QStringLiteral(EB_SHELL_EXE),
                 {"--book", QString::fromStdString(book_.ProgramFolder().string()), "d:\\run\\tz\\index.htm", "/t"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(Thesauri().size(), 1u);

    // The book's closing sequence closes the thesaurus window, and its copy ends.
    form_->close();
    ASSERT_TRUE(child_->procs_.front()->waitForFinished(20000));
    EXPECT_EQ(child_->procs_.front()->exitCode(), 0);
}

}  // namespace
}  // namespace eb::test
